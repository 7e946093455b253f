#include "platform/uGuiThread.h"
#include "tests/support/uTestSupport.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

bool OnApplicationThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

// Plain fields written on one side and read on the other: the race detector
// checks that each hand-over orders them.
TEST(GuiThread, CallsFromManyThreadsRunThereAndReturnTheirEffects)
{
    constexpr int Threads = 4;
    constexpr int CallsEach = 50;
    std::vector<int> ranOnGui(Threads, 0);
    std::vector<int> seenByCaller(Threads, 0);
    int total = 0; // touched on the GUI thread only
    std::atomic<int> finished{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            int input = 0;
            for (int i = 0; i < CallsEach; ++i) {
                input = i;
                int output = -1;
                RunOnGuiThread([&] {
                    if (OnApplicationThread())
                        ++ranOnGui[size_t(t)];
                    output = input * 2;
                    ++total;
                });
                if (output == i * 2)
                    ++seenByCaller[size_t(t)];
            }
            ++finished;
        });
    }
    ASSERT_TRUE(WaitUntil([&] { return finished.load() == Threads; }));
    threads.clear();
    EXPECT_EQ(total, Threads * CallsEach);
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(ranOnGui[size_t(t)], CallsEach);
        EXPECT_EQ(seenByCaller[size_t(t)], CallsEach);
    }
}

TEST(GuiThread, AFailureReachesTheCallerAndTheNextCallStillRuns)
{
    QString failure;
    bool nextRan = false;
    std::atomic<bool> finished{false};
    std::jthread caller([&] {
        try {
            RunOnGuiThread([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& e) {
            failure = QString::fromUtf8(e.what());
        }
        RunOnGuiThread([&] { nextRan = true; });
        finished = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return finished.load(); }));
    caller.join();
    EXPECT_EQ(failure, QStringLiteral("refused"));
    EXPECT_TRUE(nextRan);
}

// A call that runs an event loop (a dialog) lets the calls queued meanwhile run.
TEST(GuiThread, ACallWaitingInAnEventLoopLetsLaterCallsRun)
{
    std::atomic<bool> firstRunning{false};
    bool secondRan = false;
    bool secondRanInsideFirst = false;
    std::atomic<int> finished{0};
    std::jthread first([&] {
        RunOnGuiThread([&] {
            firstRunning = true;
            QDeadlineTimer deadline(20000);
            QEventLoop loop;
            while (!secondRan && !deadline.hasExpired())
                loop.processEvents(QEventLoop::AllEvents, 10);
            secondRanInsideFirst = secondRan;
        });
        ++finished;
    });
    std::jthread second([&] {
        while (!firstRunning)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RunOnGuiThread([&] { secondRan = true; });
        ++finished;
    });
    ASSERT_TRUE(WaitUntil([&] { return finished.load() == 2; }, 30000));
    first.join();
    second.join();
    EXPECT_TRUE(secondRanInsideFirst);
}

// Calls let wait (a frame of item messages) keep their place among the
// others: a waiting call that comes later runs them first; a posted call of
// an object that is gone is dropped.
TEST(GuiThread, CallsLetWaitKeepTheirOrderAndGoneContextsAreDropped)
{
    std::vector<int> order; // touched on the GUI thread only
    std::atomic<bool> finished{false};
    auto context = std::make_unique<QObject>();
    std::jthread caller([&] {
        PostToGuiThreadWithin(std::chrono::hours(1), [&] { order.push_back(1); });
        PostToGuiThreadWithin(std::chrono::hours(1), [&] { order.push_back(2); });
        PostToGuiThread([&] { order.push_back(3); });
        PostToGuiThreadWithin(std::chrono::hours(1), [&] { order.push_back(4); });
        RunOnGuiThread([&] { order.push_back(5); });
        finished = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return finished.load(); }));
    caller.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));

    // Let wait alone: run by the time it was let wait at the latest.
    std::atomic<bool> ranAlone{false};
    std::jthread alone([&] { PostToGuiThreadWithin(std::chrono::milliseconds(20), [&] { ranAlone = true; }); });
    alone.join();
    EXPECT_TRUE(WaitUntil([&] { return ranAlone.load(); }));

    // Posted on the GUI thread: after the current event, not at once.
    bool ranNow = false;
    PostToGuiThread(context.get(), [&] { ranNow = true; });
    EXPECT_FALSE(ranNow);
    EXPECT_TRUE(WaitUntil([&] { return ranNow; }));

    bool ranAfterGone = false;
    PostToGuiThread(context.get(), [&] { ranAfterGone = true; });
    context.reset();
    bool later = false;
    PostToGuiThread([&] { later = true; });
    ASSERT_TRUE(WaitUntil([&] { return later; }));
    EXPECT_FALSE(ranAfterGone);
}
