#include "tests/migration/uCapturedRun.h"
#include "tests/support/uNetTestSupport.h"
#include <gtest/gtest.h>

TCapturedRun RunCaptured(std::unique_ptr<TJobInternetData> job)
{
    TCaptureServer capture("<ok/>");
    TCapturedRun run{.Outcome = RunJob(std::move(job), capture.Url(), nullptr), .Document = {}};
    EXPECT_EQ(run.Outcome.ResultCode, 0) << run.Outcome.ErrorMessage.toStdString();
    const QList<QByteArray> bodies = capture.Bodies();
    EXPECT_EQ(bodies.size(), 1);
    if (!bodies.isEmpty())
        run.Document = bodies.first();
    return run;
}
