#include "platform/uCommandLineParser.h"
#include <algorithm>

namespace {

QString Written(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString Term(const TOptionSpec& option)
{
    QStringList names;
    for (const QString& name : option.Names)
        names << Written(name);
    QString term = names.join(QStringLiteral(", "));
    if (!option.ValueName.isEmpty())
        term += QLatin1Char(' ') + option.ValueName;
    return term;
}

const char* KindText(ECommandLineSyntax::TKind kind)
{
    switch (kind) {
    case ECommandLineSyntax::TKind::UnknownOption:
        return "unknown option";
    case ECommandLineSyntax::TKind::MissingValue:
        return "missing value";
    case ECommandLineSyntax::TKind::UnexpectedValue:
        return "unexpected value";
    }
    return "";
}

} // namespace

ECommandLineSyntax::ECommandLineSyntax(TKind kind, const QString& option)
    : Exception(QStringLiteral("%1: %2").arg(QLatin1String(KindText(kind)), option)), FKind(kind), FOption(option)
{
}

std::string EnglishSyntaxMessage(const ECommandLineSyntax& e)
{
    const std::string option = e.Option().toStdString();
    switch (e.Kind()) {
    case ECommandLineSyntax::TKind::UnknownOption:
        return "unknown option: " + option;
    case ECommandLineSyntax::TKind::MissingValue:
        return option + " needs a value";
    case ECommandLineSyntax::TKind::UnexpectedValue:
        return option + " takes no value";
    }
    return option;
}

TCommandLineParser::TCommandLineParser(const QList<TOptionSpec>& options) : FOptions(options)
{
    FParser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    FParser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const TOptionSpec& spec : FOptions) {
        QCommandLineOption option(spec.Names);
        if (!spec.ValueName.isEmpty())
            option.setValueName(spec.ValueName);
        FParser.addOption(option);
    }
}

const TOptionSpec* TCommandLineParser::Find(const QString& name) const
{
    for (const TOptionSpec& spec : FOptions)
        if (spec.Names.contains(name))
            return &spec;
    return nullptr;
}

// QCommandLineParser takes any next argument as a value, even "--port", and
// tells its errors in English sentences: the faults are found here first.
void TCommandLineParser::CheckValues(const QStringList& arguments) const
{
    auto isOption = [this](const QString& argument) {
        if (argument.startsWith(QLatin1String("--")))
            return argument.size() > 2 && Find(argument.mid(2).section(QLatin1Char('='), 0, 0)) != nullptr;
        return argument.size() == 2 && argument[0] == QLatin1Char('-') && Find(argument.mid(1)) != nullptr;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--"))
            return;
        if (argument.startsWith(QLatin1String("--"))) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            const TOptionSpec* spec = Find(name);
            if (spec == nullptr || name.size() < 2)
                throw ECommandLineSyntax(ECommandLineSyntax::TKind::UnknownOption, QStringLiteral("--") + name);
            if (spec->ValueName.isEmpty() && equals >= 0)
                throw ECommandLineSyntax(ECommandLineSyntax::TKind::UnexpectedValue, QStringLiteral("--") + name);
            if (!spec->ValueName.isEmpty() && equals < 0) {
                if (i + 1 >= arguments.size() || isOption(arguments[i + 1]))
                    throw ECommandLineSyntax(ECommandLineSyntax::TKind::MissingValue, QStringLiteral("--") + name);
                ++i;
            }
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            for (const QChar letter : argument.mid(1)) {
                const TOptionSpec* spec = Find(QString(letter));
                if (spec == nullptr)
                    throw ECommandLineSyntax(ECommandLineSyntax::TKind::UnknownOption, QStringLiteral("-") + letter);
                if (!spec->ValueName.isEmpty())
                    throw ECommandLineSyntax(ECommandLineSyntax::TKind::MissingValue, QStringLiteral("-") + letter);
            }
        }
    }
}

void TCommandLineParser::Parse(const QStringList& arguments)
{
    CheckValues(arguments);
    if (!FParser.parse(arguments)) {
        // Not reached for a table without short options that take values.
        const QStringList unknown = FParser.unknownOptionNames();
        throw ECommandLineSyntax(ECommandLineSyntax::TKind::UnknownOption,
                                 unknown.isEmpty() ? FParser.errorText() : Written(unknown.first()));
    }
}

QStringList TCommandLineParser::Given() const
{
    QStringList given;
    for (const TOptionSpec& spec : FOptions) {
        const QString name = *std::max_element(spec.Names.begin(), spec.Names.end(),
                                               [](const QString& a, const QString& b) { return a.size() < b.size(); });
        if (FParser.isSet(name))
            given << name;
    }
    return given;
}

QString WrapText(const QString& text, int indent, int width)
{
    const QString margin(indent, QLatin1Char(' '));
    QString result;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() >= width) {
            result += margin + line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        result += margin + line + QLatin1Char('\n');
    return result;
}

QString FormatOptionList(const QList<TOptionSpec>& options, int width)
{
    // Terms longer than this put their description on the next line.
    const qsizetype longestBeside = 28;
    qsizetype column = 0;
    for (const TOptionSpec& option : options) {
        const qsizetype length = 2 + Term(option).size();
        if (length <= longestBeside)
            column = std::max(column, length + 2);
    }
    QString result;
    for (const TOptionSpec& option : options) {
        const QString term = QStringLiteral("  ") + Term(option);
        const QString description = WrapText(option.Description, int(column), width);
        if (term.size() + 2 <= column && !description.isEmpty())
            result += term + description.mid(term.size());
        else
            result += term + QLatin1Char('\n') + description;
    }
    return result;
}
