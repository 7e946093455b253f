#include "jobs/uJobWorker.h"
#include "tests/support/uTestSupport.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

bool OnGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// What a job leaves behind for the test, readable after the job is freed.
struct TJobTrace {
    std::atomic<bool> Started{false};
    std::atomic<bool> ExecuteReturned{false};
    std::atomic<bool> SawCancelled{false};
    std::atomic<bool> FreedWhileRunning{false};
    std::atomic<bool> Freed{false};
    std::atomic<int> UndeliveredEvents{0};
};

// A job that runs a body on its thread and records its life in a trace.
class TTestJob : public TJob {
public:
    using TBody = std::function<void(TTestJob& job)>;

    TTestJob(const QString& name, std::shared_ptr<TJobTrace> trace, TBody body = {})
        : TJob(QStringLiteral("TTestJob")), Trace(std::move(trace)), FBody(std::move(body))
    {
        SetName(name);
    }
    ~TTestJob() override
    {
        if (Trace->Started && !Trace->ExecuteReturned)
            Trace->FreedWhileRunning = true;
        Trace->Freed = true;
    }

    void Execute() override
    {
        Trace->Started = true;
        struct TReturned {
            TJobTrace& Trace;
            ~TReturned() { Trace.ExecuteReturned = true; }
        } returned{*Trace};
        if (FBody)
            FBody(*this);
    }

    // Waits for Cancelled, as the real jobs poll it; gives up after a long time
    // so that a broken worker fails the test instead of hanging it.
    void WaitForCancel(bool reportWhileWaiting = false)
    {
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        while (!Cancelled() && std::chrono::steady_clock::now() < giveUp) {
            if (reportWhileWaiting)
                DoTaskEvent(TaskEventProgress, QStringLiteral("warte"), 0, -1);
            std::this_thread::sleep_for(1ms);
        }
        Trace->SawCancelled = Cancelled();
    }

    std::shared_ptr<TJobTrace> Trace;

private:
    TBody FBody;
};

// A worker of its own with listeners that write what they see as lines.
class JobWorkerTest : public ::testing::Test {
protected:
    std::unique_ptr<TJobWorker> Worker = std::make_unique<TJobWorker>();
    QStringList Events;
    // Written by the progress listener, read by the job after DoTaskEvent returned.
    QStringList Delivered;
    bool AllDone = false;
    int OffGuiThreadEvents = 0;
    std::vector<std::shared_ptr<TJobTrace>> Traces;

    void SetUp() override
    {
        Worker->OnJobStart = [this](TJobWorker&, TJob& job) { Record("start " + job.Name()); };
        Worker->OnJobEnd = [this](TJobWorker&, TJob& job) { Record("end " + job.Name()); };
        Worker->OnAllDone = [this](TJobWorker& worker) {
            Record("done");
            EXPECT_TRUE(worker.Running()) << "the run lasts until OnAllDone returned";
            AllDone = true;
        };
        Worker->OnProgress = [this](TJobWorker&, const TTaskEventInfo& info) {
            Record("progress " + info.Text);
            Delivered.append(info.Text);
        };
    }

    void TearDown() override
    {
        if (Worker)
            Worker->Shutdown();
    }

    void Record(const QString& line)
    {
        if (!OnGuiThread())
            ++OffGuiThreadEvents;
        Events.append(line);
    }

    // Queues a job whose body reports the given steps, checking after each
    // DoTaskEvent that the GUI thread has handled it.
    TTestJob& Queue(const QString& name, TTestJob::TBody body = {})
    {
        auto trace = std::make_shared<TJobTrace>();
        Traces.push_back(trace);
        auto job = std::make_unique<TTestJob>(name, trace, std::move(body));
        TTestJob& added = *job;
        Worker->AddJob(std::move(job));
        return added;
    }

    TTestJob::TBody Steps(const QStringList& steps)
    {
        return [this, steps](TTestJob& job) {
            for (const QString& step : steps) {
                job.DoTaskEvent(TaskEventStep, step, -1, -1);
                if (Delivered.isEmpty() || Delivered.last() != step)
                    ++job.Trace->UndeliveredEvents;
            }
        };
    }

    void RunToEnd()
    {
        Worker->Run();
        ASSERT_TRUE(WaitUntil([this] { return AllDone; }));
        EXPECT_FALSE(Worker->Running());
        EXPECT_EQ(QueuedJobs(), 0);
    }

