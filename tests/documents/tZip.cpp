#include "documents/uToolsZip.h"
#include "platform/uCodePage.h"
#include "platform/uDirListing.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/uZipTestSupport.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ZipTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Customer() const { return Dir.path() + QStringLiteral("/CID/4711"); }
    QString Archive() const { return Customer() + QStringLiteral("/de_orders.hs2"); }
    QString Unpack() const { return Customer() + QStringLiteral("/de_orders._un"); }

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Customer())); }

    // Everything below the temporary folder, for "nothing else was written".
    QStringList Tree() const
    {
        QStringList all;
        std::function<void(const QString&, const QString&)> walk = [&](const QString& folder, const QString& prefix) {
            for (const TDirEntry& e : ListFolder(folder, QStringLiteral("*.*"))) {
                all.append(prefix + e.Name);
                if (e.IsDirectory && !QFileInfo(folder + u'/' + e.Name).isSymLink())
                    walk(folder + u'/' + e.Name, prefix + e.Name + u'/');
            }
        };
        walk(Dir.path(), QString());
        return all;
    }
};

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(UnpackFolder, IsTheArchiveNameWithoutItsLastExtension)
{
    EXPECT_EQ(UnpackFolderOf(QStringLiteral("/a/CID/1/de_orders.hs2")), QStringLiteral("/a/CID/1/de_orders._un"));
    EXPECT_EQ(UnpackFolderOf(QStringLiteral("/a/.hs2")), QStringLiteral("/a/._un"));
    EXPECT_EQ(UnpackFolderOf(QStringLiteral("/a/x.tar.gz")), QStringLiteral("/a/x.tar._un"));
    EXPECT_EQ(UnpackFolderOf(QStringLiteral("/a.b/plain")), QStringLiteral("/a.b/plain._un"));
}

TEST_F(ZipTest, RoundTripKeepsEveryFileAndHowEachNameWasStored)
{
    // "ü" in code page 850 is 0x81; "€" is not in code page 850 (UTF-8, flagged).
    const QByteArray dosName("Bestellung_\x81.xml");
    const QByteArray utf8Name = QStringLiteral("Gr\u00f6\u00dfe_\u20ac.xml").toUtf8();
    // "\u00df\u00fc\u00e4" in code page 850, whose bytes happen to be valid UTF-8 as well.
    const QByteArray dosLikeUtf8("\xe1\x81\x84.xml");
    WriteZip(Archive(), {
                            {"auftrag_1.xml", "<order custid=\"1\"/>"},
                            {dosName, "dos"},
                            {utf8Name, "utf8", true},
                            {dosLikeUtf8, "dos like utf8"},
                            {"flagged.xml", "ascii, flagged", true},
                            {"sub/", "", false, true},
                            {"sub/deep.xml", "deep"},
                            {"empty/", "", false, true},
                        });
    ASSERT_EQ(::chmod(QFile::encodeName(Archive()).constData(), 0640), 0);

    EXPECT_EQ(UnzipToFolder(Archive()), Unpack());
    EXPECT_EQ(ReadFileBytes(Unpack() + QStringLiteral("/auftrag_1.xml")), QByteArray("<order custid=\"1\"/>"));
    EXPECT_EQ(ReadFileBytes(Unpack() + QStringLiteral("/Bestellung_\u00fc.xml")), QByteArray("dos"));
    EXPECT_EQ(ReadFileBytes(Unpack() + QStringLiteral("/Gr\u00f6\u00dfe_\u20ac.xml")), QByteArray("utf8"));
    EXPECT_EQ(ReadFileBytes(Unpack() + QStringLiteral("/\u00df\u00fc\u00e4.xml")), QByteArray("dos like utf8"));
    EXPECT_EQ(ReadFileBytes(Unpack() + QStringLiteral("/sub/deep.xml")), QByteArray("deep"));
    EXPECT_TRUE(QFileInfo(Unpack() + QStringLiteral("/empty")).isDir());

    // What the folder holds now is what goes back, including a changed file.
    WriteFileBytes(Unpack() + QStringLiteral("/sub/deep.xml"), "changed");
    // A new archive that a rebuild killed before its end left behind.
    WriteFileBytes(Customer() + QStringLiteral("/.de_orders.hs2.new-Zz9Yy8"), "cut off");
    RezipAndClean(Archive());

    EXPECT_FALSE(QFileInfo::exists(Unpack()));
    EXPECT_EQ(ModeOf(Archive()), mode_t(0640));
    const std::map<QByteArray, QByteArray> expected = {
        {"auftrag_1.xml", "<order custid=\"1\"/>"},
        {dosName, "dos"},
        {utf8Name, "utf8"},
        {dosLikeUtf8, "dos like utf8"},
        {"flagged.xml", "ascii, flagged"},
        {"sub/", ""},
        {"sub/deep.xml", "changed"},
        {"empty/", ""},
    };
    EXPECT_EQ(ZipContents(Archive()), expected);
    std::map<QByteArray, bool> flags;
    for (const TCentralEntry& e : CentralDirectory(ReadFileBytes(Archive())))
        flags[e.Name] = e.Utf8Flag;
    EXPECT_FALSE(flags.at(dosName));
    EXPECT_TRUE(flags.at(utf8Name));
    EXPECT_FALSE(flags.at(dosLikeUtf8));
    EXPECT_TRUE(flags.at("flagged.xml"));
    EXPECT_FALSE(flags.at("auftrag_1.xml"));
    EXPECT_FALSE(flags.at("sub/"));
    EXPECT_TRUE(FilesWithPrefix(Customer(), QStringLiteral(".de_orders")).isEmpty());
}

