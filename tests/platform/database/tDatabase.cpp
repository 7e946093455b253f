#include "platform/database/uDatabase.h"
#include "platform/database/uDbQuery.h"
#include "platform/database/uDbTableRef.h"
#include "tests/support/uDbTestFiles.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/uUnprivilegedChild.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

class DbFolders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    QString Folder(const QString& name) const { return Dir.path() + QLatin1Char('/') + name; }

    // A database on folder, opened.
    std::unique_ptr<TDatabase> OpenDb(const QString& folder)
    {
        auto db = std::make_unique<TDatabase>(Session, QStringLiteral("Test"));
        db->SetDirectory(folder);
        db->Open();
        return db;
    }

    // A database on folder whose table t fills many pages (200 rows of 150 bytes).
    static void CreatePagesOfRows(const QString& folder)
    {
        QString script = QStringLiteral("create table t (a varchar(200));");
        for (int i = 0; i < 200; ++i)
            script += QStringLiteral("insert into t values ('%1');").arg(QString(150, QLatin1Char('a' + i % 26)));
        CreateDatabase(folder, script);
    }

    QStringList Names(TQuery& q, const QString& column)
    {
        QStringList names;
        for (q.Open(); !q.Eof(); q.Next())
            names.append(q.AsString(column));
        q.Close();
        return names;
    }

    QTemporaryDir Dir;
    TDbSession Session{QStringLiteral("SessTest1"), QStringLiteral("Test1"), QDir::tempPath()};
};

QByteArray Md5Of(const QString& file)
{
    return QCryptographicHash::hash(ReadFileBytes(file), QCryptographicHash::Md5);
}

} // namespace

TEST_F(DbFolders, AMissingFolderIsAnErrorAtOpen)
{
    TDatabase db(Session, QStringLiteral("Test"));
    db.SetDirectory(Folder(QStringLiteral("nowhere")));
    EXPECT_THROW(db.Open(), EDatabaseOpenError);
    EXPECT_FALSE(db.Connected());
}

TEST_F(DbFolders, AFolderWithoutFileIsAnEmptyDatabase)
{
    QDir().mkpath(Folder(QStringLiteral("empty")));
    auto db = OpenDb(Folder(QStringLiteral("empty")));
    TQuery q(*db, QStringLiteral("select * from extvend"));
    const QString message = MessageOf<EDatabaseQueryError>([&] { q.Open(); });
    EXPECT_TRUE(message.contains(QStringLiteral("no such table: extvend"))) << message.toStdString();
    // Nothing was created in the user's folder.
    EXPECT_TRUE(QDir(Folder(QStringLiteral("empty"))).isEmpty());
}

TEST_F(DbFolders, AForeignOrDamagedFileIsAnErrorAtOpen)
{
    WriteFileBytes(DatabaseFileOf(Folder(QStringLiteral("text"))),
                   QByteArray("just some text, no database\n").repeated(200));
    TDatabase text(Session, QStringLiteral("Test"));
    text.SetDirectory(Folder(QStringLiteral("text")));
    EXPECT_THROW(text.Open(), EDatabaseOpenError);

    // A real database whose table pages were overwritten in the middle.
    const QString damaged = Folder(QStringLiteral("damaged"));
    CreatePagesOfRows(damaged);
    QByteArray bytes = ReadFileBytes(DatabaseFileOf(damaged));
    ASSERT_GT(bytes.size(), 8 * 4096);
    bytes.replace(3 * 4096, 4096, QByteArray(4096, '\xA5'));
    WriteFileBytes(DatabaseFileOf(damaged), bytes);
    TDatabase broken(Session, QStringLiteral("Test"));
    broken.SetDirectory(damaged);
    const QString message = MessageOf<EDatabaseOpenError>([&] { broken.Open(); });
    EXPECT_TRUE(message.contains(DatabaseFileOf(damaged))) << message.toStdString();
    // Opening never touches the file.
    EXPECT_EQ(ReadFileBytes(DatabaseFileOf(damaged)), bytes);
}

