#include "platform/database/uDbErrors.h"
#include <sqlite3.h>

bool IsBrokenDatabaseCode(int resultCode)
{
    switch (resultCode & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
        return true;
    default:
        return false;
    }
}
