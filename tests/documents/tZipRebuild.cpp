#include "documents/uZipRebuild.h"
#include "platform/uDirListing.h"
#include "tests/documents/uArchiveFixture.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/uZipTestSupport.h"
#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

namespace {

using ZipRebuildTest = ArchiveFixture;

void Rezip(const QString& archivePath)
{
    RezipAndClean(TOrderArchive(archivePath));
}

std::map<QByteArray, bool> StoredFlags(const QString& archivePath)
{
    std::map<QByteArray, bool> flags;
    for (const TCentralEntry& e : CentralDirectory(ReadFileBytes(archivePath)))
        flags[e.Name] = e.Utf8Flag;
    return flags;
}

} // namespace

TEST_F(ZipRebuildTest, RebuildKeepsEveryEntryAndHowEachNameWasStored)
{
    // "ü" in code page 850 is 0x81; "€" is not in code page 850 (UTF-8, flagged).
    const QByteArray dosName("Bestellung_\x81.xml");
    const QByteArray utf8Name = QStringLiteral("Gr\u00f6\u00dfe_\u20ac.xml").toUtf8();
    // "\u00df\u00fc\u00e4" in code page 850, whose bytes happen to be valid UTF-8 as well.
    const QByteArray dosLikeUtf8("\xe1\x81\x84.xml");
    WriteZip(Archive(), {
                            {.Name = "auftrag_1.xml", .Data = "<order custid=\"1\"/>"},
                            {.Name = dosName, .Data = "dos"},
                            {.Name = utf8Name, .Data = "utf8", .Utf8Flag = true},
                            {.Name = dosLikeUtf8, .Data = "dos like utf8"},
                            {.Name = "flagged.xml", .Data = "ascii, flagged", .Utf8Flag = true},
                            {.Name = "sub/", .Directory = true},
                            {.Name = "sub/deep.xml", .Data = "deep"},
                            {.Name = "empty/", .Directory = true},
                        });
    ASSERT_EQ(::chmod(QFile::encodeName(Archive()).constData(), 0640), 0);
    // Left by an earlier run: the archive is rebuilt to take it in. A file of
    // a name the archive holds stays out: unpacking would have overwritten it.
    WriteFileBytes(Unpack() + QStringLiteral("/sub/deep.xml"), "stale");
    WriteFileBytes(Unpack() + QStringLiteral("/sub/left.xml"), "left");
    // A new archive that a rebuild killed before its end left behind.
    WriteFileBytes(Customer() + QStringLiteral("/.de_orders.hs2.new-Zz9Yy8"), "cut off");
    Rezip(Archive());

    EXPECT_FALSE(QFileInfo::exists(Unpack()));
    EXPECT_EQ(ModeOf(Archive()), mode_t(0640));
    const std::map<QByteArray, QByteArray> expected = {
        {"auftrag_1.xml", "<order custid=\"1\"/>"},
        {dosName, "dos"},
        {utf8Name, "utf8"},
        {dosLikeUtf8, "dos like utf8"},
        {"flagged.xml", "ascii, flagged"},
        {"sub/", ""},
        {"sub/deep.xml", "deep"},
        {"sub/left.xml", "left"},
        {"empty/", ""},
    };
    EXPECT_EQ(ZipContents(Archive()), expected);
    const std::map<QByteArray, bool> flags = StoredFlags(Archive());
    EXPECT_FALSE(flags.at(dosName));
    EXPECT_TRUE(flags.at(utf8Name));
    EXPECT_FALSE(flags.at(dosLikeUtf8));
    EXPECT_TRUE(flags.at("flagged.xml"));
    EXPECT_FALSE(flags.at("auftrag_1.xml"));
    EXPECT_FALSE(flags.at("sub/"));
    EXPECT_TRUE(FilesWithPrefix(Customer(), QStringLiteral(".de_orders")).isEmpty());
}

