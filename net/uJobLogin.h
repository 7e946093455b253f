#pragma once
#include "net/uJobInternetData.h"

// Opens the session: sends user name, password and the scanner's serial number
// and keeps the session id of the answer.
class TJobLogin : public TJobInternetData {
public:
    // Takes user name and password from the context's credentials holder now.
    TJobLogin(const TRunContext& context, const QString& scannerSerial);
    ~TJobLogin() override;

    // The login document, exactly as it is sent.
    QString Document() const;
    // An id that can go unescaped into the request path and the authkey lines.
    static bool IsUsableSessionId(const QString& sessionId);

protected:
    void WriteRequest(TWinInetTransfer& transfer) override;
    void ReceiveAnswer(const char* buffer, qint32 count, bool last) override;

private:
    quint8 EvaluateLogin();

    QString FScannerSerial;
    QString FUserName;
    QString FPassword;
    TAnswerBuffer FAnswer;
};
