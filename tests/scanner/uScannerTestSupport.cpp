#include "tests/scanner/uScannerTestSupport.h"
#include "tests/support/uCs1504Simulator.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

TSimulatedPrefix::TSimulatedPrefix()
{
    QDir(FDir.path()).mkpath(QStringLiteral("dosdevices"));
    for (int index = 0; index < 256; ++index)
        QFile::link(FDir.filePath(QStringLiteral("absent-device")), Link(index));
    FWinePrefix = std::make_unique<TScopedEnv>("WINEPREFIX", QFile::encodeName(FDir.path()));
}

TSimulatedPrefix::~TSimulatedPrefix() = default;

QString TSimulatedPrefix::Link(int index) const
{
    return FDir.filePath(QStringLiteral("dosdevices/com%1").arg(index + 1));
}

void TSimulatedPrefix::Attach(int index, const TCs1504Simulator& simulator)
{
    Attach(index, simulator.SlavePath());
}

void TSimulatedPrefix::Attach(int index, const QString& device)
{
    QFile::remove(Link(index));
    QFile::link(device, Link(index));
}

namespace {

void CloseDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Takes the device as the scanner library does; -1 when someone holds it.
int TakeDevice(const char* device)
{
    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TPortHolder::TPortHolder(const QString& device)
{
    const QByteArray path = QFile::encodeName(device);
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    FChild = ::fork();
    if (FChild == 0) {
        // The child of a threaded process: system calls only. It keeps none
        // of the parent's descriptors, so that no lock of the parent lives on in it.
        for (int fd = 3; fd < 4096; ++fd) {
            if (fd != ready[1] && fd != release[0])
                ::close(fd);
        }
        const int fd = TakeDevice(path.constData());
        const char held = fd >= 0 ? 1 : 0;
        while (::write(ready[1], &held, 1) < 0 && errno == EINTR) {}
        char byte;
        while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {}
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    FRelease = release[1];
    char held = 0;
    ssize_t n;
    while ((n = ::read(ready[0], &held, 1)) < 0 && errno == EINTR) {}
    ::close(ready[0]);
    FHolds = FChild > 0 && n == 1 && held == 1;
}

TPortHolder::~TPortHolder()
{
    CloseDescriptor(FRelease);
    if (FChild > 0) {
        while (::waitpid(FChild, nullptr, 0) < 0 && errno == EINTR) {}
    }
}

bool PortIsFree(const QString& device)
{
    int fd = TakeDevice(QFile::encodeName(device).constData());
    const bool free = fd >= 0;
    CloseDescriptor(fd);
    return free;
}

QString Csp2LibraryPath()
{
    return QStringLiteral(NV_CSP2_LIBRARY);
}

QString Csp2WithoutInitLibraryPath()
{
    return QStringLiteral(NV_CSP2_WITHOUT_INIT_LIBRARY);
}
