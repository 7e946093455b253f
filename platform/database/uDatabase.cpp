#include "platform/database/uDatabase.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>

QString DatabaseFileOf(const QString& folder)
{
    return folder + QStringLiteral("/nivora.db");
}

namespace {

// A file: URI opening path read-only. Every byte outside the unreserved set
// is percent-encoded, so "?", "#" and "%" in a folder name stay part of it.
QByteArray ReadOnlyUri(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path).toPercentEncoding("/");
    const QByteArray prefix =
        path.startsWith(QLatin1Char('/')) ? QByteArrayLiteral("file://") : QByteArrayLiteral("file:");
    return prefix + encoded + QByteArrayLiteral("?mode=ro");
}

// The opened database file has a -wal file beside it but no -shm file.
bool WalWithoutShm(sqlite3* handle)
{
    const char* file = sqlite3_db_filename(handle, "main");
    if (!file || !*file)
        return false;
    const QByteArray path(file);
    struct stat info {};
    return ::stat((path + "-wal").constData(), &info) == 0 && ::stat((path + "-shm").constData(), &info) != 0 &&
           errno == ENOENT;
}

// SQLite gives each connection a first block of memory for 20 pages of its
// cache. A job that opens a database per customer would have the C library
// hand that block back at every close and fault it in again at every open:
// the pages are taken one at a time instead. Before any connection is made.
void ConfigureSqlite()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        sqlite3_initialize();
    });
}

} // namespace

QString SqliteMessage(sqlite3* handle)
{
    // SQLite says "attempt to write a readonly database" for what a reader
    // cannot do in a folder it may not write: say what that is.
    const QString walMode = QStringLiteral("the database is in WAL mode, which cannot be read in a read-only folder "
                                           "without its -shm file; open it once where it may be written");
    switch (sqlite3_extended_errcode(handle)) {
    case SQLITE_READONLY_ROLLBACK:
        return QStringLiteral("the database holds an interrupted write (a hot journal) that cannot be undone in a "
                              "read-only folder; open it once where it may be written");
    case SQLITE_READONLY_RECOVERY:
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_CANTLOCK:
    case SQLITE_READONLY_DIRECTORY: // the -shm file cannot be made beside the database
        return walMode;
    case SQLITE_CANTOPEN:
        // A WAL left by a crash, whose -shm file cannot be made beside it.
        if (WalWithoutShm(handle))
            return walMode;
        [[fallthrough]];
    default:
        return QString::fromUtf8(sqlite3_errmsg(handle));
    }
}

namespace {

// Why a database cannot be read, in the user's language: SQLite's own text is
// English, so its error code is what the user can pass on.
QString ReadFailureMessage(sqlite3* handle, const QString& file)
{
    const int code = sqlite3_extended_errcode(handle);
    switch (code) {
    case SQLITE_READONLY_ROLLBACK:
        return QCoreApplication::translate(
                   "TDatabase", "Die Datenbank %1 enth\u00e4lt einen unterbrochenen Schreibvorgang (hot journal), der "
                                "in einem schreibgesch\u00fctzten Ordner nicht r\u00fc"
                                "ckg\u00e4ngig gemacht werden kann; "
                                "\u00f6"
                                "ffnen Sie sie einmal dort, wo sie geschrieben werden darf (SQLite-Fehler %2).")
            .arg(file)
            .arg(code);
    case SQLITE_CANTOPEN:
        // A WAL left by a crash, whose -shm file cannot be made beside it.
        if (!WalWithoutShm(handle))
            break;
        [[fallthrough]];
    case SQLITE_READONLY_RECOVERY:
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_CANTLOCK:
    case SQLITE_READONLY_DIRECTORY: // the -shm file cannot be made beside the database
        return QCoreApplication::translate(
                   "TDatabase", "Die Datenbank %1 ist im WAL-Modus und kann in einem schreibgesch\u00fctzten Ordner "
                                "ohne ihre -shm-Datei nicht gelesen werden; \u00f6"
                                "ffnen Sie sie einmal dort, wo sie "
                                "geschrieben werden darf (SQLite-Fehler %2).")
            .arg(file)
            .arg(code);
    default:
        break;
    }
    return QCoreApplication::translate("TDatabase", "Die Datenbank %1 kann nicht gelesen werden (SQLite-Fehler %2).")
        .arg(file)
        .arg(code);
}

// Runs a statement without parameters; answers the first column of the first row.
QString QueryText(sqlite3* handle, const QByteArray& sql)
{
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &prepared, nullptr) != SQLITE_OK)
        throw EDatabaseOpenError(SqliteMessage(handle));
    TSqliteStatement statement(prepared);
    const int rc = sqlite3_step(prepared);
    QString value;
    if (rc == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(prepared, 0)));
    statement.reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw EDatabaseOpenError(SqliteMessage(handle));
    return value;
}

