// Connectivity backend, connection jobs and the credentials holder.
#include "net/uCredManager.h"
#include "net/uInetPrompts.h"
#include "net/uInternetDial.h"
#include "net/uJobGoOffline.h"
#include "net/uJobGoOnline.h"
#include "tests/support/uFakeConnectivity.h"
#include "tests/support/uTestRunContext.h"
#include "tests/support/uTestSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray RouteHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
const QByteArray LocalRoute = "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
const QByteArray DefaultRoute = "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
const QByteArray Ipv6Reject =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
const QByteArray Ipv6Default =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 00000400 00000001 00000000 00450003     eth0\n";

class TScriptedOfflinePrompt : public TOfflinePrompt {
public:
    bool Answer = false;
    QStringList Urls;
    bool AskGoOnline(const QString& url) override
    {
        Urls << url;
        return Answer;
    }
};

class TScriptedCredentialsPrompt : public TCredentialsPrompt {
public:
    bool Confirm = true;
    QString TypedUser, TypedPassword;
    QStringList SeenUsers, SeenPasswords, Descriptions;
    bool AskCredentials(const QString& description, QString& userName, QString& password) override
    {
        Descriptions << description;
        SeenUsers << userName;
        SeenPasswords << password;
        userName = TypedUser;
        password = TypedPassword;
        return Confirm;
    }
};

} // namespace

TEST(LinuxConnectivity, DefaultRoutes)
{
    EXPECT_FALSE(TLinuxConnectivity::HasDefaultRoute(RouteHeader + LocalRoute));
    EXPECT_TRUE(TLinuxConnectivity::HasDefaultRoute(RouteHeader + LocalRoute + DefaultRoute));
    EXPECT_FALSE(TLinuxConnectivity::HasDefaultRoute(QByteArray()));
    EXPECT_FALSE(TLinuxConnectivity::HasDefaultIpv6Route(Ipv6Reject));
    EXPECT_TRUE(TLinuxConnectivity::HasDefaultIpv6Route(Ipv6Reject + Ipv6Default));
}

TEST(LinuxConnectivity, CommandsFromTheSettings)
{
    QTemporaryDir dir;
    const QString route = dir.path() + "/route", route6 = dir.path() + "/ipv6_route";
    WriteFileBytes(route, RouteHeader + LocalRoute);
    WriteFileBytes(route6, Ipv6Reject);
    TLinuxConnectivity backend(route, route6);
    {
        TScopedEnv noDial("NIVORA_DIALUP_COMMAND", std::nullopt);
        EXPECT_TRUE(backend.Connected()); // nothing to dial
    }
    const QString dialed = dir.path() + "/dialed", hungUp = dir.path() + "/hung up";
    TScopedEnv dial("NIVORA_DIALUP_COMMAND", ("touch " + dialed).toUtf8());
    TScopedEnv hang("NIVORA_HANGUP_COMMAND", ("touch \"" + hungUp + "\"").toUtf8());
    EXPECT_FALSE(backend.Connected());
    WriteFileBytes(route6, Ipv6Reject + Ipv6Default);
    EXPECT_TRUE(backend.Connected());
    EXPECT_TRUE(backend.DialUp());
    EXPECT_TRUE(QFile::exists(dialed));
    backend.HangUp();
    EXPECT_TRUE(QFile::exists(hungUp)); // split like a shell, run without one
    EXPECT_FALSE(backend.WorkingOffline());
}

