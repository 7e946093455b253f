#include "app/uBatchOptions.h"
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

std::optional<QString> TakeEnvironmentPassword()
{
    const char* name = "NIVORA_PASSWORD";
    char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    const QString password = QString::fromLocal8Bit(value);
    // Wiped where it lies too: the process's first environment block stays
    // readable after unsetenv.
    std::memset(value, 0, std::strlen(value));
    ::unsetenv(name);
    return password;
}

QString ReadBatchPassword(const TBatchOptions& options, const std::optional<QString>& environmentPassword)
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
    } else if (environmentPassword) {
        password = *environmentPassword;
    } else {
        throw EUsageError(QStringLiteral("Kein Passwort: --password-file angeben oder NIVORA_PASSWORD setzen"));
    }
    if (password.isEmpty())
        throw EUsageError(QStringLiteral("Das Passwort ist leer"));
    return password;
}
