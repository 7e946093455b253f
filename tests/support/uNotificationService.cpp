#include "tests/support/uNotificationService.h"
#include "tests/support/uChildProcess.h"
#include <QStandardPaths>
#include <stdexcept>

namespace {
const QString ServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString ConnectionName = QStringLiteral("notification-service");
} // namespace

uint TNotificationService::Notify(const QString& appName, uint, const QString& icon, const QString& summary,
                                  const QString& body, const QStringList&, const QVariantMap&, int)
{
    Shown << TShown{appName, icon, summary, body};
    return uint(Shown.size());
}

TSessionBus::TSessionBus()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty())
        throw std::runtime_error("no dbus-daemon (scripts/install-deps)");
    FDaemon =
        std::make_unique<TChildProcess>(program, QStringList{QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                             QStringLiteral("--print-address=1")});
    FAddress = FDaemon->ReadLine(10000).trimmed();
    if (FAddress.isEmpty())
        throw std::runtime_error("the dbus-daemon told no address");
}

TSessionBus::~TSessionBus() = default;

TOfferedNotifications::TOfferedNotifications(const QByteArray& busAddress)
    : FBus(QDBusConnection::connectToBus(QString::fromUtf8(busAddress), ConnectionName))
{
    FOffered = FBus.isConnected() &&
               FBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), FService.get(),
                                   QDBusConnection::ExportAllSlots) &&
               FBus.registerService(ServiceName);
}

TOfferedNotifications::~TOfferedNotifications()
{
    FBus.unregisterService(ServiceName);
    FBus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    FService.reset();
    QDBusConnection::disconnectFromBus(ConnectionName);
}
