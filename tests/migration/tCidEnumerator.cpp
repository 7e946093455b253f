#include "migration/uCidEnumerator.h"
#include "tests/migration/uTestInstallation.h"
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ModName = QStringLiteral("custom_aw");

// An installation in a temporary APPDATA with a registry file of its own.
class CidEnumeratorTest : public ::testing::Test {
protected:
    TInstallation Install;

    QString Customer(const QString& cid) const { return Install.Customer(cid); }
    void MakeCustomer(const QString& cid) const { ASSERT_TRUE(QDir().mkpath(Customer(cid))); }
    void WriteCinfo(const QString& cid, const QByteArray& ansiText) const
    {
        WriteFileBytes(Customer(cid) + QStringLiteral("/cinfo.ini"), ansiText);
    }
    void WriteRegistry(const QByteArray& body) const
    {
        WriteFileBytes(Install.Root() + QStringLiteral("/user.reg"),
                       "Windows Registry Editor Version 5.00\r\n\r\n" + body);
    }

    static QStringList Cids(const TCidEnumerator& list)
    {
        QStringList cids;
        auto cursor = list.GetEnumerator();
        while (cursor->MoveNext())
            cids.append(cursor->Current().Cid());
        return cids;
    }
};

// Counts how often a file is opened (inotify), to see how often it is read.
class TOpenCounter {
public:
    explicit TOpenCounter(const QString& path) : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes too: inotify merges an event into an unread one just like it.
        ::inotify_add_watch(FFd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    }
    ~TOpenCounter() { ::close(FFd); }
    // Opens since the last call.
    int Take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(FFd, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                p += sizeof(inotify_event) + event->len;
            }
        return opens;
    }

private:
    int FFd;
};

QByteArray CustomerKey(const char* cid)
{
    return QByteArray("[HKEY_CURRENT_USER\\Software\\Corvent\\Nivora\\custom_aw\\CID\\") + cid + "]\r\n";
}

} // namespace

TEST(CidLocations, ArePlainConcatenations)
{
    TScopedEnv appData("APPDATA", QByteArray("/home/u/AppData"));
    EXPECT_EQ(InstallationFolder(ModName), QStringLiteral("/home/u/AppData/Nivora/custom_aw"));
    EXPECT_EQ(CidFolder(ModName), QStringLiteral("/home/u/AppData/Nivora/custom_aw/CID/"));
    EXPECT_EQ(CustomerFolder(ModName, QStringLiteral("4711")),
              QStringLiteral("/home/u/AppData/Nivora/custom_aw/CID/4711"));
    EXPECT_EQ(CommonDataFolder(ModName), QStringLiteral("/home/u/AppData/Nivora/custom_aw/CommonData"));
}

