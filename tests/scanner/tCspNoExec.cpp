// A temporary folder mounted without execution rights still yields a loaded
// library. Runs where a private mount namespace can be had (else skipped).
#include "scanner/csp2.h"
#include "scanner/csp2lib/csp2_abi.h"
#include "tests/support/uTestSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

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
