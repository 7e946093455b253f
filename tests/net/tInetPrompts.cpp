// The questions of a run (proxy credentials, offline mode, user credentials) are
// asked on the GUI thread while the job thread waits; runs through the real worker.
#include "config/uVersionInfo.h"
#include "net/uCredManager.h"
#include "net/uInetPrompts.h"
#include "net/uInternetDial.h"
#include "net/uJobGoOffline.h"
#include "net/uJobGoOnline.h"
#include "platform/uGuiThread.h"
#include "tests/support/uFakeConnectivity.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uTestSupport.h"
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class PromptThreadTest : public TNetTest {};

class TGuiProxyPrompt : public TProxyCredentialsPrompt {
public:
    QList<int> Attempts;
    QList<bool> OnGuiThread;
    std::optional<TProxyCredentials> AskProxyCredentials(const QString&, int attempt) override
    {
        Attempts << attempt;
        OnGuiThread << IsGuiThread();
        return TProxyCredentials{QStringLiteral("proxyuser"), QStringLiteral("proxypw")};
    }
};

class TGuiOfflinePrompt : public TOfflinePrompt {
public:
    bool Answer = false;
    QStringList Urls;
    QList<bool> OnGuiThread;
    bool AskGoOnline(const QString& url) override
    {
        Urls << url;
        OnGuiThread << IsGuiThread();
        return Answer;
    }
};

} // namespace

TEST_F(PromptThreadTest, ProxyAuthenticationIsAnsweredAndEachDocumentSentAgainWhole)
{
    TTestServer proxy({"--proxy-auth", "proxyuser:proxypw"});
    TScopedEnv viaProxy("http_proxy", QStringLiteral("http://%1").arg(proxy.HostPort()).toUtf8());
    TGuiProxyPrompt prompt;
    Context.Transfer.ProxyPrompt = &prompt;
    // Only the proxy serves this name.
    const QString url = QStringLiteral("http://migration.test/index.php/migration");
    std::vector<std::unique_ptr<TJob>> jobs;
    jobs.push_back(LoginJob(Context, url));
    jobs.push_back(
        std::make_unique<TTestDataJob>(Context, url, QStringLiteral("archive"), QString(3000, QLatin1Char('o'))));
    const TWorkerOutcome outcome = RunThroughWorker(std::move(jobs));
    EXPECT_EQ(outcome.Codes, (QList<int>{0, 0}));
    // One question per transfer, each on the GUI thread.
    EXPECT_EQ(prompt.Attempts, (QList<int>{1, 1}));
    EXPECT_EQ(prompt.OnGuiThread, (QList<bool>{true, true}));

    const QString session = Context.Credentials.SessionId();
    const QStringList journal = proxy.Journal();
    ASSERT_EQ(journal.size(), 4);
    const QString loginTarget = url, dataTarget = url + QStringLiteral("/__nvid=") + session;
    const QStringList fields[] = {journal[0].split(' '), journal[1].split(' '), journal[2].split(' '),
                                  journal[3].split(' ')};
    EXPECT_EQ(fields[0].mid(0, 3), (QStringList{"POST", loginTarget, "407"}));
    EXPECT_EQ(fields[1].mid(0, 3), (QStringList{"POST", loginTarget, "200"}));
    EXPECT_EQ(fields[2].mid(0, 3), (QStringList{"POST", dataTarget, "407"}));
    EXPECT_EQ(fields[3].mid(0, 3), (QStringList{"POST", dataTarget, "200"}));
    // The refused attempt carried the whole document, as the repeated one did.
    EXPECT_EQ(fields[0][3], fields[1][3]);
    EXPECT_EQ(fields[2][3], fields[3][3]);
    const QByteArray archive =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<archive version=\"1.0\">\r\n  <client_info>\r\n"
        "    <version>" NV_VERSION_TEXT "</version>\r\n    <authkey>" +
        session.toLatin1() + "</authkey>\r\n  </client_info>\r\n" + QByteArray(3000, 'o') + "</archive>";
    EXPECT_EQ(proxy.Received(session, "archive"), archive);
    EXPECT_EQ(fields[3][3], QString::number(archive.size()));
}

TEST_F(PromptThreadTest, OfflineQuestionOfTheConnectionJobAndOfTheTransfer)
{
    TTestServer server;
    struct TCase {
        bool Agrees;
        QList<int> Codes;
        QStringList Messages;
        int Questions, Dials, HangUps;
    };
    const QString failed = QStringLiteral("Das Wechseln in den Online-Modus ist fehlgeschlagen");
    const QString refused = QString::fromUtf8(
        "Sie haben sich entschieden, nicht online zu gehen. Die Kommunikation mit dem Bestellserver ist nicht möglich");
    const TCase cases[] = {
        // The connection job's failure does not stop the run; the login meets offline mode again.
        {false, {-1, 9, -1}, {failed, refused, ""}, 2, 0, 1},
        {true, {-1, 0, -1}, {"", "", ""}, 1, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Agrees);
        TFakeConnectivity fake;
        fake.IsOffline = true;
        TGuiOfflinePrompt prompt;
        prompt.Answer = c.Agrees;
        TRunContext context = Context;
        context.Transfer.Connectivity = &fake;
        context.Transfer.OfflinePrompt = &prompt;
        std::vector<std::unique_ptr<TJob>> jobs;
        jobs.push_back(std::make_unique<TJobGoOnline>(context));
        jobs.push_back(LoginJob(context, server.Url()));
        jobs.push_back(std::make_unique<TJobGoOffline>(context));
        const TWorkerOutcome outcome = RunThroughWorker(std::move(jobs));
        EXPECT_EQ(outcome.Codes, c.Codes);
        EXPECT_EQ(outcome.Messages, c.Messages);
        EXPECT_EQ(prompt.Urls.size(), c.Questions);
        EXPECT_EQ(prompt.OnGuiThread, QList<bool>(c.Questions, true));
        EXPECT_EQ(fake.DialUpCalls, c.Dials);
        EXPECT_EQ(fake.HangUpCalls, c.HangUps);
    }
    EXPECT_EQ(server.Journal().size(), 1); // only the run that went online reached the server
}

TEST_F(PromptThreadTest, CredentialsPromptRunsOnTheGuiThread)
{
    struct TPrompt : TCredentialsPrompt {
        std::atomic<bool> OnGuiThread{false};
        bool AskCredentials(const QString&, QString& userName, QString& password) override
        {
            OnGuiThread = IsGuiThread();
            userName = QStringLiteral("berta");
            password = QStringLiteral("pw2");
            return true;
        }
    } prompt;
    TCredManager creds(Context.OwnConfiguration);
    creds.SetPrompt(&prompt);
    std::atomic<bool> done{false};
    bool confirmed = false;
    std::thread other([&] {
        confirmed = creds.AskCredentials();
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    other.join();
    EXPECT_TRUE(confirmed);
    EXPECT_TRUE(prompt.OnGuiThread);
    EXPECT_EQ(creds.UserName(), QStringLiteral("berta"));
    EXPECT_EQ(creds.Password(), QStringLiteral("pw2"));
}