    qsizetype QueuedJobs() const
    {
        QList<TJobListItem> items;
        Worker->ListJobs(items);
        return items.size();
    }

    void ExpectAllFreed()
    {
        for (const auto& trace : Traces) {
            EXPECT_TRUE(trace->Freed);
            EXPECT_FALSE(trace->FreedWhileRunning);
        }
    }
};

} // namespace

TEST_F(JobWorkerTest, FullQueueRaisesEveryEventInOrderOnTheGuiThread)
{
    Queue("Login", Steps({"Sende Daten an Server", "Antwort auswerten"}));
    Queue("Fremdartikel", Steps({"Lese Lieferant 1"}));
    Queue("Archiv");
    RunToEnd();
    const QStringList expected = {
        "start Login",
        "progress ",
        "progress Sende Daten an Server",
        "progress Antwort auswerten",
        "end Login",
        "start Fremdartikel",
        "progress ",
        "progress Lese Lieferant 1",
        "end Fremdartikel",
        "start Archiv",
        "progress ",
        "end Archiv",
        "done",
    };
    EXPECT_EQ(Events, expected);
    EXPECT_EQ(OffGuiThreadEvents, 0);
    for (const auto& trace : Traces)
        EXPECT_EQ(trace->UndeliveredEvents, 0) << "a job went on before its event was handled";
    ExpectAllFreed();
}

namespace {
// Marks the end of the thread it lives on: thread_local objects go when their thread exits.
struct TThreadExit {
    std::atomic<bool>* Exited = nullptr;
    ~TThreadExit()
    {
        if (Exited)
            *Exited = true;
    }
};
thread_local TThreadExit ThreadExit;
} // namespace

TEST_F(JobWorkerTest, OnJobEndRunsWhileTheEndedThreadStillWaits)
{
    std::atomic<bool> exited[2] = {false, false};
    bool waitingAtEnd[2] = {false, false};
    for (int i = 0; i < 2; ++i)
        Queue(QString("job%1").arg(i + 1), [&exited, i](TTestJob&) { ThreadExit.Exited = &exited[i]; });
    int ended = 0;
    Worker->OnJobEnd = [&](TJobWorker&, TJob&) {
        waitingAtEnd[ended] = !exited[ended];
        ++ended;
    };
    RunToEnd();
    EXPECT_EQ(ended, 2);
    EXPECT_TRUE(waitingAtEnd[0]);
    EXPECT_TRUE(waitingAtEnd[1]);
    EXPECT_TRUE(WaitUntil([&] { return exited[0] && exited[1]; })) << "the threads end afterwards";
}

// Many round trips, for the race detector: every event reaches the GUI thread
// in order, and the job goes on only after the GUI has handled it.
TEST_F(JobWorkerTest, ManyEventsOfManyJobsArriveInOrder)
{
    constexpr int JobCount = 8;
    constexpr int EventCount = 150;
    int expectedPosition = 0;
    int misordered = 0;
    Worker->OnJobStart = [&](TJobWorker&, TJob&) { expectedPosition = 0; };
    Worker->OnProgress = [&](TJobWorker&, const TTaskEventInfo& info) {
        if (!OnGuiThread())
            ++OffGuiThreadEvents;
        if (info.Text.isEmpty())
            return; // the start event
        if (info.Position != expectedPosition || info.Max != EventCount)
            ++misordered;
        ++expectedPosition;
        Delivered.append(info.Text);
    };
    for (int i = 0; i < JobCount; ++i)
        Queue(QString("job%1").arg(i), [this](TTestJob& job) {
            for (int position = 0; position < EventCount; ++position) {
                const QString text = QString("%1 %2").arg(job.Name()).arg(position);
                job.DoTaskEvent(TaskEventProgress, text, position, EventCount);
                if (Delivered.isEmpty() || Delivered.last() != text)
                    ++job.Trace->UndeliveredEvents;
            }
        });
    RunToEnd();
    EXPECT_EQ(OffGuiThreadEvents, 0);
    EXPECT_EQ(misordered, 0);
    EXPECT_EQ(Delivered.size(), JobCount * EventCount);
    for (const auto& trace : Traces)
        EXPECT_EQ(trace->UndeliveredEvents, 0);
    ExpectAllFreed();
}

