// The CS1504 driver's port search and the serial port list, on the real
// library and simulators.
#include "scanner/uSerialPorts.h"
#include "tests/scanner/uDriverTestSupport.h"
#include <QElapsedTimer>

TEST_F(DriverCS1504, SerialPortsAreThoseThatExistAndAreFree)
{
    TCs1504Simulator second, held;
    Prefix.Attach(4, second);
    Prefix.Attach(2, held);
    TPortHolder holder(held.SlavePath());
    TSerialPortList ports{{QStringLiteral("stale"), 99}};
    EnumSerialPorts(ports);
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(ports[0].Name, QStringLiteral("COM1"));
    EXPECT_EQ(ports[0].Index, 0);
    EXPECT_EQ(ports[1].Name, QStringLiteral("COM5"));
    EXPECT_EQ(ports[1].Index, 4);
    EXPECT_EQ(SerialPortDevice(4), Prefix.Path() + QStringLiteral("/dosdevices/com5"));
}

TEST_F(DriverCS1504, FindPortSkipsASilentPortAndFindsTheScanner)
{
    Simulator.SetFault(TCs1504Simulator::TFault::Silent);
    TCs1504Simulator scanner;
    Prefix.Attach(3, scanner);
    TDriverCS1504 driver(7);
    QList<qint32> tried;
    int begins = 0, ends = 0;
    driver.OnTryPort = [&](TReaderDriver&, qint32 port) { tried.append(port); };
    driver.OnBeginOperation = [&](TReaderDriver&) { ++begins; };
    driver.OnEndOperation = [&](TReaderDriver&) { ++ends; };
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(driver.FindPort(), 3);
    EXPECT_LT(timer.elapsed(), 5000); // the silent port costs the library's own limit
    EXPECT_EQ(driver.Port(), 3);
    EXPECT_EQ(tried, (QList<qint32>{0, 3}));
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(PortIsFree(Simulator.SlavePath()));
    EXPECT_TRUE(PortIsFree(scanner.SlavePath()));
    EXPECT_FALSE(driver.PortOpen());
}

TEST_F(DriverCS1504, FindPortWithoutPortsReturnsMinusOne)
{
    Prefix.Attach(0, Prefix.Path() + QStringLiteral("/absent-device"));
    TDriverCS1504 driver(5);
    int begins = 0, ends = 0;
    driver.OnBeginOperation = [&](TReaderDriver&) { ++begins; };
    driver.OnEndOperation = [&](TReaderDriver&) { ++ends; };
    driver.OnTryPort = [&](TReaderDriver&, qint32) { ADD_FAILURE() << "no port to try"; };
    EXPECT_EQ(driver.FindPort(), -1);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(driver.Port(), 5);
}

TEST_F(DriverCS1504, FindPortGivesUpOnAPortAfterFiveSeconds)
{
    // The scanner answers, but its memory comes so slowly that the read
    // takes longer than the search allows: at 5 ms a byte, the upload reply
    // alone (13 + 56 * 19 bytes) takes more than 5.3 s.
    constexpr int Records = 56;
    for (int i = 0; i < Records; ++i)
        Simulator.AddBarcode("4006381333931");
    Simulator.SetByteDelayMs(5);
    TDriverCS1504 driver(0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(driver.FindPort(), -1);
    const qint64 elapsed = timer.elapsed();
    EXPECT_GE(elapsed, 4900);
    EXPECT_LT(elapsed, 15000);
    // The check was over before the search went on: the port is free again.
    EXPECT_TRUE(PortIsFree(Simulator.SlavePath()));
    EXPECT_EQ(Simulator.RecordCount(), Records);
}
