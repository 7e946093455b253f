#include "platform/uReplacingFile.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/uUnprivilegedChild.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

class ReplacingFileTest : public ::testing::Test {
protected:
    QTemporaryDir FDir;
    QString Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }
    // Everything in the folder but the names given: no new file left behind.
    QStringList Entries() const
    {
        return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

TEST_F(ReplacingFileTest, ReplacesARegularFileAndKeepsItsMode)
{
    const QString target = Path("report.json");
    WriteFileBytes(target, "old\n");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ReplaceFile(target, "new\n");
    EXPECT_EQ(ReadFileBytes(target), "new\n");
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), QStringList{"report.json"});

    const QString fresh = Path("fresh.json");
    ReplaceFile(fresh, "first\n");
    EXPECT_EQ(ReadFileBytes(fresh), "first\n");
}

// A link or a node at the target is refused and left as it is; nothing it
// points to is written.
TEST_F(ReplacingFileTest, RefusesWhatIsNoRegularFile)
{
    const QString victim = Path("victim");
    WriteFileBytes(victim, "precious\n");
    ASSERT_TRUE(QFile::link(victim, Path("link")));
    ASSERT_TRUE(QFile::link(Path("missing"), Path("dangling")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder"));
    // A node like /dev/null, made in this private folder (needs root).
    const bool haveNode = ::mknod(QFile::encodeName(Path("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct TCase {
        const char* Name;
        EReplaceFileError::TReason Reason;
    };
    const TCase cases[] = {
        {.Name = "link", .Reason = EReplaceFileError::TReason::Link},
        {.Name = "dangling", .Reason = EReplaceFileError::TReason::Link},
        {.Name = "fifo", .Reason = EReplaceFileError::TReason::NotRegular},
        {.Name = "folder", .Reason = EReplaceFileError::TReason::NotRegular},
        {.Name = "null", .Reason = EReplaceFileError::TReason::NotRegular},
    };
    const QStringList before = Entries();
    for (const TCase& c : cases) {
        if (QLatin1String(c.Name) == QLatin1String("null") && !haveNode)
            continue;
        SCOPED_TRACE(c.Name);
        struct stat was {};
        ASSERT_EQ(::lstat(QFile::encodeName(Path(c.Name)).constData(), &was), 0);
        for (const bool checkOnly : {true, false}) {
            try {
                if (checkOnly)
                    CheckReplaceable(Path(c.Name));
                else
                    ReplaceFile(Path(c.Name), "overwritten\n");
                ADD_FAILURE() << "accepted";
            } catch (const EReplaceFileError& e) {
                EXPECT_EQ(e.Reason(), c.Reason) << e.Message().toStdString();
            }
        }
        struct stat is {};
        ASSERT_EQ(::lstat(QFile::encodeName(Path(c.Name)).constData(), &is), 0);
        EXPECT_EQ(is.st_mode, was.st_mode);
        EXPECT_EQ(is.st_ino, was.st_ino);
    }
    EXPECT_EQ(ReadFileBytes(victim), "precious\n");
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
    EXPECT_EQ(Entries(), before);
}

// A write or flush that fails (a full disk; here the file size limit) keeps
// the earlier file whole and leaves no new file behind.
TEST_F(ReplacingFileTest, AFailedWriteKeepsTheEarlierFile)
{
    const QString target = Path("report.json");
    WriteFileBytes(target, "an earlier report\n");
    const QByteArray big(64 * 1024, 'x');
    {
        const TFileSizeLimit limit(4096);
        try {
            ReplaceFile(target, big);
            ADD_FAILURE() << "a write past the limit was taken as success";
        } catch (const EReplaceFileError& e) {
            EXPECT_EQ(e.Reason(), EReplaceFileError::TReason::System);
            EXPECT_EQ(e.Error(), EFBIG);
        }
    }
    EXPECT_EQ(ReadFileBytes(target), "an earlier report\n");
    EXPECT_EQ(Entries(), QStringList{"report.json"});
}

TEST_F(ReplacingFileTest, AFolderThatTakesNoFileIsFoundOutByTheCheck)
{
    const QString missing = Path("no/such/folder/report.json");
    EXPECT_THROW(CheckReplaceable(missing), EReplaceFileError);
    EXPECT_FALSE(QFileInfo::exists(Path("no")));
}

// A report in a folder of another user, or in a read-only one, as a user
// sees it (a child without privileges: root writes anywhere): the check says
// so before anything is written, and a replacement keeps the earlier report.
TEST_F(ReplacingFileTest, AFolderTheUserMayNotWriteIsFoundOutByTheCheck)
{
    ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0755), 0);
    struct TCase {
        const char* Name;
        mode_t Mode;
    };
    const TCase cases[] = {
        {.Name = "another user's", .Mode = 0755},
        {.Name = "read-only", .Mode = 0555},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = Path(c.Name);
        const QString report = folder + QStringLiteral("/report.json");
        WriteFileBytes(report, "an earlier report\n");
        ASSERT_EQ(::chmod(QFile::encodeName(report).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.Mode), 0);
        for (const QString& target : {report, folder + QStringLiteral("/new.json")}) {
            const QByteArray answer = InUnprivilegedChild([&] {
                QByteArray said;
                for (const bool checkOnly : {true, false}) {
                    try {
                        if (checkOnly)
                            CheckReplaceable(target);
                        else
                            ReplaceFile(target, "overwritten\n");
                        said += "accepted;";
                    } catch (const EReplaceFileError&) {
                        said += "refused;";
                    }
                }
                return said;
            });
            EXPECT_EQ(answer, "refused;refused;") << target.toStdString();
        }
        EXPECT_EQ(ReadFileBytes(report), "an earlier report\n");
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("report.json")});
        ::chmod(QFile::encodeName(folder).constData(), 0755); // for the clean-up
    }
}

} // namespace
