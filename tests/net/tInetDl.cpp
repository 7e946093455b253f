// The transfer against real HTTP servers on loopback.
#include "net/uInetDl.h"
#include "net/uInetPrompts.h"
#include "net/uInternetDial.h"
#include "tests/support/uFakeConnectivity.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

struct TRecordedTransfer {
    QList<quint32> Statuses;
    QList<QPair<quint64, quint64>> SendProgress;
    QList<qint32> DataCounts;
    QList<bool> DataLast;
    QByteArray Data;
    int Headers = 0;
    qint32 ContentLength = -1;
    QString StatusText;
    QStringList Order; // "send:<sent>", "status:<n>", "data", "headers"

    void Attach(TWinInetTransfer& t)
    {
        t.OnStatus = [this](void*, quint32 s) {
            Statuses << s;
            Order << QStringLiteral("status:%1").arg(s);
        };
        t.OnSendProgress = [this](quint64 sent, quint64 total) {
            SendProgress << qMakePair(sent, total);
            Order << QStringLiteral("send:%1").arg(sent);
        };
        t.OnData = [this](const char* b, qint32 n, bool last) {
            DataCounts << n;
            DataLast << last;
            Data.append(b, n);
        };
        t.OnHeaders = [this](qint32 length, const QString&, const QString& status) {
            ++Headers;
            ContentLength = length;
            StatusText = status;
        };
    }
};

class TransferTest : public TNetTest {
protected:
    // Points the transfer at hostPort's migration path, hands its events to
    // recorded (when given) and opens it for an XML document.
    static void OpenTo(TWinInetTransfer& t, const QString& hostPort, TRecordedTransfer* recorded = nullptr)
    {
        t.Host = hostPort;
        t.Path = QStringLiteral("/index.php/migration");
        if (recorded)
            recorded->Attach(t);
        t.Open(QStringLiteral("text/xml"));
    }
};

QByteArray Bytes(int n)
{
    QByteArray b(n, 'x');
    return b;
}

struct TSendOutcome {
    int Sends = 0;
    bool Failed = false; // with a TError, handed to onFailure
};

// Sends as a job does: write (when given) and send, again while Send asks for
// the document once more. A TError ends it and goes to onFailure; any other
// exception reaches the test.
template <typename TError>
TSendOutcome SendCatching(TWinInetTransfer& t, const std::function<void(const TError&)>& onFailure,
                          const std::function<void()>& write = {})
{
    TSendOutcome outcome;
    try {
        do {
            ++outcome.Sends;
            if (write)
                write();
        } while (t.Send());
    } catch (const TError& e) {
        outcome.Failed = true;
        onFailure(e);
    }
    return outcome;
}

} // namespace

namespace {

// Send ends as the time-out 12002 with its text, and as nothing else.
void ExpectTimeout(TWinInetTransfer& t)
{
    const TSendOutcome outcome = SendCatching<EWinInetSystemError>(t, [](const EWinInetSystemError& e) {
        EXPECT_NE(dynamic_cast<const EWinInetUnknownError*>(&e), nullptr) << "code " << e.ErrorCode;
        EXPECT_EQ(e.ErrorCode, WinInetError::Timeout);
        EXPECT_EQ(e.ErrorText, WinInetErrorText(WinInetError::Timeout));
    });
    EXPECT_TRUE(outcome.Failed);
    EXPECT_EQ(outcome.Sends, 1);
}

} // namespace

