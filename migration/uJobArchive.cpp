#include "migration/uJobArchive.h"
#include "documents/uOrderArchive.h"
#include "documents/uToolsFormat.h"
#include "documents/uToolsXml.h"
#include "documents/uXmlReader.h"
#include "documents/uZipRebuild.h"
#include "jobs/uJobRegistration.h"
#include "migration/uCidEnumerator.h"
#include "platform/uCodePage.h"
#include "platform/uDirListing.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace {

const QString Kind = QStringLiteral("archive");

class EOrderFileError : public Exception {
public:
    using Exception::Exception;
};

// An element's name as it is written again: in Windows-1252, not escaped.
QByteArray ElementName(const pugi::xml_node& element)
{
    const char* name = element.name();
    for (const char* p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return ToAnsi(QString::fromUtf8(name));
    return QByteArray(name);
}

} // namespace

QString OrderVersionHash(const QString& path, QIODevice& file)
{
    if (!file.seek(0))
        throw EOrderFileError(QStringLiteral("Cannot rewind the order file '%1'").arg(path));
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(ToAnsi(path));
    constexpr qint64 Piece = 8192;
    QByteArray buffer(Piece, '\0');
    for (;;) {
        const qint64 count = file.read(buffer.data(), Piece);
        if (count < 0)
            throw EOrderFileError(QStringLiteral("Cannot read the order file '%1'").arg(path));
        md5.addData(QByteArrayView(buffer.constData(), count));
        if (count < Piece)
            break;
    }
    if (!file.seek(0))
        throw EOrderFileError(QStringLiteral("Cannot rewind the order file '%1'").arg(path));
    return QString::fromLatin1(md5.result().toHex());
}

// The name in the user's language; the literal is split so that lupdate reads the escape.
TJobArchive::TJobArchive()
    : TJobDataUpload(QStringLiteral("TJobArchive"), QCoreApplication::translate("TJobDataUpload", "Archiv \u00fc"
                                                                                                  "bertragen..."))
{
}

void TJobArchive::WriteRequest(TWinInetTransfer& transfer)
{
    TWritten written;
    WriteEnvelopeHeader(transfer, Kind);
    WriteLine(transfer, QStringLiteral("  <entries>"));
    for (const QString& cid : Customers()) {
        ReportTask(QCoreApplication::translate("TJobDataUpload", "Lese Archiv von Kunde:") + QStringLiteral(" ") + cid);
        for (const QString& language : {QStringLiteral("de"), QStringLiteral("fr")}) {
            const QString archive =
                CustomerFolder(ModName(), cid) + QStringLiteral("/") + language + QStringLiteral("_orders.hs2");
            if (QFileInfo(archive).isFile())
                WriteArchive(transfer, archive, written);
        }
    }
    WriteLine(transfer, QStringLiteral("  </entries>"));
    WriteEnvelopeFooter(transfer, Kind);
    SetDocumentCount(QStringLiteral("orders"), written.Orders);
    SetDocumentCount(QStringLiteral("articleLines"), written.ArticleLines);
}

void TJobArchive::WriteArchive(TWinInetTransfer& transfer, const QString& archivePath, TWritten& written)
{
    // Read in place: the order version still hashes the path each order file
    // would have in the unpack folder.
    TOrderArchive archive(archivePath);
    const QString folder = archive.UnpackFolder() + QStringLiteral("/");
    QByteArray content;
    const std::vector<TDirEntry>& listing = archive.Listing();
    for (size_t i = 0; i < listing.size(); ++i) {
        ReportTask(listing[i].Name);
        if (!archive.Read(i, content))
            continue; // a subfolder cannot be opened as an order file
        QBuffer file(&content);
        file.open(QIODevice::ReadOnly);
        WriteOrder(transfer, folder + listing[i].Name, file, written);
    }
    // A preview leaves the installation as it found it.
    if (!Previewing())
        RezipAndClean(archive);
}

void TJobArchive::WriteOrder(TWinInetTransfer& transfer, const QString& path, QIODevice& file, TWritten& written)
{
    const QString version = OrderVersionHash(path, file);
    pugi::xml_document document;
    if (!LoadXmlDocument(document, file.readAll()))
        return;
    // Every value read from the order is escaped; a value without special
    // characters comes out as it was read. The lines go into the document as
    // Windows-1252 bytes, escaped and converted in one pass.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const pugi::xml_node root = document.document_element();
    QByteArray& out = FOrderBuffer;
    out.truncate(0); // keeps its memory for the next order
    AppendBytes(out, "    <order name=\"");
    AppendXmlEscapedAnsi(out, name);
    AppendBytes(out, "\" customer=\"");
    AppendXmlEscapedUtf8(out, root.attribute("custid").value());
    AppendBytes(out, "\" ver=\"");
    AppendBytes(out, version.toLatin1());
    AppendBytes(out, "\">\r\n");
    ++written.Orders;
    struct TWalker : pugi::xml_tree_walker {
        std::vector<pugi::xml_node> Found;
        bool for_each(pugi::xml_node& n) override
        {
            if (n.type() == pugi::node_element && std::strcmp(n.name(), "orderset") == 0)
                Found.push_back(n);
            return true;
        }
    } walker;
    document.traverse(walker);
    for (const pugi::xml_node& orderSet : walker.Found) {
        QByteArray key;
        bool foreign = false;
        if (const pugi::xml_node lookup = FirstDescendant(orderSet, "lookupcode"))
            key = XmlTextUtf8(lookup);
        if (!key.isEmpty())
            foreign = true;
        else
            key = orderSet.attribute("key").value();
        if (key.isEmpty())
            continue;
        AppendBytes(out, "      <orderset key=\"");
        AppendXmlEscapedUtf8(out, key);
        AppendBytes(out, "\" quantity=\"");
        AppendXmlEscapedUtf8(out, orderSet.attribute("quantity").value());
        AppendBytes(out, foreign ? "\" foreign=\"true\">\r\n" : "\" foreign=\"false\">\r\n");
        ++written.ArticleLines;
        for (const pugi::xml_node& child : orderSet.children()) {
            if (child.type() != pugi::node_element)
                continue;
            const QByteArray tag = ElementName(child);
            AppendBytes(out, "        <");
            AppendBytes(out, tag);
            AppendBytes(out, ">");
            AppendXmlEscapedUtf8(out, XmlTextUtf8(child));
            AppendBytes(out, "</");
            AppendBytes(out, tag);
            AppendBytes(out, ">\r\n");
        }
        AppendBytes(out, "      </orderset>\r\n");
    }
    AppendBytes(out, "    </order>\r\n");
    transfer.WriteAnsi(out);
}

void RegisterJobArchive()
{
    JobRepository().Register(TJobRegistration(999, QStringLiteral("archive"),
                                              QCoreApplication::translate("TJobRegistration", "Archiv"),
                                              JobClassOf<TJobArchive>()));
}
