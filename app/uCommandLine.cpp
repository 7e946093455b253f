#include "app/uCommandLine.h"
#include "platform/uCommandLineParser.h"
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A way to start the program, as the usage text lists it.
struct TModeEntry {
    QString Synopsis;
    QString Description;
};

const TModeEntry WizardEntry{
    QStringLiteral("nivora-migration [/log]"),
    QStringLiteral("startet den Migrationsassistenten; mit /log oder --log bewahrt er jede Antwort des Servers als "
                   "Datei im aktuellen Ordner auf; ohne grafische Anzeige endet er mit Exit-Status 5")};
const TModeEntry VersionEntry{QStringLiteral("nivora-migration -V | --version"),
                              QStringLiteral("gibt die vierteilige Versionsnummer aus und endet mit Exit-Status 0")};
const TModeEntry HelpEntry{QStringLiteral("nivora-migration -h | --help"),
                           QStringLiteral("gibt diese Hilfe aus und endet mit Exit-Status 0; nach --batch oder "
                                          "--preview nur die Optionen dieser Betriebsart")};
const TModeEntry BatchEntry{QStringLiteral("nivora-migration --batch OPTIONEN"),
                            QStringLiteral("f\u00fchrt eine Migration ohne Fenster aus")};
const TModeEntry PreviewEntry{
    QStringLiteral("nivora-migration --preview ORDNER OPTIONEN"),
    QStringLiteral(
        "schreibt jedes Datendokument in ORDNER/<Modulschl\u00fcssel>.xml, genau die Bytes, die ein Lauf "
        "senden w\u00fcrde, aber mit leerem authkey; verbindet sich nicht, meldet sich nicht an und schreibt "
        "nichts in die Installation (die Auftragsarchive werden gelesen, wo sie liegen, nichts wird "
        "entpackt oder neu gepackt); Benutzer und Passwort sind nicht n\u00f6tig")};

// The options that choose what the program does.
const QList<TOptionSpec> ModeOptions = {
    {{QStringLiteral("h"), QStringLiteral("help")}, QString(), QString()},
    {{QStringLiteral("V"), QStringLiteral("version")}, QString(), QString()},
    {{QStringLiteral("batch")}, QString(), QString()},
    {{QStringLiteral("preview")}, QStringLiteral("ORDNER"), QString()},
};

// The options of batch and preview mode (--log also for the wizard).
const QList<TOptionSpec> RunOptions = {
    {{QStringLiteral("user")},
     QStringLiteral("NAME"),
     QStringLiteral("Benutzername beim Online-Dienst (f\u00fcr --batch n\u00f6tig)")},
    {{QStringLiteral("password-file")},
     QStringLiteral("DATEI"),
     QStringLiteral("das Passwort ist die erste Zeile der Datei ohne ihr Zeilenende (LF oder CR LF), bei \"-\" die "
                    "erste Zeile der Standardeingabe; ohne diese Option gilt die Umgebungsvariable NIVORA_PASSWORD")},
    {{QStringLiteral("customers")},
     QStringLiteral("LISTE"),
     QStringLiteral("\"all\" (Vorgabe) oder durch Kommas getrennte Kundennummern; \u00fcbertragen wird in der "
                    "Reihenfolge der Kundenliste der Installation")},
    {{QStringLiteral("kinds")},
     QStringLiteral("LISTE"),
     QStringLiteral("\"all\" (Vorgabe: jede Datenart, die diese Ausgabe anbietet) oder durch Kommas getrennte "
                    "Modulschl\u00fcssel (extart, templates, inventory, archive); \u00fcbertragen wird in der festen "
                    "Reihenfolge der Datenarten")},
    {{QStringLiteral("scanner-serial")},
     QStringLiteral("HEX"),
     QStringLiteral("sendet diese Seriennummer mit der Anmeldung (16 Hexadezimalziffern, gro\u00df oder klein "
                    "geschrieben; gesendet werden Gro\u00dfbuchstaben)")},
    {{QStringLiteral("read-scanner")},
     QString(),
     QStringLiteral("liest zuerst die Seriennummer aus dem eingetragenen Scanner; misslingt das, wird nichts "
                    "gesendet und der Exit-Status ist 1")},
    {{QStringLiteral("log")},
     QString(),
     QStringLiteral("bewahrt wie \"/log\" jede Antwort des Servers als Datei im aktuellen Ordner auf")},
    {{QStringLiteral("open-browser")},
     QString(),
     QStringLiteral("\u00f6ffnet nach einem erfolgreichen Lauf die Webseite des Online-Dienstes mit der neuen "
                    "Sitzung, wie \"Ja\" im Hauptfenster")},
    {{QStringLiteral("q"), QStringLiteral("quiet")},
     QString(),
     QStringLiteral("schreibt nur Warnungen und Fehler auf die Standardfehlerausgabe")},
    {{QStringLiteral("v"), QStringLiteral("verbose")},
     QString(),
     QStringLiteral("schreibt jeden Schritt einer Aufgabe und jede Prozentangabe; sonst in einem Terminal ein "
                    "Balken in einer Zeile, au\u00dferhalb eine Zeile je Kunde")},
    {{QStringLiteral("report")},
     QStringLiteral("DATEI"),
     QStringLiteral("schreibt eine Zusammenfassung des Laufs als JSON nach DATEI, bei \"-\" auf die "
                    "Standardausgabe, auch wenn er misslingt: je Aufgabe Modulschl\u00fcssel, Kundennummern, wie viel "
                    "ihr Dokument enthielt, gesendete Bytes, Ergebniscode und Meldung; dazu die nach einem Fehler "
                    "\u00fcbersprungenen Datenarten und den Exit-Status")},
};

