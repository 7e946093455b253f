#include "documents/uToolsFormat.h"
#include <QLocale>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The user's locale as the C library would pick it, but read by ourselves:
// QCoreApplication calls setlocale(), so the C library's locale cannot be trusted.
QString UserLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

QString DecimalPointOf(const QString& localeName)
{
    QString name = localeName;
    const qsizetype cut = name.indexOf(QChar(u'.'));
    if (cut >= 0)
        name.truncate(cut);
    const qsizetype at = name.indexOf(QChar(u'@'));
    if (at >= 0)
        name.truncate(at);
    if (name.isEmpty() || name == u"C" || name == u"POSIX")
        return QStringLiteral(".");
    const QLocale locale(name);
    const QString point = locale.decimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

// Whether |value| lies exactly halfway between two neighbours with
// `precision` fractional digits: its lowest set bit is worth 2^-(precision+1),
// so that its exact decimal expansion ends in a 5 right after them.
bool IsExactTie(double value, int precision)
{
    const auto bits = std::bit_cast<std::uint64_t>(value) & 0x7FFFFFFFFFFFFFFFULL;
    if (bits == 0)
        return false;
    const int biased = static_cast<int>(bits >> 52);
    const std::uint64_t mantissa = (bits & 0xFFFFFFFFFFFFFULL) | (biased != 0 ? 1ULL << 52 : 0);
    const int lowestBit = (biased != 0 ? biased - 1075 : -1074) + std::countr_zero(mantissa);
    return lowestBit == -(precision + 1);
}

// The longest |value| with `precision` fractional digits: 309 integer digits, a
// carry, the point and one digit more for a tie.
constexpr size_t FixedRoom(int precision)
{
    return static_cast<size_t>(precision) + 330;
}

// Prices and quantities are small and have few digits: one multiplication
// rounds them as FixedHalfAway does. Below 2^52 every half is a double, and
// rounding the product keeps its order, so the product falls on the same side
// of a half as the exact value; only when it lands on one can the exact digits
// alone tell. Answers the length written at text, or 0 where they must.
size_t FixedFromProduct(char* text, double magnitude, int precision)
{
    constexpr std::array<double, 5> Scales{1, 10, 100, 1000, 10000};
    if (precision < 0 || precision >= int(Scales.size()))
        return 0;
    const double scaled = magnitude * Scales[size_t(precision)];
    if (!(scaled < 0x1p52)) // also NaN
        return 0;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole; // exact below 2^52
    if (fraction == 0.5)
        return 0;
    const auto rounded = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    const auto unit = static_cast<std::uint64_t>(Scales[size_t(precision)]);
    char* end = std::to_chars(text, text + 16, rounded / unit).ptr;
    if (precision > 0) {
        *end++ = '.';
        std::uint64_t rest = rounded % unit;
        for (int i = precision - 1; i >= 0; --i, rest /= 10)
            end[i] = char('0' + rest % 10);
        end += precision;
    }
    return static_cast<size_t>(end - text);
}

// |value| with `precision` fractional digits, rounded half away from zero on
// the exact binary value (0.125 -> 0.13; 2.675, stored as 2.67499..., -> 2.67),
// written at text (FixedRoom(precision) bytes); returns its length.
// The shortest correct digits come from to_chars; only an exact tie, which
// to_chars rounds to even, is written with one digit more and rounded up.
size_t FixedHalfAway(char* text, double value, int precision)
{
    const double magnitude = std::fabs(value);
    if (const size_t size = FixedFromProduct(text, magnitude, precision))
        return size;
    const bool tie = IsExactTie(magnitude, precision);
    // One byte kept free in front for a carry out of the first digit.
    char* const digits = text + 1;
    const auto result = std::to_chars(digits, text + FixedRoom(precision), magnitude, std::chars_format::fixed,
                                      tie ? precision + 1 : precision);
    if (result.ec != std::errc())
        throw EFormatError(QStringLiteral("Cannot format a floating-point value"));
    auto size = static_cast<size_t>(result.ptr - digits);
    if (!tie) {
        std::memmove(text, digits, size);
        return size;
    }
    --size; // the 5
    if (precision == 0)
        --size; // the point
    int i = static_cast<int>(size) - 1;
    for (; i >= 0; --i) {
        char& digit = digits[i];
        if (digit == '.')
            continue;
        if (digit != '9') {
            ++digit;
            break;
        }
        digit = '0';
    }
    if (i < 0) {
        text[0] = '1';
        return size + 1;
    }
    std::memmove(text, digits, size);
    return size;
}

// The number as "%.Nf" writes it, with "." as the decimal point. A result
// that rounds to zero keeps the sign of a negative value, as printf does.
// Like FixedHalfAway, with the sign and "nan" and "inf" as printf writes them;
// at text, FixedRoom(precision) + 1 bytes.
size_t FixedInto(char* text, double value, int precision)
{
    size_t size = 0;
    if (std::isnan(value)) {
        std::memcpy(text, "nan", 3);
        return 3;
    }
    if (std::signbit(value))
        text[size++] = '-';
    if (std::isinf(value)) {
        std::memcpy(text + size, "inf", 3);
        return size + 3;
    }
    return size + FixedHalfAway(text + size, value, precision);
}

std::string FixedText(double value, int precision)
{
    std::string text(FixedRoom(precision) + 1, '\0');
    text.resize(FixedInto(text.data(), value, precision));
    return text;
}

QString Format(const char* format, std::initializer_list<TFormatArg> args, const QString& decimalPoint)
{
    const TFormatArg* next = args.begin();
    QByteArray literal;
    QString out;
    auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            out += QString::fromUtf8(literal);
            literal.clear();
        }
    };
    auto takeArg = [&](TFormatArg::TKind kind, const char* conversion) -> const TFormatArg& {
        if (next == args.end())
            throw EFormatError(
                QStringLiteral("Format '%1' has more conversions than arguments").arg(QString::fromUtf8(format)));
        if (next->Kind() != kind)
            throw EFormatError(
                QStringLiteral("Format '%1' does not fit its argument").arg(QString::fromLatin1(conversion)));
        return *next++;
    };

    for (const char* p = format; *p;) {
        if (*p != '%') {
            literal += *p++;
            continue;
        }
        flushLiteral();
        const char* conversion = p++;
        if (*p == 's') {
            out += takeArg(TFormatArg::TKind::Text, "%s").Text();
            ++p;
        } else if (*p == 'd') {
            out += QString::number(takeArg(TFormatArg::TKind::Integer, "%d").Int());
            ++p;
        } else if (*p == '.' && p[1] >= '0' && p[1] <= '9') {
            int precision = 0;
            for (++p; *p >= '0' && *p <= '9'; ++p)
                precision = precision * 10 + (*p - '0');
            if (*p != 'f' || precision > 100)
                throw EFormatError(
                    QStringLiteral("Format '%1' has an unknown conversion").arg(QString::fromUtf8(format)));
            ++p;
            const std::string text = FixedText(takeArg(TFormatArg::TKind::Float, "%.Nf").Float(), precision);
            out += QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).replace(u'.', decimalPoint);
        } else if (!*p) {
            throw EFormatError(QStringLiteral("Format '%1' ends inside a conversion").arg(QString::fromUtf8(format)));
        } else {
            throw EFormatError(QStringLiteral("Format '%1' has the unknown conversion '%2'")
                                   .arg(QString::fromUtf8(format), QString::fromUtf8(conversion, 2)));
        }
    }
    flushLiteral();
    return out;
}

} // namespace