TEST_F(DbFolders, ColumnsAreFoundWithoutCaseTheFirstOneWinning)
{
    const QString folder = Folder(QStringLiteral("join"));
    CreateDatabase(
        folder,
        QStringLiteral("create table a (id integer, Name varchar(10), qty float);"
                       "create table b (ID integer, name nvarchar(10), d date);"
                       "insert into a values (1, 'from a', 2); insert into b values (1, 'from b', '2008-01-01');"));
    auto db = OpenDb(folder);
    TQuery q(*db, QStringLiteral("select * from a left join b on b.ID = a.id"));
    q.Prepare();
    EXPECT_TRUE(q.HasField(QStringLiteral("NAME")));
    EXPECT_TRUE(q.HasField(QStringLiteral("D")));
    EXPECT_FALSE(q.HasField(QStringLiteral("vendname")));
    const QList<TFieldDef> fields = q.Fields();
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[1].Name, QStringLiteral("Name"));
    EXPECT_EQ(fields[1].Type, TFieldType::String);
    EXPECT_EQ(fields[2].Type, TFieldType::Float);
    EXPECT_EQ(fields[4].Name, QStringLiteral("name"));
    EXPECT_EQ(fields[4].Type, TFieldType::WideString);
    EXPECT_EQ(fields[5].Type, TFieldType::Other);
    q.Open();
    EXPECT_EQ(q.AsString(QStringLiteral("name")), QStringLiteral("from a"));
    EXPECT_THROW(q.AsString(QStringLiteral("nope")), EDatabaseFieldError);
}

TEST_F(DbFolders, AQuotedPathAttachesThatFoldersDatabaseReadOnly)
{
    // Blanks, quotes and URI characters in the folder name stay part of the name.
    const QString common = Folder(QStringLiteral("Common \"Data\" ?x=1#%20"));
    CreateDatabase(common, QStringLiteral("create table extvend (ID integer, Name varchar(40));"
                                          "insert into extvend values (7, 'Vendor Seven');"));
    const QString customer = Folder(QStringLiteral("cust"));
    CreateDatabase(customer,
                   QStringLiteral("create table rec (inventory integer, inv_vendor integer, name varchar(10));"
                                  "insert into rec values (1, 7, 'art'); insert into rec values (1, 8, 'other');"));
    const QByteArray before = Md5Of(DatabaseFileOf(common));

    auto db = OpenDb(customer);
    const QString sql = QStringLiteral("select *, ea.Name as vendname from rec left join ") +
                        QuoteIdentifier(common + QStringLiteral("/extvend")) +
                        QStringLiteral(" as ea on ea.ID = rec.inv_vendor where inventory = 1");
    TQuery q(*db, sql);
    EXPECT_EQ(Names(q, QStringLiteral("vendname")), (QStringList{QStringLiteral("Vendor Seven"), QString()}));
    EXPECT_EQ(Names(q, QStringLiteral("name")), (QStringList{QStringLiteral("art"), QStringLiteral("other")}));

    // The attached database takes no writes.
    TQuery write(*db, QStringLiteral("delete from ") + QuoteIdentifier(common + QStringLiteral("/extvend")));
    EXPECT_THROW(write.Open(), EDatabaseQueryError);
    EXPECT_EQ(Md5Of(DatabaseFileOf(common)), before);

    // A folder without a database, or one that does not exist, fails like a missing
    // table, and says so in German.
    QDir().mkpath(Folder(QStringLiteral("bare")));
    for (const QString& missing : {Folder(QStringLiteral("bare")), Folder(QStringLiteral("gone"))}) {
        TQuery none(*db,
                    QStringLiteral("select * from rec join ") + QuoteIdentifier(missing + QStringLiteral("/extvend")));
        try {
            none.Open();
            ADD_FAILURE() << "no error for " << missing.toStdString();
        } catch (const EDatabaseQueryError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Die Tabelle extvend im Ordner %1 kann nicht benutzt werden: Im "
                                                  "Ordner %1 liegt keine Datenbank")
                                       .arg(missing));
        }
    }
}

