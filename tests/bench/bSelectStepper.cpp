// The bare work of the database jobs, for the benchmark: steps the given
// SELECTs to their end and touches every value of every row once (the text
// bytes, the numbers), nothing else. Commands, one a line, on stdin:
//   open PATH            opens PATH read-only (closing the one before)
//   attach PATH NAME     attaches PATH read-only as NAME
//   select SQL           steps SQL to its end
// Prints "rows N" and a sum of the values touched.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sqlite3.h>
#include <string>

namespace {

[[noreturn]] void Fail(sqlite3* db, const std::string& what)
{
    std::fprintf(stderr, "nv_select_stepper: %s: %s\n", what.c_str(), db ? sqlite3_errmsg(db) : "no database");
    std::exit(1);
}

long long Step(sqlite3* db, const std::string& sql, unsigned long long& touched)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        Fail(db, sql);
    long long rows = 0;
    const int columns = sqlite3_column_count(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                touched += static_cast<unsigned long long>(sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                touched += static_cast<unsigned long long>(sqlite3_column_double(statement, i));
                break;
            case SQLITE_NULL:
                break;
            default: {
                const unsigned char* text = sqlite3_column_text(statement, i);
                const int size = sqlite3_column_bytes(statement, i);
                touched += size > 0 ? text[size - 1] : 0;
            }
            }
        }
    }
    if (rc != SQLITE_DONE)
        Fail(db, sql);
    sqlite3_finalize(statement);
    return rows;
}

std::string Uri(const std::string& path)
{
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%')
            uri += "%25";
        else if (c == '?')
            uri += "%3f";
        else if (c == '#')
            uri += "%23";
        else
            uri += c;
    }
    return uri + "?mode=ro";
}

} // namespace

int main()
{
    sqlite3* db = nullptr;
    long long rows = 0;
    unsigned long long touched = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        const size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (command == "open") {
            sqlite3_close_v2(db);
            db = nullptr;
            if (sqlite3_open_v2(Uri(rest).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
                Fail(db, rest);
        } else if (command == "attach") {
            const size_t last = rest.rfind(' ');
            const std::string sql = "attach database ?1 as " + rest.substr(last + 1);
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
                Fail(db, sql);
            const std::string uri = Uri(rest.substr(0, last));
            sqlite3_bind_text(statement, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) != SQLITE_DONE)
                Fail(db, sql);
            sqlite3_finalize(statement);
        } else if (command == "select") {
            rows += Step(db, rest, touched);
        } else if (!command.empty()) {
            std::fprintf(stderr, "nv_select_stepper: unknown command %s\n", command.c_str());
            return 2;
        }
    }
    sqlite3_close_v2(db);
    // The sum keeps the reads from being left out.
    std::printf("rows %lld\nsum %llu\n", rows, touched);
    return 0;
}
