#include "platform/uSpoolFile.h"
#include "platform/uTempFile.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what)
{
    throw ETempFileError(QStringLiteral("The temporary file cannot be %1: %2")
                             .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

TSpoolFile::TSpoolFile(const QString& prefix)
{
    TTempFile file = CreateTempFile(prefix);
    // Gone from the folder at once: nothing is left behind, whatever ends the run.
    ::unlink(QFile::encodeName(file.Path).constData());
    FFd = std::move(file.Fd);
    FBuffer.reserve(PieceSize);
}

void TSpoolFile::Append(QByteArrayView bytes)
{
    if (FBuffer.size() + bytes.size() > PieceSize)
        Flush();
    if (bytes.size() >= PieceSize) {
        if (!FFd.WriteAll(bytes.data(), bytes.size()))
            Fail("written");
    } else {
        FBuffer.append(bytes);
    }
    FSize += bytes.size();
}

void TSpoolFile::Flush()
{
    if (FBuffer.isEmpty())
        return;
    if (!FFd.WriteAll(FBuffer.constData(), FBuffer.size()))
        Fail("written");
    FBuffer.resize(0);
}

void TSpoolFile::Read(qint64 from, qint64 to, const std::function<void(QByteArrayView)>& sink)
{
    Flush();
    QByteArray piece(PieceSize, Qt::Uninitialized);
    for (qint64 at = from; at < to;) {
        const qint64 count = FFd.ReadFullAt(off_t(at), piece.data(), qMin<qint64>(PieceSize, to - at));
        if (count <= 0)
            Fail("read");
        sink(QByteArrayView(piece.constData(), count));
        at += count;
    }
}