QString ModeText(const TModeEntry& entry)
{
    return QStringLiteral("  ") + entry.Synopsis + QLatin1Char('\n') + WrapText(entry.Description, 6);
}

QString SyntaxMessage(const ECommandLineSyntax& e)
{
    switch (e.Kind()) {
    case ECommandLineSyntax::TKind::UnknownOption:
        return QStringLiteral("Unbekannte Option: %1").arg(e.Option());
    case ECommandLineSyntax::TKind::MissingValue:
        return e.Option() == QLatin1String("--preview") ? QStringLiteral("--preview braucht einen Ordner")
                                                        : QStringLiteral("%1 braucht einen Wert").arg(e.Option());
    case ECommandLineSyntax::TKind::UnexpectedValue:
        return QStringLiteral("%1 nimmt keinen Wert").arg(e.Option());
    }
    return e.Option();
}

QStringList SplitList(const QString& value)
{
    QStringList items;
    for (const QString& item : value.split(QLatin1Char(',')))
        items << item.trimmed();
    return items;
}

// "all" or a comma-separated list without empty items.
std::optional<QStringList> ParseListOption(const QString& option, const QString& value)
{
    if (value.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const QStringList items = SplitList(value);
    for (const QString& item : items)
        if (item.isEmpty())
            throw EUsageError(QStringLiteral("%1: leerer Eintrag in \"%2\"").arg(option, value));
    return items;
}

TBatchOptions ParseRunOptions(const TCommandLineParser& parser, TBatchOptions::TMode mode)
{
    TBatchOptions options;
    options.Mode = mode;
    if (mode == TBatchOptions::TMode::Preview) {
        options.PreviewFolder = parser.Value(QStringLiteral("preview"));
        if (options.PreviewFolder.isEmpty())
            throw EUsageError(QStringLiteral("--preview braucht einen Ordner"));
    }
    options.User = parser.Value(QStringLiteral("user"));
    if (parser.IsSet(QStringLiteral("password-file")))
        options.PasswordFile = parser.Value(QStringLiteral("password-file"));
    if (parser.IsSet(QStringLiteral("customers")))
        options.Customers = ParseListOption(QStringLiteral("--customers"), parser.Value(QStringLiteral("customers")));
    if (parser.IsSet(QStringLiteral("kinds")))
        options.Kinds = ParseListOption(QStringLiteral("--kinds"), parser.Value(QStringLiteral("kinds")));
    if (parser.IsSet(QStringLiteral("scanner-serial"))) {
        const QString serial = parser.Value(QStringLiteral("scanner-serial"));
        static const QRegularExpression hex16(QStringLiteral("^[0-9A-Fa-f]{16}$"));
        if (!hex16.match(serial).hasMatch())
            throw EUsageError(
                QStringLiteral("--scanner-serial braucht 16 Hexadezimalziffern, nicht \"%1\"").arg(serial));
        options.ScannerSerial = serial.toUpper();
    }
    options.ReadScanner = parser.IsSet(QStringLiteral("read-scanner"));
    options.Log = parser.IsSet(QStringLiteral("log"));
    options.OpenBrowser = parser.IsSet(QStringLiteral("open-browser"));
    options.Quiet = parser.IsSet(QStringLiteral("quiet"));
    options.Verbose = parser.IsSet(QStringLiteral("verbose"));
    if (options.Quiet && options.Verbose)
        throw EUsageError(QStringLiteral("--quiet und --verbose schlie\u00dfen einander aus"));
    if (parser.IsSet(QStringLiteral("report"))) {
        options.ReportFile = parser.Value(QStringLiteral("report"));
        if (options.ReportFile.isEmpty())
            throw EUsageError(QStringLiteral("--report braucht einen Wert"));
        // Found out now rather than after everything was sent.
        if (options.ReportFile != QLatin1String("-") &&
            !QFileInfo(QFileInfo(options.ReportFile).absolutePath()).isDir())
            throw EUsageError(QStringLiteral("--report: Der Ordner von %1 existiert nicht").arg(options.ReportFile));
    }

    if (options.ReadScanner && !options.ScannerSerial.isEmpty())
        throw EUsageError(QStringLiteral("--read-scanner und --scanner-serial schlie\u00dfen einander aus"));
    if (mode == TBatchOptions::TMode::Batch && options.User.isEmpty())
        throw EUsageError(QStringLiteral("--batch braucht --user"));
    return options;
}

} // namespace

