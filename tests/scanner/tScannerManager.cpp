// The scanner manager with the real embedded library, against the simulator.
#include "scanner/csp2.h"
#include "scanner/csp2lib/csp2_abi.h"
#include "scanner/uDriverCS1504.h"
#include "scanner/uScannerManager.h"
#include "tests/scanner/uManagerTestSupport.h"
#include "tests/scanner/uScannerTestSupport.h"
#include "tests/support/uCs1504Simulator.h"
#include <QCoreApplication>
#include <QRegularExpression>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

bool LibraryLoaded()
{
    try {
        csp2GetSystemStatus();
        return true;
    } catch (const LibraryNotLoadedException&) {
        return false;
    }
}

class ScannerManager : public ::testing::Test {
protected:
    void SetUp() override
    {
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

TEST(ScannerManagerPort, ComesFromTheDwordPreference)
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

TEST(ScannerManagerPort, NoPortFailsWithoutTouchingTheTemporaryFolder)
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

TEST(ScannerLibraryExtraction, EachExtractionHasItsOwnFileAndReleaseDeletesIt)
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
