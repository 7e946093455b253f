// The login dialog as a real window: as the credentials holder's prompt, and as
// the proxy prompt of a run through a proxy that asks for a password.
#include "net/uCredManager.h"
#include "net/uLogin.h"
#include "resources/uArtwork.h"
#include "tests/support/uModalAnswers.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uScreenshot.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/uWindowFit.h"
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What a dialog showed when it came up.
struct TShown {
    QString Title, Description, UserName, Password, Focus;
    QStringList Unfit; // texts that do not fit their controls
    bool DescriptionBold = false;
    QWidget* Parent = nullptr;
};

template <typename T>
T* Control(QWidget& dialog, const char* name)
{
    T* control = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

TShown Look(QWidget& dialog)
{
    TShown shown;
    shown.Title = dialog.windowTitle();
    shown.Description = Control<QLabel>(dialog, "labDesc")->text();
    shown.DescriptionBold = Control<QLabel>(dialog, "labDesc")->font().bold();
    shown.UserName = Control<QLineEdit>(dialog, "editUname")->text();
    shown.Password = Control<QLineEdit>(dialog, "editPass")->text();
    shown.Focus = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
    shown.Parent = dialog.parentWidget();
    shown.Unfit = TextsThatDoNotFit(&dialog);
    return shown;
}

enum class TClose { OkButton, Enter, CancelButton, Escape, CloseBox };

// Types the entries into the dialog (replacing what is there unless null) and closes it.
TModalAnswers::TStep Answer(QList<TShown>& shown, const std::optional<QString>& userName,
                            const std::optional<QString>& password, TClose close)
{
    return [&shown, userName, password, close](QWidget& dialog) {
        shown << Look(dialog);
        auto* user = Control<QLineEdit>(dialog, "editUname");
        auto* pass = Control<QLineEdit>(dialog, "editPass");
        if (userName) {
            user->clear();
            QTest::keyClicks(user, *userName);
        }
        if (password) {
            pass->clear();
            QTest::keyClicks(pass, *password);
        }
        switch (close) {
        case TClose::OkButton:
            QTest::mouseClick(Control<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
            break;
        case TClose::Enter:
            QTest::keyClick(pass, Qt::Key_Return);
            break;
        case TClose::CancelButton:
            QTest::mouseClick(Control<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
            break;
        case TClose::Escape:
            QTest::keyClick(user, Qt::Key_Escape);
            break;
        case TClose::CloseBox:
            dialog.close();
            break;
        }
    };
}

class LoginDialogTest : public TNetTest {
protected:
    void SetUp() override
    {
        TNetTest::SetUp();
        InitArtwork();
        Owner.resize(300, 300);
        Owner.show();
    }
    QWidget Owner;
};

const QString Description =
    QString::fromUtf8("Der Migrationsassistent benötigt jetzt Ihren Brisko Online Benutzernamen und das Kennwort.");

} // namespace

TEST_F(LoginDialogTest, ShowsTheDesignsControlsAndEveryTextFits)
{
    TfrmLogin dialog(&Owner);
    dialog.SetPicture(QStringLiteral("IMG_LOCK"));
    dialog.Prepare(QStringLiteral("Login"), Description, QStringLiteral("anna"), QString());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Login"));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // The design's texts, each with its Alt letter.
    EXPECT_EQ(Control<QLabel>(dialog, "Label2")->text(), QStringLiteral("&Benutzername:"));
    EXPECT_EQ(Control<QLabel>(dialog, "Label3")->text(), QStringLiteral("&Kennwort:"));
    EXPECT_EQ(MnemonicProblems(&dialog), QStringList());
    EXPECT_TRUE(Control<QLabel>(dialog, "labDesc")->font().bold());
    EXPECT_FALSE(Control<QLabel>(dialog, "Label2")->font().bold());
    EXPECT_EQ(Control<QLineEdit>(dialog, "editPass")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Control<QLineEdit>(dialog, "editUname")->echoMode(), QLineEdit::Normal);
    auto* ok = Control<QPushButton>(dialog, "btnOK");
    auto* cancel = Control<QPushButton>(dialog, "btnCancel");
    EXPECT_EQ(ok->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), QStringLiteral("&Abbrechen"));
    // The lock, square, whatever the scaling of the form.
    const QPixmap lock = Control<QLabel>(dialog, "Image1")->pixmap();
    ASSERT_FALSE(lock.isNull());
    EXPECT_EQ(lock.width(), lock.height());
    EXPECT_GE(lock.deviceIndependentSize().width(), 48);

    // Top to bottom, then left to right.
    QStringList order;
    QWidget* w = Control<QLineEdit>(dialog, "editUname");
    for (int i = 0; i < 4; ++i, w = w->nextInFocusChain()) {
        while (!(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    EXPECT_EQ(order, (QStringList{"editUname", "editPass", "btnCancel", "btnOK"}));

    // A screen reader names each field by its label.
    for (const char* name : {"editUname", "editPass", "btnOK", "btnCancel"}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control<QWidget>(dialog, name));
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << name;
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Control<QWidget>(dialog, "editPass"))->text(QAccessible::Name),
              QStringLiteral("Kennwort:"));

    EXPECT_EQ(TextsThatDoNotFit(&dialog), QStringList());
    SaveScreenshot(&dialog, QStringLiteral("login"));

    // A long proxy name takes a third line.
    dialog.Prepare(QStringLiteral("Proxy-Anmeldung"),
                   TProxyLoginPrompt::PromptText(
                       QStringLiteral("http://proxy-gateway.intranet.muster-handelsgesellschaft.example:3128")),
                   QString(), QString());
    EXPECT_EQ(TextsThatDoNotFit(&dialog), QStringList());
    SaveScreenshot(&dialog, QStringLiteral("proxy-login-long"));
}

TEST_F(LoginDialogTest, AnswersAndWhatTheyLeaveInTheCredentialsHolder)
{
    struct TCase {
        const char* Name;
        QString OldUser, OldPassword;
        std::optional<QString> TypedUser, TypedPassword;
        TClose Close;
        bool Confirmed;
        QString User, Password, Focus;
    };
    const TCase cases[] = {
        {"first prompt, Enter", "", "", "berta", "pw 1", TClose::Enter, true, "berta", "pw 1", "editUname"},
        {"first prompt cancelled", "", "", "berta", "pw", TClose::CancelButton, false, "", "", "editUname"},
        {"second prompt pre-filled, OK", "berta", "pw 1", std::nullopt, std::nullopt, TClose::OkButton, true, "berta",
         "pw 1", "editUname"},
        {"refused password, a new one", "berta", "", std::nullopt, "neu", TClose::OkButton, true, "berta", "neu",
         "editPass"},
        {"Escape keeps the old entries", "berta", "pw 1", "x", "y", TClose::Escape, false, "berta", "pw 1",
         "editUname"},
        {"close box keeps the old entries", "berta", "pw 1", "x", "y", TClose::CloseBox, false, "berta", "pw 1",
         "editUname"},
        {"empty entries confirmed", "berta", "pw 1", "", "", TClose::OkButton, true, "", "", "editUname"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCredManager creds(Context.OwnConfiguration);
        creds.SetCredentials(c.OldUser, c.OldPassword);
        TLoginPrompt prompt(&Owner);
        creds.SetPrompt(&prompt);
        QList<TShown> shown;
        TModalAnswers answers({Answer(shown, c.TypedUser, c.TypedPassword, c.Close)});
        EXPECT_EQ(creds.AskCredentials(), c.Confirmed);
        EXPECT_EQ(answers.Unexpected(), 0);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Title, QStringLiteral("Login"));
        EXPECT_EQ(shown[0].Description, Description);
        EXPECT_TRUE(shown[0].DescriptionBold);
        EXPECT_EQ(shown[0].UserName, c.OldUser);
        EXPECT_EQ(shown[0].Password, c.OldPassword);
        EXPECT_EQ(shown[0].Focus, c.Focus);
        EXPECT_EQ(shown[0].Parent, &Owner);
        EXPECT_EQ(shown[0].Unfit, QStringList());
        EXPECT_EQ(creds.UserName(), c.User);
        EXPECT_EQ(creds.Password(), c.Password);
    }
}

TEST_F(LoginDialogTest, ProxyPasswordAskedOverTheOwnerAndRememberedForTheRun)
{
    TTestServer proxy({"--proxy-auth", "proxyuser:proxypw"});
    // The setting names the user but no password.
    TScopedEnv viaProxy("http_proxy", QStringLiteral("http://proxyuser@%1").arg(proxy.HostPort()).toUtf8());
    TProxyLoginPrompt prompt(&Owner);
    Context.Transfer.ProxyPrompt = &prompt;
    QList<TShown> shown;
    TModalAnswers answers({
        [&](QWidget& dialog) {
            SaveScreenshot(&dialog, QStringLiteral("proxy-login"));
            Answer(shown, std::nullopt, QStringLiteral("wrong"), TClose::Enter)(dialog);
        },
        Answer(shown, std::nullopt, QStringLiteral("proxypw"), TClose::OkButton),
    });
    // Only the proxy serves this name.
    const QString url = QStringLiteral("http://migration.test/index.php/migration");
    std::vector<std::unique_ptr<TJob>> jobs;
    jobs.push_back(LoginJob(Context, url));
    jobs.push_back(std::make_unique<TTestDataJob>(Context, url, QStringLiteral("archive"), QStringLiteral("<x/>")));
    const TWorkerOutcome outcome = RunThroughWorker(std::move(jobs));

    EXPECT_EQ(outcome.Codes, (QList<int>{0, 0}));
    EXPECT_EQ(answers.Unexpected(), 0);
    ASSERT_EQ(shown.size(), 2);
    const QString text =
        QString::fromUtf8("Der Proxy-Server %1 benötigt Ihren Benutzernamen und das Kennwort.").arg(proxy.HostPort());
    for (const TShown& s : shown) {
        EXPECT_EQ(s.Title, QStringLiteral("Proxy-Anmeldung"));
        EXPECT_EQ(s.Description, text);
        EXPECT_EQ(s.UserName, QStringLiteral("proxyuser"));
        EXPECT_EQ(s.Password, QString());
        EXPECT_EQ(s.Focus, QStringLiteral("editPass"));
        EXPECT_EQ(s.Parent, &Owner);
        EXPECT_EQ(s.Unfit, QStringList());
    }
    // Refused, refused again, accepted; the second job's transfer is answered from memory.
    QStringList statuses;
    for (const QString& line : proxy.Journal())
        statuses << line.section(QLatin1Char(' '), 2, 2);
    EXPECT_EQ(statuses, (QStringList{"407", "407", "200", "407", "200"}));
}

TEST_F(LoginDialogTest, ProxyPromptCancelledEndsTheJobAsCancelledAndRefusedThriceWithProtocolError407)
{
    TTestServer proxy({"--proxy-auth", "proxyuser:proxypw"});
    TScopedEnv viaProxy("http_proxy", QStringLiteral("http://%1").arg(proxy.HostPort()).toUtf8());
    struct TCase {
        const char* Name;
        int Refusals; // wrong passwords typed before the last dialog
        TClose LastClose;
        int Dialogs, Requests;
        QString Message; // the start of the job's message
    };
    const TCase cases[] = {
        {"cancelled", 0, TClose::Escape, 1, 1,
         QStringLiteral("Die Anmeldung am Proxy-Server wurde abgebrochen. Ohne sie ist keine Verbindung zum "
                        "Bestellserver m\u00f6glich.")},
        {"wrong three times", 2, TClose::OkButton, 3, 4,
         QStringLiteral("Beim Versuch, den Bestellserver zu kontaktieren, ist der HTTP \r\nProtokollfehler 407")},
    };
    int journalStart = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TProxyLoginPrompt prompt(&Owner);
        Context.Transfer.ProxyPrompt = &prompt;
        QList<TShown> shown;
        QList<TModalAnswers::TStep> steps;
        for (int i = 0; i < c.Refusals; ++i)
            steps << Answer(shown, QStringLiteral("proxyuser"), QStringLiteral("wrong"), TClose::Enter);
        steps << Answer(shown, QStringLiteral("proxyuser"), QStringLiteral("wrong"), c.LastClose);
        TModalAnswers answers(steps);
        std::vector<std::unique_ptr<TJob>> jobs;
        jobs.push_back(LoginJob(Context, QStringLiteral("http://migration.test/index.php/migration")));
        const TWorkerOutcome outcome = RunThroughWorker(std::move(jobs));

        ASSERT_EQ(shown.size(), c.Dialogs);
        EXPECT_EQ(answers.Unexpected(), 0);
        EXPECT_EQ(shown[0].UserName, QString()); // the setting names no user
        EXPECT_EQ(shown[0].Focus, QStringLiteral("editUname"));
        for (int i = 1; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].UserName, QStringLiteral("proxyuser"));
        EXPECT_EQ(outcome.Codes, (QList<int>{9}));
        EXPECT_TRUE(outcome.Messages.value(0).startsWith(c.Message)) << outcome.Messages.value(0).toStdString();
        const QStringList journal = proxy.Journal();
        EXPECT_EQ(journal.size() - journalStart, c.Requests);
        journalStart = journal.size();
    }
}

