#include "documents/uToolsFormat.h"
#include <QLocale>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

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

// |value| with `precision` fractional digits, rounded half away from zero on
// the exact binary value (0.125 -> 0.13; 2.675, stored as 2.67499..., -> 2.67).
// The shortest correct digits come from to_chars; only an exact tie, which
// to_chars rounds to even, is written with one digit more and rounded up.
std::string FixedHalfAway(double value, int precision)
{
    const double magnitude = std::fabs(value);
    const bool tie = IsExactTie(magnitude, precision);
    std::string text(static_cast<size_t>(precision) + 330, '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed,
                                      tie ? precision + 1 : precision);
    if (result.ec != std::errc())
        throw EFormatError(QStringLiteral("Cannot format a floating-point value"));
    text.resize(static_cast<size_t>(result.ptr - text.data()));
    if (!tie)
        return text;
    text.pop_back(); // the 5
    if (precision == 0)
        text.pop_back(); // the point
    int i = static_cast<int>(text.size()) - 1;
    for (; i >= 0; --i) {
        char& digit = text[static_cast<size_t>(i)];
        if (digit == '.')
            continue;
        if (digit != '9') {
            ++digit;
            break;
        }
        digit = '0';
    }
    if (i < 0)
        text.insert(text.begin(), '1');
    return text;
}

// The number as "%.Nf" writes it, with "." as the decimal point. A result
// that rounds to zero keeps the sign of a negative value, as printf does.
std::string FixedText(double value, int precision)
{
    if (std::isnan(value))
        return "nan";
    std::string text = std::isinf(value) ? std::string("inf") : FixedHalfAway(value, precision);
    if (std::signbit(value))
        text.insert(text.begin(), '-');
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
    const std::string text = FixedText(value, precision);
    const size_t point = text.find('.');
    if (point == std::string::npos) {
        AppendBytes(out, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        return;
    }
    AppendBytes(out, QByteArrayView(text.data(), static_cast<qsizetype>(point)));
    AppendBytes(out, decimalPoint);
    AppendBytes(out, QByteArrayView(text.data() + point + 1, static_cast<qsizetype>(text.size() - point - 1)));
}

QString FormatPlain(const char* format, std::initializer_list<TFormatArg> args)
{
    return Format(format, args, UserDecimalPoint());
}
