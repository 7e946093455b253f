#pragma once
#include "platform/uException.h"
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <string>

// One option of a program's command line and its entry in the usage text.
struct TOptionSpec {
    QStringList Names;   // "h" is written -h, "help" --help
    QString ValueName;   // the value's placeholder; empty for a switch
    QString Description; // one paragraph, wrapped into the usage text
};

// A command line that its option table does not allow.
class ECommandLineSyntax : public Exception {
public:
    enum class TKind { UnknownOption, MissingValue, UnexpectedValue };
    ECommandLineSyntax(TKind kind, const QString& option);
    TKind Kind() const { return FKind; }
    // As written, with its dashes: "--fast", "-x".
    const QString& Option() const { return FOption; }

private:
    TKind FKind;
    QString FOption;
};

// The fault in English, for the tools beside the program (the reference server, the
// sample maker); the program itself says it in the user's language.
std::string EnglishSyntaxMessage(const ECommandLineSyntax& e);

// Reads a command line against a table of options, the way Linux programs do:
// "--name=value" and "--name value", short switches that may be run together
// ("-hV"), options anywhere among the arguments, "--" ends the options.
class TCommandLineParser {
public:
    explicit TCommandLineParser(const QList<TOptionSpec>& options);

    // arguments: the program name first. Throws ECommandLineSyntax.
    void Parse(const QStringList& arguments);

    bool IsSet(const QString& name) const { return FParser.isSet(name); }
    // The value given last.
    QString Value(const QString& name) const { return FParser.value(name); }
    QStringList Positional() const { return FParser.positionalArguments(); }
    // The longest name of each option given, in the table's order.
    QStringList Given() const;

private:
    const TOptionSpec* Find(const QString& name) const;
    void CheckValues(const QStringList& arguments) const;

    QList<TOptionSpec> FOptions;
    QCommandLineParser FParser;
};

// The options' entries of a usage text: "  --name VALUE" and the description
// beside it from a common column, wrapped to stay below width columns.
QString FormatOptionList(const QList<TOptionSpec>& options, int width = 80);
// text wrapped at spaces to stay below width columns, each line indented.
QString WrapText(const QString& text, int indent, int width = 80);