TEST_F(TransferTest, BodyGoesOutInPiecesWithProgressAndStatusOrder)
{
    TCaptureServer server("<ok/>");
    TWinInetTransfer t(nullptr, Context.Transfer);
    TRecordedTransfer r;
    OpenTo(t, QStringLiteral("127.0.0.1:%1").arg(server.Port()), &r);
    // Unlinked at once: the body (which may hold the password) has no name.
    EXPECT_TRUE(FilesWithPrefix(Tmp.path(), QStringLiteral("nvul")).isEmpty());
    t.WriteText(QString::fromUtf8("\xc3\xa4\xe2\x82\xac")); // "ä€" as Windows-1252
    t.WriteAnsi(Bytes(3198));
    EXPECT_FALSE(t.Send());

    ASSERT_EQ(server.Bodies().size(), 1);
    EXPECT_EQ(server.Bodies()[0], QByteArray("\xe4\x80") + Bytes(3198));
    EXPECT_EQ(server.ContentTypes()[0], QByteArray("text/xml"));
    EXPECT_EQ(server.UserAgents()[0], QByteArray("NivoraMigration"));
    // The whole length up front, not chunked, and no 100-continue handshake.
    EXPECT_EQ(server.HeaderValues("Content-Length"), (QList<QByteArray>{"3200"}));
    EXPECT_EQ(server.HeaderValues("Transfer-Encoding"), (QList<QByteArray>{""}));
    EXPECT_EQ(server.HeaderValues("Expect"), (QList<QByteArray>{""}));
    const QList<QPair<quint64, quint64>> progress = {{0, 3200}, {1500, 3200}, {3000, 3200}, {3200, 3200}};
    EXPECT_EQ(r.SendProgress, progress);
    EXPECT_EQ(r.Order, (QStringList{"send:0", "status:10", "status:20", "status:30", "send:1500", "send:3000",
                                    "send:3200", "status:31"}));
    EXPECT_EQ(r.Data, QByteArray("<ok/>"));
    EXPECT_EQ(r.DataCounts.last(), 0);
    EXPECT_EQ(r.DataLast, (QList<bool>{false, true}));
    EXPECT_EQ(r.Headers, 1);
    EXPECT_EQ(r.ContentLength, 5);
    EXPECT_EQ(r.StatusText, QStringLiteral("200"));
}

TEST_F(TransferTest, ProgressOfALargeBodyAtEvery1500Bytes)
{
    TCaptureServer server("<ok/>");
    TWinInetTransfer t(nullptr, Context.Transfer);
    TRecordedTransfer r;
    OpenTo(t, QStringLiteral("127.0.0.1:%1").arg(server.Port()), &r);
    QByteArray body;
    for (int i = 0; body.size() < 300000; ++i)
        body += QByteArray::number(i) + ',';
    t.WriteAnsi(body);
    EXPECT_FALSE(t.Send());
    EXPECT_EQ(server.Bodies(), QList<QByteArray>{body});
    QList<QPair<quint64, quint64>> progress;
    for (quint64 sent = 0; sent < quint64(body.size()); sent += TWinInetTransfer::UploadChunk)
        progress << qMakePair(sent, quint64(body.size()));
    progress << qMakePair(quint64(body.size()), quint64(body.size()));
    EXPECT_EQ(r.SendProgress, progress);
    EXPECT_EQ(r.Order.last(), QStringLiteral("status:31"));
}

// Over a slow link the progress tells what went out, not what the kernel took
// on: a send buffer alone holds megabytes. At no moment has more been told as
// sent than the server can have read at its rate, plus what little the buffers
// on the way hold.
TEST_F(TransferTest, ProgressOverASlowLinkFollowsWhatTheServerReads)
{
    const qint64 rateBytes = 1024 * 1024;
    TTestServer server({"--rate-kib", "1024"});
    TWinInetTransfer t(nullptr, Context.Transfer);
    OpenTo(t, server.HostPort());
    QElapsedTimer clock;
    qint64 furthestAhead = 0;
    t.OnSendProgress = [&](quint64 sent, quint64) {
        if (!clock.isValid())
            clock.start();
        furthestAhead = std::max(furthestAhead, qint64(sent) - rateBytes * clock.elapsed() / 1000);
    };
    t.WriteAnsi(QByteArray(3 * 1024 * 1024, 'x'));
    EXPECT_FALSE(t.Send());
    EXPECT_LT(furthestAhead, 768 * 1024);
    std::printf("[ slow link ] the progress was at most %lld KiB ahead of the server's rate\n",
                static_cast<long long>(furthestAhead / 1024));
}

