#include "net/uLogin.h"
#include "platform/widgets/uFormScale.h"
#include "platform/widgets/uWindowPlace.h"
#include "resources/uArtwork.h"
#include "ui_uLogin.h"
#include <QCoreApplication>
#include <QUrl>

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmLogin>())
{
    ui->setupUi(this);
    KeepCentredOnOwner(this);
    FormCreate();
}

TfrmLogin::~TfrmLogin()
{
    ui->editPass->clear();
}

void TfrmLogin::FormCreate()
{
    QFont bold = ui->labDesc->font();
    bold.setBold(true);
    ui->labDesc->setFont(bold);
    ScaleFormToFont(this);
}

void TfrmLogin::SetPicture(const QString& resourceName)
{
    ui->Image1->setPixmap(ArtworkPicture(resourceName, ui->Image1->minimumSize(), devicePixelRatioF()));
}

void TfrmLogin::Prepare(const QString& caption, const QString& description, const QString& userName,
                        const QString& password)
{
    setWindowTitle(caption);
    ui->labDesc->setText(description);
    // A longer text (a long proxy name) makes the dialog taller rather than being cut.
    FitFormToLayout(this);
    ui->editUname->setText(userName);
    ui->editPass->setText(password);
    // A known user name: the password is what is left to type.
    if (!userName.isEmpty() && password.isEmpty())
        ui->editPass->setFocus();
    else
        ui->editUname->setFocus();
}

QString TfrmLogin::UserName() const
{
    return ui->editUname->text();
}

QString TfrmLogin::Password() const
{
    return ui->editPass->text();
}

bool TLoginPrompt::AskCredentials(const QString& description, QString& userName, QString& password)
{
    TfrmLogin dialog(FOwner);
    dialog.SetPicture(QStringLiteral("IMG_LOCK"));
    dialog.Prepare(QCoreApplication::translate("TfrmLogin", "Login"), description, userName, password);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    userName = dialog.UserName();
    password = dialog.Password();
    return true;
}

TProxyLoginPrompt::~TProxyLoginPrompt()
{
    if (FConfirmed)
        FConfirmed->Password.fill(QChar(0));
}

QString TProxyLoginPrompt::PromptText(const QString& proxy)
{
    const QUrl url = QUrl::fromUserInput(proxy);
    QString name = url.host();
    if (!name.isEmpty() && url.port() > 0)
        name += QStringLiteral(":%1").arg(url.port());
    if (name.isEmpty())
        return QCoreApplication::translate("TfrmLogin",
                                           "Der Proxy-Server ben\u00f6tigt Ihren Benutzernamen und das Kennwort.");
    return QCoreApplication::translate("TfrmLogin",
                                       "Der Proxy-Server %1 ben\u00f6tigt Ihren Benutzernamen und das Kennwort.")
        .arg(name);
}

std::optional<TProxyCredentials> TProxyLoginPrompt::AskProxyCredentials(const QString& proxy, int attempt)
{
    const QUrl setting = QUrl::fromUserInput(proxy);
    if (FLastUser.isEmpty())
        FLastUser = setting.userName(QUrl::FullyDecoded);
    if (attempt > 1) {
        // The proxy refused the last answer.
        if (FConfirmed)
            FConfirmed->Password.fill(QChar(0));
        FConfirmed.reset();
    } else if (!FConfirmed && !FSettingTried) {
        FSettingTried = true;
        const QString settingPassword = setting.password(QUrl::FullyDecoded);
        if (!FLastUser.isEmpty() && !settingPassword.isEmpty())
            FConfirmed = TProxyCredentials{FLastUser, settingPassword};
    }
    if (attempt == 1 && FConfirmed)
        return FConfirmed;

    TfrmLogin dialog(FOwner);
    dialog.SetPicture(QStringLiteral("IMG_LOCK"));
    dialog.Prepare(QCoreApplication::translate("TfrmLogin", "Proxy-Anmeldung"), PromptText(proxy), FLastUser,
                   QString());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    FLastUser = dialog.UserName();
    FConfirmed = TProxyCredentials{dialog.UserName(), dialog.Password()};
    return FConfirmed;
}