TEST_F(ZipTest, LeftoverFolderIsUsedAndOverwrittenByName)
{
    WriteFileBytes(Unpack() + QStringLiteral("/old.xml"), "left by a failed run");
    WriteFileBytes(Unpack() + QStringLiteral("/a.xml"), "stale");
    WriteFileBytes(Unpack() + QStringLiteral("/.nvunzip-Ab12Cd"), "half of an order, from an unpack that was cut off");
    WriteZip(Archive(), {{"a.xml", "fresh"}});

    UnzipToFolder(Archive());
    EXPECT_EQ(ReadFileBytes(Unpack() + QStringLiteral("/a.xml")), QByteArray("fresh"));
    EXPECT_EQ(ReadFileBytes(Unpack() + QStringLiteral("/old.xml")), QByteArray("left by a failed run"));

    RezipAndClean(Archive());
    const std::map<QByteArray, QByteArray> expected = {{"a.xml", "fresh"}, {"old.xml", "left by a failed run"}};
    EXPECT_EQ(ZipContents(Archive()), expected);
    // A name that was not in the old archive is stored in code page 850.
    WriteZip(Archive(), {{"a.xml", "x"}});
    WriteFileBytes(Unpack() + QStringLiteral("/M\u00fcller.xml"), "new");
    WriteFileBytes(Unpack() + QStringLiteral("/\u00df\u00fc\u00e4.xml"), "new too");
    WriteFileBytes(Unpack() + QStringLiteral("/\u20ac.xml"), "not in code page 850");
    UnzipToFolder(Archive());
    RezipAndClean(Archive());
    std::map<QByteArray, bool> flags;
    for (const TCentralEntry& e : CentralDirectory(ReadFileBytes(Archive())))
        flags[e.Name] = e.Utf8Flag;
    const std::map<QByteArray, bool> expectedFlags = {{"a.xml", false},
                                                      {"M\x81ller.xml", false},
                                                      {"\xe1\x81\x84.xml", false},
                                                      {"\xe2\x82\xac.xml", true}};
    EXPECT_EQ(flags, expectedFlags);
}

