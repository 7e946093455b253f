#include "platform/uReplacingFile.h"
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TReason = EReplaceFileError::TReason;

[[noreturn]] void Fail(TReason reason, int error, const QString& what)
{
    throw EReplaceFileError(reason, error, what);
}

[[noreturn]] void FailSystem(const QString& step, const QString& path)
{
    const int error = errno;
    Fail(TReason::System, error,
         QStringLiteral("%1 %2: %3").arg(step, path, QString::fromLocal8Bit(std::strerror(error))));
}

// The folder part of path with the new file's name pattern.
QByteArray TempPattern(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    const QByteArray name = slash < 0 ? target : target.mid(slash + 1);
    return folder + '.' + name + ".XXXXXX";
}

// The mode of the file it replaces, else what a new file gets under the umask.
mode_t ModeFor(const struct stat* existing)
{
    if (existing)
        return existing->st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The target as it is now; false when there is none.
bool CheckTarget(const QByteArray& target, const QString& path, struct stat& info)
{
    if (::lstat(target.constData(), &info) != 0) {
        if (errno == ENOENT)
            return false;
        FailSystem(QStringLiteral("Cannot look at"), path);
    }
    if (S_ISLNK(info.st_mode))
        Fail(TReason::Link, 0, QStringLiteral("%1 is a symbolic link").arg(path));
    if (!S_ISREG(info.st_mode))
        Fail(TReason::NotRegular, 0, QStringLiteral("%1 is not a regular file").arg(path));
    if (::access(target.constData(), W_OK) != 0)
        Fail(TReason::NotWritable, errno, QStringLiteral("%1 is not writable").arg(path));
    return true;
}

} // namespace

void CheckReplaceable(const QString& path)
{
    TReplacingFile probe(path); // removed again by its destructor
}

TReplacingFile::TReplacingFile(const QString& path) : FPath(path)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat info;
    const bool exists = CheckTarget(target, path, info);
    FTempName = TempPattern(target);
    FFd = TFileDescriptor(::mkstemp(FTempName.data()));
    if (!FFd.IsOpen())
        FailSystem(QStringLiteral("Cannot create a file beside"), path);
    if (::fchmod(FFd.Get(), ModeFor(exists ? &info : nullptr)) != 0)
        FailSystem(QStringLiteral("Cannot set the mode of a file beside"), path);
}

TReplacingFile::~TReplacingFile()
{
    if (!FCommitted && !FTempName.isEmpty())
        ::unlink(FTempName.constData());
}

void TReplacingFile::Write(const char* data, qint64 size)
{
    if (!FFd.WriteAll(data, size))
        FailSystem(QStringLiteral("Cannot write"), FPath);
}

void TReplacingFile::Commit()
{
    if (::fsync(FFd.Get()) != 0)
        FailSystem(QStringLiteral("Cannot write"), FPath);
    if (!FFd.Close())
        FailSystem(QStringLiteral("Cannot write"), FPath);
    // Looked at once more: what the target became meanwhile is not to be lost silently.
    const QByteArray target = QFile::encodeName(FPath);
    struct stat info;
    CheckTarget(target, FPath, info);
    if (::rename(FTempName.constData(), target.constData()) != 0)
        FailSystem(QStringLiteral("Cannot rename a file over"), FPath);
    FCommitted = true;
}

void ReplaceFile(const QString& path, const QByteArray& contents)
{
    TReplacingFile file(path);
    file.Write(contents.constData(), contents.size());
    file.Commit();
}