QString UserDecimalPoint()
{
    // QLocale is slow to make; the last answer is kept per thread.
    thread_local QString cachedName;
    thread_local QString cachedPoint;
    const QString name = UserLocaleName();
    if (cachedPoint.isEmpty() || name != cachedName) {
        cachedName = name;
        cachedPoint = DecimalPointOf(name);
    }
    return cachedPoint;
}

void AppendInteger(QByteArray& out, long long value)
{
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    AppendBytes(out, QByteArrayView(buffer.data(), result.ptr - buffer.data()));
}

void AppendFixed(QByteArray& out, double value, int precision, QByteArrayView decimalPoint)
{
    // Prices and quantities: a few digits, written on the stack, not the heap.
    constexpr int StackPrecision = 16;
    std::array<char, FixedRoom(StackPrecision) + 1> stack;
    std::string heap;
    char* text = stack.data();
    if (precision > StackPrecision) {
        heap.resize(FixedRoom(precision) + 1);
        text = heap.data();
    }
    const auto size = static_cast<qsizetype>(FixedInto(text, value, precision));
    const QByteArrayView written(text, size);
    const qsizetype point = written.indexOf('.');
    if (point < 0) {
        AppendBytes(out, written);
        return;
    }
    // One growth of out for the three parts.
    const qsizetype at = out.size();
    out.resize(at + size - 1 + decimalPoint.size());
    char* to = out.data() + at;
    std::memcpy(to, text, size_t(point));
    to += point;
    if (!decimalPoint.isEmpty())
        std::memcpy(to, decimalPoint.data(), size_t(decimalPoint.size()));
    to += decimalPoint.size();
    std::memcpy(to, text + point + 1, size_t(size - point - 1));
}

QString FormatPlain(const char* format, std::initializer_list<TFormatArg> args)
{
    return Format(format, args, UserDecimalPoint());
}
