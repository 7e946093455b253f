#include "platform/database/uDbQuery.h"
#include "platform/database/uDbTableRef.h"
#include "platform/database/uDbValue.h"
#include <QCoreApplication>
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
    // A damaged or unreadable file must not pass for a table that is not there;
    // a check of the file that found the damage tells it best.
    if (handle && IsBrokenDatabaseCode(sqlite3_extended_errcode(handle))) {
        FDatabase.ConfirmWhole();
        throw EDatabaseOpenError(message);
    }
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
            throw EDatabaseOpenError(
                QCoreApplication::translate("TDbQuery", "Die Tabelle %1 im Ordner %2 kann nicht benutzt werden: %3")
                    .arg(ref.Table, ref.Folder, e.Message()));
        } catch (const EDatabaseError& e) {
            throw EDatabaseQueryError(
                QCoreApplication::translate("TDbQuery", "Die Tabelle %1 im Ordner %2 kann nicht benutzt werden: %3")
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
    FFields.reserve(count);
    for (int i = 0; i < count; ++i)
        FFields.append({QString::fromUtf8(sqlite3_column_name(statement, i)), TFieldType::Other});
}

const QHash<QString, int>& TQuery::FieldIndexMap() const
{
    if (!FFieldsIndexed) {
        for (int i = 0; i < FFields.size(); ++i)
            FFieldIndex.insert(FFields[i].Name.toLower(), FFieldIndex.value(FFields[i].Name.toLower(), i));
        FFieldsIndexed = true;
    }
    return FFieldIndex;
}

void TQuery::Unprepare()
{
    Close();
    FStatement.reset();
    FFields.clear();
    FFieldsTyped = false;
    FFieldIndex.clear();
    FFieldsIndexed = false;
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
    FRow.clear();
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
        FRow.assign(size_t(FFields.size()), TRowValue());
        return;
    }
    FEof = true;
    FRow.clear();
    if (rc != SQLITE_DONE)
        Fail(QStringLiteral("Reading"));
}

const TQuery::TRowValue& TQuery::RowValue(int column) const
{
    TRowValue& taken = FRow[size_t(column)];
    if (!taken.Value) {
        taken.Value = sqlite3_column_value(FStatement.get(), column);
        taken.Type = sqlite3_value_type(taken.Value);
    }
    return taken;
}

bool TQuery::HasField(const QString& name) const
{
    return FieldIndexMap().contains(name.toLower());
}

QList<TFieldDef> TQuery::Fields() const
{
    if (!FFieldsTyped && FStatement) {
        for (int i = 0; i < FFields.size(); ++i) {
            const char* declared = sqlite3_column_decltype(FStatement.get(), i);
            FFields[i].Type = FieldTypeOfDeclared(QString::fromUtf8(declared ? declared : ""));
        }
        FFieldsTyped = true;
    }
    return FFields;
}

int TQuery::FieldIndex(const QString& name) const
{
    const QHash<QString, int>& index = FieldIndexMap();
    const auto found = index.constFind(name.toLower());
    if (found == index.constEnd())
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
    const TRowValue& value = RowValue(column);
    return TDbValue(value.Value, value.Type, FFields[column].Name, FDatabaseFile);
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
    return RowValue(column).Type == SQLITE_NULL;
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
