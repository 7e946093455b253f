#include "app/uBatchReport.h"
#include "net/uJobGoOffline.h"
#include "net/uJobGoOnline.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uReportSchema.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TOtherJob : public TJob {
public:
    TOtherJob() : TJob(QStringLiteral("TOtherJob")) {}
    void Execute() override {}
};

// Nothing listens on port 1 of the loopback: the transfer is refused.
const QString RefusedUrl = QStringLiteral("http://127.0.0.1:1/upload");

class BatchReportTest : public TNetTest {};

TEST_F(BatchReportTest, EachJobHasAStableKindAndASymbolicResult)
{
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TJob>()> Make;
        QString ModuleKey = QString(); // empty: no data kind
        QString Kind;
        QString Result;
    };
    const TCase cases[] = {
        {.Name = "the connection",
         .Make = [this] { return std::make_unique<TJobGoOnline>(Context); },
         .Kind = "connect",
         .Result = "ok"},
        {.Name = "a hang-up with a message",
         .Make =
             [this] {
                 auto job = std::make_unique<TJobGoOffline>(Context);
                 job->SetErrorMessage(QStringLiteral("Die Verbindung bleibt bestehen."));
                 return job;
             },
         .Kind = "hangup",
         .Result = "warning"},
        {.Name = "a job of no known kind",
         .Make = [] { return std::make_unique<TOtherJob>(); },
         .Kind = "other",
         .Result = "ok"},
        {.Name = "a data job that ended without a fault",
         .Make = [this] { return std::make_unique<TTestDataJob>(Context, RefusedUrl); },
         .ModuleKey = "extart",
         .Kind = "extart",
         .Result = "ok"},
        {.Name = "a data job cancelled before it sent anything",
         .Make =
             [this] {
                 auto job = std::make_unique<TTestDataJob>(Context, RefusedUrl, QStringLiteral("templates"));
                 job->Cancel();
                 job->Run();
                 return job;
             },
         .ModuleKey = "templates",
         .Kind = "templates",
         .Result = "cancelled"},
        {.Name = "a refused connection",
         .Make =
             [this] {
                 auto job = std::make_unique<TTestDataJob>(Context, RefusedUrl, QStringLiteral("archive"));
                 job->Run();
                 return job;
             },
         .ModuleKey = "archive",
         .Kind = "archive",
         .Result = "transferFailed"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBatchReport report(TRunMode::Batch);
        const std::unique_ptr<TJob> job = c.Make();
        report.JobEnded(*job, c.ModuleKey);
        const QByteArray json = report.Json(0, QString());
        EXPECT_TRUE(MatchesReportSchema(json));
        const QJsonObject entry = QJsonDocument::fromJson(json)[QStringLiteral("jobs")][0].toObject();
        EXPECT_EQ(entry[QStringLiteral("kind")].toString(), c.Kind);
        EXPECT_EQ(entry[QStringLiteral("result")].toString(), c.Result);
        EXPECT_EQ(entry[QStringLiteral("durationMs")].toInteger(-1), job->DurationMs());
    }
}

TEST_F(BatchReportTest, TheRunsTimesSpanItsJobsAndTheModeIsNamed)
{
    struct TCase {
        TRunMode Mode;
        QString Name;
    };
    for (const TCase& c :
         {TCase{TRunMode::Batch, "batch"}, TCase{TRunMode::Preview, "preview"}, TCase{TRunMode::Wizard, "wizard"}}) {
        SCOPED_TRACE(c.Name.toStdString());
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        TBatchReport report(c.Mode);
        TTestDataJob job(Context, RefusedUrl);
        job.Run();
        report.JobEnded(job, QStringLiteral("extart"));
        const QByteArray json = report.Json(1, QStringLiteral("Fehler"));
        // Saved later, the report still says when the run ended.
        QThread::msleep(5);
        EXPECT_EQ(report.Json(1, QStringLiteral("Fehler")), json);
        const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
        EXPECT_TRUE(MatchesReportSchema(json));
        const QJsonDocument document = QJsonDocument::fromJson(json);
        EXPECT_EQ(document[QStringLiteral("formatVersion")].toInt(), TBatchReport::FormatVersion);
        EXPECT_EQ(document[QStringLiteral("mode")].toString(), c.Name);
        const QDateTime started =
            QDateTime::fromString(document[QStringLiteral("startedAt")].toString(), Qt::ISODateWithMs);
        const QDateTime ended =
            QDateTime::fromString(document[QStringLiteral("endedAt")].toString(), Qt::ISODateWithMs);
        EXPECT_LE(before, started);
        EXPECT_LE(started, ended);
        EXPECT_LE(ended, after);
        EXPECT_EQ(started.msecsTo(ended), document[QStringLiteral("durationMs")].toInteger());
        EXPECT_GE(document[QStringLiteral("durationMs")].toInteger(), job.DurationMs());
    }
}

} // namespace