// The main window shows a message box from OnJobEnd: a nested event loop
// while the ended thread still waits in its end-of-thread call.
TEST_F(JobWorkerTest, NestedEventLoopInOnJobEnd)
{
    for (int i = 1; i <= 5; ++i)
        Queue(QString("job%1").arg(i));
    Worker->OnJobEnd = [this](TJobWorker&, TJob& job) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
        Record("end " + job.Name());
    };
    RunToEnd();
    EXPECT_EQ(Events.filter("end ").size(), 5);
    EXPECT_EQ(Events.last(), "done");
    ExpectAllFreed();
}

TEST_F(JobWorkerTest, EmptyQueueIsDoneAtOnce)
{
    Worker->Run();
    EXPECT_EQ(Events, QStringList{"done"});
    EXPECT_FALSE(Worker->Running());
}

TEST_F(JobWorkerTest, ProgressRecordIsTheJobsOwnAndValidDuringTheCall)
{
    const TTaskEventInfo* seen = nullptr;
    bool sameAsJobs = false;
    Worker->OnProgress = [&](TJobWorker& worker, const TTaskEventInfo& info) {
        if (info.Text == "Sende Daten an Server") {
            seen = &info;
            sameAsJobs =
                worker.LastJob().EventInfo() == &info && info.Position == 40 && info.Max == 100 && info.Cancelable;
        }
    };
    Queue("Login", [](TTestJob& job) {
        job.SetCancelable(true);
        job.DoTaskEvent(TaskEventProgress, "Sende Daten an Server", 40, 100);
    });
    RunToEnd();
    EXPECT_NE(seen, nullptr);
    EXPECT_TRUE(sameAsJobs);
}

TEST_F(JobWorkerTest, EndedJobIsUnhookedFromItsThread)
{
    bool unhooked = false;
    Worker->OnJobEnd = [&](TJobWorker&, TJob& job) { unhooked = !job.OnTaskEvent && !job.RunInMainThread; };
    Queue("job");
    RunToEnd();
    EXPECT_TRUE(unhooked);
}

// Cancelling while the third of five jobs runs, with and without keeping the last.
TEST_F(JobWorkerTest, AbortDuringTheThirdOfFive)
{
    for (const bool keepLast : {false, true}) {
        SCOPED_TRACE(keepLast ? "Abort(true)" : "AbortAll");
        Worker = std::make_unique<TJobWorker>();
        SetUp();
        Events.clear();
        AllDone = false;
        Traces.clear();
        QStringList ran;
        Worker->OnJobStart = [&](TJobWorker&, TJob& job) { ran.append(job.Name()); };
        for (int i = 1; i <= 5; ++i)
            Queue(QString("job%1").arg(i),
                  i == 3 ? TTestJob::TBody([](TTestJob& job) { job.WaitForCancel(); }) : TTestJob::TBody());
        QString endedAfterAbort;
        Worker->OnJobEnd = [&](TJobWorker&, TJob& job) {
            if (endedAfterAbort.isEmpty() && job.Cancelled())
                endedAfterAbort = job.Name();
        };
        Worker->Run();
        ASSERT_TRUE(WaitUntil([&] { return Traces[2]->Started.load(); }));
        const bool notCancelable = keepLast ? Worker->Abort(true) : Worker->AbortAll();
        EXPECT_TRUE(notCancelable) << "the job never set Cancelable";
        ASSERT_TRUE(WaitUntil([this] { return AllDone; }));
        EXPECT_TRUE(Traces[2]->SawCancelled);
        EXPECT_EQ(endedAfterAbort, "job3");
        EXPECT_FALSE(Traces[3]->Started);
        EXPECT_EQ(Traces[4]->Started.load(), keepLast);
        const QStringList expected =
            keepLast ? QStringList{"job1", "job2", "job3", "job5"} : QStringList{"job1", "job2", "job3"};
        EXPECT_EQ(ran, expected);
        EXPECT_EQ(QueuedJobs(), 0);
        ExpectAllFreed();
    }
}

