#include "net/uJobLogin.h"
#include "documents/uToolsXml.h"
#include "documents/uXmlReader.h"
#include "net/uCredManager.h"
#include "platform/uCodePage.h"
#include <QCoreApplication>
#include <pugixml.hpp>

namespace {
QString InvalidAnswerMessage()
{
    return QCoreApplication::translate("TJobLogin", "Der Server hat eine ung\u00fc"
                                                    "ltige Antwort gegeben. Bitte versuchen Sie es sp\u00e4ter erneut");
}
} // namespace

TJobLogin::TJobLogin(const TRunContext& context, const QString& scannerSerial)
    : TJobInternetData(QStringLiteral("TJobLogin"), context),
      FScannerSerial(scannerSerial),
      FUserName(context.CredManager->UserName()),
      FPassword(context.CredManager->Password())
{
    SetResultCode(ResultOk);
    SetErrorMessage(QString());
    SetName(QCoreApplication::translate("TJob", "Login"));
}

TJobLogin::~TJobLogin()
{
    if (FPassword.isDetached())
        FPassword.fill(QChar(0));
}

QString TJobLogin::Document() const
{
    QString text = EnvelopeHeader(QStringLiteral("login"), false);
    text += QStringLiteral("  <account>\r\n");
    text += QStringLiteral("    <user>") + XmlEscape(FUserName) + QStringLiteral("</user>\r\n");
    text += QStringLiteral("    <password>") + XmlEscape(FPassword) + QStringLiteral("</password>\r\n");
    if (!FScannerSerial.isEmpty())
        text += QStringLiteral("    <scanner>") + XmlEscape(FScannerSerial) + QStringLiteral("</scanner>\r\n");
    text += QStringLiteral("  </account>\r\n");
    text += EnvelopeFooter(QStringLiteral("login"), false);
    return text;
}

void TJobLogin::WriteRequest(TWinInetTransfer& transfer)
{
    QString document = Document();
    transfer.WriteText(document);
    document.fill(QChar(0));
}

void TJobLogin::ReceiveAnswer(const char* buffer, qint32 count, bool last)
{
    FAnswer.Append(buffer, count);
    if (last)
        SetResultCode(EvaluateLogin());
}

bool TJobLogin::IsUsableSessionId(const QString& sessionId)
{
    if (sessionId.isEmpty())
        return false;
    for (const QChar c : sessionId) {
        const char16_t u = c.unicode();
        // Printable ASCII only, and nothing that changes what a path or an XML text means.
        if (u <= 0x20 || u >= 0x7F)
            return false;
        if (QStringView(u"/?#%<>&\"'\\").contains(c))
            return false;
    }
    return true;
}

quint8 TJobLogin::EvaluateLogin()
{
    pugi::xml_document document;
    const quint8 code = EvaluateAnswer(FAnswer, &document);
    if (code != ResultOk)
        return code;
    const pugi::xml_node element = FirstDescendant(document, "session-id");
    // Kept as the 8-bit code page holds it.
    const QString sessionId = element ? FromAnsi(ToAnsi(XmlText(element))) : QString();
    if (!IsUsableSessionId(sessionId)) {
        SetErrorMessage(InvalidAnswerMessage());
        return ResultServerError;
    }
    Context().CredManager->SetSessionId(sessionId);
    return ResultOk;
}
