#include "platform/uTempFile.h"
#include "tests/support/uTestSupport.h"
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(TempFile, TempFolderFollowsTmpdir)
{
    {
        TScopedEnv env("TMPDIR", QByteArray("/some/where"));
        EXPECT_EQ(TempFolder(), "/some/where");
    }
    {
        TScopedEnv env("TMPDIR", QByteArray(""));
        EXPECT_EQ(TempFolder(), "/tmp");
    }
    {
        TScopedEnv env("TMPDIR", std::nullopt);
        EXPECT_EQ(TempFolder(), "/tmp");
    }
}

TEST(TempFile, NewFileCarriesTheWholePrefixAndIsOwnerOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TScopedEnv env("TMPDIR", dir.path().toLocal8Bit());

    const TTempFile first = CreateTempFile("nvm_config");
    const QString second = CreateTempFile("nvm_config").Path; // closed at once
    ASSERT_TRUE(first.Fd.IsOpen());

    EXPECT_NE(first.Path, second);
    for (const QString& path : {first.Path, second}) {
        const QFileInfo info(path);
        EXPECT_EQ(info.absolutePath(), dir.path());
        EXPECT_TRUE(info.fileName().startsWith("nvm_config")) << path.toStdString();
        EXPECT_EQ(info.size(), 0);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    EXPECT_EQ(FilesWithPrefix(dir.path(), "nvm_config").size(), 2);
}

TEST(TempFile, UnusableFolderGivesAClearError)
{
    TScopedEnv env("TMPDIR", QByteArray("/nonexistent-nv-folder"));
    const QString message = MessageOf<ETempFileError>([] { CreateTempFile("nvul"); });
    EXPECT_TRUE(message.contains("/nonexistent-nv-folder")) << message.toStdString();
    EXPECT_TRUE(message.contains("No such file or directory")) << message.toStdString();
}
