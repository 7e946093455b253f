#include "server/uServerOptions.h"
#include <stdexcept>

namespace {

const QStringList FaultModes = {QStringLiteral("close-before-answer"), QStringLiteral("close-in-headers"),
                                QStringLiteral("reset-during-upload"), QStringLiteral("cut-answer"),
                                QStringLiteral("cut-answer-eof"),      QStringLiteral("reset-in-answer"),
                                QStringLiteral("refuse-proxy-auth"),   QStringLiteral("bad-status-line")};

long long Number(const QString& option, const QString& text, long long min, long long max)
{
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        throw std::runtime_error(option.toStdString() + ": not a number in range: " + text.toStdString());
    return value;
}

} // namespace

const char* TServerOptions::Usage()
{
    return "usage: nivora-migration-server --accounts FILE [options]\n"
           "       nivora-migration-server --add-account FILE USER   (password from stdin)\n"
           "options: --host ADDR --port N (0: any free port) --store DIR --path PATH --public-path PATH\n"
           "         --max-body BYTES --session-ttl SECONDS --deadline-ms MS\n"
           "test switches: --status CODE --proxy-auth USER:PASSWORD --delay-ms MS --answer-file FILE\n"
           "         --fault close-before-answer|close-in-headers|reset-during-upload|cut-answer|cut-answer-eof|\n"
           "                 reset-in-answer|refuse-proxy-auth|bad-status-line\n";
}

TServerOptions TServerOptions::Parse(const QStringList& arguments)
{
    TServerOptions o;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                throw std::runtime_error(a.toStdString() + " needs a value");
            return arguments[++i];
        };
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            o.Help = true;
        else if (a == QLatin1String("--host"))
            o.Host = value();
        else if (a == QLatin1String("--port"))
            o.Port = int(Number(a, value(), 0, 65535));
        else if (a == QLatin1String("--accounts"))
            o.AccountsFile = value();
        else if (a == QLatin1String("--store"))
            o.StoreFolder = value();
        else if (a == QLatin1String("--path"))
            o.Path = value();
        else if (a == QLatin1String("--public-path"))
            o.PublicPath = value();
        else if (a == QLatin1String("--max-body"))
            o.MaxBody = Number(a, value(), 1, 1ll << 40);
        else if (a == QLatin1String("--session-ttl"))
            o.SessionTtlSeconds = int(Number(a, value(), 0, 1 << 30));
        else if (a == QLatin1String("--deadline-ms"))
            o.DeadlineMs = int(Number(a, value(), 1, 24 * 3600 * 1000));
        else if (a == QLatin1String("--status"))
            o.Status = int(Number(a, value(), 100, 999));
        else if (a == QLatin1String("--proxy-auth"))
            o.ProxyAuth = value();
        else if (a == QLatin1String("--delay-ms"))
            o.DelayMs = int(Number(a, value(), 0, 3600000));
        else if (a == QLatin1String("--answer-file"))
            o.AnswerFile = value();
        else if (a == QLatin1String("--fault")) {
            o.Fault = value();
            if (!FaultModes.contains(o.Fault))
                throw std::runtime_error("unknown fault mode: " + o.Fault.toStdString());
        } else if (a == QLatin1String("--add-account")) {
            o.AddAccountFile = value();
            o.AddAccountUser = value();
        } else
            throw std::runtime_error("unknown option: " + a.toStdString());
    }
    if (!o.Help && o.AddAccountFile.isEmpty() && o.AccountsFile.isEmpty() && o.Fault.isEmpty())
        throw std::runtime_error("--accounts FILE is required");
    if (!o.Path.startsWith(QLatin1Char('/')) || !o.PublicPath.startsWith(QLatin1Char('/')))
        throw std::runtime_error("paths must begin with /");
    return o;
}
