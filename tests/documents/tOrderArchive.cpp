#include "documents/uOrderArchive.h"
#include "platform/uDirListing.h"
#include "tests/documents/uArchiveFixture.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/uZipTestSupport.h"
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using OrderArchiveTest = ArchiveFixture;

// Listed name -> content read in place; a folder maps to "(folder)".
std::map<QString, QByteArray> ReadAll(const TOrderArchive& archive)
{
    std::map<QString, QByteArray> read;
    QByteArray content;
    for (size_t i = 0; i < archive.Listing().size(); ++i)
        read[archive.Listing()[i].Name] = archive.Read(i, content) ? content : QByteArray("(folder)");
    return read;
}

QStringList ListedNames(const TOrderArchive& archive)
{
    QStringList names;
    for (const TDirEntry& entry : archive.Listing())
        names.append(entry.Name);
    return names;
}

size_t PositionOf(const TOrderArchive& archive, const QString& name)
{
    return size_t(ListedNames(archive).indexOf(name));
}

} // namespace

TEST(UnpackFolder, IsTheArchiveNameWithoutItsLastExtension)
{
    EXPECT_EQ(UnpackFolderOf(QStringLiteral("/a/CID/1/de_orders.hs2")), QStringLiteral("/a/CID/1/de_orders._un"));
    EXPECT_EQ(UnpackFolderOf(QStringLiteral("/a/.hs2")), QStringLiteral("/a/._un"));
    EXPECT_EQ(UnpackFolderOf(QStringLiteral("/a/x.tar.gz")), QStringLiteral("/a/x.tar._un"));
    EXPECT_EQ(UnpackFolderOf(QStringLiteral("/a.b/plain")), QStringLiteral("/a.b/plain._un"));
}

TEST_F(OrderArchiveTest, ListsTheFirstLevelInWindowsOrderWithEveryNameDecoded)
{
    // "ü" in code page 850 is 0x81; "€" is not in code page 850 (UTF-8, flagged).
    WriteZip(Archive(),
             {
                 {.Name = "auftrag_1.xml", .Data = "<order custid=\"1\"/>"},
                 {.Name = "Bestellung_\x81.xml", .Data = "dos"},
                 {.Name = QStringLiteral("Gr\u00f6\u00dfe_\u20ac.xml").toUtf8(), .Data = "utf8", .Utf8Flag = true},
                 // "ßüä" in code page 850, whose bytes happen to be valid UTF-8 as well.
                 {.Name = "\xe1\x81\x84.xml", .Data = "dos like utf8"},
                 {.Name = "sub/", .Directory = true},
                 {.Name = "sub/deep.xml", .Data = "deep"},
                 {.Name = "empty/", .Directory = true},
                 {.Name = "only/in/folders.xml", .Data = "no folder entry"},
             });
    const QStringList before = Tree();

    const TOrderArchive archive(Archive());
    EXPECT_EQ(archive.UnpackFolder(), Unpack());
    const std::map<QString, QByteArray> expected = {
        {QStringLiteral("auftrag_1.xml"), "<order custid=\"1\"/>"},
        {QStringLiteral("Bestellung_\u00fc.xml"), "dos"},
        {QStringLiteral("empty"), "(folder)"},
        {QStringLiteral("Gr\u00f6\u00dfe_\u20ac.xml"), "utf8"},
        {QStringLiteral("only"), "(folder)"},
        {QStringLiteral("sub"), "(folder)"},
        {QStringLiteral("\u00df\u00fc\u00e4.xml"), "dos like utf8"},
    };
    EXPECT_EQ(ReadAll(archive), expected);
    QStringList inWindowsOrder = ListedNames(archive);
    std::sort(inWindowsOrder.begin(), inWindowsOrder.end(), [](const QString& x, const QString& y) {
        return CompareWindowsOrder(WindowsOrderKey(x), WindowsOrderKey(y)) < 0;
    });
    EXPECT_EQ(ListedNames(archive), inWindowsOrder);
    // Reading writes nothing.
    EXPECT_EQ(Tree(), before);
}

