// The scanner manager against the simulator, with each build of the scanner
// library a program can carry as the resource "CS1504": the real one, a traced
// build, one without csp2Init (ordinal 17) and one that is no library at all.
// tests/scanner/CMakeLists.txt builds this file into one program for each
// (NV_CSP2_RESOURCE names its build); a test runs in the program of its build
// and is skipped in the others.
#include "scanner/csp2.h"
#include "scanner/csp2lib/csp2_abi.h"
#include "scanner/uDriverCS1504.h"
#include "scanner/uScannerManager.h"
#include "tests/scanner/uManagerTestSupport.h"
#include "tests/scanner/uScannerTestSupport.h"
#include "tests/support/uCs1504Simulator.h"
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <string_view>
#include <thread>

namespace {

constexpr std::string_view CarriedLibrary = NV_CSP2_RESOURCE;

class TLibraryTest : public ::testing::Test {
protected:
    explicit TLibraryTest(std::string_view library) : FLibrary(library) {}
    void SetUp() override
    {
        if (FLibrary != CarriedLibrary)
            GTEST_SKIP() << "runs in the program that carries the " << FLibrary << " library";
    }

private:
    std::string_view FLibrary;
};

class ScannerManagerPort : public TLibraryTest {
protected:
    ScannerManagerPort() : TLibraryTest("real") {}
};

class ScannerLibraryExtraction : public TLibraryTest {
protected:
    ScannerLibraryExtraction() : TLibraryTest("real") {}
};

class ScannerManagerTrace : public TLibraryTest {
protected:
    ScannerManagerTrace() : TLibraryTest("trace") {}
};

class ScannerManagerWithoutInit : public TLibraryTest {
protected:
    ScannerManagerWithoutInit() : TLibraryTest("without_init") {}
};

class ScannerManagerGarbage : public TLibraryTest {
protected:
    ScannerManagerGarbage() : TLibraryTest("garbage") {}
};

bool LibraryLoaded()
{
    try {
        csp2GetSystemStatus();
        return true;
    } catch (const LibraryNotLoadedException&) {
        return false;
    }
}

class ScannerManager : public TLibraryTest {
protected:
    ScannerManager() : TLibraryTest("real") {}
    void SetUp() override
    {
        TLibraryTest::SetUp();
        if (IsSkipped())
            return;
        Simulator.SetDeviceId(QByteArray::fromHex("000A1B2C3D4E5F60"));
        Simulator.AddBarcode("9780802142733");
        Prefix.Attach(2, Simulator);
        Env.SetComPort(2);
    }

    void ExpectNothingLeft()
    {
        EXPECT_TRUE(Env.LibraryFiles().isEmpty()) << Env.LibraryFiles().join(' ').toStdString();
        EXPECT_FALSE(LibraryLoaded());
        // Really unloaded: nothing of the deleted file is mapped any more.
        EXPECT_FALSE(ReadFileBytes(QStringLiteral("/proc/self/maps")).contains("cspdll"));
        EXPECT_TRUE(PortIsFree(Simulator.SlavePath()));
    }

    TManagerEnvironment Env;
    TCs1504Simulator Simulator;
    TSimulatedPrefix Prefix;
};

} // namespace