TEST_F(DbFolders, DamageOnlyACheckOfEveryPageFindsIsToldWhateverTheFilesSize)
{
    struct TCase {
        const char* Name;
        qint64 Bytes;        // of the table that is damaged
        bool OpenConnection; // the check is still to be confirmed once the file is read
    };
    const TCase cases[] = {
        {.Name = "small", .Bytes = 64 * 1024, .OpenConnection = false},
        {.Name = "large", .Bytes = BackgroundCheckBytes + 1024 * 1024, .OpenConnection = true},
    };
    for (const TCase& c : cases) {
        const QString folder = Folder(QString::fromLatin1(c.Name));
        CreatePagesOfRows(folder);
        AddDamagedBulk(folder, c.Bytes);
        const QByteArray bytes = ReadFileBytes(DatabaseFileOf(folder));
        TDatabase db(Session, QStringLiteral("Test"));
        db.SetDirectory(folder);
        // What a job does: open, read what it needs, and take the verdict before it sends.
        const QString message = MessageOf<EDatabaseOpenError>([&] {
            db.Open();
            TQuery q(db, QStringLiteral("select * from t"));
            EXPECT_EQ(Names(q, QStringLiteral("a")).size(), 200);
            db.ConfirmWhole();
        });
        EXPECT_TRUE(message.contains(DatabaseFileOf(folder) + QStringLiteral(" ist besch\u00e4digt")))
            << c.Name << ": " << message.toStdString();
        // A verdict still to be confirmed stays: asked again, it is told again.
        if (c.OpenConnection) {
            EXPECT_THROW(db.ConfirmWhole(), EDatabaseOpenError) << c.Name;
        }
        EXPECT_EQ(ReadFileBytes(DatabaseFileOf(folder)), bytes) << c.Name;
    }
}

TEST_F(DbFolders, ALargeWholeFileIsConfirmedOnceAndThenNotCheckedAgain)
{
    const QString folder = Folder(QStringLiteral("large"));
    CreatePagesOfRows(folder);
    CreateDatabase(folder, QStringLiteral("create table nv_bulk (a text);"
                                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                                          " insert into nv_bulk select hex(randomblob(500)) from n;")
                               .arg(BackgroundCheckBytes / 1000 + 1));
    {
        auto db = OpenDb(folder);
        EXPECT_NO_THROW(db->ConfirmWhole());
    }
    EXPECT_TRUE(Session.FoundWhole(DatabaseFileOf(folder), [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(DatabaseFileOf(folder)).constData(), &st), 0);
        return TDbFileState{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }()));
}

TEST_F(DbFolders, AFileFoundWholeIsNotCheckedAgainUntilItChanges)
{
    const QString folder = Folder(QStringLiteral("checked"));
    CreatePagesOfRows(folder);
    const QByteArray file = QFile::encodeName(DatabaseFileOf(folder));
    OpenDb(folder);

    // Damage that only a full check finds, written back with the same size and
    // modification time: the file counts as the one already found whole.
    struct stat before {};
    ASSERT_EQ(::stat(file.constData(), &before), 0);
    QByteArray bytes = ReadFileBytes(DatabaseFileOf(folder));
    bytes.replace(3 * 4096, 4096, QByteArray(4096, '\xA5'));
    WriteFileBytes(DatabaseFileOf(folder), bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);
    EXPECT_NO_THROW(OpenDb(folder));
    auto attaching = OpenDb(Folder(QStringLiteral("checked")));
    TQuery attached(*attaching,
                    QStringLiteral("select count(*) from ") + QuoteIdentifier(folder + QStringLiteral("/t")));
    EXPECT_NO_THROW(attached.Prepare());

    // Any change of the modification time has it checked again.
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec, (before.st_mtim.tv_nsec + 1) % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), later, 0), 0);
    EXPECT_THROW(OpenDb(folder), EDatabaseOpenError);
}

