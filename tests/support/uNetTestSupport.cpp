#include "tests/support/uNetTestSupport.h"
#include "jobs/uJobWorker.h"
#include "net/uCredManager.h"
#include "net/uJobLogin.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uTestSupport.h"
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

TTestDataJob::TTestDataJob(const TRunContext& context, const QString& url, const QString& kind, const QString& content,
                           bool lineBreakAtEnd)
    : TJobInternetData(QStringLiteral("TTestDataJob"), context),
      FKind(kind),
      FContent(content),
      FLineBreakAtEnd(lineBreakAtEnd)
{
    SetUrl(url);
    SetName(QStringLiteral("Testdaten"));
}

QString TTestDataJob::Document() const
{
    return EnvelopeHeader(FKind, true) + FContent + EnvelopeFooter(FKind, FLineBreakAtEnd);
}

void TTestDataJob::WriteRequest(TWinInetTransfer& transfer)
{
    ++WriteRequestCalls;
    WriteEnvelopeHeader(transfer, FKind);
    if (OnWriteRequest)
        OnWriteRequest();
    if (FailInWriteRequest)
        throw Exception(QStringLiteral("Cannot read table extart"));
    transfer.WriteText(FContent);
    WriteEnvelopeFooter(transfer, FKind, FLineBreakAtEnd);
}

void TTestDataJob::ReceiveAnswer(const char* buffer, qint32 count, bool last)
{
    FAnswer.Append(buffer, count);
    if (last)
        SetResultCode(EvaluateAnswer(FAnswer));
}

TCaptureServer::TCaptureServer(const QByteArray& answer) : FServer(std::make_unique<httplib::Server>()), FAnswer(answer)
{
    FServer->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(FMutex);
            FBodies << QByteArray::fromStdString(req.body);
            FTargets << QByteArray::fromStdString(req.target);
            FContentTypes << QByteArray::fromStdString(req.get_header_value("Content-Type"));
            FUserAgents << QByteArray::fromStdString(req.get_header_value("User-Agent"));
            QList<QPair<QByteArray, QByteArray>> headers;
            for (const auto& [name, value] : req.headers)
                headers << qMakePair(QByteArray::fromStdString(name).toLower(), QByteArray::fromStdString(value));
            FHeaders << headers;
        }
        res.set_content(FAnswer.constData(), size_t(FAnswer.size()), "text/xml");
    });
    FPort = FServer->bind_to_any_port("127.0.0.1");
    if (FPort <= 0)
        throw std::runtime_error("cannot bind the capture server");
    FThread = std::thread([this] { FServer->listen_after_bind(); });
}

TCaptureServer::~TCaptureServer()
{
    FServer->stop();
    FThread.join();
}

QList<QByteArray> TCaptureServer::Bodies() const
{
    std::lock_guard lock(FMutex);
    return FBodies;
}

QList<QByteArray> TCaptureServer::Targets() const
{
    std::lock_guard lock(FMutex);
    return FTargets;
}

QList<QByteArray> TCaptureServer::ContentTypes() const
{
    std::lock_guard lock(FMutex);
    return FContentTypes;
}

QList<QByteArray> TCaptureServer::UserAgents() const
{
    std::lock_guard lock(FMutex);
    return FUserAgents;
}

QList<QByteArray> TCaptureServer::HeaderValues(const QByteArray& name) const
{
    std::lock_guard lock(FMutex);
    QList<QByteArray> values;
    for (const auto& headers : FHeaders) {
        QByteArray value;
        for (const auto& [n, v] : headers)
            if (n == name.toLower())
                value = v;
        values << value;
    }
    return values;
}

void TNetTest::SetUp()
{
    Context.Credentials.SetCredentials(QString::fromUtf8(TTestServer::User), QString::fromUtf8(TTestServer::Password));
}

void TNetTest::TearDown()
{
    EXPECT_TRUE(FilesWithPrefix(Tmp.path(), QStringLiteral("nvul")).isEmpty());
}

TWorkerOutcome RunThroughWorker(std::vector<std::unique_ptr<TJob>> jobs)
{
    TWorkerOutcome outcome;
    bool done = false;
    TJobWorker worker;
    worker.OnJobEnd = [&](TJobWorker&, TJob& job) {
        auto* server = dynamic_cast<TJobInternetData*>(&job);
        outcome.Codes << (server ? server->ResultCode() : -1);
        outcome.Messages << job.ErrorMessage();
    };
    worker.OnAllDone = [&](TJobWorker&) { done = true; };
    for (auto& job : jobs)
        worker.AddJob(std::move(job));
    worker.Run();
    EXPECT_TRUE(WaitUntil([&] { return done && !worker.Running(); }));
    // Drops the handlers and joins the ended threads before the outcome is read.
    worker.Shutdown();
    return outcome;
}

int ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::unique_ptr<TJob> LoginJob(const TRunContext& context, const QString& url)
{
    auto login = std::make_unique<TJobLogin>(context, QString());
    login->SetUrl(url);
    return login;
}
