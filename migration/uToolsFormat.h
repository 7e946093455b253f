#pragma once
#include "uException.h"
#include <QByteArray>
#include <QString>
#include <initializer_list>

// One argument of the printf-style formatters below.
class TFormatArg {
public:
    enum class TKind { Integer, Unsigned, Float, Text };
    TFormatArg(int v) : FKind(TKind::Integer), FInt(v) {}
    TFormatArg(long v) : FKind(TKind::Integer), FInt(v) {}
    TFormatArg(long long v) : FKind(TKind::Integer), FInt(v) {}
    TFormatArg(unsigned v) : FKind(TKind::Unsigned), FUInt(v) {}
    TFormatArg(unsigned long v) : FKind(TKind::Unsigned), FUInt(v) {}
    TFormatArg(unsigned long long v) : FKind(TKind::Unsigned), FUInt(v) {}
    TFormatArg(double v) : FKind(TKind::Float), FFloat(v) {}
    TFormatArg(const QString& v) : FKind(TKind::Text), FText(v) {}
    TFormatArg(const char* v) : FKind(TKind::Text), FText(QString::fromUtf8(v)) {}

    TKind Kind() const { return FKind; }
    long long Int() const { return FInt; }
    unsigned long long UInt() const { return FUInt; }
    double Float() const { return FFloat; }
    const QString& Text() const { return FText; }

private:
    TKind FKind;
    long long FInt = 0;
    unsigned long long FUInt = 0;
    double FFloat = 0;
    QString FText;
};

// A format that does not fit its arguments (a programming error).
class EFormatError : public Exception {
public:
    using Exception::Exception;
};

// printf-style formatting (%s %d %u %x %f %.Nf %%, width and flags) with the
// number settings of the user's locale (LC_ALL, LC_NUMERIC, LANG), built on
// QLocale, never on the C library's locale. Rounds the exact binary value half
// away from zero. FormatWithDot uses "." as the decimal separator on every locale.
QString FormatPlain(const char* format, std::initializer_list<TFormatArg> args);
QString FormatWithDot(const char* format, std::initializer_list<TFormatArg> args);

// The decimal separator FormatPlain uses. It cannot change during a run: a job
// that writes many numbers looks it up once per document.
QString UserDecimalPoint();
// "%d" and "%.Nf" (rounded as above) appended to 8-bit document text;
// decimalPoint is the separator as the document holds it.
void AppendInteger(QByteArray& out, long long value);
void AppendFixed(QByteArray& out, double value, int precision, QByteArrayView decimalPoint);
