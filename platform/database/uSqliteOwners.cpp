#include "platform/database/uSqliteOwners.h"
#include <sqlite3.h>

void TSqliteClose::operator()(sqlite3* connection) const noexcept
{
    // The _v2 form: a statement still open keeps the connection alive until it is finalized.
    sqlite3_close_v2(connection);
}

void TSqliteFinalize::operator()(sqlite3_stmt* statement) const noexcept
{
    sqlite3_finalize(statement);
}