TDbFileState StateOf(const struct stat& st)
{
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// SQLite only notices a foreign or damaged file when it reads it, so look at
// every page: a broken database must be reported, not taken as empty.
void CheckWhole(sqlite3* handle, const QString& schema, const QString& file)
{
    QString verdict;
    try {
        verdict = QueryText(handle, "PRAGMA " + schema.toUtf8() + ".quick_check(1)");
    } catch (const EDatabaseOpenError&) {
        throw EDatabaseOpenError(ReadFailureMessage(handle, file));
    }
    if (verdict != QLatin1String("ok"))
        throw EDatabaseOpenError(QCoreApplication::translate("TDatabase", "Die Datenbank %1 ist besch\u00e4"
                                                                          "digt (SQLite-Pr\u00fc"
                                                                          "fung: %2).")
                                     .arg(file, verdict));
}

} // namespace

// The check of one file on a connection and a thread of its own.
class TDbBackgroundCheck {
public:
    TDbBackgroundCheck(const QString& file, const TDbFileState& state)
        : File(file), State(state), FThread([this] { Run(); })
    {
    }
    ~TDbBackgroundCheck()
    {
        if (FThread.joinable())
            FThread.join();
    }
    TDbBackgroundCheck(const TDbBackgroundCheck&) = delete;
    TDbBackgroundCheck& operator=(const TDbBackgroundCheck&) = delete;

    // Waits for the check; throws EDatabaseOpenError as CheckWhole does.
    void Verdict()
    {
        if (FThread.joinable())
            FThread.join();
        if (FFailure)
            throw EDatabaseOpenError(*FFailure);
    }