TEST_F(DbFolders, ABrokenAttachedDatabaseIsReportedNotTakenAsMissing)
{
    const QString customer = Folder(QStringLiteral("cust"));
    CreateDatabase(customer, QStringLiteral("create table rec (inv_vendor integer);"));
    WriteFileBytes(DatabaseFileOf(Folder(QStringLiteral("text"))), QByteArray("no database\n").repeated(500));
    auto db = OpenDb(customer);
    TQuery q(*db, QStringLiteral("select * from rec left join ") +
                      QuoteIdentifier(Folder(QStringLiteral("text")) + QStringLiteral("/extvend")) +
                      QStringLiteral(" as ea on 1"));
    const QString message = MessageOf<EDatabaseOpenError>([&] { q.Prepare(); });
    EXPECT_TRUE(message.contains(DatabaseFileOf(Folder(QStringLiteral("text"))))) << message.toStdString();
    // The connection stays usable.
    TQuery own(*db, QStringLiteral("select * from rec"));
    EXPECT_NO_THROW(own.Open());
}

TEST_F(DbFolders, DamageFoundWhileReadingIsReportedNotTakenAsMissing)
{
    const QString folder = Folder(QStringLiteral("later"));
    CreatePagesOfRows(folder);
    auto db = OpenDb(folder);

    // Another program damages the file after it was opened and checked; the
    // changed change counter makes SQLite drop its cached pages.
    QByteArray bytes = ReadFileBytes(DatabaseFileOf(folder));
    ASSERT_GT(bytes.size(), 8 * 4096);
    bytes.replace(3 * 4096, 4096, QByteArray(4096, '\xA5'));
    bytes[27] = char(bytes[27] + 1);
    WriteFileBytes(DatabaseFileOf(folder), bytes);

    TQuery q(*db, QStringLiteral("select * from t"));
    EXPECT_THROW(
        {
            for (q.Open(); !q.Eof(); q.Next())
                q.AsString(QStringLiteral("a"));
        },
        EDatabaseOpenError);
}

TEST_F(DbFolders, ADatabaseIsPointedAtAnotherFolderOnlyWhenClosed)
{
    CreateDatabase(Folder(QStringLiteral("c1")),
                   QStringLiteral("create table s (name text); insert into s values ('one');"));
    CreateDatabase(Folder(QStringLiteral("c2")),
                   QStringLiteral("create table s (name text); insert into s values ('two');"));
    auto db = OpenDb(Folder(QStringLiteral("c1")));
    TQuery q(*db, QStringLiteral("select * from s"));
    EXPECT_EQ(Names(q, QStringLiteral("name")), QStringList{QStringLiteral("one")});
    EXPECT_THROW(db->SetDirectory(Folder(QStringLiteral("c2"))), EDatabaseError);

    db->Close();
    EXPECT_FALSE(q.Prepared());
    db->SetDirectory(Folder(QStringLiteral("c2")));
    db->Open();
    EXPECT_EQ(Names(q, QStringLiteral("name")), QStringList{QStringLiteral("two")});
}

TEST_F(DbFolders, NoWriteReachesTheUsersFile)
{
    const QString folder = Folder(QStringLiteral("ro"));
    CreateDatabase(folder, QStringLiteral("create table s (name text); insert into s values ('one');"));
    const QByteArray before = Md5Of(DatabaseFileOf(folder));
    auto db = OpenDb(folder);
    for (const char* sql : {"insert into s values ('two')", "create table x (a)", "drop table s"}) {
        TQuery q(*db, QString::fromLatin1(sql));
        EXPECT_THROW(q.Open(), EDatabaseQueryError) << sql;
    }
    db->Close();
    EXPECT_EQ(Md5Of(DatabaseFileOf(folder)), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("nivora.db")});
}

