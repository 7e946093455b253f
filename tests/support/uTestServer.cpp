#include "tests/support/uTestServer.h"
#include "tests/support/uChildProcess.h"
#include "tests/support/uTestSupport.h"
#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

QString TTestServer::Binary()
{
    return QStringLiteral(NV_SERVER_BINARY);
}

void TTestServer::AddAccount(const QString& accountsFile, const QString& user, const QByteArray& password)
{
    TChildProcess add(Binary(), {QStringLiteral("--add-account"), accountsFile, user});
    add.Write(password + "\n");
    add.CloseInput();
    if (add.Wait(30000) != 0)
        throw std::runtime_error("--add-account failed");
}

TTestServer::TTestServer(const QStringList& extraArguments)
{
    const QString accounts = FDir.path() + QStringLiteral("/accounts");
    AddAccount(accounts, QString::fromUtf8(User), QByteArray(Password));
    QStringList arguments = {QStringLiteral("--port"),  QStringLiteral("0"), QStringLiteral("--accounts"), accounts,
                             QStringLiteral("--store"), StoreFolder()};
    arguments += extraArguments;
    FProcess = std::make_unique<TChildProcess>(Binary(), arguments);
    bool ok = false;
    FPort = FProcess->ReadLine(10000).trimmed().toInt(&ok);
    if (!ok || FPort <= 0)
        throw std::runtime_error("the server printed no port");
}

TTestServer::~TTestServer() = default; // the child is killed with its holder

QString TTestServer::Url() const
{
    return QStringLiteral("http://") + HostPort() + QStringLiteral("/index.php/migration");
}

QByteArray TTestServer::Received(const QString& session, const QString& kind, int number) const
{
    return ReadFileBytes(StoreFolder() + QLatin1Char('/') + session + QLatin1Char('/') + kind + QLatin1Char('-') +
                         QString::number(number) + QStringLiteral(".xml"));
}

QStringList TTestServer::Journal() const
{
    const QString path = StoreFolder() + QStringLiteral("/requests.log");
    if (!QFile::exists(path))
        return {};
    const QByteArray bytes = ReadFileBytes(path);
    QStringList lines = QString::fromLatin1(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

qint64 TTestServer::PeakMemoryBytes() const
{
    const QByteArray status = ReadFileBytes(QStringLiteral("/proc/%1/status").arg(FProcess->Pid()));
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    throw std::runtime_error("no VmHWM in /proc");
}
