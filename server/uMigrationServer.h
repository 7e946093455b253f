#pragma once
#include "uAccounts.h"
#include "uServerOptions.h"
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <chrono>
#include <mutex>

// The answers of the migration endpoint and the public page, independent of
// the HTTP library: Handle* take what came in and give back status and body.
class TMigrationService {
public:
    struct TReply {
        int Status = 200;
        QByteArray ContentType = "text/xml; charset=ISO-8859-1";
        QByteArray Body;
    };

    TMigrationService(const TServerOptions& options, TAccounts accounts);

    // POST to target (origin-form or absolute-form).
    TReply HandlePost(const QByteArray& target, const QByteArray& body);
    TReply HandleGet(const QByteArray& target);

    // Error answer: root "error" with "type" and "cause".
    static QByteArray ErrorAnswer(const QString& type, const QString& cause);
    static QString HtmlEscape(const QString& text);
    // The path of a target given in absolute form ("http://host/path").
    static QByteArray OriginPath(const QByteArray& target);
    // One line "METHOD target status bytes" in requests.log of the store folder.
    void Journal(const QByteArray& method, const QByteArray& target, int status, qsizetype bytes);

private:
    struct TUpload {
        int Count = 0;
        qint64 Bytes = 0;
    };
    struct TSession {
        QString User;
        std::chrono::steady_clock::time_point Expires;
        QMap<QString, TUpload> Uploads;
    };

    TReply Login(const QString& user, const QString& password);
    TReply Data(const QString& kind, const QString& pathSession, const QString& authKey, const QByteArray& body);
    bool LiveSession(const QString& id);
    void StoreDocument(const QString& session, const QString& kind, int number, const QByteArray& body);
    static QString NewSessionId();

    TServerOptions FOptions;
    TAccounts FAccounts;
    std::mutex FMutex;
    std::mutex FJournalMutex;
    QHash<QString, TSession> FSessions;
};