TEST_F(JobWorkerTest, AbortKeepingTheLastWhileTheLastRunsDoesNotRunItAgain)
{
    Queue("job1");
    Queue("job2", [](TTestJob& job) { job.WaitForCancel(); });
    int starts = 0;
    Worker->OnJobStart = [&](TJobWorker&, TJob&) { ++starts; };
    Worker->Run();
    ASSERT_TRUE(WaitUntil([&] { return Traces[1]->Started.load(); }));
    Worker->Abort(true);
    ASSERT_TRUE(WaitUntil([this] { return AllDone; }));
    EXPECT_EQ(starts, 2);
    ExpectAllFreed();
}

TEST_F(JobWorkerTest, AbortFromOnJobStartCancelsTheStartingJob)
{
    Queue("job1", [](TTestJob& job) { job.WaitForCancel(); });
    Queue("job2");
    Worker->OnJobStart = [this](TJobWorker& worker, TJob& job) {
        Record("start " + job.Name());
        worker.AbortAll();
    };
    RunToEnd();
    EXPECT_TRUE(Traces[0]->SawCancelled);
    EXPECT_FALSE(Traces[1]->Started);
    EXPECT_EQ(Events, (QStringList{"start job1", "progress ", "end job1", "done"}));
}

TEST_F(JobWorkerTest, AbortAllFromOnJobEndStopsTheQueue)
{
    Queue("job1");
    Queue("job2");
    Worker->OnJobEnd = [this](TJobWorker& worker, TJob& job) {
        Record("end " + job.Name());
        worker.AbortAll();
    };
    RunToEnd();
    EXPECT_EQ(Events, (QStringList{"start job1", "progress ", "end job1", "done"}));
    EXPECT_FALSE(Traces[1]->Started);
}

TEST_F(JobWorkerTest, AddJobIsRefusedDuringARunAndTheJobStaysTheCallers)
{
    Queue("job1", [](TTestJob& job) { job.WaitForCancel(); });
    Worker->Run();
    ASSERT_TRUE(WaitUntil([&] { return Traces[0]->Started.load(); }));

    auto trace = std::make_shared<TJobTrace>();
    auto refused = std::make_unique<TTestJob>("late", trace);
    try {
        Worker->AddJob(std::move(refused));
        ADD_FAILURE() << "AddJob accepted a job during a run";
    } catch (const EAlreadyRunningException& e) {
        EXPECT_EQ(e.Message(), "Already Running jobs!");
    }
    ASSERT_NE(refused, nullptr) << "the refused job still belongs to the caller";
    EXPECT_EQ(QueuedJobs(), 1);
    EXPECT_THROW(Worker->Run(), EAlreadyRunningException);

    bool refusedInAllDone = false;
    Worker->OnAllDone = [&](TJobWorker& worker) {
        auto inner = std::make_unique<TTestJob>("inner", std::make_shared<TJobTrace>());
        try {
            worker.AddJob(std::move(inner));
        } catch (const EAlreadyRunningException&) {
            refusedInAllDone = inner != nullptr;
        }
        AllDone = true;
    };
    Worker->AbortAll();
    ASSERT_TRUE(WaitUntil([this] { return AllDone; }));
    EXPECT_TRUE(refusedInAllDone);
    EXPECT_FALSE(trace->Freed);

    // Accepted once OnAllDone has returned; the next run has only the new job.
    Worker->AddJob(std::move(refused));
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(QueuedJobs(), 1);
    EXPECT_EQ(Worker->LastJob().Name(), "late");
    AllDone = false;
    Traces = {trace};
    SetUp();
    Events.clear();
    RunToEnd();
    EXPECT_EQ(Events, (QStringList{"start late", "progress ", "end late", "done"}));
    EXPECT_TRUE(trace->Freed);
}

TEST_F(JobWorkerTest, ListJobsNamesTheQueueInOrder)
{
    TTestJob& first = Queue("Login");
    TTestJob& second = Queue("Archiv \u00fcbertragen...");
    QList<TJobListItem> items{{"left over", nullptr}};
    Worker->ListJobs(items);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Name, "Login");
    EXPECT_EQ(items[0].Job, &first);
    EXPECT_EQ(items[1].Name, QStringLiteral("Archiv \u00fcbertragen..."));
    EXPECT_EQ(items[1].Job, &second);
    EXPECT_EQ(&Worker->LastJob(), &second);
}

