#include "platform/uCommandLineParser.h"
#include <gtest/gtest.h>
#include <optional>

namespace {

using TKind = ECommandLineSyntax::TKind;

const QList<TOptionSpec> Options = {
    {{QStringLiteral("h"), QStringLiteral("help")}, QString(), QStringLiteral("print this text")},
    {{QStringLiteral("v"), QStringLiteral("verbose")}, QString(), QStringLiteral("tell more")},
    {{QStringLiteral("user")}, QStringLiteral("NAME"), QStringLiteral("the user")},
    {{QStringLiteral("report")}, QStringLiteral("FILE"), QStringLiteral("where the report goes")},
};

struct TSyntaxError {
    TKind Kind;
    const char* Option;
};

TEST(CommandLineParser, OptionFormsAsLinuxProgramsTakeThem)
{
    struct TCase {
        const char* Name;
        QStringList Args; // after the program name
        QStringList Given = {};
        QString User = {};
        QString Report = {};
        QStringList Positional = {};
        std::optional<TSyntaxError> Error = std::nullopt;
    };
    const TCase cases[] = {
        {.Name = "value after a space", .Args = {"--user", "anna"}, .Given = {"user"}, .User = "anna"},
        {.Name = "value after =", .Args = {"--user=anna"}, .Given = {"user"}, .User = "anna"},
        {.Name = "= inside the value", .Args = {"--report=a=b.json"}, .Given = {"report"}, .Report = "a=b.json"},
        {.Name = "empty value after =", .Args = {"--user="}, .Given = {"user"}, .User = ""},
        {.Name = "- is a value", .Args = {"--report", "-"}, .Given = {"report"}, .Report = "-"},
        {.Name = "the last value counts", .Args = {"--user", "a", "--user", "b"}, .Given = {"user"}, .User = "b"},
        {.Name = "short switches run together", .Args = {"-vh"}, .Given = {"help", "verbose"}},
        {.Name = "options after an argument", .Args = {"x", "--verbose"}, .Given = {"verbose"}, .Positional = {"x"}},
        {.Name = "-- ends the options", .Args = {"--", "--user", "-h"}, .Positional = {"--user", "-h"}},
        {.Name = "a lone - is an argument", .Args = {"-"}, .Positional = {"-"}},
        {.Name = "unknown long option",
         .Args = {"--user", "a", "--fast"},
         .Error = TSyntaxError{TKind::UnknownOption, "--fast"}},
        {.Name = "unknown option with a value",
         .Args = {"--fast=1"},
         .Error = TSyntaxError{TKind::UnknownOption, "--fast"}},
        {.Name = "unknown short option in a group", .Args = {"-vx"}, .Error = TSyntaxError{TKind::UnknownOption, "-x"}},
        {.Name = "single dash word", .Args = {"-user"}, .Error = TSyntaxError{TKind::UnknownOption, "-u"}},
        {.Name = "value missing at the end", .Args = {"--user"}, .Error = TSyntaxError{TKind::MissingValue, "--user"}},
        {.Name = "an option is no value",
         .Args = {"--user", "--verbose"},
         .Error = TSyntaxError{TKind::MissingValue, "--user"}},
        {.Name = "an option after = is a value", .Args = {"--user=--verbose"}, .Given = {"user"}, .User = "--verbose"},
        {.Name = "a switch takes no value",
         .Args = {"--verbose=yes"},
         .Error = TSyntaxError{TKind::UnexpectedValue, "--verbose"}},
        {.Name = "an unknown option after -- is an argument", .Args = {"--", "--fast"}, .Positional = {"--fast"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCommandLineParser parser(Options);
        try {
            parser.Parse(QStringList{QStringLiteral("program")} + c.Args);
            EXPECT_FALSE(c.Error) << "accepted";
        } catch (const ECommandLineSyntax& e) {
            ASSERT_TRUE(c.Error) << e.Message().toStdString();
            EXPECT_EQ(e.Kind(), c.Error->Kind);
            EXPECT_EQ(e.Option(), QString::fromLatin1(c.Error->Option));
            continue;
        }
        QStringList given = parser.Given();
        given.sort();
        EXPECT_EQ(given, c.Given);
        EXPECT_EQ(parser.Value(QStringLiteral("user")), c.User);
        EXPECT_EQ(parser.Value(QStringLiteral("report")), c.Report);
        EXPECT_EQ(parser.Positional(), c.Positional);
    }
}

TEST(CommandLineParser, UsageEntriesWrapBelowTheWidthBesideTheirTerms)
{
    const QList<TOptionSpec> options = {
        {{QStringLiteral("h"), QStringLiteral("help")}, QString(), QStringLiteral("print this text")},
        {{QStringLiteral("report")},
         QStringLiteral("FILE"),
         QStringLiteral("writes a summary of the run as JSON into FILE, even when the run fails")},
        {{QStringLiteral("proxy-credentials")}, QStringLiteral("USER:PASSWORD"), QStringLiteral("demand these")},
    };
    EXPECT_EQ(FormatOptionList(options, 50), QStringLiteral("  -h, --help     print this text\n"
                                                            "  --report FILE  writes a summary of the run as\n"
                                                            "                 JSON into FILE, even when the\n"
                                                            "                 run fails\n"
                                                            "  --proxy-credentials USER:PASSWORD\n"
                                                            "                 demand these\n"));
}

} // namespace
