#pragma once
#include <QString>
#include <functional>

// A double-quoted identifier: quotes inside are doubled, so that any name,
// blanks and quotes included, stays one identifier.
QString QuoteIdentifier(const QString& name);

// A table of another database folder, named in SQL as "<folder>/<table>".
struct TFolderTable {
    QString Folder;
    QString Table;
};

// Replaces every double-quoted identifier that holds a "/" by
// schema."table", where schema is what attach answers for the folder.
// String literals, comments and other identifiers are left as they are.
// Throws EDatabaseQueryError for an unterminated quote or a reference
// without a table name.
QString RewriteFolderTables(const QString& sql, const std::function<QString(const TFolderTable&)>& attach);
