#include "platform/widgets/uDesktopNotification.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int DefaultTimeout = -1; // the service's own

// The session bus's address: named in the environment, or at its usual place;
// empty when there is none. Read each time (the D-Bus library reads it once).
QString SessionBusAddress()
{
    const QString named = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!named.isEmpty())
        return named;
    const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    return socket.startsWith(QLatin1Char('/')) && QFileInfo::exists(socket) ? QStringLiteral("unix:path=") + socket
                                                                            : QString();
}

} // namespace

bool ShowDesktopNotification(const QString& appName, const QString& icon, const QString& summary, const QString& body)
{
    // Without a bus, D-Bus is not even started (it would start a thread of its own for nothing).
    const QString address = SessionBusAddress();
    if (address.isEmpty())
        return false;
    // A connection of its own: the shared session connection, once failed, stays
    // failed. Kept while it works (it writes the message after send returns).
    const QString name = QStringLiteral("nivora-notifications");
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    if (!bus.interface() || !bus.interface()->isServiceRegistered(Service).value())
        return false;
    QDBusMessage notify = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    notify << appName << quint32(0) << icon << summary << body << QStringList() << QVariantMap()
           << qint32(DefaultTimeout);
    const bool sent = bus.send(notify);
    return sent;
}
