#include "migration/uJobTemplates.h"
#include "documents/uToolsFormat.h"
#include "documents/uToolsXml.h"
#include "documents/uXmlReader.h"
#include "jobs/uJobRegistration.h"
#include "migration/uCidEnumerator.h"
#include "migration/uOrderXml.h"
#include "platform/uDirListing.h"
#include "platform/uRegularFile.h"
#include <QCoreApplication>
#include <vector>

namespace {

const QString Kind = QStringLiteral("templates");

} // namespace

// The name in the user's language; the literal is split so that lupdate reads the escape.
TJobTemplates::TJobTemplates(const TRunContext& context)
    : TJobDataUpload(QStringLiteral("TJobTemplates"),
                     QCoreApplication::translate("TJobDataUpload", "Vorlagen \u00fc"
                                                                   "bertragen..."),
                     context)
{
}

QString TJobTemplates::TemplateName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return fileName;
    return fileName.left(fileName.indexOf(fileName.mid(dot)));
}

QByteArray TJobTemplates::OrderSetKey(const pugi::xml_node& orderSet)
{
    if (const pugi::xml_node lookup = FirstDescendant(orderSet, "lookupcode")) {
        QByteArray text = XmlTextUtf8(lookup);
        if (!text.isEmpty())
            return text;
    }
    if (const pugi::xml_node artnrh = FirstDescendant(orderSet, "artnrh"))
        return XmlTextUtf8(artnrh);
    if (const pugi::xml_node vendor = FirstDescendant(orderSet, "vendor"); vendor && !XmlTextUtf8(vendor).isEmpty()) {
        const pugi::xml_node ean = FirstDescendant(orderSet, "ean1");
        return ean ? XmlTextUtf8(ean) : QByteArray();
    }
    return QByteArray(orderSet.attribute("key").value());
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
    ReportCustomerTask(QCoreApplication::translate("TJobDataUpload", "Lese Vorlagen von Kunde: ") + cid, cid);
    const QString folder = CustomerFolder(ModName(), cid) + QStringLiteral("/templates/");
    for (const TDirEntry& entry : ListFolderOrEmpty(folder, QStringLiteral("*.nvtmpl"))) {
        const QString name = TemplateName(entry.Name);
        ReportTask(name);
        if (entry.IsDirectory)
            continue; // a folder named like a template cannot be opened as one
        QByteArray content;
        int error = 0;
        const TFileRead read = ReadRegularFile(folder + entry.Name, content, &error);
        if (read != TFileRead::Read) {
            ReportWarning(LeftOutFileWarning(folder + entry.Name, read, error));
            continue;
        }
        // The template's lines go into the document as Windows-1252 bytes, escaped and converted in one pass.
        QByteArray& out = FTemplateBuffer;
        out.truncate(0); // keeps its memory for the next template
        AppendBytes(out, "    <template name=\"");
        AppendXmlEscapedAnsiAttribute(out, name);
        AppendBytes(out, "\">\r\n");
        ++written.Templates;
        AppendOrderSets(out, content, written);
        AppendBytes(out, "    </template>\r\n");
        transfer.WriteAnsi(out);
    }
}

void TJobTemplates::AppendOrderSets(QByteArray& out, const QByteArray& content, TWritten& written)
{
    // A failure while the file is read ends its orderset lines; those made stay.
    pugi::xml_document document;
    std::vector<pugi::xml_node> orderSets;
    try {
        LoadXmlDocument(document, content); // a damaged file counts with what was parsed
        orderSets = ElementsNamed(document, "orderset");
    } catch (const std::exception&) {
        return;
    }
    for (const pugi::xml_node& orderSet : orderSets) {
        const qsizetype mark = out.size();
        try {
            const QByteArray key = OrderSetKey(orderSet);
            if (key.isEmpty())
                continue;
            AppendOrderSetHead(out, key, orderSet.attribute("quantity").value());
            AppendBytes(out, " />\r\n");
        } catch (const std::exception&) {
            out.truncate(mark); // no half line
            return;
        }
        ++written.Articles;
    }
}

void RegisterJobTemplates(TJobRepository& repository)
{
    repository.Register(TJobRegistration(50, QStringLiteral("templates"),
                                         QCoreApplication::translate("TJobRegistration", "Vorlagen"),
                                         JobClassOf<TJobTemplates>()));
}