TEST_F(ZipRebuildTest, LeftoverFolderIsPackedInAndNewNamesAreStoredInCodePage850)
{
    WriteFileBytes(Unpack() + QStringLiteral("/old.xml"), "left by a failed run");
    WriteFileBytes(Unpack() + QStringLiteral("/a.xml"), "stale");
    WriteFileBytes(Unpack() + QStringLiteral("/.nvunzip-Ab12Cd"), "half of an order, from an unpack that was cut off");
    WriteZip(Archive(), {{.Name = "a.xml", .Data = "fresh"}});
    Rezip(Archive());
    const std::map<QByteArray, QByteArray> expected = {{"a.xml", "fresh"}, {"old.xml", "left by a failed run"}};
    EXPECT_EQ(ZipContents(Archive()), expected);
    EXPECT_FALSE(QFileInfo::exists(Unpack()));

    // A name that was not in the old archive is stored in code page 850, or
    // flagged UTF-8 when that code page cannot hold it.
    WriteZip(Archive(), {{.Name = "a.xml", .Data = "x"}});
    WriteFileBytes(Unpack() + QStringLiteral("/M\u00fcller.xml"), "new");
    WriteFileBytes(Unpack() + QStringLiteral("/\u00df\u00fc\u00e4.xml"), "new too");
    WriteFileBytes(Unpack() + QStringLiteral("/\u20ac.xml"), "not in code page 850");
    Rezip(Archive());
    const std::map<QByteArray, bool> expectedFlags = {{"a.xml", false},
                                                      {"M\x81ller.xml", false},
                                                      {"\xe1\x81\x84.xml", false},
                                                      {"\xe2\x82\xac.xml", true}};
    EXPECT_EQ(StoredFlags(Archive()), expectedFlags);
}

TEST_F(ZipRebuildTest, ArchiveThatHoldsEverythingIsNotWritten)
{
    WriteZip(Archive(), {{.Name = "a.xml", .Data = "a"}});
    const QByteArray before = ReadFileBytes(Archive());
    const QStringList treeBefore = Tree();
    Rezip(Archive());
    EXPECT_EQ(ReadFileBytes(Archive()), before);
    EXPECT_EQ(Tree(), treeBefore);
}

TEST_F(ZipRebuildTest, ArchiveWithoutEntriesIsRemovedWithItsLeftovers)
{
    struct TCase {
        const char* Why;
        QStringList FolderFiles; // in the unpack folder; none: no folder
    };
    const TCase cases[] = {
        {"no unpack folder", {}},
        {"an empty unpack folder", {QString()}},
        {"only leftovers in it", {QStringLiteral(".hs2"), QStringLiteral("._un/x.xml")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        WriteEmptyZip(Archive());
        for (const QString& file : c.FolderFiles) {
            ASSERT_TRUE(QDir().mkpath(Unpack()));
            if (!file.isEmpty())
                WriteFileBytes(Unpack() + u'/' + file, "x");
        }
        const TOrderArchive archive(Archive());
        RezipAndClean(archive);
        EXPECT_FALSE(QFileInfo::exists(Archive()));
        EXPECT_FALSE(QFileInfo::exists(Unpack()));
    }
}

TEST_F(ZipRebuildTest, HoldsOnlyLeftovers)
{
    struct TCase {
        QStringList Files;
        bool Expected;
        QStringList Remaining;
    };
    const TCase cases[] = {
        {.Files = {}, .Expected = true, .Remaining = {}},
        {.Files = {".hs2"}, .Expected = true, .Remaining = {}},
        {.Files = {"._un/x.xml"}, .Expected = true, .Remaining = {}},
        {.Files = {".hs2", "._un/x.xml"}, .Expected = true, .Remaining = {}},
        {.Files = {".hs2", "a.xml"}, .Expected = false, .Remaining = {".hs2", "a.xml"}}, // nothing is deleted then
        {.Files = {"._un/x.xml", "b"}, .Expected = false, .Remaining = {"._un", "b"}},
    };
    const QString folder = Dir.path() + QStringLiteral("/f");
    for (const TCase& c : cases) {
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& f : c.Files)
            WriteFileBytes(folder + u'/' + f, "x");
        EXPECT_EQ(HoldsOnlyLeftovers(folder), c.Expected) << c.Files.join(u',').toStdString();
        EXPECT_EQ(ListFolderNames(folder, QStringLiteral("*.*")), c.Remaining);
    }
    EXPECT_THROW(HoldsOnlyLeftovers(Dir.path() + QStringLiteral("/missing")), Exception);
}

TEST_F(ZipRebuildTest, ArchiveSurvivesAFailureWhileTheNewOneIsWritten)
{
    // Four entries of 16 KiB and one left file read fine under a 32 KiB file
    // size limit; the rebuilt archive of 80 KiB cannot be written.
    std::vector<TZipEntrySpec> entries;
    for (int i = 0; i < 4; ++i)
        entries.push_back(
            {.Name = QByteArray("order_") + QByteArray::number(i) + ".xml", .Data = Incompressible(16 * 1024, i)});
    WriteZip(Archive(), entries);
    const QByteArray before = ReadFileBytes(Archive());
    WriteFileBytes(Unpack() + QStringLiteral("/left.xml"), Incompressible(16 * 1024, 99));

    bool failed = false;
    {
        const TFileSizeLimit limit(32 * 1024);
        ASSERT_TRUE(limit.IsSet());
        try {
            Rezip(Archive());
        } catch (const EZipError&) {
            failed = true;
        }
    }

    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFileBytes(Archive()), before);
    EXPECT_EQ(ReadFileBytes(Unpack() + QStringLiteral("/left.xml")), Incompressible(16 * 1024, 99));
    EXPECT_EQ(ListFolderNames(Unpack(), QStringLiteral("*.*")), QStringList{QStringLiteral("left.xml")});
    EXPECT_EQ(ListFolderNames(Customer(), QStringLiteral("*.*")),
              (QStringList{QStringLiteral("de_orders.hs2"), QStringLiteral("de_orders._un")}));

    // Once the fault is gone the next run packs everything back.
    Rezip(Archive());
    EXPECT_EQ(ZipContents(Archive()).at("left.xml"), Incompressible(16 * 1024, 99));
    EXPECT_EQ(ZipContents(Archive()).size(), size_t(5));
}

