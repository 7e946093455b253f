#include "platform/uAppInstances.h"
#include "tests/support/uProgramRun.h"
#include "tests/support/uTestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QString Id = QString::fromLatin1(OfflineApplicationId);

// A copy of sleep that Wine could have started: its first argument is chosen.
class TNamedProcess {
public:
    explicit TNamedProcess(const char* argv0)
    {
        const char* sleepPath = QFileInfo::exists("/bin/sleep") ? "/bin/sleep" : "/usr/bin/sleep";
        char* argv[] = {const_cast<char*>(argv0), const_cast<char*>("60"), nullptr};
        FPid = ::fork();
        if (FPid == 0) {
            ::execv(sleepPath, argv);
            ::_exit(127);
        }
    }
    ~TNamedProcess()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }

private:
    pid_t FPid = -1;
};

class AppInstancesTest : public ::testing::Test {
protected:
    QTemporaryDir Runtime;
    TScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.path().toLocal8Bit()};
    // A name no real process carries, so that only our own processes count.
    TScopedEnv ExeEnv{"NIVORA_OFFLINE_EXE", QByteArray("nv-test-offline-app.exe")};
    QString Folder = TAppInstances::InstancesFolder(Id);
};

} // namespace

TEST_F(AppInstancesTest, FolderBelowRuntimeDirElseTempFolder)
{
    EXPECT_EQ(Folder, Runtime.path() + "/nivora-instances/" + Id);
    TScopedEnv noRuntime("XDG_RUNTIME_DIR", QByteArray(""));
    TScopedEnv tmp("TMPDIR", QByteArray("/some/tmp"));
    EXPECT_EQ(TAppInstances::InstancesFolder(Id), QString("/some/tmp/nivora-instances-%1/").arg(::getuid()) + Id);
}

TEST_F(AppInstancesTest, CountsFilesLockedByLiveProcessesOnly)
{
    const TAppInstances instances(Id);
    EXPECT_EQ(instances.InstanceCount(), 0); // no folder at all

    auto first = StartInstanceHolder(Folder);
    auto second = StartInstanceHolder(Folder);
    WriteFileBytes(Folder + "/stale-of-a-crash", "");
    ASSERT_TRUE(QDir().mkpath(Folder + "/a-folder"));
    EXPECT_EQ(instances.InstanceCount(), 2);
    // Reading twice changes nothing: our probe leaves no lock behind.
    EXPECT_EQ(instances.InstanceCount(), 2);

    first->closeWriteChannel(); // ends normally
    ASSERT_TRUE(first->waitForFinished());
    EXPECT_EQ(instances.InstanceCount(), 1);

    second->kill(); // a crash: its file stays, unlocked
    ASSERT_TRUE(second->waitForFinished());
    EXPECT_EQ(instances.InstanceCount(), 0);

    // The wizard only reads: every file is still there, unchanged.
    const QStringList files = QDir(Folder).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 2);
    EXPECT_TRUE(files.contains("stale-of-a-crash"));
    EXPECT_EQ(QFileInfo(Folder + "/stale-of-a-crash").size(), 0);
}

TEST_F(AppInstancesTest, AnotherIdCountsItsOwnFolder)
{
    auto holder = StartInstanceHolder(Folder);
    EXPECT_EQ(TAppInstances(Id).InstanceCount(), 1);
    EXPECT_EQ(TAppInstances("{00000000-0000-0000-0000-000000000000}").InstanceCount(), 0);
    holder->closeWriteChannel();
    EXPECT_TRUE(holder->waitForFinished());
}

TEST_F(AppInstancesTest, ProcessesOfTheWindowsProgramCountWithoutRegardToCase)
{
    TScopedEnv defaultName("NIVORA_OFFLINE_EXE", std::nullopt);
    const TAppInstances byDefault(Id);
    const int before = byDefault.InstanceCount(); // real ones, if any
    {
        TNamedProcess wine("C:\\Programme\\Nivora\\NIVORA.exe");
        TNamedProcess other("C:\\Programme\\Nivora\\Nivora.exe.bak");
        EXPECT_TRUE(WaitUntil([&] { return byDefault.InstanceCount() == before + 1; }));
        EXPECT_EQ(TAppInstances(Id, "nivora.EXE").InstanceCount(), before + 1);

        TScopedEnv setting("NIVORA_OFFLINE_EXE", QByteArray("Programme\\nivora\\nivora.exe"));
        EXPECT_EQ(TAppInstances(Id).InstanceCount(), 1);
    }
    EXPECT_TRUE(WaitUntil([&] { return byDefault.InstanceCount() == before; }));
}

TEST_F(AppInstancesTest, OwnProcessDoesNotCount)
{
    EXPECT_EQ(TAppInstances(Id, QCoreApplication::applicationFilePath()).InstanceCount(), 0);
}
