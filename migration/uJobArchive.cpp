#include "migration/uJobArchive.h"
#include "documents/uOrderArchive.h"
#include "documents/uXmlReader.h"
#include "documents/uZipRebuild.h"
#include "jobs/uJobRegistration.h"
#include "migration/uCidEnumerator.h"
#include "migration/uOrderXml.h"
#include "platform/uCodePage.h"
#include "platform/uDirListing.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

const QString Kind = QStringLiteral("archive");

class EOrderFileError : public Exception {
public:
    using Exception::Exception;
};

// How much one archive's order files may hold together: NIVORA_ARCHIVE_MAX_MIB
// MiB, 256 unless set to a positive number. Each entry has its own cap
// (MaxOrderFileSize); together a small archive could still fill the document.
qint64 ArchiveOrderLimit()
{
    bool ok = false;
    const qint64 mib = qEnvironmentVariableIntValue("NIVORA_ARCHIVE_MAX_MIB", &ok);
    return (ok && mib > 0 ? mib : 256) * 1024 * 1024;
}

} // namespace

QByteArray OrderVersionHash(QByteArrayView ansiFolder, QStringView name, QByteArrayView content)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(ansiFolder);
    md5.addData(ToAnsi(name));
    md5.addData(content);
    return md5.result().toHex();
}

// The name in the user's language; the literal is split so that lupdate reads the escape.
TJobArchive::TJobArchive(const TRunContext& context)
    : TJobDataUpload(QStringLiteral("TJobArchive"),
                     QCoreApplication::translate("TJobDataUpload", "Archiv \u00fc"
                                                                   "bertragen..."),
                     context)
{
}

void TJobArchive::WriteRequest(TWinInetTransfer& transfer)
{
    TWritten written;
    WriteEnvelopeHeader(transfer, Kind);
    WriteLine(transfer, QStringLiteral("  <entries>"));
    for (const QString& cid : Customers()) {
        ReportCustomerTask(
            QCoreApplication::translate("TJobDataUpload", "Lese Archiv von Kunde:") + QStringLiteral(" ") + cid, cid);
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
    const QByteArray ansiFolder = ToAnsi(folder);
    QByteArray content;
    const qint64 limit = ArchiveOrderLimit();
    qint64 total = 0;
    const std::vector<TDirEntry>& listing = archive.Listing();
    for (size_t i = 0; i < listing.size(); ++i) {
        ReportTask(listing[i].Name);
        TFileRead why = TFileRead::Read;
        int error = 0;
        if (!archive.Read(i, content, &why, &error)) {
            // A subfolder cannot be opened as an order file; a file left out is told.
            if (!listing[i].IsDirectory)
                ReportWarning(LeftOutFileWarning(folder + listing[i].Name, why, error));
            continue;
        }
        total += content.size();
        if (total > limit)
            throw EZipError(QCoreApplication::translate("TJobArchive",
                                                        "Die Auftr\u00e4ge des Archivs %1 sind zusammen gr\u00f6\u00df"
                                                        "er als %2 Byte (NIVORA_ARCHIVE_MAX_MIB)")
                                .arg(archivePath)
                                .arg(limit));
        WriteOrder(transfer, folder, ansiFolder, listing[i].Name, content, written);
    }
    // A preview leaves the installation as it found it.
    if (!Previewing())
        for (const TRenamedFile& file : RezipAndClean(archive))
            ReportWarning(QCoreApplication::translate("TJobDataUpload",
                                                      "Die Datei %1 wurde als %2 ins Archiv %3 gepackt, weil es "
                                                      "schon einen Eintrag dieses Namens hat.")
                              .arg(folder + file.Name, file.StoredAs, archivePath));
}

void TJobArchive::WriteOrder(TWinInetTransfer& transfer, const QString& folder, QByteArrayView ansiFolder,
                             const QString& name, QByteArrayView content, TWritten& written)
{
    const QByteArray version = OrderVersionHash(ansiFolder, name, content);
    pugi::xml_document document;
    if (!LoadXmlDocument(document, content))
        return;
    QByteArray& out = FOrderBuffer;
    out.truncate(0); // keeps its memory for the next order
    const TOrderWritten order = AppendOrderLines(out, name, version, document);
    transfer.WriteAnsi(out);
    ++written.Orders;
    written.ArticleLines += order.ArticleLines;
    for (const QString& element : order.LeftOut)
        ReportWarning(QCoreApplication::translate("TJobDataUpload",
                                                  "Auftrag %1: Element <%2> ausgelassen, weil sein Name in XML "
                                                  "nicht erlaubt ist.")
                          .arg(folder + name, element));
}

void RegisterJobArchive(TJobRepository& repository)
{
    repository.Register(TJobRegistration(999, QStringLiteral("archive"),
                                         QCoreApplication::translate("TJobRegistration", "Archiv"),
                                         JobClassOf<TJobArchive>()));
}
