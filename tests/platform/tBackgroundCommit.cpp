#include "platform/uBackgroundCommit.h"
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class BackgroundCommitTest : public ::testing::Test {
protected:
    QTemporaryDir FDir;
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QStringList Entries() const
    {
        return QDir(FDir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    static std::unique_ptr<TReplacingFile> Written(const QString& path, const QByteArray& contents)
    {
        auto file = std::make_unique<TReplacingFile>(path);
        file->Write(contents.constData(), contents.size());
        return file;
    }
};

// Files committed side by side, new ones and replacements, are each in place
// once their Wait returns, with nothing left beside them.
TEST_F(BackgroundCommitTest, EachFileIsInPlaceOnceItsWaitReturns)
{
    WriteFileBytes(Path("b.xml"), "an older b\n");
    const QStringList names{"a.xml", "b.xml", "c.xml", "d.xml"};
    std::vector<std::unique_ptr<TBackgroundCommit>> commits;
    for (const QString& name : names)
        commits.push_back(std::make_unique<TBackgroundCommit>(Written(Path(name), "new " + name.toLatin1() + "\n")));
    for (qsizetype i = 0; i < names.size(); ++i) {
        commits[size_t(i)]->Wait();
        EXPECT_EQ(ReadFileBytes(Path(names[i])), "new " + names[i].toLatin1() + "\n");
    }
    EXPECT_EQ(Entries(), names);
}

// What became of the target while the file was written decides: the commit
// fails, Wait says why every time it is asked, and the new file is gone.
TEST_F(BackgroundCommitTest, ACommitThatFailsIsToldByEveryWait)
{
    struct TCase {
        const char* Name;
        void (*Meanwhile)(const QString& target);
        EReplaceFileError::TReason Reason;
    };
    const TCase cases[] = {
        {.Name = "a folder appeared",
         .Meanwhile =
             [](const QString& target) {
                 ASSERT_TRUE(QFile::remove(target));
                 ASSERT_TRUE(QDir().mkdir(target));
             },
         .Reason = EReplaceFileError::TReason::NotRegular},
        {.Name = "a link replaced it",
         .Meanwhile =
             [](const QString& target) {
                 ASSERT_TRUE(QFile::remove(target));
                 ASSERT_TRUE(QFile::link(target + QStringLiteral(".elsewhere"), target));
             },
         .Reason = EReplaceFileError::TReason::Link},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString target = Path(QString::fromLatin1(c.Name));
        WriteFileBytes(target, "the earlier file\n");
        const QStringList before = Entries();
        auto file = Written(target, "the new file\n");
        c.Meanwhile(target);
        TBackgroundCommit commit(std::move(file));
        for (int ask = 0; ask < 2; ++ask) {
            try {
                commit.Wait();
                ADD_FAILURE() << "a failed commit waited for as a success";
            } catch (const EReplaceFileError& e) {
                EXPECT_EQ(e.Reason(), c.Reason) << e.Message().toStdString();
            }
        }
        EXPECT_EQ(Entries(), before) << "the new file is left beside the target";
        EXPECT_FALSE(QFile::exists(target + QStringLiteral(".elsewhere")));
    }
}

// A commit nobody waited for still ends before its object goes.
TEST_F(BackgroundCommitTest, ACommitNotWaitedForEndsWithItsObject)
{
    {
        TBackgroundCommit commit(Written(Path("report.json"), "{}\n"));
    }
    EXPECT_EQ(ReadFileBytes(Path("report.json")), "{}\n");
    EXPECT_EQ(Entries(), QStringList{"report.json"});
}

} // namespace
