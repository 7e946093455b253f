#pragma once
#include "server/uAccounts.h"
#include "server/uServerOptions.h"
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class TIncomingDocument;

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

    // The body of a request, pulled piece by piece: hands each piece to its
    // argument and returns false when the body did not arrive whole.
    using TBodyPiece = std::function<void(const char* data, size_t size)>;
    using TBodyReader = std::function<bool(const TBodyPiece&)>;

    // POST to target (origin-form or absolute-form). Without a whole body
    // there is no reply, and nothing is kept or journaled.
    std::optional<TReply> HandlePost(const QByteArray& target, const TBodyReader& readBody);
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
    TReply Answer(const QString& pathSession, TIncomingDocument& document);
    TReply Data(const QString& pathSession, TIncomingDocument& document);
    bool LiveSession(const QString& id);
    void StoreDocument(const QString& session, const QString& kind, int number, TIncomingDocument& document);
    static QString NewSessionId();
    // Forgets the sessions that have expired; FMutex held.
    void PruneSessions(std::chrono::steady_clock::time_point now);

    TServerOptions FOptions;
    TAccounts FAccounts;
    std::mutex FMutex;
    std::mutex FJournalMutex;
    QHash<QString, TSession> FSessions;
    std::chrono::steady_clock::time_point FNextPrune{};
};
