#include "tests/support/uTestSupport.h"
#include "platform/uDirListing.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

TScopedEnv::TScopedEnv(const char* name, const std::optional<QByteArray>& value) : FName(name)
{
    if (qEnvironmentVariableIsSet(name))
        FOld = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

TScopedEnv::~TScopedEnv()
{
    if (FOld)
        qputenv(FName.constData(), *FOld);
    else
        qunsetenv(FName.constData());
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

QString TestDataPath(const QString& relative)
{
    return QStringLiteral(NV_TEST_DATA_DIR "/") + relative;
}

QStringList FilesWithPrefix(const QString& folder, const QString& prefix)
{
    return QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

QStringList ListFolderNames(const QString& folder, const QString& mask)
{
    QStringList names;
    for (const TDirEntry& entry : ListFolderOrEmpty(folder, mask))
        names.append(entry.Name);
    return names;
}

TFileSizeLimit::TFileSizeLimit(unsigned long bytes)
{
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit small = FOld;
    small.rlim_cur = bytes;
    FSet = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

TFileSizeLimit::~TFileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
}