namespace {

// Runs check in a child process on a file system of its own, a 256 KiB tmpfs
// mounted over folder; false when this system offers no mount namespace.
bool OnSmallFileSystem(const QString& folder, const std::function<bool()>& check, bool& passed)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(77);
        if (uid != 0) {
            const auto write = [](const char* path, const std::string& text) {
                const int fd = ::open(path, O_WRONLY);
                const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0)
                    ::close(fd);
                return ok;
            };
            if (!write("/proc/self/setgroups", "deny") ||
                !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                ::_exit(77);
        }
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") != 0)
            ::_exit(77);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77)
        return false;
    passed = WEXITSTATUS(status) == 0;
    return true;
}

// Whether fn throws an EZipError that speaks of room.
template <typename F>
bool RefusedForRoom(F&& fn)
{
    try {
        fn();
    } catch (const EZipError& e) {
        if (e.Message().contains(QStringLiteral("zu wenig Platz")))
            return true;
        fprintf(stderr, "other error: %s\n", e.what());
        return false;
    }
    fprintf(stderr, "no error\n");
    return false;
}

} // namespace

TEST_F(ZipRebuildTest, NoRoomForTheNewArchiveIsToldBeforeWriting)
{
    bool passed = false;
    const bool ran = OnSmallFileSystem(
        Customer(),
        [&] {
            // Three entries of 200 KB each fit into a small archive.
            std::vector<TZipEntrySpec> entries;
            for (int i = 0; i < 3; ++i)
                entries.push_back({.Name = QByteArray("order_") + QByteArray::number(i) + ".xml",
                                   .Data = QByteArray(200 * 1000, ' ')});
            WriteZip(Archive(), entries);
            // A rebuild that takes in 150 KB left by an earlier run needs more than is free.
            WriteFileBytes(Unpack() + QStringLiteral("/left.xml"), Incompressible(150 * 1000, 7));
            const QByteArray before = ReadFileBytes(Archive());
            const TOrderArchive archive(Archive());
            return RefusedForRoom([&] { RezipAndClean(archive); }) && ReadFileBytes(Archive()) == before &&
                   FilesWithPrefix(Customer(), QStringLiteral(".de_orders")).isEmpty();
        },
        passed);
    if (!ran)
        GTEST_SKIP() << "no mount namespace for a small file system here";
    EXPECT_TRUE(passed);
}

// Another program renames its own archive over the path while the old one is
// read: the rebuild of the old one does not replace it, and an archive
// without entries is not removed either.
TEST_F(ZipRebuildTest, AnArchiveRenamedOverThePathWhileItWasReadStays)
{
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "old archive without entries" : "old archive rebuilt");
        if (empty)
            WriteEmptyZip(Archive());
        else
            WriteZip(Archive(), {{.Name = "a.xml", .Data = "old"}});
        WriteFileBytes(Unpack() + QStringLiteral("/left.xml"), "left by an earlier run");
        if (empty)
            QDir(Unpack()).removeRecursively();
        const TOrderArchive reading(Archive());
        const QString other = Customer() + QStringLiteral("/other.hs2");
        WriteZip(other, {{.Name = "new.xml", .Data = "the other program's order"}});
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(Archive()).constData()), 0);
        const QByteArray renamed = ReadFileBytes(Archive());
        const QStringList tree = Tree();

        const QString message = MessageOf<EZipError>([&] { RezipAndClean(reading); });
        EXPECT_TRUE(message.contains(QStringLiteral("durch eine andere Datei ersetzt"))) << message.toStdString();
        EXPECT_EQ(ReadFileBytes(Archive()), renamed);
        EXPECT_EQ(Tree(), tree) << "nothing new beside it, the unpack folder as it was";
        QDir(Unpack()).removeRecursively();
    }
}

