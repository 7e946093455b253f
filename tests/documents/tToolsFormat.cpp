#include "documents/uToolsFormat.h"
#include "tests/support/uTestSupport.h"
#include <clocale>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <iomanip>
#include <string>
#include <vector>

namespace {

// The locale variables as a test sets them; the others are cleared.
struct TLocaleEnv {
    TLocaleEnv(const char* lcAll, const char* lcNumeric, const char* lang)
        : All("LC_ALL", Value(lcAll)), Numeric("LC_NUMERIC", Value(lcNumeric)), Lang("LANG", Value(lang))
    {
    }
    static std::optional<QByteArray> Value(const char* v)
    {
        return v ? std::optional<QByteArray>(QByteArray(v)) : std::nullopt;
    }
    TScopedEnv All, Numeric, Lang;
};

// |value| rounded half away from zero to `precision` digits, told from the C
// library's exact digits (30 beyond the ones kept): a reference that shares
// no code with the formatter.
std::string HalfAwayFromPrintf(double value, int precision)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", precision + 30, std::fabs(value));
    std::string digits(buffer);
    const size_t point = digits.find('.');
    const size_t keep = precision > 0 ? point + 1 + size_t(precision) : point;
    const std::string tail = digits.substr(point + 1 + size_t(precision));
    std::string kept = digits.substr(0, keep);
    if (tail[0] >= '5') {
        size_t i = kept.size();
        while (i > 0) {
            --i;
            if (kept[i] == '.')
                continue;
            if (kept[i] != '9') {
                ++kept[i];
                break;
            }
            kept[i] = '0';
            if (i == 0)
                kept.insert(kept.begin(), '1');
        }
    }
    return (std::signbit(value) ? "-" : "") + kept;
}

} // namespace

TEST(Format, DecimalSeparatorFollowsTheFirstSetLocaleVariable)
{
    struct TCase {
        const char* LcAll;
        const char* LcNumeric;
        const char* Lang;
        const char* Expected;
    };
    const TCase cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "12,50"},
        {nullptr, nullptr, "en_US.UTF-8", "12.50"},
        {nullptr, nullptr, "de_CH.UTF-8", "12.50"},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", "12,50"},
        {"en_US.UTF-8", "de_DE.UTF-8", "de_DE", "12.50"},
        {"", "", "de_DE@euro", "12,50"}, // empty counts as not set
        {nullptr, nullptr, nullptr, "12.50"},
        {"C", nullptr, "de_DE", "12.50"},
        {"POSIX", nullptr, nullptr, "12.50"},
    };
    for (const TCase& c : cases) {
        TLocaleEnv env(c.LcAll, c.LcNumeric, c.Lang);
        EXPECT_EQ(FormatPlain("%.2f", {12.5}), QString::fromLatin1(c.Expected))
            << (c.LcAll ? c.LcAll : "-") << " " << (c.LcNumeric ? c.LcNumeric : "-") << " " << (c.Lang ? c.Lang : "-");
        QByteArray dotted;
        AppendFixed(dotted, 12.5, 2, ".");
        EXPECT_EQ(dotted, "12.50");
    }
}

