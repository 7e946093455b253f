#include "platform/uIniFile.h"
#include "platform/uRegistry.h"
#include "platform/uRegularFile.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/uUnprivilegedChild.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// What is no regular file is not read, and a FIFO without a writer does not
// block the open: the readers of the registry and INI files pass it over.
TEST(RegularFile, OnlyRegularFilesAreReadAndNothingBlocks)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("cinfo.ini"));
    WriteFileBytes(regular, "[x]\r\ny=1\r\n");
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString node = dir.filePath(QStringLiteral("zero.ini"));
    const bool haveNode = ::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    const QString dangling = dir.filePath(QStringLiteral("dangling.ini"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dangling));

    struct TCase {
        QString Path;
        TFileRead Read;
    };
    std::vector<TCase> cases = {
        {.Path = regular, .Read = TFileRead::Read},
        {.Path = fifo, .Read = TFileRead::NotRegular},
        {.Path = dir.path(), .Read = TFileRead::NotRegular},
        {.Path = dangling, .Read = TFileRead::Failed},
    };
    if (haveNode)
        cases.push_back({.Path = node, .Read = TFileRead::NotRegular}); // endless zeros otherwise
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        QByteArray content("old");
        int error = 0;
        EXPECT_EQ(ReadRegularFile(c.Path, content, &error), c.Read);
        EXPECT_EQ(content, c.Read == TFileRead::Read ? QByteArray("[x]\r\ny=1\r\n") : QByteArray());
        if (c.Read == TFileRead::Failed) {
            EXPECT_EQ(error, ENOENT);
        }
        if (c.Read == TFileRead::Read)
            continue;
        EXPECT_FALSE(TRegistryView::LoadFile(c.Path).Value(QStringLiteral("x"), QStringLiteral("y")));
        EXPECT_THROW(TIniFile::FromFile(c.Path), Exception);
    }
    QByteArray content;
    EXPECT_EQ(ReadRegularFile(regular, content, nullptr, 4), TFileRead::TooLarge);
    EXPECT_TRUE(content.isEmpty());
}

// A file the user may not read (as a user sees it: a child without
// privileges, since root reads anything) is told as not permitted, not read.
TEST(RegularFile, AFileTheUserMayNotReadIsToldAsSuch)
{
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString locked = dir.filePath(QStringLiteral("locked.nvtmpl"));
    WriteFileBytes(locked, "<t/>");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const QByteArray answer = InUnprivilegedChild([&] {
        QByteArray content("old");
        int error = 0;
        const TFileRead read = ReadRegularFile(locked, content, &error);
        return QByteArray::number(int(read)) + ' ' + QByteArray::number(error) + ' ' + content;
    });
    EXPECT_EQ(answer, QByteArray::number(int(TFileRead::Failed)) + ' ' + QByteArray::number(EACCES) + ' ');
}
