#include "uDbJobRun.h"
#include "uCredManager.h"
#include "uTestServer.h"

TJobOutcome RunAfterLogin(TTestServer& server, std::unique_ptr<TJobInternetData> job)
{
    return RunJob(std::move(job), server.Url(), &server);
}

QByteArray ReceivedDocument(const TTestServer& server, const QString& kind)
{
    return server.Received(CredManager().SessionId(), kind);
}
