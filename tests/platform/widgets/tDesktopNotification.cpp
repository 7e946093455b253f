// Desktop notifications through a real session bus (a dbus-daemon of the test's
// own) to a small notification service on it.
#include "platform/widgets/uDesktopNotification.h"
#include "tests/support/uNotificationService.h"
#include "tests/support/uTestSupport.h"
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DesktopNotification, ReachesTheServiceOnTheSessionBusAndNothingHappensWithoutOne)
{
    QTemporaryDir runtime;
    const TScopedEnv noBusAddress("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    {
        const TScopedEnv noRuntimeBus("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        EXPECT_FALSE(ShowDesktopNotification(QStringLiteral("nivora-migration"), QString(), QStringLiteral("t"),
                                             QStringLiteral("no bus")));
    }

    const TSessionBus bus;
    const TScopedEnv busAddress("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    {
        // A bus, but nobody there to show it.
        EXPECT_FALSE(ShowDesktopNotification(QStringLiteral("nivora-migration"), QString(), QStringLiteral("t"),
                                             QStringLiteral("no service")));
    }

    const TOfferedNotifications service(bus.Address());
    ASSERT_TRUE(service.Offered());

    EXPECT_TRUE(ShowDesktopNotification(
        QStringLiteral("Ardenwald Brisko Migration"), QStringLiteral("nivora-migration"),
        QStringLiteral("Ardenwald Brisko Migration"), QStringLiteral("Die Migration ist abgeschlossen.")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Shown().isEmpty(); }, 10000));
    ASSERT_EQ(service.Shown().size(), 1);
    EXPECT_EQ(service.Shown()[0].AppName, QStringLiteral("Ardenwald Brisko Migration"));
    EXPECT_EQ(service.Shown()[0].Icon, QStringLiteral("nivora-migration"));
    EXPECT_EQ(service.Shown()[0].Summary, QStringLiteral("Ardenwald Brisko Migration"));
    EXPECT_EQ(service.Shown()[0].Body, QStringLiteral("Die Migration ist abgeschlossen."));
}

} // namespace
