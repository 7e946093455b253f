#include "net/uJobInternetData.h"
#include "config/uConfiguration.h"
#include "config/uVersionInfo.h"
#include "documents/uXmlReader.h"
#include "net/uCredManager.h"
#include "platform/uBackgroundCommit.h"
#include <QCoreApplication>
#include <cmath>
#include <cstring>

namespace {

// Documents up to this size go out without upload progress events.
constexpr quint64 QuietUploadMaxBytes = 2048;

[[noreturn]] void RaiseParseFailure(const QString& reason)
{
    throw EJobException(
        QCoreApplication::translate("TJobInternetData", "Fehler beim Auswerten der Antwort des Servers: ") + reason);
}

// Parses the answer by the one XML reading; several top-level elements or
// text outside the root count as answers that cannot be evaluated.
void ParseAnswer(const TAnswerBuffer& answer, pugi::xml_document& document)
{
    if (answer.Overflowed())
        RaiseParseFailure(QCoreApplication::translate("TJobInternetData", "die Antwort ist l\u00e4nger als %1 MiB")
                              .arg(TAnswerBuffer::MaxSize / (1024 * 1024)));
    const TXmlReading reading = LoadXmlDocument(document, answer.Bytes());
    if (!reading)
        RaiseParseFailure(reading.Problem);
}

// A build that was given no server keeps a host of the reserved top-level
// domain: no connection is tried, and the user learns why rather than being
// told to check the Internet.
bool IsPlaceholderHost(const QString& host)
{
    QString name = host.section(QLatin1Char(':'), 0, 0).toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name == QLatin1String("invalid") || name.endsWith(QLatin1String(".invalid"));
}

QString PlaceholderHostMessage(const QString& host)
{
    return QCoreApplication::translate(
               "TJobInternetData",
               "Dieses Programm wurde ohne die Adresse eines Bestellservers gebaut: %1 ist ein Platzhalter, der nie "
               "erreichbar ist.\r\n\r\nDie Adresse wird beim Bauen gesetzt (cmake -DNV_SERVER_HOST=Host) oder "
               "f\u00fcr einen Lauf in einer Konfigurationsdatei, die die Umgebungsvariable NIVORA_MIGRATION_CONFIG "
               "nennt.")
        .arg(host);
}

} // namespace

void TAnswerBuffer::Append(const char* data, qint64 count)
{
    if (FOverflowed || count <= 0)
        return;
    if (FBytes.size() + count > MaxSize) {
        FOverflowed = true;
        FBytes = QByteArray();
        return;
    }
    FBytes.append(data, qsizetype(count));
}

QString LocalDataFailureMessage(const QString& detail)
{
    return LocalDataFailurePrefixShown() + detail;
}

TJobInternetData::TJobInternetData(const QString& className, const TRunContext& context)
    : TJob(className), FContext(context)
{
    if (FContext.AnswerLog)
        FAnswerLog = std::make_unique<TAnswerLog>(className);
    SetUrl(FContext.Configuration->Url());
}

TJobInternetData::~TJobInternetData() = default;

void TJobInternetData::FinishPreview()
{
    if (!FPreviewCommit)
        return;
    try {
        FPreviewCommit->Wait();
    } catch (const EReplaceFileError& e) {
        FResultCode = ResultTransferFailed;
        SetErrorMessage(LocalDataFailureMessage(PreviewWriteFailure(FPreviewFile, e)));
    }
    FPreviewCommit.reset();
}

// "scheme://host/path". Without "://" the whole text is host and path; without a
// path after the host the path is "/".
void TJobInternetData::SetUrl(const QString& url)
{
    QString rest = url;
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    FSecure = false;
    if (schemeEnd >= 0) {
        FSecure = url.left(schemeEnd).compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        rest = url.mid(schemeEnd + 3);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        FHost = rest;
        FPath = QStringLiteral("/");
    } else {
        FHost = rest.left(slash);
        FPath = rest.mid(slash);
    }
}

void TJobInternetData::AimTransfer(TWinInetTransfer& transfer) const
{
    transfer.Host = FHost;
    transfer.Path = RequestPath();
    transfer.Secure = FSecure;
}

QString TJobInternetData::RequestPath() const
{
    const QString& sessionId = FContext.CredManager->SessionId();
    if (sessionId.isEmpty())
        return FPath;
    return FPath + QStringLiteral("/__nvid=") + sessionId;
}

QString TJobInternetData::VersionText()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(NV_VERSION_MAJOR)
        .arg(NV_VERSION_MINOR)
        .arg(NV_VERSION_PATCH)
        .arg(NV_VERSION_TWEAK);
}