    const QString File;
    const TDbFileState State;

private:
    void Run() noexcept
    {
        try {
            sqlite3* opened = nullptr;
            const int rc = sqlite3_open_v2(ReadOnlyUri(File).constData(), &opened,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
            TSqliteConnection connection(opened);
            if (rc != SQLITE_OK) {
                FFailure = QCoreApplication::translate("TDatabase", "Die Datenbank %1 kann nicht ge\u00f6"
                                                                    "ffnet werden (SQLite-Fehler %2).")
                               .arg(File)
                               .arg(opened ? sqlite3_extended_errcode(opened) : rc);
                return;
            }
            sqlite3_extended_result_codes(opened, 1);
            sqlite3_busy_timeout(opened, 5000);
            CheckWhole(opened, QStringLiteral("main"), File);
        } catch (const Exception& e) {
            FFailure = e.Message();
        } catch (const std::exception& e) {
            FFailure = ExceptionMessage(e);
        }
    }

    std::optional<QString> FFailure; // set by the thread, read once it has ended
    std::thread FThread;             // last: started once the rest is made
};

TDatabase::TDatabase(TDbSession& session, const QString& databaseName) : FSession(session), FDatabaseName(databaseName)
{
}

TDatabase::~TDatabase()
{
    Q_ASSERT_X(FStatementUsers.empty(), "TDatabase", "a query outlives its database");
    Close();
}

void TDatabase::SetDirectory(const QString& folder)
{
    if (Connected())
        throw EDatabaseError(QStringLiteral("The database \"%1\" must be closed before it is pointed at another folder")
                                 .arg(FDatabaseName));
    FDirectory = folder;
}

void TDatabase::Open()
{
    if (Connected())
        return;
    const auto missingFolder = [this] {
        return EDatabaseOpenError(
            QCoreApplication::translate("TDatabase", "Den Datenbankordner %1 gibt es nicht").arg(FDirectory));
    };
    if (FDirectory.isEmpty())
        throw missingFolder();

    const QString file = DatabaseFileOf(FDirectory);
    // Nothing at the path: an empty database. Something that cannot be
    // followed (a link loop, a dangling link) is told, not taken as empty; a
    // FIFO or a device would block the open, or be read as garbage. Anything
    // at the path means the folder is there.
    const QByteArray native = QFile::encodeName(file);
    struct stat info {};
    const bool nothing = ::lstat(native.constData(), &info) != 0;
    const int lstatError = errno;
    if (nothing && !QFileInfo(FDirectory).isDir())
        throw missingFolder();
    const bool empty = nothing && lstatError == ENOENT;
    if (!empty && ::stat(native.constData(), &info) != 0)
        throw EDatabaseOpenError(QCoreApplication::translate("TDatabase", "Die Datenbank %1 kann nicht ge\u00f6"
                                                                          "ffnet werden: %2")
                                     .arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    if (!empty && !S_ISREG(info.st_mode))
        throw EDatabaseOpenError(
            QCoreApplication::translate("TDatabase", "Die Datenbank %1 ist keine gew\u00f6hnliche Datei.").arg(file));
    ConfigureSqlite();
    const QByteArray uri = empty ? QByteArrayLiteral("file::memory:") : ReadOnlyUri(file);
    // One thread uses the connection: no lock around every call into SQLite.
    const int flags = (empty ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &opened, flags, nullptr);
    // Owned from here whatever the outcome: a failed open hands out a handle too.
    TSqliteConnection connection(opened);
    if (rc != SQLITE_OK) {
        const int code = opened ? sqlite3_extended_errcode(opened) : rc;
        throw EDatabaseOpenError(QCoreApplication::translate("TDatabase", "Die Datenbank %1 kann nicht ge\u00f6"
                                                                          "ffnet werden (SQLite-Fehler %2).")
                                     .arg(file)
                                     .arg(code));
    }
    sqlite3_extended_result_codes(opened, 1);
    // The offline application may be writing; wait for it a little.
    sqlite3_busy_timeout(opened, 5000);
    QueryText(opened, "PRAGMA query_only = 1");
    if (!empty)
        CheckFile(opened, QStringLiteral("main"), file, StateOf(info));
    FHandle = std::move(connection);
}

void TDatabase::Close()
{
    for (TDbStatementUser* user : FStatementUsers)
        user->Unprepare();
    FAttached.clear();
    FAttachCount = 0;
    FHandle.reset();
}

sqlite3* TDatabase::Handle()
{
    Open();
    return FHandle.get();
}

QString TDatabase::AttachFolder(const QString& folder)
{
    sqlite3* handle = Handle();
    const auto known = FAttached.constFind(folder);
    if (known != FAttached.constEnd())
        return known.value();

    const QString file = DatabaseFileOf(folder);
    // A folder without tables has none of the asked one either.
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EDatabaseQueryError(
            QCoreApplication::translate("TDatabase", "Im Ordner %1 liegt keine Datenbank").arg(folder));

    const QString schema = QStringLiteral("nv_attached_%1").arg(++FAttachCount);
    sqlite3_stmt* prepared = nullptr;
    const QByteArray sql = "ATTACH DATABASE ? AS " + schema.toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &prepared, nullptr) != SQLITE_OK)
        throw EDatabaseQueryError(SqliteMessage(handle));
    TSqliteStatement statement(prepared);
    const QByteArray uri = ReadOnlyUri(file);
    sqlite3_bind_text(prepared, 1, uri.constData(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(prepared);
    statement.reset();
    if (rc != SQLITE_DONE) {
        const QString message =
            QCoreApplication::translate("TDatabase", "Die Datenbankdatei %1 kann nicht eingebunden werden: %2")
                .arg(file, SqliteMessage(handle));
        if (IsBrokenDatabaseCode(rc))
            throw EDatabaseOpenError(message);
        throw EDatabaseQueryError(message); // too many attached databases, say
    }
    try {
        CheckFile(handle, schema, file, StateOf(info));
    } catch (const EDatabaseOpenError&) {
        try {
            QueryText(handle, "DETACH DATABASE " + schema.toUtf8());
        } catch (const EDatabaseError&) {
            // The schema name is never used again; the report of the damage matters more.
        }
        // A damaged database is no missing table: it must be reported.
        throw;
    }
    FAttached.insert(folder, schema);
    return schema;
}

void TDatabase::CheckFile(sqlite3* handle, const QString& schema, const QString& file, const TDbFileState& state)
{
    // A file the session found whole is not read through again for every attach.
    if (FSession.FoundWhole(file, state))
        return;
    for (const auto& check : FChecks)
        if (check->File == file && check->State == state)
            return;
    if (state.Size >= BackgroundCheckBytes) {
        try {
            FChecks.push_back(std::make_unique<TDbBackgroundCheck>(file, state));
            return;
        } catch (const std::system_error&) {
            // No thread to be had: checked here and now, as a small file is.
        }
    }
    CheckWhole(handle, schema, file);
    FSession.RememberWhole(file, state);
}

void TDatabase::ConfirmWhole()
{
    while (!FChecks.empty()) {
        TDbBackgroundCheck& check = *FChecks.front();
        check.Verdict(); // a damaged file stays here and is told again
        FSession.RememberWhole(check.File, check.State);
        FChecks.erase(FChecks.begin());
    }
}

void TDatabase::AddStatementUser(TDbStatementUser* user)
{
    FStatementUsers.push_back(user);
}

void TDatabase::RemoveStatementUser(TDbStatementUser* user)
{
    FStatementUsers.erase(std::remove(FStatementUsers.begin(), FStatementUsers.end(), user), FStatementUsers.end());
}
