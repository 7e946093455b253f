#pragma once
#include "net/uCredManager.h"
#include "net/uInetPrompts.h"
#include <QDialog>
#include <QPointer>
#include <memory>

namespace Ui {
class TfrmLogin;
}

// The dialog that asks for a user name and a password.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    // Shows the named picture of the program's resources in Image1.
    void SetPicture(const QString& resourceName);
    // Fills the dialog; the focus goes to the first empty field.
    void Prepare(const QString& caption, const QString& description, const QString& userName, const QString& password);
    QString UserName() const;
    QString Password() const;

private:
    void FormCreate();

    std::unique_ptr<Ui::TfrmLogin> ui;
};

// The login dialog as the credentials holder's prompt, owned by a window.
class TLoginPrompt : public TCredentialsPrompt {
public:
    explicit TLoginPrompt(QWidget* owner) : FOwner(owner) {}
    bool AskCredentials(const QString& description, QString& userName, QString& password) override;

private:
    QPointer<QWidget> FOwner;
};

// The same dialog for a proxy that asks for credentials (407). A confirmed answer
// is remembered for the process and offered without asking to the next transfer;
// the user is asked again when the proxy refuses it. The first question is
// pre-filled with the user name of the proxy setting, and when that setting holds
// a password too, it is tried once before anyone is asked.
class TProxyLoginPrompt : public TProxyCredentialsPrompt {
public:
    explicit TProxyLoginPrompt(QWidget* owner) : FOwner(owner) {}
    ~TProxyLoginPrompt() override;
    std::optional<TProxyCredentials> AskProxyCredentials(const QString& proxy, int attempt) override;

    // "Der Proxy-Server %s benötigt Ihren Benutzernamen und das Kennwort."
    static QString PromptText(const QString& proxy);

private:
    QPointer<QWidget> FOwner;
    std::optional<TProxyCredentials> FConfirmed;
    QString FLastUser;
    bool FSettingTried = false;
};
