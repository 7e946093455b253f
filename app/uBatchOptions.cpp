#include "app/uBatchOptions.h"
#include <QFile>
#include <cstdio>

namespace {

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
