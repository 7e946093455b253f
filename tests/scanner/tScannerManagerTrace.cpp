// One serial-number read, as the library sees it (a traced build of the
// library is the resource "CS1504" here).
#include "scanner/uScannerManager.h"
#include "tests/scanner/uManagerTestSupport.h"
#include "tests/scanner/uScannerTestSupport.h"
#include "tests/support/uCs1504Simulator.h"
#include <gtest/gtest.h>

TEST(ScannerManagerTrace, OneReadCallsTheLibraryInOrder)
{
    TManagerEnvironment env;
    TCs1504Simulator simulator;
    TSimulatedPrefix prefix;
    prefix.Attach(0, simulator);
    env.SetComPort(0);
    simulator.AddBarcode("9780802142733");
    simulator.AddRawRecord(QByteArray(1, '\x0B') + QByteArray(34, '7') + QByteArray(4, '\0')); // 40 bytes
    QTemporaryDir traceDir;
    const QString trace = traceDir.filePath(QStringLiteral("trace"));
    TScopedEnv traceFile("CSP2_TRACE_FILE", QFile::encodeName(trace));

    TScannerManager manager(QStringLiteral("custom_aw"));
    manager.ReadSerial();

    EXPECT_EQ(manager.ScannerSerial(), QStringLiteral("0002000000 0E1A76").remove(QLatin1Char(' ')));
    const QStringList expected = {
        QStringLiteral("csp2Init(0)=0"),
        QStringLiteral("csp2WakeUp()=0"),
        QStringLiteral("csp2GetParam(38,255)=0"),
        QStringLiteral("csp2SetParam(10,4)=0"),
        QStringLiteral("csp2ReadData()=2"),
        QStringLiteral("csp2GetSystemStatus()=0"),
        QStringLiteral("csp2GetPacket(null,0,0)=19"),
        QStringLiteral("csp2GetPacket(buffer,0,30)=19"),
        QStringLiteral("csp2GetPacket(null,1,0)=40"),
        QStringLiteral("csp2GetPacket(buffer,1,50)=40"),
        QStringLiteral("csp2GetDeviceId(10)=8"),
        QStringLiteral("csp2WakeUp()=0"),
        QStringLiteral("csp2PowerDown()=0"),
        QStringLiteral("csp2Restore()=0"),
    };
    EXPECT_EQ(QString::fromLatin1(ReadFileBytes(trace)).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    EXPECT_EQ(simulator.RecordCount(), 2);
    EXPECT_TRUE(env.LibraryFiles().isEmpty());
}
