// The CS1504 driver watching its port for a scanner, on the real library and
// the simulator, whose side channel plays the CTS line.
#include "tests/scanner/uDriverTestSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class DriverPolling : public DriverCS1504 {
protected:
    void SetUp() override
    {
        DriverCS1504::SetUp();
        Cts = std::make_unique<TScopedEnv>("CSP2_CTS_FILE", QFile::encodeName(Simulator.CtsFile()));
    }
    std::unique_ptr<TScopedEnv> Cts;
};

TEST_F(DriverPolling, ARaisedCtsIsReportedOnTheGuiThreadThenThePollerPauses)
{
    TDriverCS1504 driver(0);
    std::atomic<int> reports{0};
    bool onGuiThread = true;
    driver.OnReaderDetected = [&](TReaderDriver& sender) {
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        EXPECT_EQ(&sender, &driver);
        ++reports;
    };
    driver.SetPolling(true);
    EXPECT_TRUE(driver.IsPolling());
    EXPECT_TRUE(driver.PortOpen());
    Simulator.SetCts(true);
    ASSERT_TRUE(WaitUntil([&] { return reports == 1; }, 5000));
    EXPECT_TRUE(onGuiThread);
    EXPECT_FALSE(driver.IsPolling());
    EXPECT_FALSE(PortIsFree(Simulator.SlavePath())); // watching keeps the port

    driver.SetPolling(true);
    EXPECT_TRUE(driver.IsPolling());
    ASSERT_TRUE(WaitUntil([&] { return reports == 2; }, 5000));
    driver.SetPolling(false);
    EXPECT_FALSE(driver.IsPolling());
    EXPECT_FALSE(driver.PortOpen());
    EXPECT_TRUE(PortIsFree(Simulator.SlavePath()));
}

TEST_F(DriverPolling, TheLineIsTestedFiveWaitsAfterEachStartAndResume)
{
    TDriverCS1504 driver(0);
    std::atomic<int> reports{0};
    driver.OnReaderDetected = [&](TReaderDriver&) { ++reports; };
    Simulator.SetCts(true);
    // Lower bounds only: a busy machine makes the reports later, never earlier.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QElapsedTimer timer;
        timer.start();
        driver.SetPolling(true);
        ASSERT_TRUE(WaitUntil([&] { return reports == round; }, 5000));
        EXPECT_GE(timer.elapsed(), 1200); // five waits of 250 ms
        EXPECT_FALSE(driver.IsPolling());
        // Resumed well after the report: the count starts again from the resume.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    driver.SetPolling(false);
}

TEST_F(DriverPolling, StoppingDoesNotWaitForAReportTheGuiThreadCannotRun)
{
    int reports = 0;
    {
        TDriverCS1504 driver(0);
        driver.OnReaderDetected = [&](TReaderDriver&) { ++reports; };
        Simulator.SetCts(true);
        driver.SetPolling(true);
        // The GUI thread is busy (no events processed) while the poller reports.
        std::this_thread::sleep_for(std::chrono::milliseconds(1800));
        driver.SetPolling(false);
        EXPECT_FALSE(driver.IsPolling());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0); // the report was dropped with its poller
}

TEST_F(DriverPolling, AReadWhileWatchingPausesThePollerAndKeepsThePort)
{
    Simulator.AddBarcode("123");
    TDriverCS1504 driver(0);
    int reports = 0;
    driver.OnReaderDetected = [&](TReaderDriver& sender) {
        ++reports;
        sender.SetPolling(false); // ending the watch from its own report
    };
    driver.SetPolling(true);
    driver.Read(false);
    EXPECT_EQ(driver.GetDeviceIdText(), QStringLiteral("000A1B2C3D4E5F60"));
    EXPECT_TRUE(driver.IsPolling());
    EXPECT_TRUE(driver.PortOpen());
    Simulator.SetCts(true);
    ASSERT_TRUE(WaitUntil([&] { return reports == 1; }, 5000));
    EXPECT_FALSE(driver.IsPolling());
    EXPECT_FALSE(driver.PortOpen());
}

TEST_F(DriverPolling, WatchingAPortThatCannotBeOpenedFails)
{
    TPortHolder holder(Simulator.SlavePath());
    TDriverCS1504 driver(0);
    EXPECT_EQ(MessageOf<EPortOpenException>([&] { driver.SetPolling(true); }), QStringLiteral("Cannot open port"));
    EXPECT_FALSE(driver.IsPolling());
}
