// The login job, and whole runs through the real job worker against the reference server.
#include "config/uVersionInfo.h"
#include "jobs/uJobWorker.h"
#include "net/uCredManager.h"
#include "net/uJobLogin.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/prctl.h>

namespace {

const QString InvalidAnswer =
    QString::fromUtf8("Der Server hat eine ungültige Antwort gegeben. Bitte versuchen Sie es später erneut");

class LoginTest : public TNetTest {};

QByteArray LoginDocument(const QByteArray& user, const QByteArray& password, const QByteArray& scannerLine)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
           "<login version=\"1.0\">\r\n"
           "  <client_info>\r\n"
           "    <version>" NV_VERSION_TEXT "</version>\r\n"
           "  </client_info>\r\n"
           "  <account>\r\n"
           "    <user>" +
           user +
           "</user>\r\n"
           "    <password>" +
           password + "</password>\r\n" + scannerLine +
           "  </account>\r\n"
           "</login>";
}

} // namespace

TEST_F(LoginTest, DocumentBytesWithAndWithoutScanner)
{
    TCaptureServer server(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<login>\r\n  <session-id>s1</session-id>\r\n</login>");
    Context.Credentials.SetCredentials(QString::fromUtf8("J\xc3\xbcrgen <&>"), QString::fromUtf8("a\"b'c"));
    {
        TJobLogin job(Context, QStringLiteral("0123456789ABCDEF"));
        // Credentials are taken when the job is made.
        Context.Credentials.SetCredentials(QStringLiteral("other"), QStringLiteral("other"));
        job.SetUrl(server.Url());
        job.Run();
        EXPECT_EQ(job.ResultCode(), 0);
        EXPECT_EQ(job.Name(), QStringLiteral("Login"));
    }
    {
        TJobLogin job{Context, QString()};
        job.SetUrl(server.Url());
        job.Run();
    }
    {
        // Both fields left empty are sent as empty elements.
        Context.Credentials.SetCredentials(QString(), QString());
        TJobLogin job{Context, QString()};
        job.SetUrl(server.Url());
        job.Run();
    }
    const QList<QByteArray> bodies = server.Bodies();
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_EQ(bodies[0],
              LoginDocument("J\xfcrgen &lt;&amp;&gt;", "a&quot;b'c", "    <scanner>0123456789ABCDEF</scanner>\r\n"));
    EXPECT_EQ(bodies[1], LoginDocument("other", "other", ""));
    EXPECT_EQ(bodies[2], LoginDocument("", "", ""));
    // First login to the bare path, later ones with the session of the first.
    EXPECT_EQ(server.Targets(), (QList<QByteArray>{"/index.php/migration", "/index.php/migration/__nvid=s1",
                                                   "/index.php/migration/__nvid=s1"}));
    EXPECT_EQ(server.ContentTypes()[0], QByteArray("text/xml"));
}

TEST_F(LoginTest, SessionIdFromTheAnswer)
{
    struct TCase {
        QByteArray Answer;
        quint8 Code;
        QString SessionId; // expected afterwards ("old" = unchanged)
        QString Message;
    };
    const QString refused = QStringLiteral("Der Server hat Benutzernamen oder Kennwort nicht akzeptiert");
    const TCase cases[] = {
        {"<login><session-id>abc</session-id></login>", 0, "abc", ""},
        {"<r><a><b><session-id>deep</session-id></b></a><session-id>second</session-id></r>", 0, "deep", ""},
        {"<r><session-id>first</session-id><session-id>second</session-id></r>", 0, "first", ""},
        {"<r><session-id>a<x>b</x>c</session-id></r>", 0, "abc", ""},
        {"<login/>", 3, "old", InvalidAnswer},
        {"<login><session-id></session-id></login>", 3, "old", InvalidAnswer},
        {"<login><session-id>a b</session-id></login>", 3, "old", InvalidAnswer},
        {"<login><session-id>a/../b</session-id></login>", 3, "old", InvalidAnswer},
        {"<login><session-id>a?b</session-id></login>", 3, "old", InvalidAnswer},
        {"<login><session-id>a%2F</session-id></login>", 3, "old", InvalidAnswer},
        {"<login><session-id>a&lt;b</session-id></login>", 3, "old", InvalidAnswer},
        {"<login><session-id>a&amp;b</session-id></login>", 3, "old", InvalidAnswer},
        {"<login><session-id>a&quot;b</session-id></login>", 3, "old", InvalidAnswer},
        {"<login><session-id>a#b</session-id></login>", 3, "old", InvalidAnswer},
        {"<login><session-id>a&#9;b</session-id></login>", 3, "old", InvalidAnswer},
        {"<error><type>auth</type><cause>x</cause></error>", 4, "old", refused},
        {"<error><type>locked</type><cause>Konto gesperrt</cause></error>", 3, "old", "Konto gesperrt"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer.toStdString());
        Context.Credentials.SetSessionId(QStringLiteral("old"));
        TCaptureServer server(c.Answer);
        TJobLogin job{Context, QString()};
        job.SetUrl(server.Url());
        job.Run();
        EXPECT_EQ(job.ResultCode(), c.Code);
        EXPECT_EQ(Context.Credentials.SessionId(), c.SessionId);
        EXPECT_EQ(job.ErrorMessage(), c.Message);
    }
}

TEST_F(LoginTest, LoginAndEnvelopeBytesThroughTheWorker)
{
    const QByteArray answer =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<login>\r\n  <session-id>Sx-1</session-id>\r\n</login>";
    TCaptureServer server(answer);
    for (int run = 0; run < 2; ++run) {
        std::vector<std::unique_ptr<TJob>> jobs;
        auto login = std::make_unique<TJobLogin>(Context, run == 0 ? QStringLiteral("00000000DEADBEEF") : QString());
        login->SetUrl(server.Url());
        jobs.push_back(std::move(login));
        jobs.push_back(std::make_unique<TTestDataJob>(Context, server.Url(), QStringLiteral("templates"),
                                                      QStringLiteral("  <template/>\r\n")));
        EXPECT_EQ(RunThroughWorker(std::move(jobs)).Codes, (QList<int>{0, 0}));
    }
    const QByteArray login = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
                             "<login version=\"1.0\">\r\n"
                             "  <client_info>\r\n"
                             "    <version>" NV_VERSION_TEXT "</version>\r\n"
                             "  </client_info>\r\n"
                             "  <account>\r\n"
                             "    <user>anna</user>\r\n"
                             "    <password>geheim&amp;&lt;&quot;'</password>\r\n";
    const QByteArray templates = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
                                 "<templates version=\"1.0\">\r\n"
                                 "  <client_info>\r\n"
                                 "    <version>" NV_VERSION_TEXT "</version>\r\n"
                                 "    <authkey>Sx-1</authkey>\r\n"
                                 "  </client_info>\r\n"
                                 "  <template/>\r\n"
                                 "</templates>";
    EXPECT_EQ(server.Bodies(),
              (QList<QByteArray>{login + "    <scanner>00000000DEADBEEF</scanner>\r\n  </account>\r\n</login>",
                                 templates, login + "  </account>\r\n</login>", templates}));
    // The first login goes to the bare path; everything after it carries the session.
    EXPECT_EQ(server.Targets(),
              (QList<QByteArray>{"/index.php/migration", "/index.php/migration/__nvid=Sx-1",
                                 "/index.php/migration/__nvid=Sx-1", "/index.php/migration/__nvid=Sx-1"}));
}

TEST_F(LoginTest, RealRunThroughTheWorker)
{
    QTemporaryDir work;
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    Context.AnswerLog = true;
    TTestServer server;
    const QString content =
        QString::fromUtf8("  <vendor name=\"M\xc3\xbcller &amp; S\xc3\xb6hne\">\r\n  </vendor>\r\n");
    std::vector<std::unique_ptr<TJob>> jobs;
    auto login = std::make_unique<TJobLogin>(Context, QStringLiteral("00000000DEADBEEF"));
    login->SetUrl(server.Url());
    jobs.push_back(std::move(login));
    // The longer answer first: the shared log file must not keep its tail.
    jobs.push_back(std::make_unique<TTestDataJob>(Context, server.Url(), QStringLiteral("inventory"),
                                                  QStringLiteral("  <item/>\r\n"), true));
    jobs.push_back(std::make_unique<TTestDataJob>(Context, server.Url(), QStringLiteral("extart"), content));
    const TWorkerOutcome outcome = RunThroughWorker(std::move(jobs));
    EXPECT_EQ(outcome.Codes, (QList<int>{0, 0, 0}));
    const QString session = Context.Credentials.SessionId();
    ASSERT_EQ(session.size(), 32);

    const QByteArray clientInfo = "  <client_info>\r\n"
                                  "    <version>" NV_VERSION_TEXT "</version>\r\n"
                                  "    <authkey>" +
                                  session.toLatin1() +
                                  "</authkey>\r\n"
                                  "  </client_info>\r\n";
    EXPECT_EQ(server.Received(session, "extart"),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<extart version=\"1.0\">\r\n" + clientInfo +
                  "  <vendor name=\"M\xfcller &amp; S\xf6hne\">\r\n  </vendor>\r\n</extart>");
    EXPECT_EQ(server.Received(session, "inventory"),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<inventory version=\"1.0\">\r\n" + clientInfo +
                  "  <item/>\r\n</inventory>\r\n");
    const QStringList journal = server.Journal();
    ASSERT_EQ(journal.size(), 3);
    EXPECT_TRUE(journal[0].startsWith(QStringLiteral("POST /index.php/migration 200 ")));
    EXPECT_TRUE(
        journal[1].startsWith(QStringLiteral("POST /index.php/migration/__nvid=") + session + QStringLiteral(" 200 ")));
    // The server never keeps a login document.
    EXPECT_EQ(FilesWithPrefix(server.StoreFolder() + "/" + session, QStringLiteral("login")), QStringList());

    // The answer log: one file per job class, holding that class's last answer.
    QDir::setCurrent(oldCurrent);
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n";
    EXPECT_EQ(ReadFileBytes(work.path() + "/nivora_answer_TJobLogin.xml"),
              declaration + "<login>\r\n  <session-id>" + session.toLatin1() + "</session-id>\r\n</login>");
    EXPECT_EQ(ReadFileBytes(work.path() + "/nivora_answer_TTestDataJob.xml"),
              declaration + "<result>\r\n  <kind>extart</kind>\r\n  <bytes>" +
                  QByteArray::number(server.Received(session, "extart").size()) + "</bytes>\r\n</result>");
}

TEST_F(LoginTest, RefusedLoginAndExpiredSessionThroughTheWorker)
{
    TTestServer server({"--session-ttl", "1"});
    Context.Credentials.SetCredentials(QString::fromUtf8(TTestServer::User), QStringLiteral("falsch"));
    {
        std::vector<std::unique_ptr<TJob>> jobs;
        jobs.push_back(LoginJob(Context, server.Url()));
        const TWorkerOutcome outcome = RunThroughWorker(std::move(jobs));
        EXPECT_EQ(outcome.Codes, (QList<int>{4}));
        EXPECT_EQ(outcome.Messages, (QStringList{"Der Server hat Benutzernamen oder Kennwort nicht akzeptiert"}));
        EXPECT_TRUE(Context.Credentials.SessionId().isEmpty());
    }
    {
        // A data job with an unknown session: an error that is not "auth".
        Context.Credentials.SetSessionId(QStringLiteral("0123456789abcdef0123456789abcdef"));
        std::vector<std::unique_ptr<TJob>> jobs;
        jobs.push_back(std::make_unique<TTestDataJob>(Context, server.Url()));
        const TWorkerOutcome outcome = RunThroughWorker(std::move(jobs));
        EXPECT_EQ(outcome.Codes, (QList<int>{3}));
        EXPECT_EQ(outcome.Messages,
                  (QStringList{"Die Sitzung ist unbekannt oder abgelaufen. Bitte melden Sie sich erneut an."}));
    }
}

// Once a password is held, the process cannot be dumped or read by another
// process of the user.
TEST(CredentialsHolder, APasswordMakesTheProcessUndumpable)
{
    ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
    const TConfiguration configuration;
    TCredManager holder(configuration);
    holder.SetCredentials(QStringLiteral("user"), QString());
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1) << "no password, nothing to hide";
    holder.SetCredentials(QStringLiteral("user"), QStringLiteral("secret"));
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0); // for what this test program runs after
}
