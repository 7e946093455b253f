#include "platform/uDirListing.h"
#include "tests/support/uTestSupport.h"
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
        EXPECT_EQ(MatchesFileMask(QString::fromUtf8(c.Name), QString::fromUtf8(c.Mask)), c.Matches)
            << c.Name << " " << c.Mask;
}

TEST(DirListing, ListsEveryKindInWindowsOrder)
{
    QTemporaryDir dir;
    // Upper-cased comparison: "_" (0x5F) sorts after letters, "b" equals "B".
    for (const char* name :
         {"b.xml", "B.xml2", "_x.xml", "a_b.xml", "A.xml", "a.xml", ".hidden", "Z.xml", "\u00e4.xml"})
        WriteFileBytes(dir.path() + u'/' + QString::fromUtf8(name), "x");
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/folder.xml")));
    const std::vector<TDirEntry> entries = ListFolderOrEmpty(dir.path(), QStringLiteral("*.xml"));
    QStringList names;
    for (const TDirEntry& e : entries)
        names.append(e.Name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("A.xml"), QStringLiteral("a.xml"), QStringLiteral("a_b.xml"),
                                  QStringLiteral("b.xml"), QStringLiteral("folder.xml"), QStringLiteral("Z.xml"),
                                  QStringLiteral("_x.xml"), QStringLiteral("\u00e4.xml")}));
    EXPECT_TRUE(entries[4].IsDirectory);
    EXPECT_FALSE(entries[0].IsDirectory);
    EXPECT_EQ(ListFolderNames(dir.path(), QStringLiteral("*.*")).size(), 10);
    EXPECT_TRUE(ListFolderOrEmpty(dir.path() + QStringLiteral("/missing"), QStringLiteral("*.*")).empty());
    EXPECT_THROW(ListFolderOrThrow(dir.path() + QStringLiteral("/missing"), QStringLiteral("*.*")), EDirListingError);
}

TEST(DirListing, UpperCasesEachCharacterOnItsOwn)
{
    // One character for one: "\u00df" has no single upper case and stays, so it
    // sorts after every ASCII letter rather than as "SS".
    struct TCase {
        const char* First;
        const char* Second;
    };
    const TCase cases[] = {
        {"Grosseinkauf", "Gro\u00dfbestellung"},
        {"strast", "stra\u00dfe"},
        {"strasse", "stra\u00dfe"},
        {"fj", "\ufb01"},
        {"a", "B"},
        {"A", "a"},
    };
    for (const TCase& c : cases) {
        const QString first = QString::fromUtf8(c.First);
        const QString second = QString::fromUtf8(c.Second);
        EXPECT_LT(CompareWindowsOrder(WindowsOrderKey(first), WindowsOrderKey(second)), 0)
            << c.First << " " << c.Second;
        EXPECT_GT(CompareWindowsOrder(WindowsOrderKey(second), WindowsOrderKey(first)), 0)
            << c.First << " " << c.Second;
    }
    EXPECT_EQ(CompareWindowsOrder(WindowsOrderKey(QStringLiteral("x")), WindowsOrderKey(QStringLiteral("x"))), 0);
}
