// The reference server: accounts, sessions, storage, public page, limits.
#include "net/uCredManager.h"
#include "net/uJobInternetData.h"
#include "net/uJobLogin.h"
#include "tests/support/uChildProcess.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uTestSupport.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A plain TCP client, for requests no HTTP library sends.
class TRawClient {
public:
    explicit TRawClient(int port) : FFd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        if (::connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
    }
    ~TRawClient() { ::close(FFd); }
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    // False once the server has closed the connection.
    bool Send(const QByteArray& bytes) const
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::send(FFd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // What the server sends within timeoutMs, up to the end of the header block.
    QByteArray ReadHead(int timeoutMs) const
    {
        QByteArray head;
        while (!head.contains("\r\n\r\n") && Readable(timeoutMs)) {
            char buffer[4096];
            const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            head.append(buffer, n);
        }
        return head;
    }
    // Whether the server ends the connection within timeoutMs.
    bool EndedWithin(int timeoutMs) const
    {
        char buffer[4096];
        while (Readable(timeoutMs))
            if (::recv(FFd, buffer, sizeof buffer, 0) <= 0)
                return true;
        return false;
    }

private:
    bool Readable(int timeoutMs) const
    {
        pollfd p{FFd, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0;
    }
    int FFd;
};

QByteArray PostHead(const QByteArray& lengthHeader, const QByteArray& more = {})
{
    return "POST /index.php/migration HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n" + lengthHeader +
           "\r\n" + more + "\r\n";
}

class ServerTest : public TNetTest {
protected:
    quint8 Login(const TTestServer& server)
    {
        TJobLogin job{Context, QString()};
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
    Context.Credentials.SetSessionId(QStringLiteral("stale0123"));
    EXPECT_EQ(Login(server), 0);
    EXPECT_NE(Context.Credentials.SessionId(), QStringLiteral("stale0123"));
    EXPECT_TRUE(server.Journal().first().startsWith(QStringLiteral("POST /index.php/migration/__nvid=stale0123 200")));
}

TEST_F(ServerTest, DataNeedsTheSameLiveSessionInPathAndAuthkey)
{
    TTestServer server;
    ASSERT_EQ(Login(server), 0);
    const QString session = Context.Credentials.SessionId();
    {
        TTestDataJob job(Context, server.Url());
        job.Run();
        EXPECT_EQ(job.ResultCode(), 0);
    }
    // The same session in the path, another one in authkey: refused, not as "auth".
    struct TOtherKey : TTestDataJob {
        using TTestDataJob::TTestDataJob;
        void WriteRequest(TWinInetTransfer& transfer) override
        {
            transfer.WriteText(
                QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<extart version=\"1.0\">\r\n"
                               "  <client_info>\r\n    <authkey>other</authkey>\r\n  </client_info>\r\n</extart>"));
        }
    } other(Context, server.Url());
    other.Run();
    EXPECT_EQ(other.ResultCode(), TJobInternetData::ResultServerError);
    EXPECT_EQ(other.ErrorMessage(),
              QStringLiteral("Die Sitzung ist unbekannt oder abgelaufen. Bitte melden Sie sich erneut an."));
    EXPECT_TRUE(FilesWithPrefix(server.StoreFolder() + "/" + session, "extart").size() == 1);
}

TEST_F(ServerTest, MalformedDocumentsAndUnknownPaths)
{
    TTestServer server;
    struct TBroken : TTestDataJob {
        using TTestDataJob::TTestDataJob;
        void WriteRequest(TWinInetTransfer& transfer) override
        {
            transfer.WriteText(QStringLiteral("<extart><oops></extart>"));
        }
    } broken(Context, server.Url());
    broken.Run();
    EXPECT_EQ(broken.ResultCode(), TJobInternetData::ResultServerError);
    EXPECT_TRUE(broken.ErrorMessage().startsWith(QString::fromUtf8("Das Dokument ist kein gültiges XML")))
        << broken.ErrorMessage().toStdString();

    TTestDataJob wrongPath(Context, QStringLiteral("http://%1/anderswo").arg(server.HostPort()));
    wrongPath.Run();
    EXPECT_EQ(wrongPath.ResultCode(), TJobInternetData::ResultTransferFailed);
    EXPECT_TRUE(wrongPath.ErrorMessage().contains(QStringLiteral("Protokollfehler 404")));
}

TEST_F(ServerTest, BodyLimit)
{
    TTestServer server({"--max-body", "4000"});
    TTestDataJob job(Context, server.Url(), QStringLiteral("archive"), QString(5000, QLatin1Char('a')));
    job.Run();
    EXPECT_EQ(job.ResultCode(), TJobInternetData::ResultTransferFailed);
    EXPECT_TRUE(job.ErrorMessage().contains(QStringLiteral("Protokollfehler 413"))) << job.ErrorMessage().toStdString();
}

TEST_F(ServerTest, DeclaredBodyAboveTheLimitIsRefusedUnread)
{
    TTestServer server({"--max-body", "4000"});
    for (const QByteArray& more : {QByteArray(), QByteArray("Expect: 100-continue\r\n")}) {
        SCOPED_TRACE(more.constData());
        TRawClient client(server.Port());
        ASSERT_TRUE(client.Send(PostHead("Content-Length: 1000000000000", more)));
        EXPECT_TRUE(client.ReadHead(5000).startsWith("HTTP/1.1 413 ")); // no byte of the body was sent
    }
    TRawClient client(server.Port());
    ASSERT_TRUE(client.Send(PostHead("Content-Length: 4001") + QByteArray(4001, 'a')));
    EXPECT_TRUE(client.ReadHead(5000).startsWith("HTTP/1.1 413 "));
    EXPECT_TRUE(server.Journal().isEmpty());
}

// AddressSanitizer's shadow memory and quarantine count in the server's peak:
// the memory limits hold for the build without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryAsShipped = false;
#else
constexpr bool MemoryAsShipped = true;
#endif

// Requests no parser should wait on or grow for get "400" at once: a flood
// of header lines, a length that is no number, a chunk size that is none.
TEST_F(ServerTest, HeaderFloodsAndBadLengthsOrChunkSizesGetA400)
{
    TTestServer server;
    struct TCase {
        const char* Name;
        QByteArray Request;
    };
    const TCase cases[] = {
        {.Name = "Content-Length: -1", .Request = PostHead("Content-Length: -1") + "<login/>"},
        {.Name = "Content-Length: 12abc", .Request = PostHead("Content-Length: 12abc") + "<login/>"},
        {.Name = "a chunk size that is no number",
         .Request = PostHead("Transfer-Encoding: chunked") + "zz\r\n<login/>\r\n0\r\n\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRawClient client(server.Port());
        ASSERT_TRUE(client.Send(c.Request));
        const QByteArray head = client.ReadHead(5000);
        EXPECT_TRUE(head.startsWith("HTTP/1.1 400 ")) << head.toStdString();
    }

    // 2,000,000 header lines: refused after the first hundred, in little memory.
    TRawClient client(server.Port());
    ASSERT_TRUE(client.Send("POST /index.php/migration HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    std::thread sender([&] {
        QByteArray lines;
        for (int i = 0; i < 10000; ++i)
            lines += "X-Flood: " + QByteArray::number(i) + "\r\n";
        for (int round = 0; round < 200 && client.Send(lines); ++round) {}
    });
    const QByteArray head = client.ReadHead(10000);
    EXPECT_TRUE(head.startsWith("HTTP/1.1 400 ")) << head.left(200).toStdString();
    sender.join();
    if (MemoryAsShipped) {
        EXPECT_LT(server.PeakMemoryBytes(), 64ll << 20);
    }
    EXPECT_TRUE(server.Journal().isEmpty());
}

TEST_F(ServerTest, ChunkedBodyAboveTheLimitIsRefusedInLittleMemory)
{
    TTestServer server({"--max-body", "1048576"});
    TRawClient client(server.Port());
    ASSERT_TRUE(client.Send(PostHead("Transfer-Encoding: chunked")));
    constexpr qint64 BodySize = 64ll << 20;
    std::thread sender([&] {
        const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'a') + "\r\n";
        for (qint64 sent = 0; sent < BodySize && client.Send(chunk); sent += 0x10000) {}
        client.Send("0\r\n\r\n");
    });
    EXPECT_TRUE(client.ReadHead(10000).startsWith("HTTP/1.1 413 "));
    sender.join();
    if (MemoryAsShipped) {
        EXPECT_LT(server.PeakMemoryBytes(), BodySize / 2);
    }
    EXPECT_TRUE(server.Journal().isEmpty());
}

TEST_F(ServerTest, LargeUploadIsStoredByteForByteInLittleMemory)
{
    TTestServer server;
    ASSERT_EQ(Login(server), 0);
    const QString session = Context.Credentials.SessionId();
    QByteArray document =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<archive version=\"1.0\">\r\n  <client_info>\r\n"
        "    <authkey>" +
        session.toLatin1() + "</authkey>\r\n  </client_info>\r\n  <entries>\r\n";
    while (document.size() < (32 << 20))
        document += "      <orderset key=\"K&amp;1\" quantity=\"2\" foreign=\"false\">\r\n        <name>Stra\xdf"
                    "e \x80</name>\r\n"
                    "      </orderset>\r\n";
    document += "  </entries>\r\n</archive>";
    httplib::Client client("127.0.0.1", server.Port());
    const auto answer = client.Post(("/index.php/migration/__nvid=" + session).toStdString(), document.constData(),
                                    size_t(document.size()), "text/xml");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(
        QByteArray::fromStdString(answer->body).contains("<bytes>" + QByteArray::number(document.size()) + "</bytes>"))
        << answer->body;
    EXPECT_TRUE(server.Received(session, QStringLiteral("archive")) == document);
    if (MemoryAsShipped) {
        EXPECT_LT(server.PeakMemoryBytes(), document.size());
    }
}

// --rate-kib: a slow link. The body is read no faster than the rate, so its
// answer comes no sooner than its size takes at that rate; without the switch it
// comes at once. The usage text tells the switch, and a rate must be a number above 0.
TEST_F(ServerTest, ARateReadsTheBodyNoFasterThanASlowLink)
{
    const qsizetype bodyBytes = 512 * 1024;
    for (const int rateKib : {0, 1024}) {
        SCOPED_TRACE(rateKib);
        TTestServer server(rateKib ? QStringList{"--rate-kib", QString::number(rateKib)} : QStringList());
        TRawClient client(server.Port());
        QElapsedTimer clock;
        clock.start();
        std::thread sender([&] { client.Send(PostHead("Content-Length: 524288") + QByteArray(bodyBytes, 'a')); });
        const QByteArray head = client.ReadHead(30000);
        const qint64 tookMs = clock.elapsed();
        sender.join();
        EXPECT_TRUE(head.startsWith("HTTP/1.1 200 ")) << head.constData();
        if (rateKib) {
            EXPECT_GE(tookMs, bodyBytes * 1000 / (rateKib * 1024) * 9 / 10);
        }
    }

    QProcess usage;
    usage.start(TTestServer::Binary(), {"--help"});
    ASSERT_TRUE(usage.waitForFinished(30000));
    EXPECT_TRUE(usage.readAllStandardOutput().contains("--rate-kib N"));
    for (const char* bad : {"0", "fast"}) {
        SCOPED_TRACE(bad);
        QProcess refused;
        refused.start(TTestServer::Binary(), {"--accounts", "x", "--rate-kib", bad});
        ASSERT_TRUE(refused.waitForFinished(30000));
        EXPECT_NE(refused.exitCode(), 0);
        EXPECT_TRUE(refused.readAllStandardError().contains("--rate-kib")) << bad;
    }
}

TEST_F(ServerTest, TricklingClientsNeitherHoldOthersNorStay)
{
    TTestServer server({"--deadline-ms", "500"});
    // Half of them trickle their header block, half their body.
    std::vector<std::unique_ptr<TRawClient>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<TRawClient>(server.Port()));
        slow.back()->Send(i % 2 ? PostHead("Content-Length: 100000") + "<"
                                : QByteArray("POST /index.php/migration HTTP/1.1\r\nX-Slow: "));
    }
    std::atomic<bool> stop = false;
    std::thread trickle([&] {
        while (!stop) {
            for (const auto& client : slow)
                client->Send("a");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(3, 0);
    const auto page = client.Get("/index.php");
    EXPECT_TRUE(page && page->status == 200);
    const QDeadlineTimer deadline(3000);
    for (const auto& c : slow)
        EXPECT_TRUE(c->EndedWithin(int(deadline.remainingTime())));
    stop = true;
    trickle.join();
}

TEST_F(ServerTest, LoginTextsAreReadAsWindows1252)
{
    QTemporaryDir dir;
    const QString accounts = dir.path() + "/accounts";
    TTestServer::AddAccount(accounts, QString::fromUtf8("J\xc3\xbcrgen"),
                            QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                              "e \xe2\x82\xac <&>")
                                .toUtf8());
    TChildProcess process(TTestServer::Binary(), {"--port", "0", "--accounts", accounts});
    httplib::Client client("127.0.0.1", process.ReadLine(10000).toInt());
    const struct {
        const char* Document;
        bool Accepted;
    } cases[] = {
        {"<login><user>J\xfcrgen</user><password>Gr\xfc\xdf"
         "e \x80 &lt;&amp;&gt;</password></login>",
         true},
        // The declaration does not change how the bytes are read; CDATA and entities are text.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><login><user>J&#252;rgen</user>"
         "<password><![CDATA[Gr\xfc\xdf"
         "e \x80 <&>]]></password></login>",
         true},
        // Text of nested elements counts, white space alone between elements does not.
        {"<login><user>\r\n  <b>J\xfcrgen</b>\r\n</user><password>Gr\xfc\xdf<!-- c -->e \x80 &lt;&amp;&gt;</password></login>",
         true},
        {"<login><user>\r\n  J\xfcrgen</user><password>Gr\xfc\xdf"
         "e \x80 &lt;&amp;&gt;</password></login>",
         false},
        {"<login><user>J\xc3\xbcrgen</user><password>Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac &lt;&amp;&gt;</password></login>",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Document);
        const auto answer = client.Post("/index.php/migration", c.Document, "text/xml");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body.find("<session-id>") != std::string::npos, c.Accepted) << answer->body;
    }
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

