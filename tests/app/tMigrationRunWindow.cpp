// A whole migration through the windows: the login prompt, the progress
// dialog, the error box and the completion question, with the real worker,
// the reference server and a sample installation.
#include "app/uMain.h"
#include "jobs/uJobWorker.h"
#include "jobs/uProgressReport.h"
#include "net/uCredManager.h"
#include "net/uInternetDial.h"
#include "tests/app/uWizardTestSupport.h"
#include "tests/support/uFakeConnectivity.h"
#include "tests/support/uModalAnswers.h"
#include "tests/support/uScreenshot.h"
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const auto* const WorldRegistered = ::testing::AddGlobalTestEnvironment(new TWizardWorldEnvironment);

// Records the addresses the program hands to the desktop.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    TUrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open"); }
    ~TUrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& url) { Opened << url; }
};

class MigrationRunWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window = std::make_unique<TfrmMain>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        JournalBefore = World->Server().Journal().size();
    }

    void TearDown() override
    {
        ASSERT_TRUE(WaitUntil([] { return !JobWorker().Running(); }));
        SetConnectivity(nullptr);
    }

    QPushButton* Send() const { return Window->findChild<QPushButton*>(QStringLiteral("btnSend")); }
    QStringList NewJournal() const { return World->Server().Journal().mid(JournalBefore); }

    std::unique_ptr<TfrmMain> Window;
    qsizetype JournalBefore = 0;
};

const QString User = QString::fromLatin1(TTestServer::User);
const QString Password = QString::fromUtf8(TTestServer::Password);

// Waits until the modal windows are answered and the queue has ended.
bool RunEnds(const TModalAnswers& answers, int steps)
{
    return WaitUntil([&] { return answers.Answered() >= steps && !JobWorker().Running(); }, 60000);
}

TEST_F(MigrationRunWindow, AWrongPasswordShowsTheRefusalSkipsTheRestAndThePromptKeepsTheUserName)
{
    TPrompted first;
    TShownBox box;
    {
        TModalAnswers answers({LoginStep(User, QStringLiteral("falsch"), true, &first, QStringLiteral("run-login")),
                               BoxStep(QMessageBox::Ok, &box, QStringLiteral("run-error"))});
        QTest::mouseClick(Send(), Qt::LeftButton);
        ASSERT_TRUE(RunEnds(answers, 2));
        EXPECT_EQ(answers.Unexpected(), 0);
    }
    EXPECT_EQ(first.Description, QStringLiteral("Der Migrationsassistent ben\u00f6tigt jetzt Ihren Brisko Online "
                                                "Benutzernamen und das Kennwort."));
    EXPECT_EQ(box.Caption, QStringLiteral("Fehler beim Einloggen"));
    EXPECT_EQ(box.Text, QStringLiteral("Der Server hat Benutzernamen oder Kennwort nicht akzeptiert"));
    EXPECT_EQ(NewJournal().size(), 1) << "only the login went out";
    EXPECT_TRUE(Window->isVisible()) << "the window stays for another try";

    TPrompted second;
    TModalAnswers again({LoginStep(QString(), QString(), false, &second)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(again, 1));
    EXPECT_EQ(second.UserName, User);
    EXPECT_EQ(second.Password, QString()) << "the refused password is not offered again";
    EXPECT_EQ(NewJournal().size(), 1) << "a cancelled prompt starts nothing";
    EXPECT_EQ(again.Unexpected(), 0);
}

TEST_F(MigrationRunWindow, ACompletedRunOpensThePublicPageWithTheSessionOnYes)
{
    TUrlRecorder browser;
    TShownBox box;
    TModalAnswers answers(
        {LoginStep(User, Password, true), BoxStep(QMessageBox::Yes, &box, QStringLiteral("run-completed"))});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(answers, 2));
    EXPECT_EQ(box.Caption, QStringLiteral("\u00dcbertragung abgeschlossen"));
    EXPECT_EQ(box.Text,
              QStringLiteral("Die Daten wurden an den Server \u00fcbertragen. Wollen Sie nun Ihren Webbrowser "
                             "starten und Brisko Online besuchen?"));
    ASSERT_TRUE(WaitUntil([&] { return !browser.Opened.isEmpty(); }));
    EXPECT_FALSE(CredManager().SessionId().isEmpty());
    const QString expected = World->Server().Url().replace(QStringLiteral("/migration"), QString()) +
                             QStringLiteral("/__nvid=") + CredManager().SessionId();
    EXPECT_EQ(browser.Opened.value(0).toString(), expected);
    EXPECT_TRUE(WaitUntil([&] { return !Window->isVisible(); })) << "the program ends";

    const QStringList journal = NewJournal();
    ASSERT_EQ(journal.size(), 5) << journal.join(QLatin1Char('\n')).toStdString(); // login and four kinds
    for (const QString& line : journal)
        EXPECT_TRUE(line.contains(QStringLiteral(" 200 "))) << line.toStdString();
}