TEST_F(DbFolders, EachThreadReadsThroughItsOwnConnection)
{
    const QString folder = Folder(QStringLiteral("shared"));
    QString script = QStringLiteral("create table n (v integer);");
    for (int i = 1; i <= 500; ++i)
        script += QStringLiteral("insert into n values (%1);").arg(i);
    CreateDatabase(folder, script);

    auto sum = [&folder](int thread, qint64* result) {
        TDbSession session(QStringLiteral("SessT%1").arg(thread), QStringLiteral("T%1").arg(thread), QDir::tempPath());
        TDatabase db(session, QStringLiteral("Test"));
        db.SetDirectory(folder);
        TQuery q(db, QStringLiteral("select * from n"));
        for (int round = 0; round < 5; ++round) {
            for (q.Open(); !q.Eof(); q.Next())
                *result += q.AsInteger(QStringLiteral("v"));
            q.Close();
        }
    };
    qint64 a = 0;
    qint64 b = 0;
    std::thread first(sum, 1, &a);
    std::thread second(sum, 2, &b);
    first.join();
    second.join();
    EXPECT_EQ(a, 5 * 125250);
    EXPECT_EQ(b, 5 * 125250);
}

// A database that is a link loop is no empty database, and one with an
// interrupted write (a hot journal) that a reader cannot undo is told as such,
// not as "no such table" or "attempt to write a readonly database".
TEST_F(DbFolders, ALinkLoopOrAHotJournalIsToldAsWhatItIs)
{
    const QString loop = Folder(QStringLiteral("loop"));
    ASSERT_TRUE(QDir().mkpath(loop));
    ASSERT_TRUE(QFile::link(DatabaseFileOf(loop) + QStringLiteral(".other"), DatabaseFileOf(loop)));
    ASSERT_TRUE(QFile::link(DatabaseFileOf(loop), DatabaseFileOf(loop) + QStringLiteral(".other")));
    TDatabase looped(Session, QStringLiteral("Test"));
    looped.SetDirectory(loop);
    const QString loopMessage = MessageOf<EDatabaseOpenError>([&] { looped.Open(); });
    EXPECT_TRUE(loopMessage.contains(QStringLiteral("Too many levels of symbolic links"))) << loopMessage.toStdString();

    // A write left open: its journal, copied with the file, is hot where no one holds the lock.
    const QString source = Folder(QStringLiteral("writing"));
    CreatePagesOfRows(source);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(DatabaseFileOf(source)).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(writer, "PRAGMA cache_size = 1; BEGIN; UPDATE t SET a = upper(a);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    const QString hot = Folder(QStringLiteral("hot"));
    ASSERT_TRUE(QDir().mkpath(hot));
    WriteFileBytes(DatabaseFileOf(hot), ReadFileBytes(DatabaseFileOf(source)));
    WriteFileBytes(DatabaseFileOf(hot) + QStringLiteral("-journal"),
                   ReadFileBytes(DatabaseFileOf(source) + QStringLiteral("-journal")));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    const QString hotMessage = MessageOf<EDatabaseOpenError>([&] {
        auto db = OpenDb(hot);
        TQuery q(*db, QStringLiteral("select * from t"));
        q.Open();
    });
    EXPECT_TRUE(hotMessage.contains(QStringLiteral("hot journal"))) << hotMessage.toStdString();
}

// A reader in a folder it may not write (here a child without privileges, so
// that the folder is read-only even when the tests run as root) cannot make a
// WAL database's -shm file nor undo a hot journal: the message says which,
// not "attempt to write a readonly database".
TEST_F(DbFolders, AWalDatabaseOrAHotJournalInAReadOnlyFolderIsToldAsWhatItIs)
{
    // Copies of the database file (and of its -wal or -journal) while a
    // writer holds a change open, so that the copy is what a crash leaves.
    auto copyWhileWriting = [&](const QString& name, const char* setUp, const char* change, const char* companion) {
        const QString source = Folder(name + QStringLiteral("-source"));
        CreatePagesOfRows(source);
        sqlite3* writer = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(DatabaseFileOf(source)).constData(), &writer), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(writer, setUp, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(writer);
        EXPECT_EQ(sqlite3_exec(writer, change, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(writer);
        const QString copy = Folder(name);
        EXPECT_TRUE(QDir().mkpath(copy));
        WriteFileBytes(DatabaseFileOf(copy), ReadFileBytes(DatabaseFileOf(source)));
        if (companion)
            WriteFileBytes(DatabaseFileOf(copy) + QLatin1String(companion),
                           ReadFileBytes(DatabaseFileOf(source) + QLatin1String(companion)));
        sqlite3_close(writer);
        return copy;
    };
    struct TCase {
        const char* Name;
        QString Folder;
        const char* Says;
    };
    const TCase cases[] = {
        {.Name = "WAL database closed cleanly",
         .Folder = copyWhileWriting(QStringLiteral("wal"), "PRAGMA journal_mode = WAL", "", nullptr),
         .Says = "ist im WAL-Modus"},
        {.Name = "WAL database with the log of a crash",
         .Folder =
             copyWhileWriting(QStringLiteral("wal-log"), "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0",
                              "UPDATE t SET a = upper(a)", "-wal"),
         .Says = "ist im WAL-Modus"},
        {.Name = "hot journal",
         .Folder = copyWhileWriting(QStringLiteral("hot"), "PRAGMA cache_size = 1", "BEGIN; UPDATE t SET a = upper(a)",
                                    "-journal"),
         .Says = "hot journal"},
    };
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString& file : QDir(c.Folder).entryList(QDir::Files))
            ASSERT_EQ(::chmod(QFile::encodeName(c.Folder + QLatin1Char('/') + file).constData(), 0444), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(c.Folder).constData(), 0555), 0);
        const QStringList before = QDir(c.Folder).entryList(QDir::Files);

        const QString message = QString::fromUtf8(InUnprivilegedChild([&] {
            if (::access(QFile::encodeName(c.Folder).constData(), W_OK) == 0)
                return QByteArrayLiteral("the folder is writable");
            TDatabase db(Session, QStringLiteral("Test"));
            db.SetDirectory(c.Folder);
            return MessageOf<EDatabaseOpenError>([&] {
                       TQuery q(db, QStringLiteral("select * from t"));
                       q.Open();
                   })
                .toUtf8();
        }));
        EXPECT_TRUE(message.contains(QLatin1String(c.Says))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("schreibgesch\u00fctzten Ordner"))) << message.toStdString();
        EXPECT_TRUE(message.contains(DatabaseFileOf(c.Folder))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("attempt to write"))) << message.toStdString();
        EXPECT_EQ(QDir(c.Folder).entryList(QDir::Files), before);
        ::chmod(QFile::encodeName(c.Folder).constData(), 0755); // for the clean-up
    }
}

