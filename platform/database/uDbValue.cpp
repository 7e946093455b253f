#include "platform/database/uDbValue.h"
#include "platform/database/uDbErrors.h"
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <sqlite3.h>

QDateTime ZeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

TDbValue::TDbValue(sqlite3_value* value, int storageType, const QString& columnName, const QString& databaseFile)
    : FValue(value), FType(storageType), FName(columnName), FFile(databaseFile)
{
}

QString TDbValue::Text() const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(FValue));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(FValue));
}

void TDbValue::Fail(const char* what) const
{
    QString shown;
    switch (FType) {
    case SQLITE_INTEGER:
        shown = QString::number(sqlite3_value_int64(FValue));
        break;
    case SQLITE_FLOAT:
        shown = QString::number(sqlite3_value_double(FValue), 'g', 17);
        break;
    case SQLITE_BLOB:
        shown = QStringLiteral("(binary data)");
        break;
    default:
        shown = QLatin1Char('\'') + Text() + QLatin1Char('\'');
        break;
    }
    throw EDatabaseValueError(QStringLiteral("The value %1 of column \"%2\" in the database file \"%3\" is not %4")
                                  .arg(shown, FName, FFile, QString::fromLatin1(what)));
}

QString TDbValue::AsString() const
{
    switch (FType) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(FValue));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_value_double(FValue), 'g', 15);
    default:
        return Text();
    }
}

qint32 TDbValue::AsInteger() const
{
    constexpr const char* what = "a 32-bit integer";
    switch (FType) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER: {
        const sqlite3_int64 value = sqlite3_value_int64(FValue);
        if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
            Fail(what);
        return static_cast<qint32>(value);
    }
    case SQLITE_FLOAT: {
        const double value = sqlite3_value_double(FValue);
        if (!std::isfinite(value) || value != std::trunc(value) || value < std::numeric_limits<qint32>::min() ||
            value > std::numeric_limits<qint32>::max())
            Fail(what);
        return static_cast<qint32>(value);
    }
    case SQLITE_TEXT: {
        const QString text = Text().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const qint32 value = text.toInt(&ok, 10);
        if (!ok)
            Fail(what);
        return value;
    }
    default:
        Fail(what);
    }
}

bool TDbValue::Utf8Text(QByteArrayView& bytes) const
{
    if (FType == SQLITE_NULL) {
        bytes = QByteArrayView();
        return true;
    }
    if (FType != SQLITE_TEXT)
        return false;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(FValue));
    bytes = QByteArrayView(text, sqlite3_value_bytes(FValue));
    return true;
}

qint64 TDbValue::AsLargeInt() const
{
    if (FType == SQLITE_NULL)
        return 0;
    if (FType != SQLITE_INTEGER)
        Fail("a 64-bit integer");
    return sqlite3_value_int64(FValue);
}

double TDbValue::AsFloat() const
{
    constexpr const char* what = "a floating-point number";
    switch (FType) {
    case SQLITE_NULL:
        return 0.0;
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_value_int64(FValue));
    case SQLITE_FLOAT:
        return sqlite3_value_double(FValue);
    case SQLITE_TEXT: {
        // Stored numbers use "." whatever the locale of the machine that wrote them.
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        const QString text = Text().trimmed();
        if (text.isEmpty())
            return 0.0;
        if (!number.match(text).hasMatch())
            Fail(what);
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            Fail(what);
        return value;
    }
    default:
        Fail(what);
    }
}

QDateTime TDbValue::AsDateTime() const
{
    constexpr const char* what = "a date and time (YYYY-MM-DD HH:MM:SS)";
    if (FType == SQLITE_NULL)
        return ZeroDateTime();
    if (FType != SQLITE_TEXT)
        Fail(what);
    const QString text = Text().trimmed();
    if (text.isEmpty())
        return ZeroDateTime();
    static const QRegularExpression stamp(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?$"));
    const QRegularExpressionMatch match = stamp.match(text);
    if (!match.hasMatch())
        Fail(what);
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    int milliseconds = 0;
    if (match.hasCaptured(7))
        milliseconds = (match.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), milliseconds);
    if (!date.isValid() || !time.isValid())
        Fail(what);
    return QDateTime(date, time, Qt::UTC);
}

bool TDbValue::AsBoolean() const
{
    constexpr const char* what = "a boolean (0, 1, true or false)";
    switch (FType) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER: {
        const sqlite3_int64 value = sqlite3_value_int64(FValue);
        if (value != 0 && value != 1)
            Fail(what);
        return value == 1;
    }
    case SQLITE_TEXT: {
        const QString text = Text().trimmed();
        if (text.isEmpty() || text == QLatin1String("0") ||
            text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        Fail(what);
    }
    default:
        Fail(what);
    }
}
