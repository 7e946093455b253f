#pragma once
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The owners of SQLite's handles: a connection is closed, a statement
// finalized, exactly once, when its owner goes or is reset.
struct TSqliteClose {
    void operator()(sqlite3* connection) const noexcept;
};
struct TSqliteFinalize {
    void operator()(sqlite3_stmt* statement) const noexcept;
};
using TSqliteConnection = std::unique_ptr<sqlite3, TSqliteClose>;
using TSqliteStatement = std::unique_ptr<sqlite3_stmt, TSqliteFinalize>;
