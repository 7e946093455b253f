#include "server/uMigrationServer.h"
#include "platform/uCodePage.h"
#include "server/uIncomingDocument.h"
#include "server/uRandomBytes.h"
#include <QDir>
#include <QFile>

namespace {

const QString XmlDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n");
const QStringList DataKinds = {QStringLiteral("templates"), QStringLiteral("extart"), QStringLiteral("inventory"),
                               QStringLiteral("archive")};

QString XmlText(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return s;
}

} // namespace

TMigrationService::TMigrationService(const TServerOptions& options, TAccounts accounts)
    : FOptions(options), FAccounts(std::move(accounts))
{
    if (!FOptions.StoreFolder.isEmpty())
        QDir().mkpath(FOptions.StoreFolder);
}

QByteArray TMigrationService::ErrorAnswer(const QString& type, const QString& cause)
{
    return ToAnsi(XmlDeclaration + QStringLiteral("<error>\r\n  <type>") + XmlText(type) +
                  QStringLiteral("</type>\r\n  <cause>") + XmlText(cause) + QStringLiteral("</cause>\r\n</error>"));
}

QString TMigrationService::HtmlEscape(const QString& text)
{
    QString s = XmlText(text);
    s.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return s;
}

QByteArray TMigrationService::OriginPath(const QByteArray& target)
{
    const qsizetype scheme = target.indexOf("://");
    if (scheme < 0 || target.startsWith('/'))
        return target;
    const qsizetype slash = target.indexOf('/', scheme + 3);
    return slash < 0 ? QByteArray("/") : target.mid(slash);
}

QString TMigrationService::NewSessionId()
{
    return QString::fromLatin1(RandomBytes(16).toHex());
}

void TMigrationService::PruneSessions(std::chrono::steady_clock::time_point now)
{
    // At most once a second, so that a login costs the same however many sessions are kept.
    if (now < FNextPrune)
        return;
    FNextPrune = now + std::chrono::seconds(1);
    for (auto it = FSessions.begin(); it != FSessions.end();)
        it = now > it->Expires ? FSessions.erase(it) : std::next(it);
}

bool TMigrationService::LiveSession(const QString& id)
{
    const auto it = FSessions.find(id);
    if (it == FSessions.end())
        return false;
    if (std::chrono::steady_clock::now() > it->Expires) {
        FSessions.erase(it);
        return false;
    }
    return true;
}

void TMigrationService::Journal(const QByteArray& method, const QByteArray& target, int status, qsizetype bytes)
{
    if (FOptions.StoreFolder.isEmpty())
        return;
    std::lock_guard lock(FJournalMutex);
    QFile file(FOptions.StoreFolder + QStringLiteral("/requests.log"));
    if (file.open(QIODevice::Append))
        file.write(method + ' ' + target + ' ' + QByteArray::number(status) + ' ' + QByteArray::number(bytes) + '\n');
}

void TMigrationService::StoreDocument(const QString& session, const QString& kind, int number,
                                      TIncomingDocument& document)
{
    if (FOptions.StoreFolder.isEmpty())
        return;
    const QString folder = FOptions.StoreFolder + QLatin1Char('/') + session;
    QDir().mkpath(folder);
    document.Keep(folder + QLatin1Char('/') + kind + QLatin1Char('-') + QString::number(number) +
                  QStringLiteral(".xml"));
}

std::optional<TMigrationService::TReply> TMigrationService::HandlePost(const QByteArray& target,
                                                                       const TBodyReader& readBody)
{
    // The session in the path; none for the plain path, nullopt for an unknown one.
    const QString path = QString::fromLatin1(OriginPath(target));
    const QString suffixMark = FOptions.Path + QStringLiteral("/__nvid=");
    std::optional<QString> pathSession;
    if (path == FOptions.Path)
        pathSession = QString();
    else if (path.startsWith(suffixMark))
        pathSession = path.mid(suffixMark.size());
    // Only a data document at a session's path may be stored.
    TIncomingDocument document(pathSession && !pathSession->isEmpty() ? FOptions.StoreFolder : QString(), DataKinds);
    if (!readBody([&](const char* data, size_t size) { document.Append(data, qsizetype(size)); }))
        return std::nullopt;
    document.Finish();
    const TReply reply = pathSession ? Answer(*pathSession, document) : TReply{404, "text/plain", "not found\n"};
    Journal("POST", target, reply.Status, document.Size());
    return reply;
}

