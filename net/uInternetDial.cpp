#include "net/uInternetDial.h"
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <csignal>
#include <unistd.h>

namespace {

// How long a dial-up or hang-up command may take: NIVORA_COMMAND_TIMEOUT
// seconds, 120 unless set to a positive number.
int CommandTimeoutMs()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("NIVORA_COMMAND_TIMEOUT", &ok);
    return (ok && seconds > 0 ? seconds : 120) * 1000;
}

// Runs a command of the settings (split like a shell would, never through one).
// One that has not ended in time is ended, with whatever it started: it runs
// as a process group of its own.
bool RunCommand(const QString& command)
{
    QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, parts);
    if (!process.waitForStarted(-1))
        return false;
    if (!process.waitForFinished(CommandTimeoutMs())) {
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.waitForFinished(-1);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

constexpr unsigned RouteUp = 0x0001;
constexpr unsigned RouteReject = 0x0200;

} // namespace

TLinuxConnectivity::TLinuxConnectivity(const QString& routeFile, const QString& ipv6RouteFile)
    : FRouteFile(routeFile), FIpv6RouteFile(ipv6RouteFile)
{
}

// /proc/net/route: Iface Destination Gateway Flags ... Mask (hex); a header line first.
bool TLinuxConnectivity::HasDefaultRoute(const QByteArray& routeTable)
{
    const QList<QByteArray> lines = routeTable.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 8)
            continue;
        bool ok = false;
        const unsigned flags = f[3].toUInt(&ok, 16);
        if (ok && f[1] == "00000000" && f[7] == "00000000" && (flags & RouteUp) && !(flags & RouteReject))
            return true;
    }
    return false;
}

// /proc/net/ipv6_route: dest prefixlen src prefixlen nexthop metric refcnt use flags iface.
bool TLinuxConnectivity::HasDefaultIpv6Route(const QByteArray& routeTable)
{
    for (const QByteArray& line : routeTable.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 10)
            continue;
        bool ok = false;
        const unsigned flags = f[8].toUInt(&ok, 16);
        if (ok && f[0] == QByteArray(32, '0') && f[1] == "00" && (flags & RouteUp) && !(flags & RouteReject) &&
            f[9] != "lo")
            return true;
    }
    return false;
}

bool TLinuxConnectivity::Connected()
{
    if (qEnvironmentVariable("NIVORA_DIALUP_COMMAND").trimmed().isEmpty())
        return true; // nothing to dial
    return HasDefaultRoute(ReadWhole(FRouteFile)) || HasDefaultIpv6Route(ReadWhole(FIpv6RouteFile));
}

bool TLinuxConnectivity::DialUp()
{
    const QString command = qEnvironmentVariable("NIVORA_DIALUP_COMMAND").trimmed();
    return command.isEmpty() ? Connected() : RunCommand(command);
}

void TLinuxConnectivity::HangUp()
{
    const QString command = qEnvironmentVariable("NIVORA_HANGUP_COMMAND").trimmed();
    if (!command.isEmpty())
        RunCommand(command);
}