QString TJobInternetData::EnvelopeHeader(const QString& kind, bool withAuthKey) const
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n");
    text += QStringLiteral("<") + kind + QStringLiteral(" version=\"1.0\">\r\n");
    text += QStringLiteral("  <client_info>\r\n");
    text += QStringLiteral("    <version>") + VersionText() + QStringLiteral("</version>\r\n");
    if (withAuthKey)
        text += QStringLiteral("    <authkey>") + FContext.CredManager->SessionId() + QStringLiteral("</authkey>\r\n");
    text += QStringLiteral("  </client_info>\r\n");
    return text;
}

QString TJobInternetData::EnvelopeFooter(const QString& kind, bool lineBreak)
{
    return QStringLiteral("</") + kind + QStringLiteral(">") + (lineBreak ? QStringLiteral("\r\n") : QString());
}

void TJobInternetData::WriteEnvelopeHeader(TWinInetTransfer& transfer, const QString& kind)
{
    transfer.WriteText(EnvelopeHeader(kind, true));
}

void TJobInternetData::WriteEnvelopeFooter(TWinInetTransfer& transfer, const QString& kind, bool lineBreak)
{
    transfer.WriteText(EnvelopeFooter(kind, lineBreak));
}

quint8 TJobInternetData::EvaluateAnswer(const TAnswerBuffer& answer, pugi::xml_document* document)
{
    try {
        pugi::xml_document local;
        pugi::xml_document& doc = document ? *document : local;
        ParseAnswer(answer, doc);
        if (std::strcmp(doc.document_element().name(), "error") != 0)
            return ResultOk;
        const pugi::xml_node type = FirstDescendant(doc, "type");
        if (!type)
            RaiseParseFailure(
                QCoreApplication::translate("TJobInternetData", "Fehlerantwort ohne das Element \"type\""));
        if (XmlText(type) == QLatin1String("auth")) {
            SetErrorMessage(QCoreApplication::translate("TJobInternetData",
                                                        "Der Server hat Benutzernamen oder Kennwort nicht akzeptiert"));
            return ResultAuthRefused;
        }
        const pugi::xml_node cause = FirstDescendant(doc, "cause");
        if (!cause)
            RaiseParseFailure(
                QCoreApplication::translate("TJobInternetData", "Fehlerantwort ohne das Element \"cause\""));
        SetErrorMessage(XmlText(cause));
        return ResultServerError;
    } catch (const std::exception& e) {
        SetErrorMessage(ExceptionMessage(e));
        return ResultServerError;
    }
}

qint32 TJobInternetData::UploadPosition(quint64 sent, quint64 total)
{
    // Round half to even (the default rounding mode).
    return qint32(std::nearbyint(100.0 / double(total) * double(sent)));
}

void TJobInternetData::StatusCallback(quint32 status)
{
    QString text;
    switch (status) {
    case InternetStatus::ResolvingName:
        text = QCoreApplication::translate("TJobInternetData", "Suche Server...");
        break;
    case InternetStatus::ConnectingToServer:
        text = QCoreApplication::translate("TJobInternetData", "Kontaktiere Server...");
        break;
    case InternetStatus::SendingRequest:
        text = QCoreApplication::translate("TJobInternetData", "Sende Daten an den Server...");
        break;
    case InternetStatus::RequestSent:
        text = QCoreApplication::translate("TJobInternetData", "Warte auf Antwort...");
        break;
    default:
        return;
    }
    TTaskEventInfo info{.Kind = TaskEventStep, .Text = text, .Position = -1, .Max = -1};
    // The whole document is out, small ones too, which tell no progress of their own.
    if (status == InternetStatus::RequestSent && FPreviewFile.isEmpty()) {
        info.BytesSent = FBytesSent;
        info.BytesTotal = FDocumentBytes;
    }
    DoTaskEvent(info);
}

void TJobInternetData::SendProgress(quint64 sent, quint64 total)
{
    if (FPreviewFile.isEmpty())
        FBytesSent = qint64(sent);
    if (total <= QuietUploadMaxBytes)
        return;
    const QString text = QCoreApplication::translate("TJobInternetData", "Sende Daten an Server");
    const qint32 position = UploadPosition(sent, total);
    // A record like the last one would show nothing new: no call to the GUI thread.
    const TTaskEventInfo* last = EventInfo();
    if (last && last->Kind == TaskEventProgress && last->Position == position && last->Max == 100 &&
        last->Cancelable == Cancelable() && last->Text == text)
        return;
    TTaskEventInfo info{.Kind = TaskEventProgress, .Text = text, .Position = position, .Max = 100};
    info.BytesSent = qint64(sent);
    info.BytesTotal = qint64(total);
    DoTaskEvent(info);
}

