// The scanner library (libcsp2.so) through its binding, against the simulator.
#include "scanner/csp2.h"
#include "scanner/csp2lib/csp2_abi.h"
#include "scanner/csp2lib/csp2_crc.h"
#include "tests/scanner/uScannerTestSupport.h"
#include "tests/support/uCs1504Simulator.h"
#include "tests/support/uTestSupport.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

quint16 Crc(const QByteArray& bytes)
{
    return csp2_crc16(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

QByteArray Packet(qint32 index)
{
    const qint32 size = csp2GetPacket(nullptr, index, 0);
    if (size < 0)
        return {};
    QByteArray buffer(size, '\0');
    buffer.resize(csp2GetPacket(buffer.data(), index, size));
    return buffer;
}

class Csp2Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadCspLibrary(Csp2LibraryPath()));
        Prefix.Attach(2, Simulator);
    }
    void TearDown() override
    {
        csp2Restore();
        FreeCspLibrary();
    }

    TCs1504Simulator Simulator;
    TSimulatedPrefix Prefix;
};

} // namespace

TEST(Csp2Frames, CrcMatchesTheKnownVectors)
{
    EXPECT_EQ(Crc("123456789"), 0xB4C8);
    EXPECT_EQ(Cs1504Frame(Cs1504::Interrogate), Hex("0102009FDE"));
    EXPECT_EQ(Cs1504Frame(Cs1504::Upload), Hex("0702009E3E"));
    // A reply captured from a device.
    EXPECT_EQ(Crc(Hex("0602310000020000000E1A764E4252494B41414500")), 0x6221);
    EXPECT_EQ(Cs1504Frame(Cs1504::SetParameter, Hex("09264142433132333435")), Hex("0302092641424331323334350 0B860"));
    EXPECT_EQ(TCs1504Simulator::EncodeTimestamp(QDateTime(QDate(2007, 9, 1), QTime(21, 25, 43))), Hex("AD9A8647"));
}

