#include "uDirListing.h"
#include "uTestSupport.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DirListing, MasksMatchAsOnWindows)
{
    struct TCase {
        const char* Name;
        const char* Mask;
        bool Matches;
    };
    const TCase cases[] = {
        {"Wochenbestellung.nvtmpl", "*.nvtmpl", true},
        {"a.NVTMPL", "*.nvtmpl", true},
        {"a.nvtmpl.nvtmpl", "*.nvtmpl", true},
        {"a.nvtmpl.bak", "*.nvtmpl", false},
        {"nvtmpl", "*.nvtmpl", false},
        {"noextension", "*.*", true},
        {".hs2", "*.*", true},
        {"a.b", "?.b", true},
        {"ab.b", "?.b", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MatchesFileMask(QString::fromUtf8(c.Name), QString::fromUtf8(c.Mask)), c.Matches) << c.Name << " " << c.Mask;
}

TEST(DirListing, ListsEveryKindInWindowsOrder)
{
    QTemporaryDir dir;
    // Upper-cased comparison: "_" (0x5F) sorts after letters, "b" equals "B".
    for (const char* name : {"b.xml", "B.xml2", "_x.xml", "a_b.xml", "A.xml", "a.xml", ".hidden", "Z.xml", "\u00e4.xml"})
        WriteFileBytes(dir.path() + u'/' + QString::fromUtf8(name), "x");
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/folder.xml")));
    const std::vector<TDirEntry> entries = ListFolder(dir.path(), QStringLiteral("*.xml"));
    QStringList names;
    for (const TDirEntry& e : entries)
        names.append(e.Name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("A.xml"), QStringLiteral("a.xml"), QStringLiteral("a_b.xml"),
                                  QStringLiteral("b.xml"), QStringLiteral("folder.xml"), QStringLiteral("Z.xml"),
                                  QStringLiteral("_x.xml"), QStringLiteral("\u00e4.xml")}));
    EXPECT_TRUE(entries[4].IsDirectory);
    EXPECT_FALSE(entries[0].IsDirectory);
    EXPECT_EQ(ListFolderNames(dir.path(), QStringLiteral("*.*")).size(), 10);
    EXPECT_TRUE(ListFolder(dir.path() + QStringLiteral("/missing"), QStringLiteral("*.*")).empty());
    EXPECT_THROW(ReadFolder(dir.path() + QStringLiteral("/missing"), QStringLiteral("*.*")), EDirListingError);
}
