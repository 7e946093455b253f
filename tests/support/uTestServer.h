#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TChildProcess;

// A nivora-migration-server process on a free loopback port, with an account
// file of its own and a store folder the tests read.
class TTestServer {
public:
    static constexpr const char* User = "anna";
    static constexpr const char* Password = "geheim&<\"'";

    // extraArguments: test switches such as --status 500.
    explicit TTestServer(const QStringList& extraArguments = {});
    ~TTestServer();
    TTestServer(const TTestServer&) = delete;
    TTestServer& operator=(const TTestServer&) = delete;

    int Port() const { return FPort; }
    QString HostPort() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }
    // The configured address of the client: http://127.0.0.1:port/index.php/migration
    QString Url() const;
    QString StoreFolder() const { return FDir.path() + QStringLiteral("/store"); }
    // The received data document number (1-based) of kind for a session.
    QByteArray Received(const QString& session, const QString& kind, int number = 1) const;
    // Lines "POST <target> <status> <bytes>" of every request.
    QStringList Journal() const;
    // The most memory the server process has held so far (VmHWM).
    qint64 PeakMemoryBytes() const;

    static QString Binary();
    // Adds an account through the server's own command.
    static void AddAccount(const QString& accountsFile, const QString& user, const QByteArray& password);

private:
    QTemporaryDir FDir;
    std::unique_ptr<TChildProcess> FProcess;
    int FPort = 0;
};
