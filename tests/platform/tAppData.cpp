#include "platform/uAppData.h"
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

TEST(AppData, WinePrefixDefaultsToDotWine)
{
    QTemporaryDir home;
    TScopedEnv homeEnv("HOME", home.path().toLocal8Bit());
    {
        TScopedEnv env("WINEPREFIX", std::nullopt);
        EXPECT_EQ(WinePrefix(), home.path() + "/.wine");
    }
    {
        TScopedEnv env("WINEPREFIX", QByteArray(""));
        EXPECT_EQ(WinePrefix(), home.path() + "/.wine");
    }
    TScopedEnv env("WINEPREFIX", QByteArray("/opt/prefix"));
    EXPECT_EQ(WinePrefix(), "/opt/prefix");
    TScopedEnv slash("WINEPREFIX", QByteArray("/opt/prefix//"));
    EXPECT_EQ(WinePrefix(), "/opt/prefix");
}

TEST(AppData, FolderIsAppdataThenWineRoamingThenXdgDataHome)
{
    QTemporaryDir home;
    TScopedEnv homeEnv("HOME", home.path().toLocal8Bit());
    TScopedEnv wine("WINEPREFIX", std::nullopt);
    TScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    TScopedEnv appData("APPDATA", QByteArray(""));

    EXPECT_EQ(AppDataFolder(), home.path() + "/.local/share");
    {
        TScopedEnv relative("XDG_DATA_HOME", QByteArray("relative/data"));
        EXPECT_EQ(AppDataFolder(), home.path() + "/.local/share");
    }
    {
        TScopedEnv absolute("XDG_DATA_HOME", QByteArray("/xdg/data"));
        EXPECT_EQ(AppDataFolder(), "/xdg/data");
    }

    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const QString roaming =
        home.path() + "/.wine/drive_c/users/" + QString::fromLocal8Bit(user->pw_name) + "/AppData/Roaming";
    ASSERT_TRUE(QDir().mkpath(roaming));
    EXPECT_EQ(AppDataFolder(), roaming);

    // Another prefix without the folder falls back again.
    {
        TScopedEnv other("WINEPREFIX", (home.path() + "/other").toLocal8Bit());
        EXPECT_EQ(AppDataFolder(), home.path() + "/.local/share");
    }

    TScopedEnv set("APPDATA", QByteArray("/win/appdata"));
    EXPECT_EQ(AppDataFolder(), "/win/appdata");
    // The paths below it, and so the archive's order versions, are the same with a final "/".
    TScopedEnv slash("APPDATA", QByteArray("/win/appdata/"));
    EXPECT_EQ(AppDataFolder(), "/win/appdata");
}
