#include "jobs/uJob.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

class TPlainJob : public TJob {
public:
    TPlainJob() : TJob(QStringLiteral("TPlainJob")) {}
    void Execute() override { Executed = true; }
    bool Executed = false;
};

struct TRecordedEvent {
    const TTaskEventInfo* Info;
    quint8 Kind;
    QString Text;
    qint32 Position;
    qint32 Max;
    bool Cancelable;
};

// Records every event the job hands to its OnTaskEvent.
void Record(TJob& job, std::vector<TRecordedEvent>& events)
{
    job.OnTaskEvent = [&events](TJob& sender, const TTaskEventInfo& info) {
        EXPECT_EQ(sender.EventInfo(), &info) << "the record handed out is the job's own";
        events.push_back({&info, info.Kind, info.Text, info.Position, info.Max, info.Cancelable});
    };
}

} // namespace

TEST(Job, DefaultNameIsTheClassName)
{
    TPlainJob job;
    EXPECT_EQ(job.Name(), "TPlainJob");
    EXPECT_EQ(job.ClassName(), "TPlainJob");
    job.SetName(QStringLiteral("Archiv \u00fcbertragen..."));
    EXPECT_EQ(job.Name(), QStringLiteral("Archiv \u00fcbertragen..."));
    EXPECT_EQ(job.ClassName(), "TPlainJob");
    EXPECT_FALSE(job.Cancelable());
    EXPECT_FALSE(job.Cancelled());
    EXPECT_TRUE(job.ErrorMessage().isEmpty());
}

TEST(Job, CancelAnswersWhetherTheJobIsNotCancelable)
{
    for (const bool cancelable : {false, true}) {
        TPlainJob job;
        job.SetCancelable(cancelable);
        EXPECT_EQ(job.Cancel(), cancelable ? TCancelAnswer::WillStop : TCancelAnswer::NotCancelable)
            << "cancelable " << cancelable;
        EXPECT_TRUE(job.Cancelled()) << "cancelable " << cancelable;
    }
}

TEST(Job, TaskEventWithoutListenerCreatesNoRecord)
{
    TPlainJob job;
    job.DoTaskEvent(TaskEventProgress, QStringLiteral("Lese Kunde 1"), 0, -1);
    EXPECT_EQ(job.EventInfo(), nullptr);
    job.Run();
    EXPECT_TRUE(job.Executed);
    EXPECT_EQ(job.EventInfo(), nullptr);
}

TEST(Job, RunSendsTheStartEventThenExecutes)
{
    TPlainJob job;
    std::vector<TRecordedEvent> events;
    bool executedBeforeEvent = true;
    job.OnTaskEvent = [&](TJob&, const TTaskEventInfo& info) {
        executedBeforeEvent = job.Executed;
        events.push_back({&info, info.Kind, info.Text, info.Position, info.Max, info.Cancelable});
    };
    job.Run();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(executedBeforeEvent);
    EXPECT_TRUE(job.Executed);
    EXPECT_EQ(events[0].Kind, TaskEventStep);
    EXPECT_EQ(events[0].Text, "");
    EXPECT_EQ(events[0].Position, -1);
    EXPECT_EQ(events[0].Max, -1);
    EXPECT_FALSE(events[0].Cancelable);
}

TEST(Job, EventCarriesTheValuesAndTheCancelableOfThatMoment)
{
    TPlainJob job;
    std::vector<TRecordedEvent> events;
    Record(job, events);
    job.DoTaskEvent(TaskEventStep, QStringLiteral("Einwahl"), -1, -1);
    job.SetCancelable(true);
    job.DoTaskEvent(TaskEventProgress, QStringLiteral("Sende Daten an Server"), 40, 100);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Text, "Einwahl");
    EXPECT_FALSE(events[0].Cancelable);
    EXPECT_EQ(events[1].Kind, TaskEventProgress);
    EXPECT_EQ(events[1].Text, "Sende Daten an Server");
    EXPECT_EQ(events[1].Position, 40);
    EXPECT_EQ(events[1].Max, 100);
    EXPECT_TRUE(events[1].Cancelable);
    ASSERT_NE(job.EventInfo(), nullptr);
    EXPECT_EQ(job.EventInfo()->Text, "Sende Daten an Server");
}

// A record holds a copy of its text: while the record lives, the caller's
// string is shared; once the record is freed, the caller's copy is alone again.
TEST(Job, PreviousRecordIsFreedByTheNextEventAndTheLastWithTheJob)
{
    QString first = QString::fromLatin1("Lese Kunde 4711");
    QString second = QString::fromLatin1("Lese Kunde 4712");
    ASSERT_TRUE(first.isDetached());
    ASSERT_TRUE(second.isDetached());
    bool firstFreedBeforeSecondEvent = false;
    {
        TPlainJob job;
        job.OnTaskEvent = [&](TJob&, const TTaskEventInfo& info) {
            if (info.Text == second)
                firstFreedBeforeSecondEvent = first.isDetached();
        };
        job.DoTaskEvent(TaskEventProgress, first, 0, -1);
        EXPECT_FALSE(first.isDetached()) << "the job keeps its last record";
        job.DoTaskEvent(TaskEventProgress, second, 0, -1);
        EXPECT_TRUE(firstFreedBeforeSecondEvent);
        EXPECT_TRUE(first.isDetached());
        EXPECT_FALSE(second.isDetached());
    }
    EXPECT_TRUE(second.isDetached()) << "the last record goes with the job";
}
