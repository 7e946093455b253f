#include "uToolsFormat.h"
#include "uCodePage.h"
#include "uException.h"
#include <QLocale>
#include <array>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <vector>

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

struct TSpec {
    bool LeftAlign = false;
    bool Plus = false;
    bool Space = false;
    bool ZeroPad = false;
    bool Alternate = false;
    int Width = 0;
    int Precision = -1;
    char Conversion = 0;
};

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

std::string ScientificOrGeneral(double value, int precision, char conversion)
{
    std::array<char, 1500> buffer{};
    const bool general = conversion == 'g' || conversion == 'G';
    const auto format = general ? std::chars_format::general : std::chars_format::scientific;
    if (general && precision == 0)
        precision = 1;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value), format, precision);
    if (result.ec != std::errc())
        throw EFormatError(QStringLiteral("Cannot format a floating-point value"));
    std::string text(buffer.data(), result.ptr);
    if (conversion == 'E' || conversion == 'G')
        for (char& c : text)
            if (c == 'e')
                c = 'E';
    return text;
}

QString Pad(const QString& body, const QString& sign, const TSpec& spec, bool numeric)
{
    const qsizetype length = sign.size() + body.size();
    if (length >= spec.Width)
        return sign + body;
    const QString fill(spec.Width - length, spec.ZeroPad && numeric && !spec.LeftAlign ? u'0' : u' ');
    if (spec.LeftAlign)
        return sign + body + QString(spec.Width - length, u' ');
    if (spec.ZeroPad && numeric)
        return sign + fill + body;
    return fill + sign + body;
}

QString SignOf(bool negative, const TSpec& spec)
{
    if (negative)
        return QStringLiteral("-");
    if (spec.Plus)
        return QStringLiteral("+");
    if (spec.Space)
        return QStringLiteral(" ");
    return {};
}

QString FormatInteger(const TFormatArg& arg, const TSpec& spec)
{
    unsigned long long magnitude = 0;
    bool negative = false;
    const bool isSigned = spec.Conversion == 'd' || spec.Conversion == 'i';
    switch (arg.Kind()) {
    case TFormatArg::TKind::Integer:
        if (isSigned && arg.Int() < 0) {
            negative = true;
            magnitude = 0ULL - static_cast<unsigned long long>(arg.Int());
        } else {
            magnitude = static_cast<unsigned long long>(arg.Int());
        }
        break;
    case TFormatArg::TKind::Unsigned:
        magnitude = arg.UInt();
        break;
    default:
        throw EFormatError(QStringLiteral("Format '%%%1' needs an integer argument").arg(QChar(spec.Conversion)));
    }
    const int base = spec.Conversion == 'x' || spec.Conversion == 'X' ? 16 : 10;
    QString body = QString::number(magnitude, base);
    if (spec.Conversion == 'X')
        body = body.toUpper();
    if (spec.Precision >= 0 && body.size() < spec.Precision)
        body.prepend(QString(spec.Precision - body.size(), u'0'));
    if (spec.Precision == 0 && magnitude == 0)
        body.clear();
    if (spec.Alternate && base == 16 && magnitude != 0)
        body.prepend(spec.Conversion == 'X' ? u"0X" : u"0x");
    TSpec padSpec = spec;
    if (spec.Precision >= 0)
        padSpec.ZeroPad = false;
    return Pad(body, isSigned ? SignOf(negative, spec) : QString(), padSpec, true);
}

QString FormatFloat(const TFormatArg& arg, const TSpec& spec, const QString& decimalPoint)
{
    double value = 0;
    switch (arg.Kind()) {
    case TFormatArg::TKind::Float: value = arg.Float(); break;
    case TFormatArg::TKind::Integer: value = static_cast<double>(arg.Int()); break;
    case TFormatArg::TKind::Unsigned: value = static_cast<double>(arg.UInt()); break;
    default:
        throw EFormatError(QStringLiteral("Format '%%%1' needs a numeric argument").arg(QChar(spec.Conversion)));
    }
    const bool upper = spec.Conversion == 'F' || spec.Conversion == 'E' || spec.Conversion == 'G';
    if (std::isnan(value) || std::isinf(value)) {
        QString body = std::isnan(value) ? QStringLiteral("nan") : QStringLiteral("inf");
        if (upper)
            body = body.toUpper();
        TSpec padSpec = spec;
        padSpec.ZeroPad = false;
        return Pad(body, SignOf(std::signbit(value) && !std::isnan(value), spec), padSpec, true);
    }
    const int precision = spec.Precision < 0 ? 6 : spec.Precision;
    std::string text;
    if (spec.Conversion == 'f' || spec.Conversion == 'F')
        text = FixedHalfAway(value, precision);
    else
        text = ScientificOrGeneral(value, precision, spec.Conversion);
    QString body = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    if (spec.Alternate && !body.contains(u'.') && !body.contains(u'e') && !body.contains(u'E'))
        body += u'.';
    body.replace(u'.', decimalPoint);
    // A result that rounds to zero keeps the sign of a negative value, as printf does.
    return Pad(body, SignOf(std::signbit(value), spec), spec, true);
}