    Context.Credentials.SetCredentials(odd, QStringLiteral("pw"));
    TJobLogin login{Context, QString()};
    login.SetUrl(url);
    login.Run();
    ASSERT_EQ(login.ResultCode(), 0);
    TTestDataJob upload(Context, url, QStringLiteral("archive"), QStringLiteral("  <order/>\r\n"));
    upload.Run();
    ASSERT_EQ(upload.ResultCode(), 0);

    httplib::Client client("127.0.0.1", port);
    const auto page = client.Get(("/index.php/__nvid=" + Context.Credentials.SessionId()).toStdString());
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
    const QString first = Context.Credentials.SessionId();
    TTestDataJob job(Context, server.Url());
    job.Run();
    EXPECT_EQ(job.ResultCode(), TJobInternetData::ResultServerError);
    EXPECT_EQ(job.ErrorMessage(),
              QStringLiteral("Die Sitzung ist unbekannt oder abgelaufen. Bitte melden Sie sich erneut an."));
    httplib::Client client("127.0.0.1", server.Port());
    const auto page = client.Get(("/index.php/__nvid=" + first).toStdString());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 404);
    // A new login at the expired session's path opens a new session.
    EXPECT_EQ(Login(server), 0);
    EXPECT_NE(Context.Credentials.SessionId(), first);
    EXPECT_TRUE(
        server.Journal().last().startsWith(QStringLiteral("POST /index.php/migration/__nvid=") + first + " 200"));
}
