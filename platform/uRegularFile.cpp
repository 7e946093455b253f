#include "platform/uRegularFile.h"
#include "platform/uFileDescriptor.h"
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

TFileRead ReadRegularFile(const QString& path, QByteArray& content, int* error, qint64 maxSize)
{
    return ReadRegularFileAt(QFile::encodeName(path), content, error, maxSize);
}

TFileRead ReadRegularFileAt(const QByteArray& nativePath, QByteArray& content, int* error, qint64 maxSize)
{
    content.clear();
    auto failed = [&](TFileRead result, int code) {
        content.clear();
        if (error)
            *error = code;
        return result;
    };
    const TFileDescriptor fd(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
        return failed(TFileRead::Failed, errno);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return failed(TFileRead::Failed, errno);
    if (!S_ISREG(info.st_mode))
        return failed(TFileRead::NotRegular, 0);
    if (maxSize >= 0 && info.st_size > maxSize)
        return failed(TFileRead::TooLarge, 0);
    // Reads of a regular file do not block; the flag only mattered for the open.
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    content.resize(qsizetype(info.st_size));
    const qint64 got = fd.ReadFull(content.data(), content.size());
    if (got < 0)
        return failed(TFileRead::Failed, errno);
    content.resize(qsizetype(got));
    // A file that grew since fstat: the rest too.
    char more[65536];
    for (qint64 n; (n = fd.ReadSome(more, sizeof more)) != 0;) {
        if (n < 0)
            return failed(TFileRead::Failed, errno);
        content.append(more, qsizetype(n));
        if (maxSize >= 0 && content.size() > maxSize)
            return failed(TFileRead::TooLarge, 0);
    }
    return TFileRead::Read;
}
