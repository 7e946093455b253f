#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

// Command line of nivora-migration-server (see README.md).
struct TServerOptions {
    QString Host = QStringLiteral("127.0.0.1");
    int Port = 8080;
    QString AccountsFile;
    QString StoreFolder;
    QString Path = QStringLiteral("/index.php/migration");
    QString PublicPath = QStringLiteral("/index.php");
    std::int64_t MaxBody = 256ll * 1024 * 1024;
    int SessionTtlSeconds = 3600;
    int DeadlineMs = 120000; // longest time one request may take
    // Test switches.
    int Status = 0;     // answer every POST with this status
    QString ProxyAuth;  // user:password demanded as proxy credentials
    int DelayMs = 0;    // wait before answering a POST
    int RateKib = 0;    // read request bodies at about this many KiB/s; 0: as fast as they come
    QString Fault;      // a raw fault mode
    QString AnswerFile; // answer every POST with these bytes
    // --add-account FILE USER (USER the one argument that is no option)
    QString AddAccountFile;
    QString AddAccountUser;
    bool Help = false;

    // Throws std::runtime_error with a message for a bad command line.
    static TServerOptions Parse(const QStringList& arguments);
    static QString Usage();
};