// A FIFO, a device or a folder where the database file belongs is refused at
// once: a FIFO without a writer would block the open for ever, a device be
// read as endless garbage.
TEST_F(DbFolders, ADatabaseFileThatIsNoRegularFileIsRefusedWithoutBlocking)
{
    struct TCase {
        const char* Name;
        std::function<bool(const QByteArray&)> Make; // false: cannot be made here
    };
    const TCase cases[] = {
        {.Name = "fifo", .Make = [](const QByteArray& path) { return ::mkfifo(path.constData(), 0600) == 0; }},
        // A node like /dev/zero in this private folder; making one needs root.
        {.Name = "device",
         .Make = [](const QByteArray& path) { return ::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 5)) == 0; }},
        {.Name = "folder", .Make = [](const QByteArray& path) { return ::mkdir(path.constData(), 0700) == 0; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = Folder(QString::fromLatin1(c.Name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray file = QFile::encodeName(DatabaseFileOf(folder));
        if (!c.Make(file))
            continue;
        auto opening = std::async(std::launch::async, [&] {
            TDatabase db(Session, QStringLiteral("Test"));
            db.SetDirectory(folder);
            return MessageOf<EDatabaseOpenError>([&] { db.Open(); });
        });
        if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let a blocked open of the FIFO go on, so that the test can end.
            const int writer = ::open(file.constData(), O_RDWR | O_NONBLOCK);
            ADD_FAILURE() << "the open blocks";
            ::close(writer); // the reader sees the end then
            opening.wait();
            continue;
        }
        const QString message = opening.get();
        EXPECT_EQ(message,
                  QStringLiteral("Die Datenbank %1 ist keine gew\u00f6hnliche Datei.").arg(DatabaseFileOf(folder)));
    }
}
