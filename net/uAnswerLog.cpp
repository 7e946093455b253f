#include "net/uAnswerLog.h"
#include "platform/uException.h"
#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString TAnswerLog::FileNameFor(const QString& className)
{
    return QStringLiteral("nivora_answer_") + className + QStringLiteral(".xml");
}

TAnswerLog::TAnswerLog(const QString& className) : FFileName(FileNameFor(className))
{
    const QByteArray name = QFile::encodeName(FFileName);
    FFd = TFileDescriptor(::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!FFd.IsOpen())
        throw Exception(QCoreApplication::translate("TAnswerLog", "Die Antwortdatei %1 kann nicht angelegt werden: %2")
                            .arg(FFileName, QString::fromLocal8Bit(std::strerror(errno))));
    // An older log may have been readable by others.
    ::fchmod(FFd.Get(), 0600);
}

TAnswerLog::~TAnswerLog() = default;

void TAnswerLog::BeginAnswer()
{
    if (::ftruncate(FFd.Get(), 0) != 0 || ::lseek(FFd.Get(), 0, SEEK_SET) < 0)
        throw Exception(QCoreApplication::translate("TAnswerLog", "Die Antwortdatei %1 kann nicht geleert werden: %2")
                            .arg(FFileName, QString::fromLocal8Bit(std::strerror(errno))));
}

void TAnswerLog::Append(const char* data, qint64 count)
{
    if (!FFd.WriteAll(data, count))
        throw Exception(
            QCoreApplication::translate("TAnswerLog", "Die Antwortdatei %1 kann nicht geschrieben werden: %2")
                .arg(FFileName, QString::fromLocal8Bit(std::strerror(errno))));
}