TEST_F(LoginDialogTest, ProxySettingsPasswordIsTriedBeforeAnyoneIsAsked)
{
    TTestServer proxy({"--proxy-auth", "proxyuser:proxypw"});
    struct TCase {
        const char* Setting;
        int Questions;
        QList<int> Codes;
    };
    const TCase cases[] = {
        {"proxyuser:proxypw", 0, {0}},
        {"proxyuser:stale", 1, {0}}, // refused once, then asked
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Setting);
        TScopedEnv viaProxy("http_proxy",
                            QStringLiteral("http://%1@%2").arg(QLatin1String(c.Setting), proxy.HostPort()).toUtf8());
        TProxyLoginPrompt prompt(&Owner);
        Context.Transfer.ProxyPrompt = &prompt;
        QList<TShown> shown;
        TModalAnswers answers({Answer(shown, std::nullopt, QStringLiteral("proxypw"), TClose::Enter)});
        std::vector<std::unique_ptr<TJob>> jobs;
        jobs.push_back(LoginJob(Context, QStringLiteral("http://migration.test/index.php/migration")));
        EXPECT_EQ(RunThroughWorker(std::move(jobs)).Codes, c.Codes);
        EXPECT_EQ(shown.size(), c.Questions);
        if (!shown.isEmpty()) {
            EXPECT_EQ(shown[0].UserName, QStringLiteral("proxyuser"));
        }
    }
}
