#include "server/uServerOptions.h"
#include "platform/uCommandLineParser.h"
#include <stdexcept>

namespace {

const QStringList FaultModes = {
    QStringLiteral("close-before-answer"), QStringLiteral("close-in-headers"), QStringLiteral("reset-during-upload"),
    QStringLiteral("cut-answer"),          QStringLiteral("cut-answer-eof"),   QStringLiteral("reset-in-answer"),
    QStringLiteral("refuse-proxy-auth"),   QStringLiteral("bad-status-line"),  QStringLiteral("endless-chunked"),
    QStringLiteral("endless-eof"),         QStringLiteral("huge-header")};

const QList<TOptionSpec> Options = {
    {{QStringLiteral("h"), QStringLiteral("help")}, QString(), QStringLiteral("print this text")},
    {{QStringLiteral("accounts")}, QStringLiteral("FILE"), QStringLiteral("the accounts (needed to serve)")},
    {{QStringLiteral("add-account")},
     QStringLiteral("FILE"),
     QStringLiteral("add the account USER to FILE, its password read from stdin (one line)")},
    {{QStringLiteral("host")}, QStringLiteral("ADDR"), QStringLiteral("address to listen on (127.0.0.1)")},
    {{QStringLiteral("port")}, QStringLiteral("N"), QStringLiteral("port (8080); 0: any free port")},
    {{QStringLiteral("store")}, QStringLiteral("DIR"), QStringLiteral("folder for received documents")},
    {{QStringLiteral("path")}, QStringLiteral("PATH"), QStringLiteral("migration endpoint (/index.php/migration)")},
    {{QStringLiteral("public-path")}, QStringLiteral("PATH"), QStringLiteral("public page (/index.php)")},
    {{QStringLiteral("max-body")}, QStringLiteral("BYTES"), QStringLiteral("largest request body (256 MiB)")},
    {{QStringLiteral("session-ttl")}, QStringLiteral("SECONDS"), QStringLiteral("lifetime of a session (3600)")},
    {{QStringLiteral("deadline-ms")},
     QStringLiteral("MS"),
     QStringLiteral("longest time one request may take (120000)")},
    {{QStringLiteral("status")}, QStringLiteral("CODE"), QStringLiteral("test: answer every POST with this status")},
    {{QStringLiteral("proxy-auth")},
     QStringLiteral("USER:PASSWORD"),
     QStringLiteral("test: demand these proxy credentials")},
    {{QStringLiteral("delay-ms")}, QStringLiteral("MS"), QStringLiteral("test: wait before answering a POST")},
    {{QStringLiteral("rate-kib")},
     QStringLiteral("N"),
     QStringLiteral("test: read request bodies at about N KiB/s, like a slow link")},
    {{QStringLiteral("answer-file")},
     QStringLiteral("FILE"),
     QStringLiteral("test: answer every POST with these bytes")},
    {{QStringLiteral("fault")},
     QStringLiteral("MODE"),
     QStringLiteral("test: a raw fault: ") + FaultModes.join(QStringLiteral(", "))},
};

long long Number(const QString& option, const QString& text, long long min, long long max)
{
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        throw std::runtime_error("--" + option.toStdString() + ": not a number in range: " + text.toStdString());
    return value;
}

} // namespace

QString TServerOptions::Usage()
{
    return QStringLiteral("usage: nivora-migration-server --accounts FILE [options]\n"
                          "       nivora-migration-server --add-account FILE USER\n"
                          "options:\n") +
           FormatOptionList(Options);
}

TServerOptions TServerOptions::Parse(const QStringList& arguments)
{
    TCommandLineParser parser(Options);
    try {
        parser.Parse(arguments);
    } catch (const ECommandLineSyntax& e) {
        throw std::runtime_error(EnglishSyntaxMessage(e));
    }
    TServerOptions o;
    o.Help = parser.IsSet(QStringLiteral("help"));
    auto text = [&](const char* name, QString& field) {
        if (parser.IsSet(QLatin1String(name)))
            field = parser.Value(QLatin1String(name));
    };
    auto number = [&](const char* name, auto& field, long long min, long long max) {
        if (parser.IsSet(QLatin1String(name)))
            field = decltype(field + 0)(Number(QLatin1String(name), parser.Value(QLatin1String(name)), min, max));
    };
    text("host", o.Host);
    number("port", o.Port, 0, 65535);
    text("accounts", o.AccountsFile);
    text("store", o.StoreFolder);
    text("path", o.Path);
    text("public-path", o.PublicPath);
    number("max-body", o.MaxBody, 1, 1ll << 40);
    number("session-ttl", o.SessionTtlSeconds, 0, 1 << 30);
    number("deadline-ms", o.DeadlineMs, 1, 24 * 3600 * 1000);
    number("status", o.Status, 100, 999);
    text("proxy-auth", o.ProxyAuth);
    number("delay-ms", o.DelayMs, 0, 3600000);
    number("rate-kib", o.RateKib, 1, 1 << 30);
    text("answer-file", o.AnswerFile);
    text("fault", o.Fault);
    if (!o.Fault.isEmpty() && !FaultModes.contains(o.Fault))
        throw std::runtime_error("unknown fault mode: " + o.Fault.toStdString());
    text("add-account", o.AddAccountFile);

    const QStringList positional = parser.Positional();
    if (!o.AddAccountFile.isEmpty()) {
        if (positional.size() != 1)
            throw std::runtime_error("--add-account FILE USER: one USER, please");
        o.AddAccountUser = positional.first();
    } else if (!positional.isEmpty()) {
        throw std::runtime_error("unexpected argument: " + positional.first().toStdString());
    }
    if (!o.Help && o.AddAccountFile.isEmpty() && o.AccountsFile.isEmpty() && o.Fault.isEmpty())
        throw std::runtime_error("--accounts FILE is required");
    if (!o.Path.startsWith(QLatin1Char('/')) || !o.PublicPath.startsWith(QLatin1Char('/')))
        throw std::runtime_error("paths must begin with /");
    return o;
}
