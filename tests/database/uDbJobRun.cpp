#include "uDbJobRun.h"
#include "uCredManager.h"
#include "uJobInternetData.h"
#include "uJobLogin.h"
#include "uJobWorker.h"
#include "uTestServer.h"
#include "uTestSupport.h"
#include <gtest/gtest.h>

void UseTestConfiguration(const QString& testDataFile)
{
    qputenv("NIVORA_MIGRATION_CONFIG", QFile::encodeName(TestDataPath(testDataFile)));
}

TJobOutcome RunAfterLogin(TTestServer& server, std::unique_ptr<TJobInternetData> job)
{
    CredManager().SetCredentials(QString::fromUtf8(TTestServer::User), QString::fromUtf8(TTestServer::Password));
    auto login = std::make_unique<TJobLogin>(QStringLiteral("0123456789ABCDEF"));
    login->SetUrl(server.Url());
    job->SetUrl(server.Url());
    TJob* const watched = job.get();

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
        if (info.Kind == 2 && info.Max == -1)
            outcome.Tasks.append(info.Text);
    };
    worker.OnAllDone = [&](TJobWorker&) { done = true; };
    worker.AddJob(std::move(login));
    worker.AddJob(std::move(job));
    worker.Run();
    EXPECT_TRUE(WaitUntil([&] { return done; }, 120000));
    return outcome;
}

QString EnvelopeOf(const QString& kind)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<") + kind
        + QStringLiteral(" version=\"1.0\">\r\n  <client_info>\r\n    <version>") + TJobInternetData::VersionText()
        + QStringLiteral("</version>\r\n    <authkey>") + CredManager().SessionId()
        + QStringLiteral("</authkey>\r\n  </client_info>\r\n");
}

QByteArray ReceivedDocument(const TTestServer& server, const QString& kind)
{
    return server.Received(CredManager().SessionId(), kind);
}