TEST_F(JobWorkerTest, EscapingExceptionIsReportedAndTheQueueGoesOn)
{
    Queue("own", [](TTestJob&) { throw EJobException("Table extart is damaged"); });
    Queue("std", [](TTestJob&) { throw std::runtime_error("bad zip entry"); });
    Queue("other", [](TTestJob&) { throw 42; });
    Queue("fine");
    QStringList messages;
    Worker->OnJobEnd = [&](TJobWorker&, TJob& job) { messages.append(job.ErrorMessage()); };
    RunToEnd();
    const QString prefix =
        QString::fromUtf8("Beim Lesen der lokalen Daten ist ein Fehler aufgetreten. Es wurden keine Daten \xc3\xbc"
                          "bertragen.\r\n\r\n");
    ASSERT_EQ(LocalDataFailurePrefix, prefix);
    EXPECT_EQ(messages, (QStringList{prefix + "Table extart is damaged", prefix + "bad zip entry",
                                     prefix + "Unbekannter Fehler", ""}));
    EXPECT_TRUE(Traces[3]->ExecuteReturned);
}

TEST_F(JobWorkerTest, FailingProgressListenerFailsTheJobOnly)
{
    Worker->OnProgress = [](TJobWorker&, const TTaskEventInfo& info) {
        if (info.Text == "boom")
            throw std::runtime_error("listener failed");
    };
    Queue("first", Steps({"boom", "never"}));
    Queue("second");
    QStringList messages;
    Worker->OnJobEnd = [&](TJobWorker&, TJob& job) { messages.append(job.ErrorMessage()); };
    RunToEnd();
    EXPECT_EQ(messages, (QStringList{LocalDataFailurePrefix + "listener failed", ""}));
}

// Per-item messages come by the thousand: those within the frame of the one
// before are handed over without waiting for the GUI thread, and every one
// still arrives, in order with the rest.
class JobWorkerOneFrameTest : public JobWorkerTest {
protected:
    // One frame for the whole test, however slow the machine.
    JobWorkerOneFrameTest() { Worker = std::make_unique<TJobWorker>(60s); }
};