TEST_F(MigrationRunWindow, NoToTheCompletionQuestionEndsTheProgramWithoutABrowser)
{
    TUrlRecorder browser;
    TShownBox box;
    TModalAnswers answers({LoginStep(User, Password, true), BoxStep(QMessageBox::No, &box)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(answers, 2));
    EXPECT_EQ(box.Caption, QStringLiteral("\u00dcbertragung abgeschlossen"));
    EXPECT_TRUE(WaitUntil([&] { return !Window->isVisible(); })) << "the program ends";
    QTest::qWait(100);
    EXPECT_TRUE(browser.Opened.isEmpty());
}

TEST_F(MigrationRunWindow, TheQueueOnlineAndOnADialUpMachine)
{
    // The progress dialog lists the queue as the worker holds it.
    QStringList listed;
    auto recordQueue = [&] {
        if (listed.isEmpty() && JobWorker().Running()) {
            QList<TJobListItem> items;
            JobWorker().ListJobs(items);
            for (const TJobListItem& item : items)
                listed << item.Job->ClassName();
        }
        return false;
    };
    {
        TModalAnswers answers({LoginStep(User, Password, true), BoxStep(QMessageBox::No)});
        QTest::mouseClick(Send(), Qt::LeftButton);
        WaitUntil(
            [&] {
                recordQueue();
                return answers.Answered() >= 2 && !JobWorker().Running();
            },
            60000);
        EXPECT_EQ(listed, QStringList({QStringLiteral("TJobLogin"), QStringLiteral("TJobExtart"),
                                       QStringLiteral("TJobTemplates"), QStringLiteral("TJobInventory"),
                                       QStringLiteral("TJobArchive")}));
    }

    Window.reset();
    Window = std::make_unique<TfrmMain>();
    Window->show();
    listed.clear();
    TFakeConnectivity offline;
    offline.IsConnected = false;
    SetConnectivity(&offline);
    TModalAnswers answers({LoginStep(User, Password, true)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    WaitUntil(
        [&] {
            recordQueue();
            return answers.Answered() >= 1 && !JobWorker().Running();
        },
        60000);
    EXPECT_EQ(listed.value(0), QStringLiteral("TJobGoOnline"));
    EXPECT_EQ(listed.value(1), QStringLiteral("TJobLogin"));
    EXPECT_EQ(listed.value(listed.size() - 1), QStringLiteral("TJobGoOffline"));
    EXPECT_EQ(listed.size(), 7);
    EXPECT_EQ(offline.DialUpCalls, 1);
    EXPECT_EQ(offline.HangUpCalls, 1);
    QTest::qWait(200);
    EXPECT_EQ(answers.Unexpected(), 0) << "the last job was no server job: no question";
    EXPECT_TRUE(Window->isVisible());
}

TEST_F(MigrationRunWindow, SendDuringARunShowsAPlainMessageAndAProxyAsksForItsPassword)
{
    // A proxy that wants a password and answers slowly: the run lasts long
    // enough for a second press of "Daten übertragen".
    TTestServer proxy({QStringLiteral("--proxy-auth"), QStringLiteral("pat:pw1"), QStringLiteral("--delay-ms"),
                       QStringLiteral("300")});
    const TScopedEnv proxySetting("http_proxy", QStringLiteral("http://pat@%1").arg(proxy.HostPort()).toUtf8());

    TPrompted proxyPrompt;
    TShownBox busy;
    TModalAnswers answers(
        {LoginStep(User, Password, true),
         LoginStep(QStringLiteral("pat"), QStringLiteral("pw1"), true, &proxyPrompt, QStringLiteral("run-proxy"))});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return answers.Answered() >= 2 && JobWorker().Running(); }));
    answers.Stop();
    // The progress dialog while the slow proxy answers.
    QTest::qWait(150);
    if (QWidget* progress = QApplication::activeWindow())
        SaveScreenshot(progress, QStringLiteral("run-progress"));
    SaveScreenshot(Window.get(), QStringLiteral("run-main"));
    EXPECT_EQ(proxyPrompt.UserName, QStringLiteral("pat")) << "the proxy setting's user name is offered";

    TModalAnswers second({BoxStep(QMessageBox::Ok, &busy, QStringLiteral("run-busy")), BoxStep(QMessageBox::No)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(second, 2));
    EXPECT_EQ(busy.Text, QStringLiteral("Die Daten werden gerade \u00fcbertragen. Bitte warten Sie, bis die laufende "
                                        "\u00dcbertragung beendet ist."));
    const QStringList journal = proxy.Journal();
    ASSERT_FALSE(journal.isEmpty());
    EXPECT_TRUE(journal.first().contains(QStringLiteral(" 407 "))) << journal.first().toStdString();
    EXPECT_EQ(journal.filter(QStringLiteral(" 200 ")).size(), 5) << journal.join(QLatin1Char('\n')).toStdString();
}

} // namespace

#include "tMigrationRunWindow.moc"
