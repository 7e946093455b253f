#include "uTempFile.h"
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

QString TempFolder()
{
    const QString fromEnv = qEnvironmentVariable("TMPDIR");
    return fromEnv.isEmpty() ? QStringLiteral("/tmp") : fromEnv;
}

TTempFile CreateTempFile(const QString& prefix)
{
    const QString folder = TempFolder();
    QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + prefix) + "XXXXXX";
    // mkstemp creates the file with mode 0600 and fails rather than reuse a name.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        const int error = errno;
        throw ETempFileError(QStringLiteral("Cannot create a temporary file \"%1XXXXXX\" in \"%2\": %3")
                                 .arg(prefix, folder, QString::fromLocal8Bit(std::strerror(error))));
    }
    return {fd, QFile::decodeName(name)};
}

QString CreateTempFileName(const QString& prefix)
{
    const TTempFile file = CreateTempFile(prefix);
    ::close(file.Fd);
    return file.Path;
}
