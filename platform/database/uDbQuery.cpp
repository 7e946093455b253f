#include "platform/database/uDbQuery.h"
#include "platform/database/uDbTableRef.h"
#include "platform/database/uDbValue.h"
#include <sqlite3.h>

TQuery::TQuery(TDatabase& database, const QString& sql) : FDatabase(database), FSql(sql)
{
    FDatabase.AddStatementUser(this);
}

TQuery::~TQuery()
{
    Unprepare();
    FDatabase.RemoveStatementUser(this);
}

void TQuery::Fail(const QString& what) const
{
    sqlite3* const handle = FDatabase.OpenHandle();
    const QString reason = handle ? SqliteMessage(handle) : QStringLiteral("the database is not open");
    const QString message =
        QStringLiteral("%1 \"%2\" on the database \"%3\" failed: %4").arg(what, FSql, FDatabase.Directory(), reason);
    // A damaged or unreadable file must not pass for a table that is not there.
    if (handle && IsBrokenDatabaseCode(sqlite3_extended_errcode(handle)))
        throw EDatabaseOpenError(message);
    throw EDatabaseQueryError(message);
}

void TQuery::Prepare()
{
    if (Prepared())
        return;
    sqlite3* handle = FDatabase.Handle();
    const QString sql = RewriteFolderTables(FSql, [this](const TFolderTable& ref) {
        try {
            return FDatabase.AttachFolder(ref.Folder);
        } catch (const EDatabaseOpenError& e) {
            throw EDatabaseOpenError(QStringLiteral("The table \"%1\" of the folder \"%2\" cannot be used: %3")
                                         .arg(ref.Table, ref.Folder, e.Message()));
        } catch (const EDatabaseError& e) {
            throw EDatabaseQueryError(QStringLiteral("The table \"%1\" of the folder \"%2\" cannot be used: %3")
                                          .arg(ref.Table, ref.Folder, e.Message()));
        }
    });
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &statement, &tail) != SQLITE_OK)
        Fail(QStringLiteral("Preparing"));
    if (!statement)
        throw EDatabaseQueryError(QStringLiteral("The query \"%1\" holds no statement").arg(FSql));
    TSqliteStatement owned(statement);
    if (tail && QByteArray(tail).trimmed().size() > 0)
        throw EDatabaseQueryError(QStringLiteral("The query \"%1\" holds more than one statement").arg(FSql));
    FStatement = std::move(owned);
    FDatabaseFile = DatabaseFileOf(FDatabase.Directory());
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(statement, i));
        const char* declared = sqlite3_column_decltype(statement, i);
        FFields.append({name, FieldTypeOfDeclared(QString::fromUtf8(declared ? declared : ""))});
        FFieldIndex.insert(name.toLower(), FFieldIndex.value(name.toLower(), i));
    }
}

void TQuery::Unprepare()
{
    Close();
    FStatement.reset();
    FFields.clear();
    FFieldIndex.clear();
}

void TQuery::Open()
{
    if (FActive)
        return;
    Prepare();
    FActive = true;
    FEof = false;
    try {
        Step();
    } catch (...) {
        Close();
        throw;
    }
}

void TQuery::Close()
{
    if (FStatement)
        sqlite3_reset(FStatement.get());
    FActive = false;
    FEof = true;
    FRowTypes.clear();
}

void TQuery::Next()
{
    if (!FActive || FEof)
        throw EDatabaseQueryError(QStringLiteral("The query \"%1\" has no current row").arg(FSql));
    Step();
}

void TQuery::Step()
{
    const int rc = sqlite3_step(FStatement.get());
    if (rc == SQLITE_ROW) {
        // Remember the types now: reading a value as another type converts it.
        const int count = sqlite3_column_count(FStatement.get());
        FRowTypes.resize(count);
        for (int i = 0; i < count; ++i)
            FRowTypes[i] = sqlite3_column_type(FStatement.get(), i);
        return;
    }
    FEof = true;
    FRowTypes.clear();
    if (rc != SQLITE_DONE)
        Fail(QStringLiteral("Reading"));
}

bool TQuery::HasField(const QString& name) const
{
    return FFieldIndex.contains(name.toLower());
}

QList<TFieldDef> TQuery::Fields() const
{
    return FFields;
}

int TQuery::FieldIndex(const QString& name) const
{
    const auto found = FFieldIndex.constFind(name.toLower());
    if (found == FFieldIndex.constEnd())
        throw EDatabaseFieldError(QStringLiteral("The result of \"%1\" has no column \"%2\"").arg(FSql, name));
    return found.value();
}

TDbValue TQuery::Value(const QString& name) const
{
    return Value(FieldIndex(name));
}

TDbValue TQuery::Value(int column) const
{
    if (!FActive || FEof)
        throw EDatabaseQueryError(QStringLiteral("The query \"%1\" has no current row").arg(FSql));
    return TDbValue(FStatement.get(), column, FRowTypes[column], FFields[column].Name, FDatabaseFile);
}

QString TQuery::AsString(const QString& name) const
{
    return Value(name).AsString();
}
qint32 TQuery::AsInteger(const QString& name) const
{
    return Value(name).AsInteger();
}
bool TQuery::IsNull(int column) const
{
    if (!FActive || FEof)
        throw EDatabaseQueryError(QStringLiteral("The query \"%1\" has no current row").arg(FSql));
    return FRowTypes[size_t(column)] == SQLITE_NULL;
}
QString TQuery::AsString(int column) const
{
    return Value(column).AsString();
}
qint32 TQuery::AsInteger(int column) const
{
    return Value(column).AsInteger();
}
double TQuery::AsFloat(int column) const
{
    return Value(column).AsFloat();
}
qint64 TQuery::AsLargeInt(int column) const
{
    return Value(column).AsLargeInt();
}
QDateTime TQuery::AsDateTime(int column) const
{
    return Value(column).AsDateTime();
}
bool TQuery::AsBoolean(int column) const
{
    return Value(column).AsBoolean();
}
bool TQuery::AsUtf8Text(int column, QByteArrayView& bytes) const
{
    return Value(column).Utf8Text(bytes);
}