TEST_F(OrderArchiveTest, LeftoverFolderCountsWhereTheArchiveHasNoEntryOfTheName)
{
    WriteFileBytes(Unpack() + QStringLiteral("/old.xml"), "left by a failed run");
    WriteFileBytes(Unpack() + QStringLiteral("/a.xml"), "stale");
    WriteFileBytes(Unpack() + QStringLiteral("/.nvunzip-Ab12Cd"), "half of an order, from an unpack that was cut off");
    WriteZip(Archive(), {{.Name = "a.xml", .Data = "fresh"}});

    const TOrderArchive archive(Archive());
    const std::map<QString, QByteArray> expected = {{QStringLiteral("a.xml"), "fresh"},
                                                    {QStringLiteral("old.xml"), "left by a failed run"}};
    EXPECT_EQ(ReadAll(archive), expected);
}

TEST_F(OrderArchiveTest, EntriesLeadingOutsideFailTheWholeArchiveBeforeAnythingIsWritten)
{
    struct TCase {
        TZipEntrySpec Bad;
        const char* Why;
    };
    const TCase cases[] = {
        {{.Name = "../evil.xml", .Data = "x"}, "parent"},
        {{.Name = "sub/../../evil.xml", .Data = "x"}, "nested parent"},
        {{.Name = "/tmp/evil.xml", .Data = "x"}, "absolute"},
        {{.Name = "sub\\..\\..\\evil.xml", .Data = "x"}, "backslash"},
        {{.Name = "C:evil.xml", .Data = "x"}, "drive letter"},
        {{.Name = "c:/evil.xml", .Data = "x"}, "drive path"},
        {{.Name = "link", .Data = "/etc", .Symlink = true}, "symbolic link"},
        {{.Name = "..", .Data = "x"}, "dot dot alone"},
        // Entries that name one file or the folder itself: unpacking keeps only one.
        {{.Name = "./good.xml", .Data = "x"}, "the good entry's name again"},
        {{.Name = ".", .Data = "x"}, "the folder itself"},
        {{.Name = "sub/.nvunzip-Ab12Cd", .Data = "x"}, "the unpacker's temporary name"},
        {{.Name = "big.xml", .Data = QByteArray(int(MaxOrderFileSize) + 1, 'x')}, "above the limit for one order"},
        {{.Name = "secret.xml", .Data = "x", .Encrypted = true}, "encrypted"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // A good entry first: it must not be read either.
        WriteZip(Archive(), {{.Name = "good.xml", .Data = "good"}, c.Bad});
        const QByteArray before = ReadFileBytes(Archive());
        const QStringList treeBefore = Tree();
        EXPECT_THROW(TOrderArchive{Archive()}, EZipError);
        EXPECT_EQ(ReadFileBytes(Archive()), before);
        EXPECT_EQ(Tree(), treeBefore);
        EXPECT_FALSE(QFileInfo::exists(Dir.path() + QStringLiteral("/CID/evil.xml")));
        EXPECT_FALSE(QFileInfo::exists(Dir.path() + QStringLiteral("/evil.xml")));
    }
}

TEST_F(OrderArchiveTest, DamagedEntryFailsItsReadAndTheFolderStaysAsItWas)
{
    WriteFileBytes(Unpack() + QStringLiteral("/old.xml"), "before");
    WriteFileBytes(Unpack() + QStringLiteral("/a.xml"), "before");
    WriteZip(Archive(), {{.Name = "a.xml", .Data = "fresh"},
                         {.Name = "sub/new.xml", .Data = "new"},
                         {.Name = "big.xml", .Data = QByteArray(5000, 'x') + Incompressible(5000, 1)}});
    QByteArray corrupt = ReadFileBytes(Archive());
    corrupt[corrupt.indexOf("big.xml") + 7 + 4000] ^= 0x55; // a checksum mismatch in the last entry
    WriteFileBytes(Archive(), corrupt);

    const TOrderArchive archive(Archive());
    QByteArray content;
    EXPECT_THROW(archive.Read(PositionOf(archive, QStringLiteral("big.xml")), content), EZipError);
    EXPECT_EQ(ListFolderNames(Unpack(), QStringLiteral("*.*")),
              (QStringList{QStringLiteral("a.xml"), QStringLiteral("old.xml")}));
    EXPECT_EQ(ReadFileBytes(Unpack() + QStringLiteral("/a.xml")), QByteArray("before"));
    EXPECT_EQ(ReadFileBytes(Archive()), corrupt);

    // Without a folder before, none is made either.
    QDir(Unpack()).removeRecursively();
    const TOrderArchive again(Archive());
    EXPECT_THROW(again.Read(PositionOf(again, QStringLiteral("big.xml")), content), EZipError);
    EXPECT_FALSE(QFileInfo::exists(Unpack()));
}

TEST_F(OrderArchiveTest, ExistingLinkInTheUnpackFolderIsRefused)
{
    const QString outside = Dir.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(Unpack()));
    ASSERT_TRUE(QFile::link(outside, Unpack() + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/target.xml"), Unpack() + QStringLiteral("/file.xml")));
    for (const char* name : {"sub/x.xml", "file.xml"}) {
        WriteZip(Archive(), {{.Name = name, .Data = "x"}});
        EXPECT_THROW(TOrderArchive{Archive()}, EZipError) << name;
        EXPECT_TRUE(QDir(outside).isEmpty()) << name;
    }
}

TEST_F(OrderArchiveTest, ReadOnlyOrDamagedArchivesAreRefusedAndStayAsTheyWere)
{
    // Read-only: a real run could not rewrite it.
    WriteZip(Archive(), {{.Name = "a.xml", .Data = "a"}});
    ASSERT_EQ(::chmod(QFile::encodeName(Archive()).constData(), 0444), 0);
    EXPECT_THROW(TOrderArchive{Archive()}, EZipError);
    EXPECT_FALSE(QFileInfo::exists(Unpack()));
    ASSERT_EQ(::chmod(QFile::encodeName(Archive()).constData(), 0644), 0);

    // Damaged: not a zip at all, a cut one, one whose central directory is broken.
    const QByteArray good = ReadFileBytes(Archive());
    for (const QByteArray& damaged : {QByteArray(), QByteArray("this is no zip archive"), good.left(good.size() - 10),
                                      QByteArray(good).replace(QByteArray("PK\x01\x02"), QByteArray("XX\x01\x02"))}) {
        WriteFileBytes(Archive(), damaged);
        EXPECT_THROW(TOrderArchive{Archive()}, EZipError);
        EXPECT_EQ(ReadFileBytes(Archive()), damaged);
        EXPECT_FALSE(QFileInfo::exists(Unpack()));
    }
}

TEST_F(OrderArchiveTest, ArchiveOfManyReadBlocksGivesEveryEntryWholeInAnyOrder)
{
    // Entries larger than a read block, then many small ones, so that entries
    // and the central directory cross the edges of the blocks the file is read in.
    std::vector<TZipEntrySpec> entries;
    for (int i = 0; i < 3; ++i)
        entries.push_back(
            {.Name = "big" + QByteArray::number(i) + ".xml", .Data = Incompressible(100000 + 7 * i, unsigned(i))});
    for (int i = 0; i < 2000; ++i)
        entries.push_back(
            {.Name = "order" + QByteArray::number(i) + ".xml", .Data = "<order n=\"" + QByteArray::number(i) + "\"/>"});
    WriteZip(Archive(), entries);
    ASSERT_GT(QFileInfo(Archive()).size(), 4 * 64 * 1024);
    std::map<QString, QByteArray> expected;
    for (const TZipEntrySpec& entry : entries)
        expected[QString::fromLatin1(entry.Name)] = entry.Data;

    const TOrderArchive archive(Archive());
    EXPECT_EQ(ReadAll(archive), expected);
    QByteArray content;
    for (size_t i = archive.Listing().size(); i-- > 0;) {
        ASSERT_TRUE(archive.Read(i, content));
        ASSERT_EQ(content, expected[archive.Listing()[i].Name]) << archive.Listing()[i].Name.toStdString();
    }

    // A file cut short after it was opened fails the entries it no longer holds.
    const TOrderArchive cut(Archive());
    ASSERT_TRUE(QFile::resize(Archive(), 50000));
    EXPECT_THROW(cut.Read(PositionOf(cut, QStringLiteral("big2.xml")), content), EZipError);
}