TEST_F(ScannerManagerPort, ComesFromTheDwordPreference)
{
    TManagerEnvironment env;
    struct TCase {
        QByteArray Prefs;
        qint32 Index;
        const char* Text;
    };
    const TCase cases[] = {
        {"\"ComPort\"=dword:00000000", 0, "COM1"},
        {"\"ComPort\"=dword:00000002", 2, "COM3"},
        {"\"comport\"=dword:00000009", 9, "COM10"},
        {"", -1, "(kein Scanner eingetragen)"},
        {"\"ComPort\"=\"2\"", -1, "(kein Scanner eingetragen)"},
        {"\"ComPort\"=hex:02,00,00,00", -1, "(kein Scanner eingetragen)"},
        {"\"ComPort\"=dword:ffffffff", -1, "(kein Scanner eingetragen)"},
        {"\"ComPort\"=dword:fffffffb", -1, "(kein Scanner eingetragen)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Prefs.toStdString());
        env.SetPrefs(c.Prefs);
        const TScannerManager manager(QString::fromLatin1(TManagerEnvironment::Module));
        EXPECT_EQ(manager.PortText(), QString::fromLatin1(c.Text));
        EXPECT_EQ(manager.HasPort(), c.Index != -1);
    }
    env.SetPrefs("\"ComPort\"=dword:00000001", "other_module");
    EXPECT_FALSE(TScannerManager(QStringLiteral("custom_aw")).HasPort());
    EXPECT_EQ(TScannerManager(QStringLiteral("other_module")).PortText(), QStringLiteral("COM2"));
}

TEST_F(ScannerManagerPort, NoPortFailsWithoutTouchingTheTemporaryFolder)
{
    TManagerEnvironment env;
    const QString missing = env.Temp() + QStringLiteral("/missing");
    TScopedEnv tmp("TMPDIR", QFile::encodeName(missing));
    TScannerManager manager(QStringLiteral("custom_aw"));
    // A temporary file could not even be made there: the message shows the order.
    EXPECT_EQ(MessageOf([&] { manager.ReadSerial(); }), QStringLiteral("No port defined to read serial from"));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(LibraryLoaded());
    EXPECT_TRUE(manager.ScannerSerial().isEmpty());
}

TEST_F(ScannerManager, ReadsTheSerialAndLeavesTheBarcodesAndNothingElse)
{
    TScannerManager manager(QStringLiteral("custom_aw"));
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread reader([&] {
        try {
            manager.ReadSerial();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    // The GUI thread may look at the serial while the read-out thread writes it.
    QStringList seen;
    while (!done) {
        seen.append(manager.ScannerSerial());
        QCoreApplication::processEvents();
    }
    reader.join();
    ASSERT_FALSE(failure);
    EXPECT_EQ(manager.ScannerSerial(), QStringLiteral("000A1B2C3D4E5F60"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(manager.ScannerSerial()).hasMatch());
    for (const QString& s : seen)
        EXPECT_TRUE(s.isEmpty() || s == manager.ScannerSerial());
    EXPECT_EQ(Simulator.RecordCount(), 1);
    ExpectNothingLeft();
}

TEST_F(ScannerManager, AFailedReadKeepsTheSerialAndLeavesNothingBehind)
{
    TScannerManager manager(QStringLiteral("custom_aw"));
    manager.ReadSerial();
    const QString first = manager.ScannerSerial();
    Simulator.SetDeviceId(QByteArray::fromHex("FFEEDDCCBBAA9988"));
    {
        TPortHolder holder(Simulator.SlavePath());
        EXPECT_EQ(MessageOf<EPortOpenException>([&] { manager.ReadSerial(); }), QStringLiteral("Cannot open port"));
        EXPECT_TRUE(Env.LibraryFiles().isEmpty());
        EXPECT_FALSE(LibraryLoaded());
    }
    EXPECT_EQ(manager.ScannerSerial(), first);

    Simulator.SetFault(TCs1504Simulator::TFault::Silent, Cs1504::Upload);
    EXPECT_EQ(MessageOf([&] { manager.ReadSerial(); }), QStringLiteral("Cannot read Data"));
    EXPECT_EQ(manager.ScannerSerial(), first);
    ExpectNothingLeft();

    // The next read starts clean.
    Simulator.SetFault(TCs1504Simulator::TFault::None);
    manager.ReadSerial();
    EXPECT_EQ(manager.ScannerSerial(), QStringLiteral("FFEEDDCCBBAA9988"));
    ExpectNothingLeft();
}

TEST_F(ScannerManager, AScannerThatMisbehavesEndsTheReadCleanly)
{
    using F = TCs1504Simulator::TFault;
    struct TCase {
        const char* Name;
        F Fault;
        int Command;
        quint8 Status;
        const char* Message;
    };
    const TCase cases[] = {
        {"no answer at all", F::Silent, TCs1504Simulator::AnyCommand, 0, "Error while reading customerID"},
        {"refused", F::Status, Cs1504::GetParameter, Cs1504::StatusGeneralError, "Error while reading customerID"},
        {"wrong crc", F::BadCrc, Cs1504::Upload, 0, "Cannot read Data"},
        {"truncated frame", F::Truncated, Cs1504::Upload, 0, "Cannot read Data"},
        {"huge length byte", F::HugeLength, Cs1504::Upload, 0, "Cannot read Data"},
        {"garbage", F::Garbage, Cs1504::Upload, 0, "Cannot read Data"},
    };
    TScannerManager manager(QStringLiteral("custom_aw"));
    manager.ReadSerial();
    const QString first = manager.ScannerSerial();
    Simulator.SetDeviceId(QByteArray::fromHex("FFEEDDCCBBAA9988"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Simulator.SetFault(c.Fault, c.Command, c.Status);
        EXPECT_EQ(MessageOf([&] { manager.ReadSerial(); }), QString::fromLatin1(c.Message));
        EXPECT_EQ(manager.ScannerSerial(), first);
        ExpectNothingLeft();
    }
    EXPECT_EQ(Simulator.RecordCount(), 1);
}

TEST_F(ScannerLibraryExtraction, EachExtractionHasItsOwnFileAndReleaseDeletesIt)
{
    TManagerEnvironment env;
    const QString first = ExtractCspLibrary();
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("cspdll")));
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(env.Temp()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(first).size(), QFileInfo(Csp2LibraryPath()).size());
    EXPECT_EQ(csp2GetSystemStatus(), CSP2_NO_SYSTEM_STATUS);
    EXPECT_TRUE(ReadFileBytes(QStringLiteral("/proc/self/maps")).contains(QFile::encodeName(first)));
    const QString second = ExtractCspLibrary(); // the first one is unloaded, its file stays
    EXPECT_NE(first, second);
    EXPECT_EQ(env.LibraryFiles().size(), 2);
    ReleaseCspLibrary(second);
    EXPECT_FALSE(QFileInfo::exists(second));
    ReleaseCspLibrary(first);
    EXPECT_TRUE(env.LibraryFiles().isEmpty());
    EXPECT_FALSE(LibraryLoaded());
    EXPECT_FALSE(ReadFileBytes(QStringLiteral("/proc/self/maps")).contains("cspdll"));
}

// The traced build: one serial-number read, as the library sees it.
TEST_F(ScannerManagerTrace, OneReadCallsTheLibraryInOrder)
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

// The build without ordinal 17 (csp2Init).
TEST_F(ScannerManagerWithoutInit, TheReadFailsAndLeavesNothingBehind)
{
    TManagerEnvironment env;
    TSimulatedPrefix prefix;
    env.SetComPort(0);
    TScannerManager manager(QStringLiteral("custom_aw"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(MessageOf([&] { manager.ReadSerial(); }), QStringLiteral("LoadLibrary(17) failed"));
        EXPECT_TRUE(env.LibraryFiles().isEmpty());
        EXPECT_THROW(csp2GetCTS(), LibraryNotLoadedException);
    }
    EXPECT_TRUE(manager.ScannerSerial().isEmpty());
}

// A resource "CS1504" that holds no loadable library.
TEST_F(ScannerManagerGarbage, CannotLoadTheLibraryAndDeletesItsFile)
{
    TManagerEnvironment env;
    TSimulatedPrefix prefix;
    env.SetComPort(0);
    EXPECT_EQ(MessageOf([] { ExtractCspLibrary(); }), QStringLiteral("Cannot load csp library"));
    EXPECT_TRUE(env.LibraryFiles().isEmpty());

    TScannerManager manager(QStringLiteral("custom_aw"));
    EXPECT_EQ(MessageOf([&] { manager.ReadSerial(); }), QStringLiteral("Cannot load csp library"));
    EXPECT_TRUE(env.LibraryFiles().isEmpty());
    EXPECT_TRUE(manager.ScannerSerial().isEmpty());
    EXPECT_THROW(csp2GetCTS(), LibraryNotLoadedException);
}
