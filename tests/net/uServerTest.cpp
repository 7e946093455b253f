// The reference server: accounts, sessions, storage, public page, limits.
#include "uCredManager.h"
#include "uJobLogin.h"
#include "uNetTestSupport.h"
#include "uTestServer.h"
#include "uTestSupport.h"
#include <gtest/gtest.h>
#include <httplib.h>
#include <QProcess>
#include <QTemporaryDir>

namespace {

class ServerTest : public TNetTest {
protected:
    static quint8 Login(const TTestServer& server)
    {
        TJobLogin job{QString()};
        job.SetUrl(server.Url());
        job.Run();
        return job.ResultCode();
    }
};

} // namespace

TEST_F(ServerTest, AccountsHoldNoClearPasswordAndCanBeReplaced)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/accounts";
    TTestServer::AddAccount(file, QStringLiteral("bob"), "sehr-geheim");
    TTestServer::AddAccount(file, QStringLiteral("eve"), "anderes");
    TTestServer::AddAccount(file, QStringLiteral("bob"), "neu-geheim");
    const QByteArray text = ReadFileBytes(file);
    EXPECT_FALSE(text.contains("geheim"));
    EXPECT_FALSE(text.contains("anderes"));
    EXPECT_EQ(text.count("bob:"), 1);
    EXPECT_EQ(text.count("eve:"), 1);
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(ServerTest, LoginAtAnOldSessionsPathIsAccepted)
{
    TTestServer server;
    CredManager().SetSessionId(QStringLiteral("stale0123"));
    EXPECT_EQ(Login(server), 0);
    EXPECT_NE(CredManager().SessionId(), QStringLiteral("stale0123"));
    EXPECT_TRUE(server.Journal().first().startsWith(QStringLiteral("POST /index.php/migration/__nvid=stale0123 200")));
}

TEST_F(ServerTest, DataNeedsTheSameLiveSessionInPathAndAuthkey)
{
    TTestServer server;
    ASSERT_EQ(Login(server), 0);
    const QString session = CredManager().SessionId();
    {
        TTestDataJob job(server.Url());
        job.Run();
        EXPECT_EQ(job.ResultCode(), 0);
    }
    // The same session in the path, another one in authkey: refused, not as "auth".
    struct TOtherKey : TTestDataJob {
        using TTestDataJob::TTestDataJob;
        void WriteRequest(TWinInetTransfer& transfer) override
        {
            transfer.WriteText(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<extart version=\"1.0\">\r\n"
                                              "  <client_info>\r\n    <authkey>other</authkey>\r\n  </client_info>\r\n</extart>"));
        }
    } other(server.Url());
    other.Run();
    EXPECT_EQ(other.ResultCode(), 3);
    EXPECT_EQ(other.ErrorMessage(), QStringLiteral("Die Sitzung ist unbekannt oder abgelaufen. Bitte melden Sie sich erneut an."));
    EXPECT_TRUE(FilesWithPrefix(server.StoreFolder() + "/" + session, "extart").size() == 1);
}

TEST_F(ServerTest, MalformedDocumentsAndUnknownPaths)
{
    TTestServer server;
    struct TBroken : TTestDataJob {
        using TTestDataJob::TTestDataJob;
        void WriteRequest(TWinInetTransfer& transfer) override { transfer.WriteText(QStringLiteral("<extart><oops></extart>")); }
    } broken(server.Url());
    broken.Run();
    EXPECT_EQ(broken.ResultCode(), 3);
    EXPECT_TRUE(broken.ErrorMessage().startsWith(QString::fromUtf8("Das Dokument ist kein gültiges XML"))) << broken.ErrorMessage().toStdString();

    TTestDataJob wrongPath(QStringLiteral("http://%1/anderswo").arg(server.HostPort()));
    wrongPath.Run();
    EXPECT_EQ(wrongPath.ResultCode(), 9);
    EXPECT_TRUE(wrongPath.ErrorMessage().contains(QStringLiteral("Protokollfehler 404")));
}

TEST_F(ServerTest, BodyLimit)
{
    TTestServer server({"--max-body", "4000"});
    TTestDataJob job(server.Url(), QStringLiteral("archive"), QString(5000, QLatin1Char('a')));
    job.Run();
    EXPECT_EQ(job.ResultCode(), 9);
    EXPECT_TRUE(job.ErrorMessage().contains(QStringLiteral("Protokollfehler 413"))) << job.ErrorMessage().toStdString();
}

TEST_F(ServerTest, PublicPageListsUploadsEscaped)
{
    QTemporaryDir dir;
    const QString odd = QStringLiteral("<b>&\"x'");
    // A server of its own with an account whose name needs escaping.
    const QString accounts = dir.path() + "/accounts";
    TTestServer::AddAccount(accounts, odd, "pw");
    QProcess process;
    process.start(TTestServer::Binary(), {"--port", "0", "--accounts", accounts});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(process.waitForReadyRead(10000));
    const int port = process.readLine().trimmed().toInt();
    const QString url = QStringLiteral("http://127.0.0.1:%1/index.php/migration").arg(port);

    CredManager().SetCredentials(odd, QStringLiteral("pw"));
    TJobLogin login{QString()};
    login.SetUrl(url);
    login.Run();
    ASSERT_EQ(login.ResultCode(), 0);
    TTestDataJob upload(url, QStringLiteral("archive"), QStringLiteral("  <order/>\r\n"));
    upload.Run();
    ASSERT_EQ(upload.ResultCode(), 0);

    httplib::Client client("127.0.0.1", port);
    const auto page = client.Get(("/index.php/__nvid=" + CredManager().SessionId()).toStdString());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const QString html = QString::fromStdString(page->body);
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;&amp;&quot;x&#39;"))) << page->body;
    EXPECT_FALSE(html.contains(odd));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>archive</td><td>1</td>")));
    const auto unknown = client.Get("/index.php/__nvid=unknown");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    process.kill();
    process.waitForFinished();
}

TEST_F(ServerTest, ExpiredSessionIsRefusedButNotAsAuth)
{
    TTestServer server({"--session-ttl", "0"}); // every session has expired by its next request
    ASSERT_EQ(Login(server), 0);
    const QString first = CredManager().SessionId();
    TTestDataJob job(server.Url());
    job.Run();
    EXPECT_EQ(job.ResultCode(), 3);
    EXPECT_EQ(job.ErrorMessage(), QStringLiteral("Die Sitzung ist unbekannt oder abgelaufen. Bitte melden Sie sich erneut an."));
    httplib::Client client("127.0.0.1", server.Port());
    const auto page = client.Get(("/index.php/__nvid=" + first).toStdString());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 404);
    // A new login at the expired session's path opens a new session.
    EXPECT_EQ(Login(server), 0);
    EXPECT_NE(CredManager().SessionId(), first);
    EXPECT_TRUE(server.Journal().last().startsWith(QStringLiteral("POST /index.php/migration/__nvid=") + first + " 200"));
}