TEST(Format, IgnoresTheCLibraryLocale)
{
    TLocaleEnv env(nullptr, nullptr, "en_US.UTF-8");
    // Whatever the C library was switched to, the environment decides.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FormatPlain("%.1f", {1.5}), QStringLiteral("1.5"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Format, RoundsTheExactBinaryValueHalfAwayFromZero)
{
    const TLocaleEnv dot("C", nullptr, nullptr);
    struct TCase {
        double Value;
        const char* Format;
        const char* Expected;
    };
    const TCase cases[] = {
        {0.125, "%.2f", "0.13"}, // exactly representable tie: away from zero
        {-0.125, "%.2f", "-0.13"},
        {2.675, "%.2f", "2.67"}, // stored as 2.67499999...
        {1.005, "%.2f", "1.00"}, // stored as 1.00499999...
        {0.5, "%.0f", "1"},
        {1.5, "%.0f", "2"},
        {2.5, "%.0f", "3"},
        {9.995, "%.2f", "9.99"},   // stored below the tie
        {9.9951, "%.2f", "10.00"}, // carry into a new digit
        {99.5, "%.0f", "100"},
        {12.5, "%.2f", "12.50"},
        {1.0 / 3.0, "%.6f", "0.333333"},
        {1e22, "%.0f", "10000000000000000000000"},
        {5e-324, "%.2f", "0.00"},
        {-0.001, "%.2f", "-0.00"},
        {3.0, "%.3f", "3.000"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatPlain(c.Format, {c.Value}), QString::fromLatin1(c.Expected)) << c.Format << " " << c.Value;
}

TEST(Format, TextAndIntegersInTheirPlaces)
{
    const TLocaleEnv dot("C", nullptr, nullptr);
    EXPECT_EQ(FormatPlain("%d|%d", {-7, -9000000000LL}), QStringLiteral("-7|-9000000000"));
    EXPECT_EQ(FormatPlain("\u00fc %d", {1}), QStringLiteral("\u00fc 1"));
    EXPECT_EQ(FormatPlain("<%s>%s</%s>", {"a", "b&c", "a"}), QStringLiteral("<a>b&c</a>"));
    EXPECT_EQ(FormatPlain("%s %s", {QStringLiteral("\u00e4\u20ac"), "x"}), QStringLiteral("\u00e4\u20ac x"));
}

TEST(Format, WrongArgumentsThrow)
{
    const TLocaleEnv dot("C", nullptr, nullptr);
    EXPECT_THROW(FormatPlain("%d %d", {1}), EFormatError);
    EXPECT_THROW(FormatPlain("%d", {"text"}), EFormatError);
    EXPECT_THROW(FormatPlain("%s", {1.5}), EFormatError);
    EXPECT_THROW(FormatPlain("%q", {1}), EFormatError);
    EXPECT_THROW(FormatPlain("%", {}), EFormatError);
    EXPECT_THROW(FormatPlain("%.2f", {2}), EFormatError);
}

TEST(Format, AppendedNumbersMatchTheFormatter)
{
    const TLocaleEnv dot("C", nullptr, nullptr);
    const double values[] = {0.0,
                             -0.0,
                             12.5,
                             0.125,
                             -0.125,
                             2.675,
                             1.005,
                             9.995,
                             9.9951,
                             0.005,
                             0.015,
                             0.025,
                             1e22,
                             5e-324,
                             -0.001,
                             123456.785,
                             0.375,
                             1.0 / 3.0,
                             4503599627370495.5,
                             1e300};
    for (const double value : values) {
        for (const int precision : {0, 1, 2, 3}) {
            QByteArray out;
            AppendFixed(out, value, precision, ",");
            const QByteArray format = "%." + QByteArray::number(precision) + "f";
            QByteArray expected = FormatPlain(format.constData(), {value}).toLatin1();
            expected.replace('.', ',');
            EXPECT_EQ(out, expected) << value << " " << precision;
        }
    }
    QByteArray out;
    AppendInteger(out, -2147483648LL);
    AppendInteger(out, 7);
    EXPECT_EQ(out, "-21474836487");
}

TEST(Format, PricesAndQuantitiesRoundLikeTheirExactDigits)
{
    const TLocaleEnv dot("C", nullptr, nullptr);
    const auto check = [](double magnitude, int precision) -> testing::AssertionResult {
        for (const double value : {magnitude, -magnitude}) {
            QByteArray out;
            AppendFixed(out, value, precision, ".");
            const std::string expected = HalfAwayFromPrintf(value, precision);
            if (out.toStdString() != expected)
                return testing::AssertionFailure() << std::setprecision(17) << value << " to " << precision
                                                   << " digits: " << out.toStdString() << " instead of " << expected;
        }
        return testing::AssertionSuccess();
    };
    for (int precision = 0; precision <= 5; ++precision) {
        const double unit = std::pow(10.0, precision);
        // Each tie with these digits, and the doubles right beside it: where one
        // multiplication by the unit can land on the wrong side.
        for (int k = 0; k < 200000; k += 11) {
            const double tie = (k + 0.5) / unit;
            for (const double value : {k / unit, tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)})
                ASSERT_TRUE(check(value, precision));
        }
        // Large amounts, up to and past the size where the product's error reaches a digit.
        for (double v = 1e6; v < 1e15; v *= 3.7)
            for (const double value : {v, v + 0.005, v + 0.125, v + 0.994999, std::nextafter(v + 0.5, 0.0)})
                ASSERT_TRUE(check(value, precision));
        for (const double value : {0.0, 5e-324, 1e-300, 0.004999999999999999, 0.995, 1.115, 2.675, 1e15 + 0.5})
            ASSERT_TRUE(check(value, precision));
    }
}
