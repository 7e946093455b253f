#pragma once
#include "net/uJobInternetData.h"
#include "tests/support/uTestRunContext.h"
#include "tests/support/uTestSupport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A test with a temporary folder of its own, so that no "nvul" body file can
// hide, and without the proxy settings of the environment. Each test has a run
// context of its own (Context), without a session and with the test account's
// credentials and batch mode's transfer settings; afterwards no body file is left.
class TNetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TTestRunContext Context;
    QTemporaryDir Tmp;
    TScopedEnv TmpDir{"TMPDIR", Tmp.path().toUtf8()};
    TScopedEnv NoHttpProxy{"http_proxy", std::nullopt};
    TScopedEnv NoHttpProxyUpper{"HTTP_PROXY", std::nullopt};
    TScopedEnv NoAllProxy{"all_proxy", std::nullopt};
    TScopedEnv NoAllProxyUpper{"ALL_PROXY", std::nullopt};
    TScopedEnv NoNoProxy{"no_proxy", std::nullopt};
    TScopedEnv NoNoProxyUpper{"NO_PROXY", std::nullopt};
};

namespace httplib {
class Server;
}

// A data job for tests: sends the envelope of kind around fixed content lines.
class TTestDataJob : public TJobInternetData {
public:
    TTestDataJob(const TRunContext& context, const QString& url, const QString& kind = QStringLiteral("extart"),
                 const QString& content = QString(), bool lineBreakAtEnd = false);

    QString Document() const;
    int WriteRequestCalls = 0;
    bool FailInWriteRequest = false;
    // Runs inside WriteRequest after the envelope's start (may throw).
    std::function<void()> OnWriteRequest;
    const TAnswerBuffer& Answer() const { return FAnswer; }
    using TJobInternetData::EvaluateAnswer;

protected:
    void WriteRequest(TWinInetTransfer& transfer) override;
    void ReceiveAnswer(const char* buffer, qint32 count, bool last) override;

private:
    QString FKind;
    QString FContent;
    bool FLineBreakAtEnd;
    TAnswerBuffer FAnswer;
};

// The task events of a job, recorded when its OnTaskEvent is this recorder's.
struct TEventRecorder {
    QList<TTaskEventInfo> Events;
    void Attach(TJob& job)
    {
        job.OnTaskEvent = [this](TJob&, const TTaskEventInfo& info) { Events.append(info); };
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const auto& e : Events)
            texts << e.Text;
        return texts;
    }
};

// An in-process HTTP server on loopback that records each request's raw body
// and target and gives one fixed answer.
class TCaptureServer {
public:
    explicit TCaptureServer(const QByteArray& answer);
    ~TCaptureServer();
    int Port() const { return FPort; }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/index.php/migration").arg(FPort); }
    QList<QByteArray> Bodies() const;
    QList<QByteArray> Targets() const;
    QList<QByteArray> ContentTypes() const;
    QList<QByteArray> UserAgents() const;
    // The values of one request header (empty when a request had none), per request.
    QList<QByteArray> HeaderValues(const QByteArray& name) const;

private:
    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
    int FPort = 0;
    mutable std::mutex FMutex;
    QList<QByteArray> FBodies, FTargets, FContentTypes, FUserAgents;
    QList<QList<QPair<QByteArray, QByteArray>>> FHeaders;
    QByteArray FAnswer;
};

// A loopback port on which nothing listens.
int ClosedPort();

// Runs the jobs on the real worker under the Qt event loop and records each
// job's outcome (ResultCode, -1 for a job that is no server job, and ErrorMessage).
struct TWorkerOutcome {
    QList<int> Codes;
    QStringList Messages;
};
TWorkerOutcome RunThroughWorker(std::vector<std::unique_ptr<TJob>> jobs);

// A login job made with context that posts to url.
std::unique_ptr<TJob> LoginJob(const TRunContext& context, const QString& url);
