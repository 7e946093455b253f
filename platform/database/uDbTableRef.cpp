#include "platform/database/uDbTableRef.h"
#include "platform/database/uDbErrors.h"

QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

// The end (one past the closing quote) of a quoted token starting at begin,
// where a doubled quote stands for itself.
qsizetype EndOfQuoted(const QString& sql, qsizetype begin, QChar quote)
{
    qsizetype i = begin + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    throw EDatabaseQueryError(QStringLiteral("Unterminated quote in SQL: %1").arg(sql));
}

qsizetype EndOf(const QString& sql, qsizetype begin, const QString& terminator)
{
    const qsizetype at = sql.indexOf(terminator, begin);
    return at < 0 ? sql.size() : at + terminator.size();
}

QString FolderTableReference(const QString& identifier, const std::function<QString(const TFolderTable&)>& attach)
{
    const qsizetype slash = identifier.lastIndexOf(QLatin1Char('/'));
    TFolderTable ref{identifier.left(slash), identifier.mid(slash + 1)};
    if (ref.Table.isEmpty())
        throw EDatabaseQueryError(QStringLiteral("No table name in the reference \"%1\"").arg(identifier));
    return attach(ref) + QLatin1Char('.') + QuoteIdentifier(ref.Table);
}

} // namespace

QString RewriteFolderTables(const QString& sql, const std::function<QString(const TFolderTable&)>& attach)
{
    QString result;
    result.reserve(sql.size());
    qsizetype copied = 0; // sql before this is in result
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            end = EndOfQuoted(sql, i, c);
        } else if (c == QLatin1Char('[')) {
            end = EndOf(sql, i, QStringLiteral("]"));
        } else if (c == QLatin1Char('-') && sql.mid(i, 2) == QLatin1String("--")) {
            end = EndOf(sql, i, QStringLiteral("\n"));
        } else if (c == QLatin1Char('/') && sql.mid(i, 2) == QLatin1String("/*")) {
            end = EndOf(sql, i + 2, QStringLiteral("*/"));
        } else if (c == QLatin1Char('"')) {
            end = EndOfQuoted(sql, i, c);
            QString identifier = sql.mid(i + 1, end - i - 2);
            identifier.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            if (identifier.contains(QLatin1Char('/'))) {
                result += QStringView(sql).mid(copied, i - copied);
                result += FolderTableReference(identifier, attach);
                copied = end;
            }
        }
        i = end;
    }
    result += QStringView(sql).mid(copied);
    return result;
}