TCommand ParseCommandLine(const QStringList& arguments)
{
    TCommandLineParser parser(ModeOptions + RunOptions);
    try {
        parser.Parse(arguments);
    } catch (const ECommandLineSyntax& e) {
        throw EUsageError(SyntaxMessage(e));
    }
    const bool batch = parser.IsSet(QStringLiteral("batch"));
    const bool preview = parser.IsSet(QStringLiteral("preview"));
    if (batch && preview)
        throw EUsageError(QStringLiteral("--batch und --preview schlie\u00dfen einander aus"));
    std::optional<TBatchOptions::TMode> mode;
    if (batch)
        mode = TBatchOptions::TMode::Batch;
    else if (preview)
        mode = TBatchOptions::TMode::Preview;

    TCommand command;
    if (parser.IsSet(QStringLiteral("help")))
        command.Action = TCommand::TAction::Help;
    else if (parser.IsSet(QStringLiteral("version")))
        command.Action = TCommand::TAction::Version;
    else if (mode)
        command.Action = TCommand::TAction::Batch;
    for (const QString& argument : parser.Positional())
        if (argument != QLatin1String("/log") || command.Action != TCommand::TAction::Wizard)
            throw EUsageError(QStringLiteral("\u00dcberz\u00e4hliges Argument: %1").arg(argument));

    switch (command.Action) {
    case TCommand::TAction::Help:
        command.HelpMode = mode;
        break;
    case TCommand::TAction::Version:
        break;
    case TCommand::TAction::Wizard:
        for (const QString& name : parser.Given())
            if (name != QLatin1String("log"))
                throw EUsageError(QStringLiteral("--%1 gilt nur mit --batch oder --preview").arg(name));
        command.Log = parser.IsSet(QStringLiteral("log")) || !parser.Positional().isEmpty();
        break;
    case TCommand::TAction::Batch:
        command.Batch = ParseRunOptions(parser, *mode);
        break;
    }
    return command;
}

QString ReportFileArgument(const QStringList& arguments)
{
    QString report;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--report") && i + 1 < arguments.size())
            report = arguments[++i];
        else if (argument.startsWith(QLatin1String("--report=")))
            report = argument.mid(9);
    }
    return report;
}

QString UsageText()
{
    // Fits an 80-column terminal; the manual page is made from it (cmake/NvManPage.cmake).
    QString text = QStringLiteral("BETRIEBSARTEN\n");
    for (const TModeEntry* entry : {&WizardEntry, &VersionEntry, &HelpEntry, &BatchEntry, &PreviewEntry})
        text += ModeText(*entry);
    return text + QStringLiteral("\nOPTIONEN\n") + FormatOptionList(RunOptions);
}

QString ModeUsageText(TBatchOptions::TMode mode)
{
    return QStringLiteral("BETRIEBSART\n") + ModeText(mode == TBatchOptions::TMode::Batch ? BatchEntry : PreviewEntry) +
           QStringLiteral("\nOPTIONEN\n") + FormatOptionList(RunOptions);
}

QString MoreHelpHint()
{
    return QStringLiteral("Mehr mit: nivora-migration --help");
}