QString FormatText(const TFormatArg& arg, const TSpec& spec)
{
    QString body;
    switch (arg.Kind()) {
    case TFormatArg::TKind::Text: body = arg.Text(); break;
    case TFormatArg::TKind::Integer: body = QString::number(arg.Int()); break;
    case TFormatArg::TKind::Unsigned: body = QString::number(arg.UInt()); break;
    default:
        throw EFormatError(QStringLiteral("Format '%s' needs a text argument"));
    }
    if (spec.Precision >= 0 && body.size() > spec.Precision)
        body.truncate(spec.Precision);
    return Pad(body, QString(), spec, false);
}

QString Format(const char* format, std::initializer_list<TFormatArg> args, const QString& decimalPoint)
{
    const std::vector<TFormatArg> list(args);
    size_t next = 0;
    QByteArray literal;
    QString out;
    auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            out += QString::fromUtf8(literal);
            literal.clear();
        }
    };
    auto takeArg = [&]() -> const TFormatArg& {
        if (next >= list.size())
            throw EFormatError(QStringLiteral("Format '%1' has more conversions than arguments")
                                   .arg(QString::fromUtf8(format)));
        return list[next++];
    };
    auto takeNumber = [&](const char*& p) {
        if (*p == '*') {
            ++p;
            const TFormatArg& a = takeArg();
            if (a.Kind() == TFormatArg::TKind::Integer)
                return static_cast<int>(a.Int());
            if (a.Kind() == TFormatArg::TKind::Unsigned)
                return static_cast<int>(a.UInt());
            throw EFormatError(QStringLiteral("Format '*' needs an integer argument"));
        }
        int n = 0;
        while (*p >= '0' && *p <= '9')
            n = n * 10 + (*p++ - '0');
        return n;
    };

    for (const char* p = format; *p;) {
        if (*p != '%') {
            literal += *p++;
            continue;
        }
        ++p;
        if (*p == '%') {
            literal += '%';
            ++p;
            continue;
        }
        flushLiteral();
        TSpec spec;
        for (;; ++p) {
            if (*p == '-') spec.LeftAlign = true;
            else if (*p == '+') spec.Plus = true;
            else if (*p == ' ') spec.Space = true;
            else if (*p == '0') spec.ZeroPad = true;
            else if (*p == '#') spec.Alternate = true;
            else break;
        }
        spec.Width = takeNumber(p);
        if (spec.Width < 0) {
            spec.LeftAlign = true;
            spec.Width = -spec.Width;
        }
        if (*p == '.') {
            ++p;
            spec.Precision = takeNumber(p);
        }
        while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't')
            ++p;
        spec.Conversion = *p;
        if (!*p)
            throw EFormatError(QStringLiteral("Format '%1' ends inside a conversion").arg(QString::fromUtf8(format)));
        ++p;
        switch (spec.Conversion) {
        case 'd': case 'i': case 'u': case 'x': case 'X':
            out += FormatInteger(takeArg(), spec);
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            out += FormatFloat(takeArg(), spec, decimalPoint);
            break;
        case 's':
            out += FormatText(takeArg(), spec);
            break;
        default:
            throw EFormatError(QStringLiteral("Format '%1' has the unknown conversion '%%%2'")
                                   .arg(QString::fromUtf8(format), QChar(spec.Conversion)));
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
    out.append(buffer.data(), result.ptr - buffer.data());
}

void AppendFixed(QByteArray& out, double value, int precision, QByteArrayView decimalPoint)
{
    if (std::isnan(value) || std::isinf(value)) {
        out.append(ToAnsi(FormatWithDot("%.*f", {precision, value})));
        return;
    }
    const std::string text = FixedHalfAway(value, precision);
    if (std::signbit(value))
        out.append('-');
    const size_t point = text.find('.');
    if (point == std::string::npos) {
        out.append(text.data(), static_cast<qsizetype>(text.size()));
        return;
    }
    out.append(text.data(), static_cast<qsizetype>(point));
    out.append(decimalPoint);
    out.append(text.data() + point + 1, static_cast<qsizetype>(text.size() - point - 1));
}

QString FormatPlain(const char* format, std::initializer_list<TFormatArg> args)
{
    return Format(format, args, UserDecimalPoint());
}

QString FormatWithDot(const char* format, std::initializer_list<TFormatArg> args)
{
    return Format(format, args, QStringLiteral("."));
}
