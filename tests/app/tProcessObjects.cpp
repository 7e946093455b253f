// The one process object: what it makes, what it hands to the jobs, and the
// order in which it frees them.
#include "app/uProcessObjects.h"
#include "config/uConfiguration.h"
#include "jobs/uJob.h"
#include "jobs/uJobWorker.h"
#include "net/uCredManager.h"
#include "net/uInetPrompts.h"
#include "tests/support/uFakeConnectivity.h"
#include "tests/support/uTestSupport.h"
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A job that runs until the worker cancels it.
class TEndlessJob : public TJob {
public:
    TEndlessJob() : TJob(QStringLiteral("TEndlessJob")) { SetCancelable(true); }
    void Execute() override
    {
        Started = true;
        while (!Cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> Started{false};
};

// A window stand-in that records when it goes and whether the run had ended by then.
class TRecordingWindow : public QObject {
public:
    TRecordingWindow(QStringList& gone, const QString& name, const TJobWorker& worker)
        : FGone(gone), FName(name), FWorker(worker)
    {
    }
    ~TRecordingWindow() override
    {
        FGone << FName + (FWorker.Running() ? QStringLiteral(" during the run") : QString());
    }

private:
    QStringList& FGone;
    QString FName;
    const TJobWorker& FWorker;
};

} // namespace

TEST(ProcessObjects, MakeOneConfigurationAndCredentialsHolderAndHandThemToTheJobs)
{
    const TScopedEnv noOverride("NIVORA_MIGRATION_CONFIG", std::nullopt);
    const TProcessObjects objects;
    EXPECT_EQ(objects.Configuration().ModName(), "custom_aw");
    const TRunContext& context = objects.RunContext();
    EXPECT_EQ(context.Configuration, &objects.Configuration());
    EXPECT_EQ(context.CredManager, &objects.CredManager());
    EXPECT_FALSE(context.AnswerLog);
    ASSERT_NE(context.Transfer.Connectivity, nullptr);
    ASSERT_NE(context.Transfer.OfflinePrompt, nullptr);
    ASSERT_NE(context.Transfer.ProxyPrompt, nullptr);
    EXPECT_FALSE(context.Transfer.OfflinePrompt->AskGoOnline(QStringLiteral("http://example.test/")))
        << "no one to ask";
    EXPECT_EQ(context.Transfer.Timeouts.StallSeconds, 60);

    TFakeConnectivity fake;
    const TProcessObjects logging({.AnswerLog = true, .Connectivity = &fake});
    EXPECT_TRUE(logging.RunContext().AnswerLog);
    EXPECT_EQ(logging.RunContext().Transfer.Connectivity, &fake);
}

TEST(ProcessObjects, AnUnreadableConfigurationStopsTheStart)
{
    QTemporaryDir dir;
    const TScopedEnv missing("NIVORA_MIGRATION_CONFIG", (dir.path() + QStringLiteral("/none.ini")).toUtf8());
    EXPECT_THROW(TProcessObjects(), ENoConfigurationResource);
}

TEST(ProcessObjects, TheRunEndsBeforeTheWindowsGoAndTheyGoInReverse)
{
    QStringList gone;
    TEndlessJob* job = nullptr;
    {
        TProcessObjects objects;
        objects.MakeWindow<TRecordingWindow>(gone, QStringLiteral("progress"), objects.JobWorker());
        objects.MakeWindow<TRecordingWindow>(gone, QStringLiteral("main"), objects.JobWorker());
        auto endless = std::make_unique<TEndlessJob>();
        job = endless.get();
        objects.JobWorker().AddJob(std::move(endless));
        objects.JobWorker().Run();
        ASSERT_TRUE(WaitUntil([&] { return job->Started.load(); }));
    }
    EXPECT_EQ(gone, (QStringList{QStringLiteral("main"), QStringLiteral("progress")}));
}