TEST_F(JobWorkerOneFrameTest, ItemMessagesArriveInOrderWithoutStoppingTheJob)
{
    constexpr int ItemCount = 1000;
    std::atomic<bool> firstShown{false};
    std::atomic<bool> go{false};
    std::atomic<int> emitted{0};
    Queue("Archiv", [&](TTestJob& job) {
        job.DoTaskEvent(TaskEventProgress, "Bestellung 0", 0, -1); // waits: the first of its frame
        firstShown = true;
        while (!go)
            std::this_thread::sleep_for(1ms);
        for (int i = 1; i < ItemCount; ++i) {
            job.DoTaskEvent(TaskEventProgress, QString("Bestellung %1").arg(i), 0, -1);
            if (i == ItemCount / 2) {
                emitted = i;
                job.DoTaskEvent(TaskEventStep, "Schritt", -1, -1); // waits, after the queued ones
            }
        }
        job.DoTaskEvent(TaskEventStep, "fertig", -1, -1);
    });
    Worker->Run();
    ASSERT_TRUE(WaitUntil([&] { return firstShown.load(); }));
    // The GUI thread handles nothing meanwhile: the job gets as far as the step.
    go = true;
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (emitted < ItemCount / 2 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(emitted, ItemCount / 2);
    EXPECT_EQ(Delivered, (QStringList{"", "Bestellung 0"}));
    ASSERT_TRUE(WaitUntil([this] { return AllDone; }));
    QStringList expected = {""};
    for (int i = 0; i < ItemCount; ++i) {
        expected << QString("Bestellung %1").arg(i);
        if (i == ItemCount / 2)
            expected << "Schritt";
    }
    expected << "fertig";
    EXPECT_EQ(Delivered, expected);
    EXPECT_EQ(OffGuiThreadEvents, 0);
    EXPECT_EQ(Events.last(), "done");
}

TEST_F(JobWorkerTest, FailingListenerOfAnItemMessageFailsTheJob)
{
    Worker->OnProgress = [](TJobWorker&, const TTaskEventInfo& info) {
        if (info.Text == "boom")
            throw std::runtime_error("listener failed");
    };
    Queue("first", [](TTestJob& job) { job.DoTaskEvent(TaskEventProgress, "boom", 0, -1); });
    Queue("second");
    QStringList messages;
    Worker->OnJobEnd = [&](TJobWorker&, TJob& job) { messages.append(job.ErrorMessage()); };
    RunToEnd();
    EXPECT_EQ(messages, (QStringList{LocalDataFailurePrefix + "listener failed", ""}));
}

TEST_F(JobWorkerTest, FailingStartListenerStillRunsTheQueueToItsEnd)
{
    Worker->OnJobStart = [this](TJobWorker&, TJob& job) {
        Record("start " + job.Name());
        if (job.Name() == "first")
            throw std::runtime_error("listener failed");
    };
    Queue("first");
    Queue("second");
    EXPECT_THROW(Worker->Run(), std::runtime_error);
    ASSERT_TRUE(WaitUntil([this] { return AllDone; }));
    EXPECT_EQ(Events.filter(QRegularExpression("^(start|end|done)")),
              (QStringList{"start first", "end first", "start second", "end second", "done"}));
    Queue("after the run"); // accepted: the run is over
}

TEST_F(JobWorkerTest, RunInMainThreadRunsTheCallbackOnTheGuiThread)
{
    std::atomic<bool> ranOnGui{false};
    std::atomic<quint32> argument{0};
    std::atomic<bool> returnedAfterIt{false};
    Queue("job", [&](TTestJob& job) {
        job.RunInMainThread(4711, [&](quint32 arg) {
            ranOnGui = OnGuiThread();
            argument = arg;
        });
        returnedAfterIt = argument == 4711;
    });
    RunToEnd();
    EXPECT_TRUE(ranOnGui);
    EXPECT_TRUE(returnedAfterIt);
}

TEST_F(JobWorkerTest, AbortQueueHookAbortsFromTheJobThread)
{
    std::atomic<bool> answer{true};
    Queue("job1", [&](TTestJob& job) {
        job.SetCancelable(true);
        answer = job.AbortQueue();
    });
    Queue("job2");
    RunToEnd();
    EXPECT_FALSE(answer) << "the job was cancelable";
    EXPECT_FALSE(Traces[1]->Started);
}

// Shut-down while a job thread runs: the job is cancelled, its thread served
// until it ends, and nothing is freed early; through Shutdown and the destructor.
TEST_F(JobWorkerTest, ShutdownWaitsForTheRunningJob)
{
    for (const bool byDestructor : {false, true}) {
        for (const bool reporting : {false, true}) {
            SCOPED_TRACE(std::string(byDestructor ? "destructor" : "Shutdown") + (reporting ? ", reporting" : ""));
            Worker = std::make_unique<TJobWorker>();
            SetUp();
            Traces.clear();
            Events.clear();
            AllDone = false;
            Queue("busy", [reporting](TTestJob& job) {
                job.SetCancelable(true);
                job.WaitForCancel(reporting);
            });
            Queue("skipped");
            Worker->Run();
            ASSERT_TRUE(WaitUntil([&] { return Traces[0]->Started.load(); }));
            if (reporting) {
                ASSERT_TRUE(WaitUntil([&] { return Events.contains("progress warte"); }));
            }
            if (byDestructor) {
                Worker.reset();
            } else {
                Worker->Shutdown();
                EXPECT_FALSE(Worker->Running());
                EXPECT_EQ(QueuedJobs(), 0);
            }
            EXPECT_TRUE(Traces[0]->SawCancelled);
            EXPECT_FALSE(Traces[1]->Started);
            EXPECT_FALSE(AllDone) << "the listeners are dropped at shut-down";
            ExpectAllFreed();
        }
    }
}

TEST(JobWorkerLifetime, FreeAfterShutdown)
{
    auto trace = std::make_shared<TJobTrace>();
    auto worker = std::make_unique<TJobWorker>();
    worker->AddJob(std::make_unique<TTestJob>("busy", trace, [](TTestJob& job) { job.WaitForCancel(); }));
    worker->Run();
    ASSERT_TRUE(WaitUntil([&] { return trace->Started.load(); }));
    worker->Shutdown();
    EXPECT_TRUE(trace->Freed);
    EXPECT_FALSE(trace->FreedWhileRunning);
    worker = std::make_unique<TJobWorker>();
    EXPECT_FALSE(worker->Running());
}
