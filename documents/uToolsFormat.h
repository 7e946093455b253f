#pragma once
#include "platform/uException.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstring>
#include <initializer_list>

// Appends the bytes (which must not lie in out): a resize and a copy, a third
// of what QByteArray::append's general insert costs for the many short pieces
// a document is made of.
inline void AppendBytes(QByteArray& out, QByteArrayView bytes)
{
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(out.data() + at, bytes.data(), size_t(bytes.size()));
}

// One argument of the formatters below.
class TFormatArg {
public:
    enum class TKind { Integer, Float, Text };
    TFormatArg(int v) : FKind(TKind::Integer), FInt(v) {}
    TFormatArg(long v) : FKind(TKind::Integer), FInt(v) {}
    TFormatArg(long long v) : FKind(TKind::Integer), FInt(v) {}
    TFormatArg(double v) : FKind(TKind::Float), FFloat(v) {}
    TFormatArg(const QString& v) : FKind(TKind::Text), FText(v) {}
    TFormatArg(const char* v) : FKind(TKind::Text), FText(QString::fromUtf8(v)) {}

    TKind Kind() const { return FKind; }
    long long Int() const { return FInt; }
    double Float() const { return FFloat; }
    const QString& Text() const { return FText; }

private:
    TKind FKind;
    long long FInt = 0;
    double FFloat = 0;
    QString FText;
};

// A format that does not fit its arguments (a programming error).
class EFormatError : public Exception {
public:
    using Exception::Exception;
};

// The printf conversions the documents and captions use: "%s" (text), "%d"
// (an integer) and "%.Nf" (a number with N fractional digits, rounded on the
// exact binary value half away from zero), with the decimal separator of the
// user's locale (LC_ALL, LC_NUMERIC, LANG), read through QLocale, never
// through the C library's locale. Documents write a "." on every locale with
// AppendFixed.
QString FormatPlain(const char* format, std::initializer_list<TFormatArg> args);

// The decimal separator FormatPlain uses. It cannot change during a run: a job
// that writes many numbers looks it up once per document.
QString UserDecimalPoint();
// "%d" and "%.Nf" (rounded as above) appended to 8-bit document text;
// decimalPoint is the separator as the document holds it.
void AppendInteger(QByteArray& out, long long value);
void AppendFixed(QByteArray& out, double value, int precision, QByteArrayView decimalPoint);