TEST(Csp2Exports, OneTableOfThirtyThreeOrdinalsWithTheTwelveOperations)
{
    void* handle = ::dlopen(QFile::encodeName(Csp2LibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    const auto* table = static_cast<const csp2_ordinal_table*>(::dlsym(handle, CSP2_TABLE_SYMBOL));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->base, 1u);
    EXPECT_EQ(table->count, 33u);
    QList<int> filled;
    for (quint32 at = 0; at < table->count; ++at) {
        if (table->entries[at])
            filled.append(int(table->base + at));
    }
    EXPECT_EQ(filled, (QList<int>{1, 4, 7, 9, 10, 15, 17, 19, 20, 22, 27, 33}));
    // Bound by ordinal only: no operation is exported by its name.
    EXPECT_EQ(::dlsym(handle, "csp2Init"), nullptr);
    EXPECT_EQ(::dlsym(handle, "csp2GetPacket"), nullptr);
    ::dlclose(handle);
}

TEST(Csp2Binding, WrappersFailWhileNoLibraryIsLoaded)
{
    FreeCspLibrary();
    char buffer[16] = {};
    const std::vector<std::function<qint32()>> calls = {
        [] { return csp2Init(0); },
        [] { return csp2Restore(); },
        [] { return csp2WakeUp(); },
        [] { return csp2ReadData(); },
        [] { return csp2ClearData(); },
        [] { return csp2PowerDown(); },
        [&] { return csp2GetPacket(buffer, 0, 16); },
        [&] { return csp2GetDeviceId(buffer, 10); },
        [] { return csp2GetSystemStatus(); },
        [&] { return csp2SetParam(Cs1504::ParamHostConnect, buffer, 4); },
        [&] { return csp2GetParam(Cs1504::ParamCustomerId, buffer, 15); },
        [] { return csp2GetCTS(); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(MessageOf<LibraryNotLoadedException>(call), QStringLiteral("Library not loaded"));
    // Nothing was bound: a loaded library now answers.
    ASSERT_TRUE(LoadCspLibrary(Csp2LibraryPath()));
    EXPECT_EQ(csp2GetSystemStatus(), CSP2_NO_SYSTEM_STATUS);
    FreeCspLibrary();
}

TEST(Csp2Binding, UnloadingForgetsEveryEntryAndReallyUnloads)
{
    ASSERT_TRUE(LoadCspLibrary(Csp2LibraryPath()));
    EXPECT_EQ(csp2Init(-1), CSP2_COMMUNICATIONS_ERROR); // binds csp2Init
    // Loading another library passes through the unloaded state: the old
    // address of csp2Init must not be used.
    ASSERT_TRUE(LoadCspLibrary(Csp2WithoutInitLibraryPath()));
    EXPECT_EQ(::dlopen(QFile::encodeName(Csp2LibraryPath()).constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            csp2Init(0);
            ADD_FAILURE() << "no exception";
        } catch (const LibraryNotLoadedException&) {
            ADD_FAILURE() << "wrong exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("LoadLibrary(17) failed"));
        }
    }
    EXPECT_EQ(csp2GetSystemStatus(), CSP2_NO_SYSTEM_STATUS); // the other entries still work
    FreeCspLibrary();
    EXPECT_EQ(::dlopen(QFile::encodeName(Csp2WithoutInitLibraryPath()).constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_FALSE(LoadCspLibrary(QStringLiteral("/nonexistent/libcsp2.so")));
    EXPECT_THROW(csp2GetCTS(), LibraryNotLoadedException);
}

TEST_F(Csp2Library, ReadsBarcodesDeviceIdAndStatus)
{
    Simulator.SetDeviceId(Hex("000A1B2C3D4E5F60"));
    Simulator.AddBarcode("9780802142733");
    Simulator.AddBarcode("4006381333931", 0x0B, QDateTime(QDate(2063, 12, 31), QTime(23, 59, 58)));
    ASSERT_EQ(csp2Init(2), 0);
    EXPECT_EQ(csp2WakeUp(), 0);
    EXPECT_EQ(csp2GetSystemStatus(), CSP2_NO_SYSTEM_STATUS);
    ASSERT_EQ(csp2ReadData(), 2);
    EXPECT_EQ(QByteArray(Simulator.Commands()), Hex("0108080705"));

    EXPECT_EQ(csp2GetPacket(nullptr, 0, 0), 19);
    EXPECT_EQ(Packet(0), Hex("120B") + "9780802142733" + Hex("AD9A8647"));
    EXPECT_EQ(Packet(1).mid(2, 13), QByteArray("4006381333931"));
    // Clamped to the buffer; nothing written past it.
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(csp2GetPacket(buffer, 0, 5), 5);
    EXPECT_EQ(QByteArray(buffer, 8), Hex("120B") + "978xxx");
    EXPECT_EQ(csp2GetPacket(buffer, 0, 0), 0);
    for (qint32 index : {-1, 2, 1000})
        EXPECT_EQ(csp2GetPacket(nullptr, index, 0), CSP2_SETUP_ERROR) << index;
    EXPECT_EQ(csp2GetPacket(nullptr, 0, 10), CSP2_SETUP_ERROR);

    char id[10] = {};
    EXPECT_EQ(csp2GetDeviceId(id, 10), 8);
    EXPECT_EQ(QByteArray(id, 10), Hex("000A1B2C3D4E5F600000"));
    EXPECT_EQ(csp2GetSystemStatus(), 0);
    EXPECT_EQ(Simulator.RecordCount(), 2); // reading does not clear

    EXPECT_EQ(csp2ClearData(), 0);
    EXPECT_EQ(Simulator.RecordCount(), 0);
    EXPECT_EQ(csp2Restore(), 0);
    EXPECT_TRUE(PortIsFree(Simulator.SlavePath()));
}

TEST_F(Csp2Library, ParametersGoOutUnchangedAndComeBack)
{
    ASSERT_EQ(csp2Init(2), 0);
    char customer[] = "ABC12345";
    EXPECT_EQ(csp2SetParam(Cs1504::ParamCustomerId, customer, 8), 0);
    quint32 zero = 0;
    EXPECT_EQ(csp2SetParam(Cs1504::ParamHostConnect, reinterpret_cast<char*>(&zero), 4), 0);
    const QList<QByteArray> frames = Simulator.Frames();
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(frames[1], Hex("030209264142433132333435 00B860"));
    EXPECT_EQ(frames[3], Hex("0302050A00000000008C35"));

    char value[256] = {};
    EXPECT_EQ(csp2GetParam(Cs1504::ParamCustomerId, value, 255), 0);
    EXPECT_EQ(QByteArray(value), QByteArray("ABC12345"));
    EXPECT_EQ(Simulator.Frames().last(), Hex("08020126002670"));
    char small[4] = {'-', '-', '-', '-'};
    EXPECT_EQ(csp2GetParam(Cs1504::ParamCustomerId, small, 3), 0);
    EXPECT_EQ(QByteArray(small, 4), QByteArray("ABC-"));
    // Where there is room, the text ends with a zero byte.
    char roomy[12];
    std::memset(roomy, 'x', sizeof roomy);
    EXPECT_EQ(csp2GetParam(Cs1504::ParamCustomerId, roomy, 11), 0);
    EXPECT_EQ(QByteArray(roomy, 12), QByteArray("ABC12345\0xxx", 12));
    EXPECT_EQ(csp2SetParam(Cs1504::ParamCustomerId, nullptr, 8), CSP2_BAD_PARAM);
    EXPECT_EQ(csp2SetParam(Cs1504::ParamCustomerId, customer, 0), CSP2_BAD_PARAM);
}

TEST_F(Csp2Library, RecordsWithoutTimestampGetAZeroOne)
{
    Simulator.SetParam(Cs1504::ParamStoreTimestamp, QByteArray(1, '\0'));
    Simulator.AddRawRecord(Hex("0B") + "123");
    ASSERT_EQ(csp2Init(2), 0);
    ASSERT_EQ(csp2ReadData(), 1);
    EXPECT_EQ(Packet(0), Hex("080B31323300000000"));
}

TEST_F(Csp2Library, AFullMemoryComesThroughAndAnOversizedOneFailsCleanly)
{
    for (int i = 0; i < 400; ++i)
        Simulator.AddBarcode(QByteArray::number(i).rightJustified(30, '0'));
    ASSERT_EQ(csp2Init(2), 0);
    ASSERT_EQ(csp2ReadData(), 400); // about 14 kB
    EXPECT_EQ(Packet(399).mid(2, 30), QByteArray("000000000000000000000000000399"));
    for (int i = 0; i < 100; ++i)
        Simulator.AddBarcode(QByteArray(30, 'm'));
    EXPECT_EQ(csp2ReadData(), CSP2_COMMUNICATIONS_ERROR); // beyond the 16 kB a frame may have
    EXPECT_EQ(csp2GetPacket(nullptr, 0, 0), CSP2_SETUP_ERROR);
}

TEST_F(Csp2Library, FaultsGiveAnErrorInBoundedTimeAndTheLineRecovers)
{
    using F = TCs1504Simulator::TFault;
    constexpr int Any = TCs1504Simulator::AnyCommand;
    struct TCase {
        const char* Name;
        F Fault;
        int Command;
        quint8 Status;
        qint32 Expected;
    };
    const TCase cases[] = {
        {"silent", F::Silent, Any, 0, CSP2_COMMUNICATIONS_ERROR},
        {"bad crc", F::BadCrc, Any, 0, CSP2_COMMAND_LRC_ERROR},
        {"general error", F::Status, Any, Cs1504::StatusGeneralError, CSP2_GENERAL_ERROR},
        {"invalid command", F::Status, Cs1504::Upload, Cs1504::StatusInvalidCommand, CSP2_INVALID_COMMAND_NUMBER},
        {"truncated upload", F::Truncated, Cs1504::Upload, 0, CSP2_COMMUNICATIONS_ERROR},
        {"huge length byte", F::HugeLength, Cs1504::Upload, 0, CSP2_COMMUNICATIONS_ERROR},
        {"garbage", F::Garbage, Cs1504::GetParameter, 0, CSP2_COMMUNICATIONS_ERROR},
    };
    Simulator.AddBarcode("12345");
    ASSERT_EQ(csp2Init(2), 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Simulator.SetFault(c.Fault, c.Command, c.Status);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(csp2ReadData(), c.Expected);
        EXPECT_LT(timer.elapsed(), 4000); // loose: the port search allows 5000 ms
        EXPECT_EQ(csp2GetPacket(nullptr, 0, 0), CSP2_SETUP_ERROR);
        Simulator.SetFault(F::None);
        EXPECT_EQ(csp2ReadData(), 1);
    }
}

TEST_F(Csp2Library, APortThatIsHeldMissingOrNoTerminalIsRefused)
{
    {
        TPortHolder holder(Simulator.SlavePath());
        ASSERT_TRUE(holder.Holds());
        EXPECT_NE(csp2Init(2), 0);
    }
    EXPECT_NE(csp2Init(5), 0); // link to nothing
    const QString plainFile = Prefix.Path() + QStringLiteral("/plain-file");
    WriteFileBytes(plainFile, "not a terminal");
    Prefix.Attach(6, plainFile);
    EXPECT_NE(csp2Init(6), 0);
    EXPECT_NE(csp2Init(-1), 0);
    EXPECT_EQ(csp2ReadData(), CSP2_COMMUNICATIONS_ERROR); // nothing open
    // While the library holds the port, nobody else gets it.
    ASSERT_EQ(csp2Init(2), 0);
    EXPECT_FALSE(PortIsFree(Simulator.SlavePath()));
    csp2Restore();
    EXPECT_TRUE(PortIsFree(Simulator.SlavePath()));
}

TEST_F(Csp2Library, CtsOfAPseudoTerminalComesFromTheSideChannel)
{
    ASSERT_EQ(csp2Init(2), 0);
    EXPECT_EQ(csp2GetCTS(), 0); // no modem lines, no side channel: not "up", not an error
    csp2Restore();
    TScopedEnv cts("CSP2_CTS_FILE", QFile::encodeName(Simulator.CtsFile()));
    ASSERT_EQ(csp2Init(2), 0);
    EXPECT_EQ(csp2WakeUp(), 0);
    EXPECT_EQ(csp2GetCTS(), 0);
    Simulator.SetCts(true);
    EXPECT_EQ(csp2GetCTS(), 1);
    Simulator.SetCts(false);
    EXPECT_EQ(csp2GetCTS(), 0);
}

// A temporary folder mounted without execution rights still yields a loaded
// library. Runs where a private mount namespace can be had (else skipped);
// last in this file, as the test thread keeps that namespace.
TEST(CspLibraryNoExec, LoadsFromMemoryWhenTheTemporaryFolderIsNoexec)
{
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    // This thread gets a mount namespace of its own; nothing leaks outside.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "size=4m") != 0)
        GTEST_SKIP() << "no private noexec mount possible here";
    {
        TScopedEnv tmp("TMPDIR", mountPoint);
        const QString path = ExtractCspLibrary();
        EXPECT_TRUE(path.startsWith(dir.path() + QStringLiteral("/cspdll")));
        struct statvfs info;
        ASSERT_EQ(::statvfs(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_TRUE(info.f_flag & ST_NOEXEC);
        const QByteArray maps = ReadFileBytes(QStringLiteral("/proc/self/maps"));
        EXPECT_TRUE(maps.contains("/memfd:cspdll"));
        EXPECT_FALSE(maps.contains(QFile::encodeName(path)));
        EXPECT_EQ(csp2GetSystemStatus(), CSP2_NO_SYSTEM_STATUS);
        EXPECT_EQ(csp2Init(-1), CSP2_COMMUNICATIONS_ERROR);
        ReleaseCspLibrary(path);
        EXPECT_TRUE(FilesWithPrefix(dir.path(), QStringLiteral("cspdll")).isEmpty());
        EXPECT_THROW(csp2GetCTS(), LibraryNotLoadedException);
    }
    EXPECT_EQ(::umount(mountPoint.constData()), 0) << std::strerror(errno);
}
