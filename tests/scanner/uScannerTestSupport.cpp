#include "uScannerTestSupport.h"
#include "uCs1504Simulator.h"
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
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

TPortHolder::TPortHolder(const QString& device)
{
    FFd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FFd >= 0 && ::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(FFd);
        FFd = -1;
    }
}

TPortHolder::~TPortHolder()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool PortIsFree(const QString& device)
{
    return TPortHolder(device).Holds();
}

QString Csp2LibraryPath()
{
    return QStringLiteral(NV_CSP2_LIBRARY);
}

QString Csp2WithoutInitLibraryPath()
{
    return QStringLiteral(NV_CSP2_WITHOUT_INIT_LIBRARY);
}
