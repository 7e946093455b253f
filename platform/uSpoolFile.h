#pragma once
#include "platform/uFileDescriptor.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

// Bytes put aside in an owner-only temporary file, unlinked at once, and read
// back in pieces later: the memory stays flat however much is put aside.
class TSpoolFile {
public:
    // Throws ETempFileError when the file cannot be made.
    explicit TSpoolFile(const QString& prefix);

    // Throws ETempFileError when the bytes cannot be written.
    void Append(QByteArrayView bytes);
    qint64 Size() const { return FSize; }
    // Hands the bytes from..to (end excluded) to sink in pieces of at most
    // PieceSize bytes; throws ETempFileError when they cannot be read.
    void Read(qint64 from, qint64 to, const std::function<void(QByteArrayView)>& sink);

    static constexpr qsizetype PieceSize = 64 * 1024;

private:
    void Flush();

    TFileDescriptor FFd;
    QByteArray FBuffer; // not yet in the file
    qint64 FSize = 0;
};