// A FIFO at the archive's path is refused at once instead of blocking the open.
TEST_F(ZipRebuildTest, AFifoAsArchiveIsRefusedWithoutBlocking)
{
    ASSERT_TRUE(QDir().mkpath(Customer()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Archive()).constData(), 0600), 0);
    const QString message = MessageOf<EZipError>([&] { TOrderArchive archive(Archive()); });
    EXPECT_TRUE(message.contains(QStringLiteral("keine gew\u00f6hnliche Datei"))) << message.toStdString();
}

// A left-over file whose stored name an entry already has ("\u251c\u00ae.xml"
// in code page 850 is "\u00e9.xml" in UTF-8) does not block the rebuild: the
// entry stays as it was, and the file goes in under its name in UTF-8, or
// numbered when that is taken as well.
TEST_F(ZipRebuildTest, ALeftOverWhoseStoredNameIsTakenGoesInUnderAFreeName)
{
    const QString leftOver = QStringLiteral("\u251c\u00ae.xml");
    const TZipEntrySpec sameDos = {.Name = QStringLiteral("\u00e9.xml").toUtf8(), .Data = "e", .Utf8Flag = true};
    // The left-over's UTF-8 bytes, stored unflagged: another name in code page 850.
    const TZipEntrySpec sameUtf8 = {.Name = leftOver.toUtf8(), .Data = "other"};
    struct TCase {
        const char* Why;
        std::vector<TZipEntrySpec> Entries;
        QByteArray StoredAs;
    };
    const TCase cases[] = {
        {.Why = "code page 850 taken", .Entries = {sameDos}, .StoredAs = leftOver.toUtf8()},
        {.Why = "UTF-8 taken too",
         .Entries = {sameDos, sameUtf8},
         .StoredAs = QStringLiteral("\u251c\u00ae (2).xml").toUtf8()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        WriteZip(Archive(), c.Entries);
        WriteFileBytes(Unpack() + u'/' + leftOver, "the left-over order");
        std::map<QByteArray, QByteArray> expected;
        for (const TZipEntrySpec& entry : c.Entries)
            expected[entry.Name] = entry.Data;
        expected[c.StoredAs] = "the left-over order";

        const std::vector<TRenamedFile> renamed = RezipAndClean(TOrderArchive(Archive()));
        EXPECT_EQ(ZipContents(Archive()), expected);
        EXPECT_TRUE(StoredFlags(Archive()).at(c.StoredAs));
        ASSERT_EQ(renamed.size(), 1u);
        EXPECT_EQ(renamed[0].Name, leftOver);
        EXPECT_EQ(renamed[0].StoredAs, QString::fromUtf8(c.StoredAs));
        EXPECT_FALSE(QFileInfo::exists(Unpack()));
    }
}

// An archive of more than 65,535 entries has Zip64 records; its rebuild keeps
// each name's flag as stored there too: a code page 850 name whose bytes are
// valid UTF-8 stays unflagged, and so keeps its name.
TEST_F(ZipRebuildTest, AZip64ArchiveKeepsEveryNamesFlag)
{
    std::vector<TZipEntrySpec> entries;
    entries.push_back({.Name = "\xe1\x81\x84.xml", .Data = "dos like utf8"});
    entries.push_back({.Name = QStringLiteral("\u20ac.xml").toUtf8(), .Data = "utf8", .Utf8Flag = true});
    for (int i = 0; i < 65536; ++i)
        entries.push_back({.Name = "o" + QByteArray::number(i), .Data = "o", .Uncompressed = true});
    WriteZip(Archive(), entries);
    WriteFileBytes(Unpack() + QStringLiteral("/left.xml"), "left");
    Rezip(Archive());

    // The names as a reader that follows the format strictly gives them:
    // unflagged ones are code page 437/850 ("\u00df\u00fc\u00e4"), flagged ones UTF-8.
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(Archive()).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip_get_num_entries(zip, 0), 65539);
    QStringList strict;
    for (zip_uint64_t i = 0; i < 2; ++i)
        strict << QString::fromUtf8(zip_get_name(zip, i, ZIP_FL_ENC_STRICT));
    zip_discard(zip);
    EXPECT_EQ(strict, (QStringList{QStringLiteral("\u00df\u00fc\u00e4.xml"), QStringLiteral("\u20ac.xml")}));
}
