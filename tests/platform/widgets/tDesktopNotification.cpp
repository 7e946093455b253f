// Desktop notifications through a real session bus (a dbus-daemon of the test's
// own) to a small notification service on it.
#include "platform/widgets/uDesktopNotification.h"
#include "tests/support/uChildProcess.h"
#include "tests/support/uTestSupport.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The freedesktop notification service, as far as a notification's sender sees it.
class TNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct TShown {
        QString AppName;
        QString Icon;
        QString Summary;
        QString Body;
    };
    QList<TShown> Shown;

public slots:
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        Shown << TShown{appName, icon, summary, body};
        return uint(Shown.size());
    }
};

TEST(DesktopNotification, ReachesTheServiceOnTheSessionBusAndNothingHappensWithoutOne)
{
    QTemporaryDir runtime;
    const TScopedEnv noBusAddress("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    {
        const TScopedEnv noRuntimeBus("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        EXPECT_FALSE(ShowDesktopNotification(QStringLiteral("nivora-migration"), QString(), QStringLiteral("t"),
                                             QStringLiteral("no bus")));
    }

    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    ASSERT_FALSE(program.isEmpty()) << "dbus-daemon (scripts/install-deps)";
    TChildProcess daemon(
        program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const QByteArray address = daemon.ReadLine(10000).trimmed();
    ASSERT_FALSE(address.isEmpty());
    const TScopedEnv busAddress("DBUS_SESSION_BUS_ADDRESS", address);
    {
        // A bus, but nobody there to show it.
        EXPECT_FALSE(ShowDesktopNotification(QStringLiteral("nivora-migration"), QString(), QStringLiteral("t"),
                                             QStringLiteral("no service")));
    }

    QDBusConnection serviceBus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("service"));
    ASSERT_TRUE(serviceBus.isConnected());
    TNotificationService service;
    ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    EXPECT_TRUE(ShowDesktopNotification(
        QStringLiteral("Ardenwald Brisko Migration"), QStringLiteral("nivora-migration"),
        QStringLiteral("Ardenwald Brisko Migration"), QStringLiteral("Die Migration ist abgeschlossen.")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Shown.isEmpty(); }, 10000));
    ASSERT_EQ(service.Shown.size(), 1);
    EXPECT_EQ(service.Shown[0].AppName, QStringLiteral("Ardenwald Brisko Migration"));
    EXPECT_EQ(service.Shown[0].Icon, QStringLiteral("nivora-migration"));
    EXPECT_EQ(service.Shown[0].Summary, QStringLiteral("Ardenwald Brisko Migration"));
    EXPECT_EQ(service.Shown[0].Body, QStringLiteral("Die Migration ist abgeschlossen."));
    serviceBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
}

} // namespace

#include "tDesktopNotification.moc"