// A command that does not return is ended after the time limit, and so is
// what it started; it counts as failed.
TEST(LinuxConnectivity, ACommandThatDoesNotReturnIsEndedWithWhatItStarted)
{
    QTemporaryDir dir;
    const QString route = dir.path() + "/route", route6 = dir.path() + "/ipv6_route";
    WriteFileBytes(route, RouteHeader + LocalRoute);
    WriteFileBytes(route6, Ipv6Reject);
    TLinuxConnectivity backend(route, route6);
    const QString script = dir.path() + "/hang";
    const QString child = dir.path() + "/child";
    WriteFileBytes(script, "#!/bin/sh\nsleep 600 &\necho $! > '" + child.toUtf8() + "'\nwait\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TScopedEnv limit("NIVORA_COMMAND_TIMEOUT", QByteArray("1"));
    TScopedEnv dial("NIVORA_DIALUP_COMMAND", script.toUtf8());
    TScopedEnv hang("NIVORA_HANGUP_COMMAND", script.toUtf8());
    EXPECT_FALSE(backend.DialUp());
    backend.HangUp();
    const pid_t sleeper = ReadFileBytes(child).trimmed().toInt();
    ASSERT_GT(sleeper, 0);
    // Gone, or a zombie of a parent that ended too (the kill takes a moment to land).
    QByteArray state;
    EXPECT_TRUE(WaitUntil(
        [&] {
            state = ReadFileBytes(QStringLiteral("/proc/%1/stat").arg(sleeper));
            return state.isEmpty() || state.contains(") Z ");
        },
        5000))
        << state.toStdString();
}

TEST(ConnectionJobs, GoOnlineLeavesOfflineModeThenDials)
{
    struct TCase {
        bool Offline, UserAgrees, Cancelled;
        int Dials;
        QString Message;
    };
    const QString failed = QStringLiteral("Das Wechseln in den Online-Modus ist fehlgeschlagen");
    const TCase cases[] = {
        {false, false, false, 1, ""},
        {true, true, false, 1, ""},
        {true, false, false, 0, failed},
        {false, false, true, 0, ""},
    };
    for (const TCase& c : cases) {
        TFakeConnectivity fake;
        fake.IsOffline = c.Offline;
        TScriptedOfflinePrompt prompt;
        prompt.Answer = c.UserAgrees;
        TTestRunContext context;
        context.Transfer.Connectivity = &fake;
        context.Transfer.OfflinePrompt = &prompt;
        TJobGoOnline job(context);
        EXPECT_EQ(job.Name(), QStringLiteral("Verbindung herstellen"));
        EXPECT_TRUE(job.Cancelable());
        QStringList texts;
        job.OnTaskEvent = [&](TJob&, const TTaskEventInfo& info) { texts << info.Text; };
        if (c.Cancelled) {
            EXPECT_EQ(job.Cancel(), TCancelAnswer::WillStop);
        }
        job.Run();
        EXPECT_EQ(texts, (QStringList{"", "Einwahl"}));
        EXPECT_EQ(fake.DialUpCalls, c.Dials);
        EXPECT_EQ(job.ErrorMessage(), c.Message);
        EXPECT_EQ(prompt.Urls.size(), c.Offline ? 1 : 0);
        if (c.Offline && c.UserAgrees) {
            EXPECT_FALSE(fake.IsOffline);
        }
    }
}

TEST(ConnectionJobs, GoOfflineHangsUpUnlessCancelled)
{
    for (const bool cancelled : {false, true}) {
        TFakeConnectivity fake;
        TTestRunContext context;
        context.Transfer.Connectivity = &fake;
        TJobGoOffline job(context);
        EXPECT_EQ(job.Name(), QStringLiteral("Verbindung trennen"));
        QStringList texts;
        job.OnTaskEvent = [&](TJob&, const TTaskEventInfo& info) { texts << info.Text; };
        if (cancelled)
            job.Cancel();
        job.Run();
        EXPECT_EQ(texts, (QStringList{"", "Trennen"}));
        EXPECT_EQ(fake.HangUpCalls, cancelled ? 0 : 1);
        EXPECT_TRUE(job.ErrorMessage().isEmpty());
    }
}

TEST(CredManager, PromptsArePrefilledAndCancelChangesNothing)
{
    const TConfiguration configuration;
    TCredManager creds(configuration);
    TScriptedCredentialsPrompt prompt;
    creds.SetPrompt(&prompt);
    prompt.Confirm = false;
    prompt.TypedUser = QStringLiteral("x");
    EXPECT_FALSE(creds.AskCredentials());
    EXPECT_TRUE(creds.UserName().isEmpty());
    EXPECT_TRUE(creds.Password().isEmpty());

    prompt.Confirm = true;
    prompt.TypedUser = QString();
    prompt.TypedPassword = QString();
    EXPECT_TRUE(creds.AskCredentials()); // empty fields are accepted
    prompt.TypedUser = QStringLiteral(" anna ");
    prompt.TypedPassword = QStringLiteral(" pw ");
    EXPECT_TRUE(creds.AskCredentials());
    EXPECT_EQ(creds.UserName(), QStringLiteral(" anna "));
    EXPECT_EQ(creds.Password(), QStringLiteral(" pw "));
    // The next prompt shows both earlier entries; cancelling it keeps them.
    prompt.Confirm = false;
    EXPECT_FALSE(creds.AskCredentials());
    EXPECT_EQ(prompt.SeenUsers.last(), QStringLiteral(" anna "));
    EXPECT_EQ(prompt.SeenPasswords.last(), QStringLiteral(" pw "));
    EXPECT_EQ(creds.Password(), QStringLiteral(" pw "));
    creds.SetSessionId(QStringLiteral("s"));
    creds.ClearPassword();
    prompt.Confirm = false;
    EXPECT_FALSE(creds.AskCredentials());
    EXPECT_EQ(prompt.SeenUsers.last(), QStringLiteral(" anna "));
    EXPECT_EQ(prompt.SeenPasswords.last(), QString());
    EXPECT_EQ(creds.SessionId(), QStringLiteral("s"));
    EXPECT_EQ(TCredManager::PromptText(QStringLiteral("Brisko Online")),
              QString::fromUtf8(
                  "Der Migrationsassistent benötigt jetzt Ihren Brisko Online Benutzernamen und das Kennwort."));
    EXPECT_EQ(prompt.Descriptions.first(), TCredManager::PromptText(QStringLiteral("Brisko Online")));
}
