#pragma once
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

struct sqlite3_value;

// Reading one value of the current row. storageType is the value's SQLite
// type as the row came (SQLITE_INTEGER ... SQLITE_NULL), taken before any
// conversion. An empty value (NULL) reads as "", 0, 0.0, the zero date and
// time or false; anything that is not a value of the asked type throws
// EDatabaseValueError naming the column and the database file.
class TDbValue {
public:
    // value is a column of the current row (sqlite3_column_value: read only on
    // the connection's own thread); columnName and databaseFile must outlive it.
    TDbValue(sqlite3_value* value, int storageType, const QString& columnName, const QString& databaseFile);

    QString AsString() const;
    qint32 AsInteger() const;
    qint64 AsLargeInt() const; // a whole number of the value's own storage only (a row id)
    // The UTF-8 bytes of a value stored as text (empty for NULL), valid until
    // the row changes; false for a value stored otherwise.
    bool Utf8Text(QByteArrayView& bytes) const;
    double AsFloat() const;
    QDateTime AsDateTime() const; // UTC-spec, so that no local clock change moves it
    bool AsBoolean() const;

private:
    [[noreturn]] void Fail(const char* what) const;
    QString Text() const;

    sqlite3_value* FValue;
    int FType;
    const QString& FName;
    const QString& FFile;
};

// 1899-12-30 00:00:00, what an empty date and time reads as.
QDateTime ZeroDateTime();