TEST_F(ZipTest, EntriesLeadingOutsideFailTheWholeArchiveBeforeAnythingIsWritten)
{
    struct TCase {
        TZipEntrySpec Bad;
        const char* Why;
    };
    const TCase cases[] = {
        {{"../evil.xml", "x"}, "parent"},
        {{"sub/../../evil.xml", "x"}, "nested parent"},
        {{"/tmp/evil.xml", "x"}, "absolute"},
        {{"sub\\..\\..\\evil.xml", "x"}, "backslash"},
        {{"C:evil.xml", "x"}, "drive letter"},
        {{"c:/evil.xml", "x"}, "drive path"},
        {{"link", "/etc", false, false, true}, "symbolic link"},
        {{"..", "x"}, "dot dot alone"},
        // Entries that name one file or the folder itself: unpacking keeps only one.
        {{"./good.xml", "x"}, "the good entry's name again"},
        {{".", "x"}, "the folder itself"},
        {{"sub/.nvunzip-Ab12Cd", "x"}, "the unpacker's temporary name"},
        {{"big.xml", QByteArray(int(MaxOrderFileSize) + 1, 'x')}, "above the limit for one order"},
        {{"secret.xml", "x", false, false, false, false, true}, "encrypted"},
        {{QByteArray(300, 'n') + ".xml", "x"}, "a name too long for the file system"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // A good entry first: it must not be unpacked either.
        WriteZip(Archive(), {{"good.xml", "good"}, c.Bad});
        const QByteArray before = ReadFileBytes(Archive());
        const QStringList treeBefore = Tree();
        EXPECT_THROW(UnzipToFolder(Archive()), EZipError);
        EXPECT_EQ(ReadFileBytes(Archive()), before);
        EXPECT_EQ(Tree(), treeBefore);
        EXPECT_FALSE(QFileInfo::exists(Dir.path() + QStringLiteral("/CID/evil.xml")));
        EXPECT_FALSE(QFileInfo::exists(Dir.path() + QStringLiteral("/evil.xml")));
    }
}

TEST_F(ZipTest, FailedUnpackLeavesTheFolderAsItWas)
{
    WriteFileBytes(Unpack() + QStringLiteral("/old.xml"), "before");
    WriteFileBytes(Unpack() + QStringLiteral("/a.xml"), "before");
    WriteZip(
        Archive(),
        {{"a.xml", "fresh"}, {"sub/new.xml", "new"}, {"big.xml", QByteArray(5000, 'x') + Incompressible(5000, 1)}});
    QByteArray corrupt = ReadFileBytes(Archive());
    corrupt[corrupt.indexOf("big.xml") + 7 + 4000] ^= 0x55; // a checksum mismatch in the last entry
    WriteFileBytes(Archive(), corrupt);

    EXPECT_THROW(UnzipToFolder(Archive()), EZipError);
    EXPECT_EQ(ListFolderNames(Unpack(), QStringLiteral("*.*")),
              (QStringList{QStringLiteral("a.xml"), QStringLiteral("old.xml")}));
    EXPECT_EQ(ReadFileBytes(Unpack() + QStringLiteral("/a.xml")), QByteArray("before"));

    // Without a folder before, none is left either.
    QDir(Unpack()).removeRecursively();
    EXPECT_THROW(UnzipToFolder(Archive()), EZipError);
    EXPECT_FALSE(QFileInfo::exists(Unpack()));
}

TEST_F(ZipTest, ExistingLinkInTheUnpackFolderIsNotWrittenThrough)
{
    const QString outside = Dir.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(Unpack()));
    ASSERT_TRUE(QFile::link(outside, Unpack() + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/target.xml"), Unpack() + QStringLiteral("/file.xml")));
    for (const char* name : {"sub/x.xml", "file.xml"}) {
        WriteZip(Archive(), {{name, "x"}});
        EXPECT_THROW(UnzipToFolder(Archive()), EZipError) << name;
        EXPECT_TRUE(QDir(outside).isEmpty()) << name;
    }
}

TEST_F(ZipTest, ReadOnlyDamagedOrMissingArchives)
{
    // Read-only: refused before anything is unpacked.
    WriteZip(Archive(), {{"a.xml", "a"}});
    ASSERT_EQ(::chmod(QFile::encodeName(Archive()).constData(), 0444), 0);
    EXPECT_THROW(UnzipToFolder(Archive()), EZipError);
    EXPECT_FALSE(QFileInfo::exists(Unpack()));
    ASSERT_EQ(::chmod(QFile::encodeName(Archive()).constData(), 0644), 0);

    // Damaged: not a zip at all, and a cut one.
    const QByteArray good = ReadFileBytes(Archive());
    for (const QByteArray& damaged : {QByteArray("this is no zip archive"), good.left(good.size() - 10),
                                      QByteArray(good).replace(QByteArray("PK\x01\x02"), QByteArray("XX\x01\x02"))}) {
        WriteFileBytes(Archive(), damaged);
        EXPECT_THROW(UnzipToFolder(Archive()), EZipError);
        EXPECT_EQ(ReadFileBytes(Archive()), damaged);
        QDir(Unpack()).removeRecursively();
    }

    // Corrupt content (checksum mismatch): fails; no half file of that name.
    WriteZip(Archive(), {{"big.xml", QByteArray(5000, 'x') + Incompressible(5000, 1)}});
    QByteArray corrupt = ReadFileBytes(Archive());
    corrupt[corrupt.indexOf("big.xml") + 7 + 4000] ^= 0x55;
    WriteFileBytes(Archive(), corrupt);
    EXPECT_THROW(UnzipToFolder(Archive()), EZipError);
    EXPECT_FALSE(QFileInfo::exists(Unpack() + QStringLiteral("/big.xml")));
    EXPECT_EQ(ReadFileBytes(Archive()), corrupt);
    QDir(Unpack()).removeRecursively();

    // Missing archive: the folder is made, packing back leaves nothing.
    QFile::remove(Archive());
    EXPECT_EQ(UnzipToFolder(Archive()), Unpack());
    EXPECT_TRUE(QFileInfo(Unpack()).isDir());
    RezipAndClean(Archive());
    EXPECT_FALSE(QFileInfo::exists(Unpack()));
    EXPECT_FALSE(QFileInfo::exists(Archive()));

    // No unpack folder: RezipAndClean leaves the archive alone.
    WriteZip(Archive(), {{"a.xml", "a"}});
    const QByteArray before = ReadFileBytes(Archive());
    RezipAndClean(Archive());
    EXPECT_EQ(ReadFileBytes(Archive()), before);
}

TEST_F(ZipTest, ArchiveWithoutEntriesIsRemoved)
{
    WriteEmptyZip(Archive());
    UnzipToFolder(Archive());
    EXPECT_TRUE(QDir(Unpack()).isEmpty());
    RezipAndClean(Archive());
    EXPECT_FALSE(QFileInfo::exists(Archive()));
    EXPECT_FALSE(QFileInfo::exists(Unpack()));
}

TEST_F(ZipTest, HoldsOnlyLeftovers)
{
    struct TCase {
        QStringList Files;
        bool Expected;
        QStringList Remaining;
    };
    const TCase cases[] = {
        {{}, true, {}},
        {{".hs2"}, true, {}},
        {{"._un/x.xml"}, true, {}},
        {{".hs2", "._un/x.xml"}, true, {}},
        {{".hs2", "a.xml"}, false, {".hs2", "a.xml"}}, // nothing is deleted then
        {{"._un/x.xml", "b"}, false, {"._un", "b"}},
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

TEST_F(ZipTest, ArchiveSurvivesAFailureWhileTheNewOneIsWritten)
{
    // Four files of 16 KiB unpack fine under a 32 KiB file size limit; the
    // rebuilt archive of 64 KiB cannot be written.
    std::vector<TZipEntrySpec> entries;
    for (int i = 0; i < 4; ++i)
        entries.push_back({QByteArray("order_") + QByteArray::number(i) + ".xml", Incompressible(16 * 1024, i)});
    WriteZip(Archive(), entries);
    const QByteArray before = ReadFileBytes(Archive());
    UnzipToFolder(Archive());
    WriteFileBytes(Unpack() + QStringLiteral("/order_0.xml"), Incompressible(16 * 1024, 99));

    bool failed = false;
    {
        const TFileSizeLimit limit(32 * 1024);
        ASSERT_TRUE(limit.IsSet());
        try {
            RezipAndClean(Archive());
        } catch (const EZipError&) {
            failed = true;
        }
    }

    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFileBytes(Archive()), before);
    EXPECT_EQ(ReadFileBytes(Unpack() + QStringLiteral("/order_0.xml")), Incompressible(16 * 1024, 99));
    EXPECT_EQ(ListFolderNames(Unpack(), QStringLiteral("*.*")).size(), 4);
    EXPECT_EQ(ListFolderNames(Customer(), QStringLiteral("*.*")),
              (QStringList{QStringLiteral("de_orders.hs2"), QStringLiteral("de_orders._un")}));

    // Once the fault is gone the next run packs everything back.
    RezipAndClean(Archive());
    EXPECT_EQ(ZipContents(Archive()).at("order_0.xml"), Incompressible(16 * 1024, 99));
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
        if (e.Message().contains(QStringLiteral("Not enough room")))
            return true;
        fprintf(stderr, "other error: %s\n", e.what());
        return false;
    }
    fprintf(stderr, "no error\n");
    return false;
}

} // namespace

TEST_F(ZipTest, NoRoomForWhatWouldBeWrittenIsToldBeforeWriting)
{
    bool passed = false;
    const bool ran = OnSmallFileSystem(
        Customer(),
        [&] {
            // Three entries of 200 KB each fit into a small archive but not unpacked.
            std::vector<TZipEntrySpec> entries;
            for (int i = 0; i < 3; ++i)
                entries.push_back({QByteArray("order_") + QByteArray::number(i) + ".xml", QByteArray(200 * 1000, ' ')});
            WriteZip(Archive(), entries);
            if (!RefusedForRoom([&] { UnzipToFolder(Archive()); }) || QFileInfo::exists(Unpack()))
                return false;
            // A rebuild that takes in 150 KB left by an earlier run needs more than is free.
            WriteFileBytes(Unpack() + QStringLiteral("/left.xml"), Incompressible(150 * 1000, 7));
            const QByteArray before = ReadFileBytes(Archive());
            TOrderArchive archive(Archive());
            return RefusedForRoom([&] { archive.Finish(); }) && ReadFileBytes(Archive()) == before &&
                   FilesWithPrefix(Customer(), QStringLiteral(".de_orders")).isEmpty();
        },
        passed);
    if (!ran)
        GTEST_SKIP() << "no mount namespace for a small file system here";
    EXPECT_TRUE(passed);
}
