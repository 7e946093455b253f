#include "platform/widgets/uDesktopNotification.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int DefaultTimeout = -1; // the service's own
} // namespace

bool ShowDesktopNotification(const QString& appName, const QString& icon, const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(Service).value())
        return false;
    QDBusMessage notify = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    notify << appName << quint32(0) << icon << summary << body << QStringList() << QVariantMap()
           << qint32(DefaultTimeout);
    return bus.send(notify);
}
