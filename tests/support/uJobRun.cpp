#include "tests/support/uJobRun.h"
#include "jobs/uJobWorker.h"
#include "net/uCredManager.h"
#include "net/uJobLogin.h"
#include "platform/uCodePage.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uTestSupport.h"
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

void ExpectNothingSent(const TTestServer& server, int logins)
{
    const QStringList journal = server.Journal();
    EXPECT_EQ(journal.size(), logins) << journal.join(QLatin1Char('\n')).toStdString();
}

TJobOutcome RunJob(std::unique_ptr<TJobInternetData> job, const QString& url, TTestServer* loginServer)
{
    TJobInternetData* const watched = job.get();
    job->SetUrl(url);
    TJobOutcome outcome;
    bool done = false;
    TJobWorker worker;
    worker.OnJobEnd = [&](TJobWorker&, TJob& ended) {
        auto& serverJob = dynamic_cast<TJobInternetData&>(ended);
        if (&ended != watched) {
            EXPECT_EQ(serverJob.ResultCode(), 0) << serverJob.ErrorMessage().toStdString();
            return;
        }
        outcome.Ended = true;
        outcome.ResultCode = serverJob.ResultCode();
        outcome.ErrorMessage = serverJob.ErrorMessage();
    };
    worker.OnProgress = [&](TJobWorker&, const TTaskEventInfo& info) {
        if (info.BytesTotal >= 0) {
            outcome.BytesSent = info.BytesSent;
            outcome.BytesTotal = info.BytesTotal;
        }
        if (!info.Customer.isEmpty())
            outcome.Customers.append(
                QStringLiteral("%1/%2 %3").arg(info.CustomerPlace).arg(info.CustomerCount).arg(info.Customer));
        if (info.Kind == TaskEventProgress && info.Position == 0 && info.Max == -1)
            outcome.Tasks.append(info.Text);
        else if (info.Kind == TaskEventWarning)
            outcome.Warnings.append(info.Text);
    };
    // An event loop rather than polling: the job's blocking calls into this
    // thread are answered at once, so a run costs what the job costs.
    QEventLoop loop;
    worker.OnAllDone = [&](TJobWorker&) {
        done = true;
        loop.quit();
    };
    if (loginServer) {
        watched->Context().CredManager->SetCredentials(QString::fromUtf8(TTestServer::User),
                                                       QString::fromUtf8(TTestServer::Password));
        auto login = std::make_unique<TJobLogin>(watched->Context(), QStringLiteral("0123456789ABCDEF"));
        login->SetUrl(loginServer->Url());
        worker.AddJob(std::move(login));
    }
    worker.AddJob(std::move(job));
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(120000);
    worker.Run();
    if (!done)
        loop.exec();
    EXPECT_TRUE(done) << "the run did not end within two minutes";
    return outcome;
}

TJobOutcome RunAfterLogin(TTestServer& server, std::unique_ptr<TJobInternetData> job)
{
    return RunJob(std::move(job), server.Url(), &server);
}

QByteArray ReceivedDocument(const TTestServer& server, const TRunContext& context, const QString& kind)
{
    return server.Received(context.CredManager->SessionId(), kind);
}

QString ExpectedEnvelopeText(const TRunContext& context, const QString& kind)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<") + kind +
           QStringLiteral(" version=\"1.0\">\r\n  <client_info>\r\n    <version>") + TJobInternetData::VersionText() +
           QStringLiteral("</version>\r\n    <authkey>") + context.CredManager->SessionId() +
           QStringLiteral("</authkey>\r\n  </client_info>\r\n");
}

QByteArray ExpectedEnvelope(const TRunContext& context, const QString& kind)
{
    return ToAnsi(ExpectedEnvelopeText(context, kind));
}