TEST(CustomerDescription, JoinsNamePostalCodeAndLocality)
{
    struct TCase {
        const char* CidExt;
        const char* Plz;
        const char* Loc;
        const char* Expected;
    };
    const TCase cases[] = {
        {"Baumarkt", "12345", "Berlin", "Baumarkt, 12345 Berlin"},
        {"Baumarkt", "", "Berlin", "Baumarkt, Berlin"},
        {"Baumarkt", "12345", "", "Baumarkt, 12345 "},
        {"Baumarkt", "", "", "Baumarkt"},
        {"", "", "Berlin", ", Berlin"},
        {"", "12345", "", ", 12345 "},
        {"", "", "", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TCustomerInfo::DescriptionOf(QString::fromUtf8(c.CidExt), QString::fromUtf8(c.Plz),
                                               QString::fromUtf8(c.Loc)),
                  QString::fromUtf8(c.Expected));
}

TEST_F(CidEnumeratorTest, ListsWritableVisibleFoldersSortedAsText)
{
    for (const char* cid : {"20", "100", "abd", "Abc", ".hidden", "ro"})
        MakeCustomer(QString::fromUtf8(cid));
    ASSERT_EQ(::chmod(QFile::encodeName(Customer(QStringLiteral("ro"))).constData(), 0555), 0);
    WriteFileBytes(Customer(QStringLiteral("300")), "a plain file is no customer");
    ASSERT_TRUE(QDir().mkpath(Install.Root() + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(QFile::link(Install.Root() + QStringLiteral("/elsewhere"), Customer(QStringLiteral("linked"))));
    ASSERT_TRUE(QFile::link(Install.Root() + QStringLiteral("/gone"), Customer(QStringLiteral("dangling"))));

    TCidEnumerator list(ModName);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Refresh(), 5);
    EXPECT_EQ(Cids(list), (QStringList{QStringLiteral("100"), QStringLiteral("20"), QStringLiteral("Abc"),
                                       QStringLiteral("abd"), QStringLiteral("linked")}));
    // A second Refresh gives the same list with new objects.
    EXPECT_EQ(list.Refresh(), 5);
    EXPECT_EQ(list.Items(0).Cid(), QStringLiteral("100"));
    EXPECT_EQ(list.Items(4).Description(), QStringLiteral("(unbekannt)"));
    ::chmod(QFile::encodeName(Customer(QStringLiteral("ro"))).constData(), 0755);
}

TEST_F(CidEnumeratorTest, MissingCidFolderGivesAnEmptyList)
{
    TCidEnumerator list(ModName);
    EXPECT_EQ(list.Refresh(), 0);
    EXPECT_FALSE(list.GetEnumerator()->MoveNext());
}

TEST_F(CidEnumeratorTest, DescriptionsComeFromCinfoOrTheRegistry)
{
    MakeCustomer(QStringLiteral("c1"));
    WriteCinfo(QStringLiteral("c1"), "[CustomerInfo]\r\nCidExt=M\xfcller & S\xf6hne\r\nPLZ=12345\r\nLoc=K\xf6ln\r\n");
    MakeCustomer(QStringLiteral("c2")); // only Loc
    WriteCinfo(QStringLiteral("c2"), "[CustomerInfo]\nLoc=Bonn\n");
    MakeCustomer(QStringLiteral("c3")); // no section: empty, the registry is not asked
    WriteCinfo(QStringLiteral("c3"), "[Other]\r\nCidExt=x\r\n");
    MakeCustomer(QStringLiteral("c4")); // cinfo.ini that cannot be read
    ASSERT_TRUE(QDir().mkpath(Customer(QStringLiteral("c4")) + QStringLiteral("/cinfo.ini")));
    for (const char* cid : {"r1", "r2", "r3", "r4", "r5"})
        MakeCustomer(QString::fromUtf8(cid));
    WriteRegistry(CustomerKey("c3") + "\"CName\"=\"not used\"\r\n\r\n" + CustomerKey("r1") +
                  "\"CName\"=\"Registry Name\"\r\n\r\n" + CustomerKey("r2") +
                  "\"CName\"=dword:00000005\r\n\r\n"
                  // REG_EXPAND_SZ "%APPDATA%\x", used as stored
                  + CustomerKey("r3") +
                  "\"CName\"=hex(2):25,00,41,00,50,00,50,00,44,00,41,00,54,00,41,00,25,00,5c,00,78,00,00,00\r\n\r\n" +
                  CustomerKey("r4") + "\"Other\"=\"x\"\r\n\r\n");

    TCidEnumerator list(ModName);
    ASSERT_EQ(list.Refresh(), 9);
    QStringList rows;
    auto cursor = list.GetEnumerator();
    while (cursor->MoveNext())
        rows.append(cursor->Current().Description() + QStringLiteral(" [") + cursor->Current().Cid() +
                    QStringLiteral("]"));
    EXPECT_EQ(rows, (QStringList{
                        QStringLiteral("M\u00fcller & S\u00f6hne, 12345 K\u00f6ln [c1]"),
                        QStringLiteral(", Bonn [c2]"),
                        QStringLiteral(" [c3]"),
                        QStringLiteral("(unbekannt) [c4]"),
                        QStringLiteral("Registry Name [r1]"),
                        QStringLiteral("(unbekannt) [r2]"),
                        QStringLiteral("%APPDATA%\\x [r3]"),
                        QStringLiteral("(unbekannt) [r4]"),
                        QStringLiteral("(unbekannt) [r5]"),
                    }));
}

TEST_F(CidEnumeratorTest, TheRegistryIsReadOncePerRefreshAndOnlyWhenNeeded)
{
    QByteArray registry;
    for (int i = 0; i < 6; ++i) {
        const QByteArray cid = "r" + QByteArray::number(i);
        MakeCustomer(QString::fromLatin1(cid));
        registry += CustomerKey(cid.constData()) + "\"CName\"=\"Kunde " + QByteArray::number(i) + "\"\r\n\r\n";
    }
    WriteRegistry(registry);
    TOpenCounter opens(Install.Root() + QStringLiteral("/user.reg"));
    TCidEnumerator list(ModName);
    ASSERT_EQ(list.Refresh(), 6);
    EXPECT_EQ(opens.Take(), 1);
    EXPECT_EQ(list.Items(0).Description(), QStringLiteral("Kunde 0"));
    EXPECT_EQ(list.Items(5).Description(), QStringLiteral("Kunde 5"));
    // Each Refresh reads it anew.
    ASSERT_EQ(list.Refresh(), 6);
    EXPECT_EQ(opens.Take(), 1);

    for (int i = 0; i < 6; ++i)
        WriteCinfo(QStringLiteral("r%1").arg(i), "[CustomerInfo]\r\nCidExt=Aus cinfo\r\n");
    ASSERT_EQ(list.Refresh(), 6);
    EXPECT_EQ(opens.Take(), 0);
    EXPECT_EQ(list.Items(3).Description(), QStringLiteral("Aus cinfo"));
}
