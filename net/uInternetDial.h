#pragma once
#include <QString>

// What the system knows about the network: connection state, offline mode,
// dial-up and hang-up. The Linux backend runs commands from the settings; tests
// hand a fake to the jobs they make.
class TConnectivity {
public:
    virtual ~TConnectivity() = default;
    virtual bool Connected() = 0;
    virtual bool WorkingOffline() = 0;
    // Leave offline mode; false when that failed.
    virtual bool GoOnline() = 0;
    virtual bool DialUp() = 0;
    virtual void HangUp() = 0;
};

// Dial-up and hang-up commands: NIVORA_DIALUP_COMMAND / NIVORA_HANGUP_COMMAND,
// none by default; one still running after NIVORA_COMMAND_TIMEOUT seconds
// (default 120) is ended, with what it started, and counts as failed. Without a dial-up command the machine counts as
// connected; with one, it is connected when a default route (IPv4 or IPv6) exists. Linux has no offline mode:
// WorkingOffline is always false.
class TLinuxConnectivity : public TConnectivity {
public:
    explicit TLinuxConnectivity(const QString& routeFile = QStringLiteral("/proc/net/route"),
                                const QString& ipv6RouteFile = QStringLiteral("/proc/net/ipv6_route"));
    bool Connected() override;
    bool WorkingOffline() override { return false; }
    bool GoOnline() override { return true; }
    bool DialUp() override;
    void HangUp() override;

    static bool HasDefaultRoute(const QByteArray& routeTable);
    static bool HasDefaultIpv6Route(const QByteArray& routeTable);

private:
    QString FRouteFile;
    QString FIpv6RouteFile;
};
