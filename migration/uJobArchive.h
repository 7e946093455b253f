#pragma once
#include "migration/uJobDataUpload.h"
#include <QByteArrayView>
#include <QString>

// Uploads the order archives ("de_orders.hs2", then "fr_orders.hs2") of every
// customer: each archive is read where it lies (TOrderArchive), as if it were
// unpacked beside itself, its order files are written, and it is packed back
// (RezipAndClean), which rewrites it only when an earlier run's unpack folder
// adds files to it.
class TJobArchive : public TJobDataUpload {
public:
    explicit TJobArchive(const TRunContext& context);

protected:
    void WriteRequest(TWinInetTransfer& transfer) override;

private:
    // What the document holds so far, for the run report.
    struct TWritten {
        qint64 Orders = 0;
        qint64 ArticleLines = 0;
    };
    void WriteArchive(TWinInetTransfer& transfer, const QString& archivePath, TWritten& written);
    void WriteOrder(TWinInetTransfer& transfer, const QString& folder, QByteArrayView ansiFolder, const QString& name,
                    QByteArrayView content, TWritten& written);

    QByteArray FOrderBuffer; // the lines of one order, before they go into the document
};

// The order version of an order file: MD5 of its path text in Windows-1252
// (the folder's, encoded once for all its files, then the name's), then of the
// file's whole content, as 32 lowercase hexadecimal digits.
QByteArray OrderVersionHash(QByteArrayView ansiFolder, QStringView name, QByteArrayView content);

class TJobRepository;
// Registers the kind "Archiv" (order 999, module key "archive").
void RegisterJobArchive(TJobRepository& repository);