TEST_F(TransferTest, EmptyBodyAndEmptyAnswer)
{
    TCaptureServer server("");
    TWinInetTransfer t(nullptr, Context.Transfer);
    TRecordedTransfer r;
    OpenTo(t, QStringLiteral("127.0.0.1:%1").arg(server.Port()), &r);
    EXPECT_FALSE(t.Send());
    EXPECT_EQ(r.SendProgress, (QList<QPair<quint64, quint64>>{{0, 0}}));
    EXPECT_EQ(r.Statuses, (QList<quint32>{10, 20, 30, 31}));
    EXPECT_EQ(r.DataCounts, (QList<qint32>{0}));
    EXPECT_EQ(r.DataLast, (QList<bool>{true}));
    EXPECT_EQ(server.Bodies(), (QList<QByteArray>{QByteArray()}));
}

TEST_F(TransferTest, AnswerWithoutContentLengthIsReadToItsEnd)
{
    // The transfer cannot tell an answer ended by closing from a cut one; the parse can.
    TTestServer server({"--fault", "cut-answer-eof"});
    TWinInetTransfer t(nullptr, Context.Transfer);
    TRecordedTransfer r;
    OpenTo(t, server.HostPort(), &r);
    t.WriteText(QStringLiteral("<a/>"));
    EXPECT_FALSE(t.Send());
    EXPECT_EQ(r.Headers, 1);
    EXPECT_EQ(r.ContentLength, 0);
    EXPECT_EQ(r.Data, QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<login>\r\n  <session-id>abc"));
    EXPECT_EQ(r.DataLast.count(true), 1);
    EXPECT_TRUE(r.DataLast.last());
}

TEST_F(TransferTest, LargeAnswerArrivesInPiecesOfAtMost8192)
{
    QTemporaryDir dir;
    const QByteArray answer = Bytes(50000);
    WriteFileBytes(dir.path() + "/answer", answer);
    TTestServer server({"--answer-file", dir.path() + "/answer"});
    TWinInetTransfer t(nullptr, Context.Transfer);
    quint32 lastReceived = 0;
    t.OnReceiveProgress = [&](quint32 n) { lastReceived = n; };
    TRecordedTransfer r;
    OpenTo(t, server.HostPort(), &r);
    t.WriteText(QStringLiteral("<a/>"));
    t.Send();
    EXPECT_EQ(r.Data, answer);
    for (qint32 n : r.DataCounts)
        EXPECT_LE(n, 8192);
    EXPECT_EQ(r.DataLast.count(true), 1);
    EXPECT_TRUE(r.DataLast.last());
    EXPECT_EQ(lastReceived, 50000u);
}

TEST_F(TransferTest, FailuresMapOntoWinInetCodes)
{
    struct TCase {
        const char* Fault;
        quint32 Code;
        bool ConnectionClass;
    };
    const TCase cases[] = {
        {.Fault = "close-before-answer", .Code = WinInetError::ConnectionAborted, .ConnectionClass = true},
        {.Fault = "close-in-headers", .Code = WinInetError::ConnectionAborted, .ConnectionClass = true},
        {.Fault = "cut-answer", .Code = WinInetError::ConnectionAborted, .ConnectionClass = true},
        {.Fault = "reset-during-upload", .Code = WinInetError::ConnectionReset, .ConnectionClass = true},
        {.Fault = "reset-in-answer", .Code = WinInetError::ConnectionReset, .ConnectionClass = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fault);
        TTestServer server({"--fault", c.Fault});
        TWinInetTransfer t(nullptr, Context.Transfer);
        TRecordedTransfer r;
        OpenTo(t, server.HostPort(), &r);
        t.WriteAnsi(Bytes(4 * 1024 * 1024));
        const TSendOutcome outcome = SendCatching<EWinInetSystemError>(t, [&](const EWinInetSystemError& e) {
            EXPECT_EQ(e.ErrorCode, c.Code);
            EXPECT_EQ(dynamic_cast<const EWinInetConnectionError*>(&e) != nullptr, c.ConnectionClass);
            EXPECT_EQ(e.ErrorText, WinInetErrorText(c.Code));
            EXPECT_EQ(e.Message(), QStringLiteral("Connection Error"));
        });
        EXPECT_TRUE(outcome.Failed);
        EXPECT_FALSE(r.DataLast.contains(true)); // no answer was handed on as complete
    }
}

// An answer without end (chunked, or without length until the server closes)
// ends once it passes MaxAnswerBytes, and a header line above curl's limit is
// told as such, not as a lack of memory.
TEST_F(TransferTest, EndlessAnswersAndHugeHeadersEndWithAClearError)
{
    struct TCase {
        const char* Fault;
        const char* Says;
    };
    const TCase cases[] = {
        {.Fault = "endless-chunked", .Says = "Die Antwort des Servers ist l\u00e4nger als 64 MiB"},
        {.Fault = "endless-eof", .Says = "Die Antwort des Servers ist l\u00e4nger als 64 MiB"},
        {.Fault = "huge-header", .Says = "Die Antwort des Servers hat eine zu lange Kopfzeile"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fault);
        TTestServer server({"--fault", c.Fault});
        TWinInetTransfer t(nullptr, Context.Transfer);
        TRecordedTransfer r;
        OpenTo(t, server.HostPort(), &r);
        t.WriteAnsi(Bytes(100));
        const TSendOutcome outcome = SendCatching<EWinInetSystemError>(t, [&](const EWinInetSystemError& e) {
            EXPECT_EQ(e.ErrorCode, WinInetError::InvalidServerResponse);
            EXPECT_TRUE(e.ErrorText.startsWith(QString::fromUtf8(c.Says))) << e.ErrorText.toStdString();
        });
        EXPECT_TRUE(outcome.Failed);
        EXPECT_EQ(outcome.Sends, 1);
        EXPECT_LE(r.Data.size(), MaxAnswerBytes);
        EXPECT_FALSE(r.DataLast.contains(true));
    }
}

TEST_F(TransferTest, RefusedAndUnresolvedHosts)
{
    const QList<QPair<QString, quint32>> cases = {
        {QStringLiteral("127.0.0.1:%1").arg(ClosedPort()), WinInetError::CannotConnect},
        {QStringLiteral("nonexistent-host.invalid"), WinInetError::NameNotResolved},
    };
    for (const auto& [host, code] : cases) {
        SCOPED_TRACE(host.toStdString());
        TWinInetTransfer t(nullptr, Context.Transfer);
        OpenTo(t, host);
        t.WriteText(QStringLiteral("<a/>"));
        const TSendOutcome outcome = SendCatching<EWinInetConnectionError>(t, [&](const EWinInetConnectionError& e) {
            EXPECT_EQ(e.ErrorCode, code);
            EXPECT_FALSE(e.ErrorText.isEmpty());
        });
        EXPECT_TRUE(outcome.Failed);
    }
}

TEST_F(TransferTest, StatusOtherThan200IsAProtocolErrorAndItsBodyIsNotHandedOn)
{
    const QList<QPair<QStringList, qint32>> cases = {
        {{"--status", "404"}, 404},
        {{"--status", "500"}, 500},
        {{"--fault", "bad-status-line"}, 999},
    };
    for (const auto& [arguments, status] : cases) {
        SCOPED_TRACE(status);
        TTestServer server(arguments);
        TWinInetTransfer t(nullptr, Context.Transfer);
        TRecordedTransfer r;
        OpenTo(t, server.HostPort(), &r);
        t.WriteText(QStringLiteral("<a/>"));
        const TSendOutcome outcome = SendCatching<EWinInetProtocolError>(
            t, [&](const EWinInetProtocolError& e) { EXPECT_EQ(e.StatusCode, status); });
        EXPECT_TRUE(outcome.Failed);
        EXPECT_TRUE(r.DataCounts.isEmpty());
        EXPECT_EQ(r.Headers, 0);
    }
}

namespace {

// A raw server on loopback that moves one byte every two seconds: either its
// answer (after reading the request) or, with a tiny receive buffer, the
// request body it reads. It gives up after MaxBytes bytes and closes.
class TTrickleServer {
public:
    enum class TMode { Answer, Upload };
    static constexpr int MaxBytes = 10;

    explicit TTrickleServer(TMode mode) : FMode(mode)
    {
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (mode == TMode::Upload) {
            const int small = 1; // the kernel's minimum: the client's writes soon block
            ::setsockopt(FListener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(FListener, 1);
        socklen_t length = sizeof address;
        ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TTrickleServer()
    {
        FStop = true;
        FThread.join();
        ::close(FListener);
    }
    QString HostPort() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }

private:
    // Waits up to ms for fd to become ready; false when the test is over.
    bool Wait(int fd, short events, int ms)
    {
        for (int waited = 0; waited < ms && !FStop; waited += 50) {
            pollfd p{fd, events, 0};
            if (::poll(&p, 1, 50) > 0)
                return true;
        }
        return !FStop;
    }

    void Serve()
    {
        if (!Wait(FListener, POLLIN, 30000))
            return;
        const int peer = ::accept(FListener, nullptr, nullptr);
        if (peer < 0)
            return;
        if (FMode == TMode::Answer) {
            QByteArray request;
            char buffer[4096];
            while (!request.contains("<a/>") && Wait(peer, POLLIN, 10000)) {
                const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            const char head[] = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 1000\r\n\r\n";
            ::send(peer, head, sizeof head - 1, MSG_NOSIGNAL);
        }
        for (int moved = 0; moved < MaxBytes && !FStop; ++moved) {
            char byte = 'x';
            const ssize_t n = FMode == TMode::Answer ? ::send(peer, &byte, 1, MSG_NOSIGNAL) : ::recv(peer, &byte, 1, 0);
            if (n <= 0)
                break;
            Wait(-1, 0, 2000); // two seconds, or less when the test ends
        }
        ::close(peer);
    }

    TMode FMode;
    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

} // namespace

TEST(TransferTimeoutDefaults, SlowTransferEndsAfterSixtySeconds)
{
    EXPECT_EQ(TTransferSettings().Timeouts.SlowSeconds, 60);
    EXPECT_EQ(TTransferSettings().Timeouts.StallSeconds, 60);
}

TEST_F(TransferTest, TricklingPeerEndsWithTimeout)
{
    // The stall time never runs out while a byte moves every two seconds.
    TTransferTimeouts timeouts;
    timeouts.StallSeconds = 30;
    timeouts.SlowSeconds = 3;
    Context.Transfer.Timeouts = timeouts;
    for (const auto mode : {TTrickleServer::TMode::Answer, TTrickleServer::TMode::Upload}) {
        SCOPED_TRACE(mode == TTrickleServer::TMode::Answer ? "answer" : "upload");
        TTrickleServer server(mode);
        TWinInetTransfer t(nullptr, Context.Transfer);
        TRecordedTransfer r;
        OpenTo(t, server.HostPort(), &r);
        if (mode == TTrickleServer::TMode::Upload)
            t.WriteAnsi(Bytes(16 * 1024 * 1024)); // more than the socket buffers hold
        t.WriteText(QStringLiteral("<a/>"));
        ExpectTimeout(t);
        EXPECT_FALSE(r.DataLast.contains(true));
    }
}

TEST_F(TransferTest, StalledServerEndsWithTimeout)
{
    Context.Transfer.Timeouts = {5, 1};
    TTestServer server({"--delay-ms", "4000"});
    TWinInetTransfer t(nullptr, Context.Transfer);
    OpenTo(t, server.HostPort());
    t.WriteText(QStringLiteral("<a/>"));
    ExpectTimeout(t);
}

namespace {

class TScriptedProxyPrompt : public TProxyCredentialsPrompt {
public:
    QList<std::optional<TProxyCredentials>> Answers;
    QList<int> Attempts;
    std::optional<TProxyCredentials> AskProxyCredentials(const QString&, int attempt) override
    {
        Attempts << attempt;
        return Answers.isEmpty() ? std::nullopt : Answers.takeFirst();
    }
};

} // namespace

TEST_F(TransferTest, ProxyAuthenticationSendsTheWholeDocumentAgain)
{
    TTestServer proxy({"--proxy-auth", "proxyuser:proxypw"});
    TScopedEnv viaProxy("http_proxy", QStringLiteral("http://%1").arg(proxy.HostPort()).toUtf8());

    struct TCase {
        QList<std::optional<TProxyCredentials>> Answers;
        bool Succeeds;
        int Sends;
        bool Cancelled = false; // the user gave up: no 407 of the server's
    };
    const TProxyCredentials good{QStringLiteral("proxyuser"), QStringLiteral("proxypw")};
    const TProxyCredentials bad{QStringLiteral("proxyuser"), QStringLiteral("wrong")};
    const TCase cases[] = {
        {{good}, true, 2},
        {{bad, good}, true, 3},
        {{std::nullopt}, false, 1, true},
        {{bad, bad, bad, bad}, false, 4}, // at most three repeats
    };
    int journalStart = 0;
    for (const TCase& c : cases) {
        TScriptedProxyPrompt prompt;
        prompt.Answers = c.Answers;
        TTransferSettings settings = Context.Transfer;
        settings.ProxyPrompt = &prompt;
        TWinInetTransfer t(nullptr, settings);
        // Only the proxy knows this name: the request must go through it.
        TRecordedTransfer r;
        OpenTo(t, QStringLiteral("migration.test"), &r);
        const QByteArray document = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<a>" + Bytes(2000) + "</a>";
        const TSendOutcome outcome = SendCatching<EWinInetException>(
            t,
            [&](const EWinInetException& e) {
                if (c.Cancelled) {
                    EXPECT_NE(dynamic_cast<const EProxyLoginCancelled*>(&e), nullptr)
                        << ExceptionMessage(e).toStdString();
                } else {
                    auto protocol = dynamic_cast<const EWinInetProtocolError*>(&e);
                    ASSERT_NE(protocol, nullptr) << ExceptionMessage(e).toStdString();
                    EXPECT_EQ(protocol->StatusCode, 407);
                }
            },
            [&] { t.WriteAnsi(document); });
        EXPECT_EQ(!outcome.Failed, c.Succeeds);
        EXPECT_EQ(outcome.Sends, c.Sends);
        // Every attempt carried the complete document.
        const QStringList journal = proxy.Journal().mid(journalStart);
        journalStart += journal.size();
        ASSERT_EQ(journal.size(), c.Sends);
        for (const QString& line : journal)
            EXPECT_TRUE(line.endsWith(QStringLiteral(" %1").arg(document.size()))) << line.toStdString();
        if (c.Succeeds) {
            EXPECT_TRUE(journal.last().contains(QStringLiteral(" 200 ")));
        }
        EXPECT_EQ(r.DataLast.count(true), c.Succeeds ? 1 : 0);
    }
}

TEST_F(TransferTest, ProxyRefusingTheHttpsTunnelCountsAs407)
{
    TTestServer proxy({"--fault", "refuse-proxy-auth"});
    TScopedEnv viaProxy("https_proxy", QStringLiteral("http://%1").arg(proxy.HostPort()).toUtf8());
    TScopedEnv viaProxyUpper("HTTPS_PROXY", std::nullopt);
    const TProxyCredentials some{QStringLiteral("u"), QStringLiteral("p")};
    struct TCase {
        QList<std::optional<TProxyCredentials>> Answers;
        QList<int> Attempts;
    };
    const TCase cases[] = {
        {{std::nullopt}, {1}},
        {{some, some, some, some}, {1, 2, 3}},
    };
    for (const TCase& c : cases) {
        TScriptedProxyPrompt prompt;
        prompt.Answers = c.Answers;
        TTransferSettings settings = Context.Transfer;
        settings.ProxyPrompt = &prompt;
        TWinInetTransfer t(nullptr, settings);
        t.Secure = true;
        OpenTo(t, QStringLiteral("migration.test"));
        // A prompt given up is the user's cancel; a refusal of given credentials the proxy's 407.
        const bool cancelled = !c.Answers.last().has_value();
        const TSendOutcome outcome = SendCatching<EWinInetException>(
            t,
            [&](const EWinInetException& e) {
                if (cancelled) {
                    EXPECT_NE(dynamic_cast<const EProxyLoginCancelled*>(&e), nullptr)
                        << ExceptionMessage(e).toStdString();
                    return;
                }
                auto protocol = dynamic_cast<const EWinInetProtocolError*>(&e);
                ASSERT_NE(protocol, nullptr) << ExceptionMessage(e).toStdString();
                EXPECT_EQ(protocol->StatusCode, 407);
            },
            [&] { t.WriteText(QStringLiteral("<a/>")); });
        EXPECT_TRUE(outcome.Failed);
        EXPECT_EQ(prompt.Attempts, c.Attempts);
        EXPECT_EQ(outcome.Sends, c.Attempts.size() + (c.Answers.first() ? 1 : 0));
    }
}

TEST(ProxyPromptDefault, TakesTheProxySettingsCredentialsOnce)
{
    TSettingsProxyPrompt prompt;
    const auto first = prompt.AskProxyCredentials(QStringLiteral("http://us%40er:p%3Aw@proxy:3128"), 1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->User, QStringLiteral("us@er"));
    EXPECT_EQ(first->Password, QStringLiteral("p:w"));
    EXPECT_FALSE(prompt.AskProxyCredentials(QStringLiteral("http://us:pw@proxy:3128"), 2).has_value());
    EXPECT_FALSE(prompt.AskProxyCredentials(QStringLiteral("http://proxy:3128"), 1).has_value());
    EXPECT_FALSE(prompt.AskProxyCredentials(QString(), 1).has_value());
}

TEST(TransferOffline, OfflineModeThatIsNotLeftFailsOpen)
{
    TFakeConnectivity fake;
    fake.IsOffline = true;
    TTestRunContext context;
    context.Transfer.Connectivity = &fake;
    TWinInetTransfer t(nullptr, context.Transfer);
    t.Host = QStringLiteral("127.0.0.1:1");
    t.Path = QStringLiteral("/x");
    EXPECT_THROW(t.Open(QStringLiteral("text/xml")), EOfflineException); // the default prompt says no
    EXPECT_EQ(fake.GoOnlineCalls, 0);
}

// A preview is written into its file as the document grows (larger than the
// transfer's buffer here) and put in place by Send; a document never sent
// leaves the earlier preview whole and nothing beside it.
TEST(TransferPreview, SendPutsTheDocumentInPlaceAndAnUnsentOneLeavesTheEarlier)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("templates.xml"));
    WriteFileBytes(file, "an older preview");
    const QByteArray line = QByteArray(999, 'x') + "\r\n";
    {
        TWinInetTransfer unsent(nullptr, TTransferSettings{});
        unsent.PreviewFile = file;
        unsent.Open(QStringLiteral("text/xml"));
        for (int i = 0; i < 100; ++i)
            unsent.WriteAnsi(line);
    }
    EXPECT_EQ(ReadFileBytes(file), "an older preview");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("templates.xml")});

    TWinInetTransfer sent(nullptr, TTransferSettings{});
    sent.PreviewFile = file;
    TRecordedTransfer recorded;
    recorded.Attach(sent);
    sent.Open(QStringLiteral("text/xml"));
    for (int i = 0; i < 100; ++i)
        sent.WriteAnsi(line);
    EXPECT_FALSE(sent.Send());
    EXPECT_EQ(ReadFileBytes(file), line.repeated(100));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("templates.xml")});
    const QList<QPair<quint64, quint64>> progress{{0, 100100}, {100100, 100100}};
    EXPECT_EQ(recorded.SendProgress, progress);
    EXPECT_TRUE(recorded.Statuses.isEmpty());
}
