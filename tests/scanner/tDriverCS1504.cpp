// The CS1504 driver on the real library and the simulator: reads, packets,
// errors, probing and the port search.
#include "tests/scanner/uDriverTestSupport.h"
#include <QElapsedTimer>

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

TEST_F(DriverCS1504, TheGettersReadOnceWithoutClearing)
{
    Simulator.AddBarcode("9780802142733");
    Simulator.SetParam(38, "ABCDEFGHIJK");
    Simulator.SetSystemStatus(22);
    TDriverCS1504 driver(0);
    int begins = 0, ends = 0;
    driver.OnBeginOperation = [&](TReaderDriver&) { ++begins; };
    driver.OnEndOperation = [&](TReaderDriver&) { ++ends; };

    EXPECT_EQ(driver.GetDeviceIdText(), QStringLiteral("000A1B2C3D4E5F60"));
    const qsizetype frames = Simulator.Frames().size();
    EXPECT_EQ(driver.GetCustomerId(), QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(driver.GetStatusFlag(), 1);
    EXPECT_EQ(driver.GetBarcodes(), QStringList{QStringLiteral("9780802142733")});
    EXPECT_EQ(Simulator.Frames().size(), frames); // one read only
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Simulator.RecordCount(), 1);
    EXPECT_FALSE(driver.PortOpen());
    EXPECT_TRUE(PortIsFree(Simulator.SlavePath()));
    // Parameter 10 went out as a 32-bit zero, and the access ended with a power-down.
    EXPECT_TRUE(Simulator.Frames().contains(Hex("0302050A00000000008C35")));
    EXPECT_EQ(Simulator.Commands().right(2), Hex("0105"));
}

TEST_F(DriverCS1504, GetBarcodesOnAFreshDriverClearsTheScanner)
{
    Simulator.AddBarcode("111");
    Simulator.AddBarcode("2222", 0x01);
    TDriverCS1504 driver(0);
    EXPECT_EQ(driver.GetBarcodes(), (QStringList{QStringLiteral("111"), QStringLiteral("2222")}));
    EXPECT_EQ(Simulator.RecordCount(), 0);
    EXPECT_EQ(driver.GetStatusFlag(), 0);
}

TEST_F(DriverCS1504, PacketsAreCutAsTheirLengthSays)
{
    const QByteArray stamp = Hex("AD9A8647");
    Simulator.AddRawRecord(Hex("0B") + "abc");                           // 5 bytes: nothing
    Simulator.AddRawRecord(Hex("0B") + stamp);                           // 6 bytes: empty text
    Simulator.AddRawRecord(Hex("0B") + "ABCDEFGHIJKLMN" + stamp);        // 20 bytes: 14 characters
    Simulator.AddRawRecord(Hex("0B") + QByteArray(34, 'x') + stamp);     // 40 bytes: buffer grows
    Simulator.AddRawRecord(Hex("0B") + QByteArray("AB\0CD", 5) + stamp); // ends at the zero byte
    Simulator.AddRawRecord(Hex("0B") + "\xC4\xD6\xDC" + stamp);          // 8-bit text
    TDriverCS1504 driver(0);
    driver.Read(false);
    EXPECT_EQ(driver.GetBarcodes(),
              (QStringList{QString(), QStringLiteral("ABCDEFGHIJKLMN"), QString(34, QLatin1Char('x')),
                           QStringLiteral("AB"), QStringLiteral("\u00C4\u00D6\u00DC")}));
}

TEST_F(DriverCS1504, APortThatCannotBeOpenedFailsOnceThenGivesZeros)
{
    TPortHolder holder(Simulator.SlavePath());
    ASSERT_TRUE(holder.Holds());
    TDriverCS1504 driver(0);
    EXPECT_EQ(MessageOf<EPortOpenException>([&] { driver.GetDeviceIdText(); }), QStringLiteral("Cannot open port"));
    EXPECT_EQ(driver.GetDeviceIdText(), QStringLiteral("0000000000000000"));
    EXPECT_TRUE(Simulator.Frames().isEmpty());
}

TEST_F(DriverCS1504, AFailedReadKeepsThePortOpenUntilTheDriverGoes)
{
    using F = TCs1504Simulator::TFault;
    struct TCase {
        F Fault;
        int Command;
        const char* Message;
    };
    const TCase cases[] = {
        {F::Status, Cs1504::GetParameter, "Error while reading customerID"},
        {F::Silent, Cs1504::Upload, "Cannot read Data"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        Simulator.SetFault(c.Fault, c.Command);
        {
            TDriverCS1504 driver(0);
            EXPECT_EQ(MessageOf<ECs1504Exception>([&] { driver.Read(false); }), QString::fromLatin1(c.Message));
            EXPECT_TRUE(driver.PortOpen());
            EXPECT_FALSE(PortIsFree(Simulator.SlavePath()));
        }
        EXPECT_TRUE(PortIsFree(Simulator.SlavePath()));
    }
}

TEST_F(DriverCS1504, ProbeTellsWhetherTheScannerAnswers)
{
    {
        TDriverCS1504 driver(0);
        EXPECT_TRUE(driver.Probe());
        EXPECT_TRUE(driver.PortOpen()); // a probe that answered leaves its access open
    }
    EXPECT_TRUE(PortIsFree(Simulator.SlavePath()));
    Simulator.SetFault(TCs1504Simulator::TFault::BadCrc);
    {
        TDriverCS1504 driver(0);
        EXPECT_FALSE(driver.Probe());
    }
    TPortHolder holder(Simulator.SlavePath());
    TDriverCS1504 driver(0);
    EXPECT_THROW(driver.Probe(), EPortOpenException);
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
