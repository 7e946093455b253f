#include "app/uBatchOptions.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

namespace {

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

QString FirstLine(const QByteArray& bytes)
{
    QByteArray line = bytes;
    const qsizetype end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

} // namespace

TBatchOptions ParseBatchOptions(const QStringList& args)
{
    TBatchOptions options;
    if (args.isEmpty())
        throw EUsageError(QStringLiteral("--batch oder --preview erwartet"));
    int i = 0;
    if (args[0] == QLatin1String("--batch")) {
        options.Mode = TBatchOptions::TMode::Batch;
        i = 1;
    } else if (args[0] == QLatin1String("--preview")) {
        options.Mode = TBatchOptions::TMode::Preview;
        if (args.size() < 2 || args[1].startsWith(QLatin1String("--")))
            throw EUsageError(QStringLiteral("--preview braucht einen Ordner"));
        options.PreviewFolder = args[1];
        i = 2;
    } else {
        throw EUsageError(QStringLiteral("Unbekannte Option: %1").arg(args[0]));
    }

    auto value = [&](const QString& option) -> QString {
        if (i + 1 >= args.size())
            throw EUsageError(QStringLiteral("%1 braucht einen Wert").arg(option));
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--user"))
            options.User = value(option);
        else if (option == QLatin1String("--password-file"))
            options.PasswordFile = value(option);
        else if (option == QLatin1String("--customers"))
            options.Customers = ParseListOption(option, value(option));
        else if (option == QLatin1String("--kinds"))
            options.Kinds = ParseListOption(option, value(option));
        else if (option == QLatin1String("--scanner-serial")) {
            const QString serial = value(option);
            static const QRegularExpression hex16(QStringLiteral("^[0-9A-Fa-f]{16}$"));
            if (!hex16.match(serial).hasMatch())
                throw EUsageError(
                    QStringLiteral("--scanner-serial braucht 16 Hexadezimalziffern, nicht \"%1\"").arg(serial));
            options.ScannerSerial = serial.toUpper();
        } else if (option == QLatin1String("--read-scanner"))
            options.ReadScanner = true;
        else if (option == QLatin1String("--log"))
            options.Log = true;
        else if (option == QLatin1String("--open-browser"))
            options.OpenBrowser = true;
        else if (option == QLatin1String("--report")) {
            options.ReportFile = value(option);
            // Found out now rather than after everything was sent.
            if (!QFileInfo(QFileInfo(options.ReportFile).absolutePath()).isDir())
                throw EUsageError(
                    QStringLiteral("--report: Der Ordner von %1 existiert nicht").arg(options.ReportFile));
        } else
            throw EUsageError(QStringLiteral("Unbekannte Option: %1").arg(option));
    }

    if (options.ReadScanner && !options.ScannerSerial.isEmpty())
        throw EUsageError(QStringLiteral("--read-scanner und --scanner-serial schlie\u00dfen einander aus"));
    if (options.Mode == TBatchOptions::TMode::Batch && options.User.isEmpty())
        throw EUsageError(QStringLiteral("--batch braucht --user"));
    return options;
}

QString ReportFileArgument(const QStringList& args)
{
    const qsizetype at = args.indexOf(QStringLiteral("--report"));
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

QString ReadBatchPassword(const TBatchOptions& options)
{
    QString password;
    if (options.PasswordFile) {
        QFile file;
        const bool opened = *options.PasswordFile == QLatin1String("-")
                                ? file.open(stdin, QIODevice::ReadOnly)
                                : (file.setFileName(*options.PasswordFile), file.open(QIODevice::ReadOnly));
        if (!opened)
            throw EUsageError(QStringLiteral("Die Passwortdatei %1 kann nicht gelesen werden: %2")
                                  .arg(*options.PasswordFile, file.errorString()));
        password = FirstLine(file.readLine(1 << 20));
    } else if (qEnvironmentVariableIsSet("NIVORA_PASSWORD")) {
        password = qEnvironmentVariable("NIVORA_PASSWORD");
    } else {
        throw EUsageError(QStringLiteral("Kein Passwort: --password-file angeben oder NIVORA_PASSWORD setzen"));
    }
    if (password.isEmpty())
        throw EUsageError(QStringLiteral("Das Passwort ist leer"));
    return password;
}
