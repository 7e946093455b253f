#include "platform/uTempFile.h"
#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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
    TFileDescriptor fd(::mkstemp(name.data()));
    if (!fd.IsOpen()) {
        const int error = errno;
        throw ETempFileError(
            QCoreApplication::translate("TTempFile",
                                        "Im Ordner %2 kann keine tempor\u00e4re Datei %1XXXXXX angelegt werden: %3")
                .arg(prefix, folder, QString::fromLocal8Bit(std::strerror(error))));
    }
    return {std::move(fd), QFile::decodeName(name)};
}