void TJobInternetData::DataReceived(const char* buffer, qint32 count, bool last)
{
    if (FAnswerLog) {
        if (!FAnswerLogBegun)
            FAnswerLog->BeginAnswer();
        FAnswerLogBegun = true;
        FAnswerLog->Append(buffer, count);
    }
    ReceiveAnswer(buffer, count, last);
}

void TJobInternetData::Execute()
{
    BeforeExecute();
    SetCancelable(true);
    if (!Cancelled() && FPreviewFile.isEmpty() && IsPlaceholderHost(FHost)) {
        FResultCode = ResultTransferFailed;
        SetErrorMessage(PlaceholderHostMessage(FHost));
    } else if (!Cancelled()) {
        try {
            FAnswerLogBegun = false;
            TWinInetTransfer transfer(this, FContext.Transfer);
            AimTransfer(transfer);
            transfer.PreviewFile = FPreviewFile;
            transfer.CommitPreviewInBackground = FCommitPreviewInBackground;
            transfer.OnStatus = [this](void*, quint32 status) { StatusCallback(status); };
            transfer.OnData = [this](const char* buffer, qint32 count, bool last) {
                DataReceived(buffer, count, last);
            };
            transfer.OnReceiveProgress = [this](quint32 received) { ReceiveProgress(received); };
            transfer.OnSendProgress = [this](quint64 sent, quint64 total) { SendProgress(sent, total); };
            transfer.Open(QStringLiteral("text/xml"));
            do {
                FDocumentCounts.clear();
                FBytesSent = 0;
                WriteRequest(transfer);
                FDocumentBytes = transfer.BodySize();
            } while (transfer.Send());
            FPreviewCommit = transfer.TakePreviewCommit();
        } catch (const EOfflineException&) {
            FResultCode = ResultTransferFailed;
            SetErrorMessage(QCoreApplication::translate(
                "TJobInternetData",
                "Sie haben sich entschieden, nicht online zu gehen. Die Kommunikation mit dem Bestellserver ist nicht m\u00f6glich"));
        } catch (const EProxyLoginCancelled&) {
            FResultCode = ResultTransferFailed;
            SetErrorMessage(QCoreApplication::translate(
                "TJobInternetData", "Die Anmeldung am Proxy-Server wurde abgebrochen. Ohne sie ist keine Verbindung "
                                    "zum Bestellserver m\u00f6glich."));
        } catch (const EWinInetProtocolError& e) {
            FResultCode = ResultTransferFailed;
            SetErrorMessage(QCoreApplication::translate(
                                "TJobInternetData",
                                "Beim Versuch, den Bestellserver zu kontaktieren, ist der HTTP \r\nProtokollfehler %1 "
                                "aufgetreten.\r\n\r\nDies tritt in der Regel nur bei einer St\u00f6rung des Servers "
                                "auf.\r\nBitte versuchen Sie es sp\u00e4ter erneut.")
                                .arg(e.StatusCode));
        } catch (const EWinInetSystemError& e) {
            FResultCode = ResultTransferFailed;
            SetErrorMessage(
                QCoreApplication::translate(
                    "TJobInternetData",
                    "Ein Verbindungsfehler ist aufgetreten: \r\n\r\n%1: %2\r\nStellen Sie sicher, dass eine "
                    "Verbindung zum Internet besteht, indem \r\nSie z.B. mit einem Webbrowser eine Website "
                    "besuchen.")
                    .arg(e.ErrorCode)
                    .arg(e.ErrorText));
        } catch (const EWinInetException& e) {
            FResultCode = ResultTransferFailed;
            SetErrorMessage(
                QCoreApplication::translate(
                    "TJobInternetData",
                    "Ein unbekannter Verbindungsfehler ist aufgetreten. Versuchen Sie es sp\u00e4ter erneut(") +
                e.Message() + QStringLiteral(")"));
        } catch (const std::exception& e) {
            // A local failure (reading the data, the body file) is never a silent success.
            FResultCode = ResultTransferFailed;
            SetErrorMessage(LocalDataFailureMessage(ExceptionMessage(e)));
        } catch (...) {
            FResultCode = ResultTransferFailed;
            SetErrorMessage(LocalDataFailureMessage(QCoreApplication::translate("TJob", "Unbekannter Fehler")));
        }
    }
    if (ErrorMessage().isEmpty())
        SetErrorMessage(GetErrorText());
    AfterExecute(FResultCode == ResultOk && ErrorMessage().isEmpty());
}
