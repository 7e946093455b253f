// A temporary folder mounted without execution rights still yields a loaded
// library. Runs where a private mount namespace can be had (else skipped).
#include "csp2.h"
#include "uTestSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

TEST(CspLibraryNoExec, LoadsFromMemoryWhenTheTemporaryFolderIsNoexec)
{
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    // This thread gets a mount namespace of its own; nothing leaks outside.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "size=4m") != 0)
        GTEST_SKIP() << "no private noexec mount possible here";
    {
        TScopedEnv tmp("TMPDIR", mountPoint);
        const QString path = ExtractCspLibrary();
        EXPECT_TRUE(path.startsWith(dir.path() + QStringLiteral("/cspdll")));
        // The file itself cannot be mapped executable there.
        EXPECT_EQ(::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL), nullptr);
        EXPECT_EQ(csp2GetSystemStatus(), -1);
        EXPECT_EQ(csp2Init(-1), -1);
        ReleaseCspLibrary(path);
        EXPECT_TRUE(FilesWithPrefix(dir.path(), QStringLiteral("cspdll")).isEmpty());
        EXPECT_THROW(csp2GetCTS(), LibraryNotLoadedException);
    }
    ::umount(mountPoint.constData());
}