TMigrationService::TReply TMigrationService::Answer(const QString& pathSession, TIncomingDocument& document)
{
    if (!document.Error().isEmpty())
        return {200, "text/xml; charset=ISO-8859-1",
                ErrorAnswer(QStringLiteral("xml"),
                            QStringLiteral("Das Dokument ist kein g\u00fcltiges XML: ") + document.Error())};
    const QString kind = document.Root();
    if (kind == QLatin1String("login")) {
        if (!document.Has("user") || !document.Has("password"))
            return {200, "text/xml; charset=ISO-8859-1",
                    ErrorAnswer(QStringLiteral("protocol"),
                                QStringLiteral("Die Anmeldung enth\u00e4lt keinen Benutzer oder kein Kennwort"))};
        return Login(document.Text("user"), document.Text("password"));
    }
    if (DataKinds.contains(kind))
        return Data(pathSession, document);
    return {200, "text/xml; charset=ISO-8859-1",
            ErrorAnswer(QStringLiteral("protocol"), QStringLiteral("Unbekanntes Dokument: ") + kind)};
}

TMigrationService::TReply TMigrationService::Login(const QString& user, const QString& password)
{
    if (!FAccounts.Verify(user, password))
        return {200, "text/xml; charset=ISO-8859-1",
                ErrorAnswer(QStringLiteral("auth"), QStringLiteral("Benutzername oder Kennwort ist falsch"))};
    const QString id = NewSessionId();
    {
        std::lock_guard lock(FMutex);
        const auto now = std::chrono::steady_clock::now();
        PruneSessions(now);
        FSessions.insert(id, TSession{user, now + std::chrono::seconds(FOptions.SessionTtlSeconds), {}});
    }
    return {200, "text/xml; charset=ISO-8859-1",
            ToAnsi(XmlDeclaration + QStringLiteral("<login>\r\n  <session-id>") + id +
                   QStringLiteral("</session-id>\r\n</login>"))};
}

TMigrationService::TReply TMigrationService::Data(const QString& pathSession, TIncomingDocument& document)
{
    const QString kind = document.Root();
    const QString authKey = document.Text("authkey");
    int number = 0;
    {
        std::lock_guard lock(FMutex);
        if (pathSession.isEmpty() || pathSession != authKey || !LiveSession(pathSession))
            return {200, "text/xml; charset=ISO-8859-1",
                    ErrorAnswer(
                        QStringLiteral("session"),
                        QStringLiteral("Die Sitzung ist unbekannt oder abgelaufen. Bitte melden Sie sich erneut an."))};
        TUpload& upload = FSessions[pathSession].Uploads[kind];
        number = ++upload.Count;
        upload.Bytes += document.Size();
    }
    StoreDocument(pathSession, kind, number, document);
    return {200, "text/xml; charset=ISO-8859-1",
            ToAnsi(XmlDeclaration + QStringLiteral("<result>\r\n  <kind>") + kind +
                   QStringLiteral("</kind>\r\n  <bytes>") + QString::number(document.Size()) +
                   QStringLiteral("</bytes>\r\n</result>"))};
}

TMigrationService::TReply TMigrationService::HandleGet(const QByteArray& target)
{
    const QString path = QString::fromLatin1(OriginPath(target));
    const QString suffixMark = FOptions.PublicPath + QStringLiteral("/__nvid=");
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>Migration</title></head><body>\n");
    if (path == FOptions.PublicPath) {
        html += QStringLiteral("<h1>Migration</h1>\n<p>Melden Sie sich mit Ihrem Konto an.</p>\n");
    } else if (path.startsWith(suffixMark)) {
        const QString id = path.mid(suffixMark.size());
        std::lock_guard lock(FMutex);
        if (!LiveSession(id))
            return {404, "text/html; charset=utf-8",
                    (html + QStringLiteral("<p>Diese Sitzung ist unbekannt oder abgelaufen.</p>\n</body></html>\n"))
                        .toUtf8()};
        const TSession& session = FSessions[id];
        html += QStringLiteral("<h1>Migration von ") + HtmlEscape(session.User) + QStringLiteral("</h1>\n");
        if (session.Uploads.isEmpty())
            html += QStringLiteral("<p>Es wurden keine Daten \u00fcbertragen.</p>\n");
        else {
            html += QStringLiteral("<table>\n<tr><th>Daten</th><th>Dokumente</th><th>Bytes</th></tr>\n");
            for (auto it = session.Uploads.cbegin(); it != session.Uploads.cend(); ++it)
                html += QStringLiteral("<tr><td>") + HtmlEscape(it.key()) + QStringLiteral("</td><td>") +
                        QString::number(it->Count) + QStringLiteral("</td><td>") + QString::number(it->Bytes) +
                        QStringLiteral("</td></tr>\n");
            html += QStringLiteral("</table>\n");
        }
    } else {
        return {404, "text/plain", "not found\n"};
    }
    html += QStringLiteral("</body></html>\n");
    return {200, "text/html; charset=utf-8", html.toUtf8()};
}
