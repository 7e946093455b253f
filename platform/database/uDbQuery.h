#pragma once
#include "platform/database/uDatabase.h"
#include "platform/database/uDbErrors.h"
#include "platform/database/uDbFieldType.h"
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <vector>

class TDbValue;
struct sqlite3_stmt;
struct sqlite3_value;

// An SQL query on a database. Open runs it and stands on the first row;
// Next steps on; Eof tells the end. Column names are found without regard to
// case, the first column of a name winning. The database must outlive the query.
class TQuery final : public TDbStatementUser {
public:
    TQuery(TDatabase& database, const QString& sql);
    ~TQuery();
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;

    const QString& Sql() const { return FSql; }

    // Throws EDatabaseQueryError (a missing table, a syntax error, a folder
    // reference without a database).
    void Prepare();
    bool Prepared() const { return FStatement != nullptr; }
    void Unprepare() override;

    void Open(); // prepares when needed; does nothing while the query is open
    void Close();
    bool Eof() const { return FEof; }
    void Next();

    // Valid once prepared.
    bool HasField(const QString& name) const;
    QList<TFieldDef> Fields() const;
    // The columns' names alone, without their types.
    int FieldCount() const { return int(FFields.size()); }
    const QString& FieldName(int column) const { return FFields[column].Name; }

    // The column a name reads (valid once prepared); EDatabaseFieldError when
    // there is none. For reading many rows without looking the name up each time.
    int FieldIndex(const QString& name) const;

    // Values of the current row; EDatabaseFieldError for an unknown column,
    // EDatabaseValueError for a value of another kind.
    QString AsString(const QString& name) const;
    qint32 AsInteger(const QString& name) const;
    bool IsNull(int column) const;
    QString AsString(int column) const;
    qint32 AsInteger(int column) const;
    double AsFloat(int column) const;
    qint64 AsLargeInt(int column) const;
    QDateTime AsDateTime(int column) const;
    bool AsBoolean(int column) const;
    // See TDbValue::Utf8Text: text without the detour through QString.
    bool AsUtf8Text(int column, QByteArrayView& bytes) const;

private:
    TDbValue Value(const QString& name) const;
    TDbValue Value(int column) const;
    void Step();
    [[noreturn]] void Fail(const QString& what) const;

    TDatabase& FDatabase;
    QString FSql;
    QString FDatabaseFile; // named in the messages about values
    TSqliteStatement FStatement;
    // The names are read at Prepare; the types and the lookup by name when
    // first asked for, so that a query read by column index pays for neither.
    const QHash<QString, int>& FieldIndexMap() const;
    mutable QList<TFieldDef> FFields;
    mutable bool FFieldsTyped = false;
    mutable QHash<QString, int> FFieldIndex; // lower-case name -> first column of it
    mutable bool FFieldsIndexed = false;
    // The values of the current row with their storage types, each taken when
    // its column is first read, before any conversion (reading a value as
    // another type converts it); a null value: not yet taken.
    struct TRowValue {
        sqlite3_value* Value = nullptr;
        int Type = 0;
    };
    const TRowValue& RowValue(int column) const;
    mutable std::vector<TRowValue> FRow;
    bool FActive = false;
    bool FEof = true;
};
