#pragma once
#include "platform/database/uDbErrors.h"
#include "platform/database/uDbSession.h"
#include "platform/database/uSqliteOwners.h"
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class TDbBackgroundCheck;

// The file that holds the tables of a database folder.
QString DatabaseFileOf(const QString& folder);

// From this size on a database file is checked beside the reading rather than
// before it (see TDatabase::ConfirmWhole): the check reads every page.
constexpr qint64 BackgroundCheckBytes = 8 * 1024 * 1024;

// A statement prepared on a database's connection, as the database sees it:
// it is finalized before the connection closes.
class TDbStatementUser {
public:
    virtual void Unprepare() = 0;

protected:
    ~TDbStatementUser() = default;
};

// A database folder opened read-only: the folder's nivora.db, or an empty
// database when the folder has none. One SQLite connection, used only by the
// thread that opened it. It outlives the queries made on it.
// SQLite's message for the last failure on handle; what it calls writing to a
// read-only database (a hot journal, a WAL database in a read-only folder)
// told as what it is.
QString SqliteMessage(sqlite3* handle);

class TDatabase {
public:
    TDatabase(TDbSession& session, const QString& databaseName);
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Points the database at another folder; it must be closed.
    void SetDirectory(const QString& folder);
    const QString& Directory() const { return FDirectory; }

    // Throws EDatabaseOpenError for a folder that does not exist and for a
    // nivora.db that is not a database or is damaged (a large one: see
    // ConfirmWhole).
    void Open();
    // Unprepares the queries on this database and closes the connection.
    void Close();
    bool Connected() const { return FHandle != nullptr; }

    // For the queries: the connection (opened on demand; OpenHandle: null
    // while closed) and the schema under which the nivora.db of another folder
    // is attached, read-only.
    sqlite3* Handle();
    sqlite3* OpenHandle() const { return FHandle.get(); }
    QString AttachFolder(const QString& folder);

    // A large file is checked while it is read: this waits for every such check
    // and throws EDatabaseOpenError for a damaged file. Call it before what was
    // read is used; a query that finds damage calls it too, so that the check's
    // verdict is what is told.
    void ConfirmWhole();

    // A query registers itself for its lifetime, so that Close can unprepare it.
    void AddStatementUser(TDbStatementUser* user);
    void RemoveStatementUser(TDbStatementUser* user);

private:
    // Checks file (opened as schema on handle, found in state) unless the
    // session found it whole or it is being checked; a large one on a thread of its own.
    void CheckFile(sqlite3* handle, const QString& schema, const QString& file, const TDbFileState& state);

    TDbSession& FSession;
    QString FDatabaseName;
    QString FDirectory;
    TSqliteConnection FHandle;
    QHash<QString, QString> FAttached; // folder -> schema name
    int FAttachCount = 0;
    std::vector<TDbStatementUser*> FStatementUsers;
    std::vector<std::unique_ptr<TDbBackgroundCheck>> FChecks; // kept across Close until confirmed
};
