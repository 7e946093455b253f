#include "platform/uAppInstances.h"
#include "platform/uFileDescriptor.h"
#include "platform/uTempFile.h"
#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ExeNameSetting()
{
    const QString fromEnv = qEnvironmentVariable("NIVORA_OFFLINE_EXE");
    return fromEnv.isEmpty() ? QStringLiteral("Nivora.exe") : fromEnv;
}

// Probes without taking anything away: a shared, non-blocking lock on a
// read-only descriptor fails with EWOULDBLOCK only while someone holds the
// exclusive lock. Ours goes away with the descriptor.
bool IsLockedByLiveProcess(int folderFd, const char* name)
{
    const TFileDescriptor fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    bool held = false;
    struct stat st {};
    if (::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode)) {
        int rc;
        do
            rc = ::flock(fd.Get(), LOCK_SH | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        held = rc != 0 && errno == EWOULDBLOCK;
    }
    return held;
}

int LockedFiles(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' && (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0)))
            continue;
        if (IsLockedByLiveProcess(::dirfd(dir), entry->d_name))
            ++count;
    }
    ::closedir(dir);
    return count;
}

// The first argument of a process of this user; empty for another user's
// process or one that is gone. The owner of /proc/<pid>/cmdline is the
// process's, so one open and one fstat tell both.
QByteArray FirstArgumentOfOwn(int procFd, const char* pid, uid_t user)
{
    const QByteArray path = QByteArray(pid) + "/cmdline";
    const TFileDescriptor fd(::openat(procFd, path.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0 || st.st_uid != user)
        return {};
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    ssize_t size;
    do
        size = ::read(fd.Get(), bytes.data(), size_t(bytes.size()));
    while (size < 0 && errno == EINTR);
    if (size <= 0)
        return {};
    bytes.truncate(size);
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// Processes of this user (the instance registry is per session) whose first
// argument ends in the executable name, without our own.
int MatchingProcesses(const QString& exeName)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    const pid_t self = ::getpid();
    const uid_t user = ::getuid();
    int count = 0;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != 0 || pid == self)
            continue;
        const QByteArray first = FirstArgumentOfOwn(::dirfd(proc), entry->d_name, user);
        if (!first.isEmpty() && QString::fromLocal8Bit(first).endsWith(exeName, Qt::CaseInsensitive))
            ++count;
    }
    ::closedir(proc);
    return count;
}

} // namespace

TAppInstances::TAppInstances(const QString& appId, const QString& exeName)
    : FAppId(appId), FExeName(exeName.isEmpty() ? ExeNameSetting() : exeName)
{
}

QString TAppInstances::InstancesFolder(const QString& appId)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/nivora-instances/") + appId;
    return TempFolder() + QStringLiteral("/nivora-instances-%1/").arg(::getuid()) + appId;
}

int TAppInstances::InstanceCount() const
{
    return LockedFiles(InstancesFolder(FAppId)) + MatchingProcesses(FExeName);
}
