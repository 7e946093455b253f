#include "migration/uJobTemplates.h"
#include "documents/uToolsFormat.h"
#include "documents/uToolsXml.h"
#include "documents/uXmlReader.h"
#include "jobs/uJobRegistration.h"
#include "migration/uCidEnumerator.h"
#include "platform/uDirListing.h"
#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <vector>

namespace {

const QString Kind = QStringLiteral("templates");

// Every element named name in document order, at any depth.
std::vector<pugi::xml_node> ElementsNamed(const pugi::xml_node& root, const char* name)
{
    struct TWalker : pugi::xml_tree_walker {
        const char* Name = nullptr;
        std::vector<pugi::xml_node> Found;
        bool for_each(pugi::xml_node& n) override
        {
            if (n.type() == pugi::node_element && std::strcmp(n.name(), Name) == 0)
                Found.push_back(n);
            return true;
        }
    } walker;
    walker.Name = name;
    pugi::xml_node start = root;
    start.traverse(walker);
    return walker.Found;
}

} // namespace

// The name in the user's language; the literal is split so that lupdate reads the escape.
TJobTemplates::TJobTemplates()
    : TJobDataUpload(QStringLiteral("TJobTemplates"), QCoreApplication::translate("TJobDataUpload", "Vorlagen \u00fc"
                                                                                                    "bertragen..."))
{
}

QString TJobTemplates::TemplateName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return fileName;
    return fileName.left(fileName.indexOf(fileName.mid(dot)));
}

QString TJobTemplates::OrderSetKey(const pugi::xml_node& orderSet)
{
    if (const pugi::xml_node lookup = FirstDescendant(orderSet, "lookupcode")) {
        const QString text = XmlText(lookup);
        if (!text.isEmpty())
            return text;
    }
    if (const pugi::xml_node artnrh = FirstDescendant(orderSet, "artnrh"))
        return XmlText(artnrh);
    if (const pugi::xml_node vendor = FirstDescendant(orderSet, "vendor"); vendor && !XmlText(vendor).isEmpty()) {
        const pugi::xml_node ean = FirstDescendant(orderSet, "ean1");
        return ean ? XmlText(ean) : QString();
    }
    return XmlString(orderSet.attribute("key").value());
}

void TJobTemplates::WriteRequest(TWinInetTransfer& transfer)
{
    TWritten written;
    WriteEnvelopeHeader(transfer, Kind);
    WriteLine(transfer, QStringLiteral("  <entries>"));
    for (const QString& cid : Customers())
        WriteTemplates(transfer, cid, written);
    WriteLine(transfer, QStringLiteral("  </entries>"));
    WriteEnvelopeFooter(transfer, Kind);
    SetDocumentCount(QStringLiteral("templates"), written.Templates);
    SetDocumentCount(QStringLiteral("articles"), written.Articles);
}

void TJobTemplates::WriteTemplates(TWinInetTransfer& transfer, const QString& cid, TWritten& written)
{
    ReportTask(QCoreApplication::translate("TJobDataUpload", "Lese Vorlagen von Kunde: ") + cid);
    const QString folder = CustomerFolder(ModName(), cid) + QStringLiteral("/templates/");
    for (const TDirEntry& entry : ListFolder(folder, QStringLiteral("*.nvtmpl"))) {
        const QString name = TemplateName(entry.Name);
        ReportTask(name);
        if (entry.IsDirectory)
            continue; // a folder named like a template cannot be opened as one
        QFile file(folder + entry.Name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        WriteLine(transfer, FormatPlain("    <template name=\"%s\">", {XmlEscape(name)}));
        ++written.Templates;
        WriteOrderSets(transfer, file, written);
        WriteLine(transfer, QStringLiteral("    </template>"));
    }
}

void TJobTemplates::WriteOrderSets(TWinInetTransfer& transfer, QFile& file, TWritten& written)
{
    // A failure while the file is read ends its orderset lines; those written
    // stay. Failures of the request body are not caught here.
    pugi::xml_document document;
    std::vector<pugi::xml_node> orderSets;
    try {
        LoadXmlDocument(document, file.readAll()); // a damaged file counts with what was parsed
        orderSets = ElementsNamed(document, "orderset");
    } catch (const std::exception&) {
        return;
    }
    for (const pugi::xml_node& orderSet : orderSets) {
        QString line;
        try {
            const QString key = OrderSetKey(orderSet);
            if (key.isEmpty())
                continue;
            const QString quantity = XmlString(orderSet.attribute("quantity").value());
            line =
                FormatWithDot("      <orderset key=\"%s\" quantity=\"%s\" />", {XmlEscape(key), XmlEscape(quantity)});
        } catch (const std::exception&) {
            return;
        }
        WriteLine(transfer, line);
        ++written.Articles;
    }
}

void RegisterJobTemplates()
{
    JobRepository().Register(TJobRegistration(50, QStringLiteral("templates"),
                                              QCoreApplication::translate("TJobRegistration", "Vorlagen"),
                                              JobClassOf<TJobTemplates>()));
}
