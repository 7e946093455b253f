// A whole migration through the windows: the login prompt, the progress
// dialog, the error box and the completion question, with the real worker,
// the reference server and a sample installation.
#include "app/uMain.h"
#include "jobs/uJobWorker.h"
#include "jobs/uProgressReport.h"
#include "migration/uDataJobKinds.h"
#include "net/uCredManager.h"
#include "tests/app/uWizardTestSupport.h"
#include "tests/support/uFakeBrowser.h"
#include "tests/support/uFakeConnectivity.h"
#include "tests/support/uModalAnswers.h"
#include "tests/support/uNotificationService.h"
#include "tests/support/uReportSchema.h"
#include "tests/support/uScreenshot.h"
#include "tests/support/uWindowFit.h"
#include "tools/sample/uSampleInstallation.h"
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[maybe_unused]] const auto* const WorldRegistered = ::testing::AddGlobalTestEnvironment(new TWizardWorldEnvironment);

// The browser the program starts: a fake xdg-open first in PATH.
class TUrlRecorder {
public:
    TUrlRecorder() : FBrowser(FFolder.path()), FPath("PATH", FBrowser.PathValue().toUtf8()) {}
    bool Opened() const { return QFile::exists(FFolder.filePath(QStringLiteral("opened"))); }
    const TFakeBrowser& Browser() const { return FBrowser; }

private:
    QTemporaryDir FFolder;
    TFakeBrowser FBrowser;
    TScopedEnv FPath;
};

class MigrationRunWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window = std::make_unique<TfrmMain>(World->Objects(), World->ProgressReport());
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        JournalBefore = World->Server().Journal().size();
    }

    void TearDown() override
    {
        ASSERT_TRUE(WaitUntil([] { return !World->Objects().JobWorker().Running(); }));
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
    return WaitUntil([&] { return answers.Answered() >= steps && !World->Objects().JobWorker().Running(); }, 60000);
}

TEST_F(MigrationRunWindow, AWrongPasswordShowsTheRefusalSkipsTheRestAndThePromptKeepsTheUserName)
{
    TPrompted first;
    TShownBox box;
    TShownSummary summary;
    {
        TModalAnswers answers({LoginStep(User, QStringLiteral("falsch"), true, &first, QStringLiteral("run-login")),
                               BoxStep(QMessageBox::Ok, &box, QStringLiteral("run-error")),
                               SummaryStep(false, &summary, QString(), QStringLiteral("run-summary-failed"))});
        QTest::mouseClick(Send(), Qt::LeftButton);
        ASSERT_TRUE(RunEnds(answers, 3));
        EXPECT_EQ(answers.Unexpected(), 0);
    }
    EXPECT_EQ(first.Description, QStringLiteral("Der Migrationsassistent ben\u00f6tigt jetzt Ihren Brisko Online "
                                                "Benutzernamen und das Kennwort."));
    EXPECT_EQ(box.Caption, QStringLiteral("Fehler beim Einloggen"));
    EXPECT_EQ(box.Text, QStringLiteral("Der Server hat Benutzernamen oder Kennwort nicht akzeptiert"));
    EXPECT_EQ(NewJournal().size(), 1) << "only the login went out";
    EXPECT_TRUE(Window->isVisible()) << "the window stays for another try";
    EXPECT_EQ(summary.Headline, QStringLiteral("Die Migration ist fehlgeschlagen."));
    EXPECT_EQ(summary.Kinds, QStringList({QStringLiteral("extart: nicht \u00fcbertragen"),
                                          QStringLiteral("templates: nicht \u00fcbertragen"),
                                          QStringLiteral("inventory: nicht \u00fcbertragen"),
                                          QStringLiteral("archive: nicht \u00fcbertragen")}));
    EXPECT_TRUE(summary.RetryOffered);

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
    TShownSummary summary;
    TModalAnswers answers({LoginStep(User, Password, true),
                           SummaryStep(false, &summary, QString(), QStringLiteral("run-summary-completed")),
                           BoxStep(QMessageBox::Yes, &box, QStringLiteral("run-completed"))});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(answers, 3));
    EXPECT_EQ(summary.Headline, QStringLiteral("Die Migration ist abgeschlossen."));
    EXPECT_FALSE(summary.RetryOffered);
    EXPECT_EQ(box.Caption, QStringLiteral("\u00dcbertragung abgeschlossen"));
    EXPECT_EQ(box.Text,
              QStringLiteral("Die Daten wurden an den Server \u00fcbertragen. Wollen Sie nun Ihren Webbrowser "
                             "starten und Brisko Online besuchen?"));
    ASSERT_TRUE(WaitUntil([&] { return browser.Opened(); }));
    const QString session = World->Objects().CredManager().SessionId();
    EXPECT_FALSE(session.isEmpty());
    const QString expected =
        World->Server().Url().replace(QStringLiteral("/migration"), QString()) + QStringLiteral("/__nvid=") + session;
    EXPECT_EQ(browser.Browser().ForwardedTo(), expected);
    EXPECT_FALSE(browser.Browser().HandedAddress().contains(session)) << "the id is in no process's arguments";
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
    TModalAnswers answers({LoginStep(User, Password, true), SummaryStep(false), BoxStep(QMessageBox::No, &box)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(answers, 3));
    EXPECT_EQ(box.Caption, QStringLiteral("\u00dcbertragung abgeschlossen"));
    EXPECT_TRUE(WaitUntil([&] { return !Window->isVisible(); })) << "the program ends";
    QTest::qWait(100);
    EXPECT_FALSE(browser.Opened());
}

TEST_F(MigrationRunWindow, TheQueueOnlineAndOnADialUpMachine)
{
    // The progress dialog lists the queue as the worker holds it.
    QStringList listed;
    auto recordQueue = [&](const TJobWorker& worker) {
        if (listed.isEmpty() && worker.Running()) {
            QList<TJobListItem> items;
            worker.ListJobs(items);
            for (const TJobListItem& item : items)
                listed << item.Job->ClassName();
        }
        return false;
    };
    {
        TModalAnswers answers({LoginStep(User, Password, true), SummaryStep(false), BoxStep(QMessageBox::No)});
        QTest::mouseClick(Send(), Qt::LeftButton);
        WaitUntil(
            [&] {
                recordQueue(World->Objects().JobWorker());
                return answers.Answered() >= 3 && !World->Objects().JobWorker().Running();
            },
            60000);
        EXPECT_EQ(listed, QStringList({QStringLiteral("TJobLogin"), QStringLiteral("TJobExtart"),
                                       QStringLiteral("TJobTemplates"), QStringLiteral("TJobInventory"),
                                       QStringLiteral("TJobArchive")}));
    }

    Window.reset();
    // A machine that has to dial: the wizard's objects of its own, with a connectivity that says so.
    TFakeConnectivity offline;
    offline.IsConnected = false;
    TProcessObjects dialUp({.Connectivity = &offline});
    RegisterDataJobKinds(dialUp.JobRepository());
    auto& progress = dialUp.MakeWindow<TfrmProgressReport>(dialUp.JobWorker());
    auto& window = dialUp.MakeWindow<TfrmMain>(dialUp, progress);
    window.show();
    listed.clear();
    TModalAnswers answers({LoginStep(User, Password, true), SummaryStep(false)});
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnSend")), Qt::LeftButton);
    WaitUntil(
        [&] {
            recordQueue(dialUp.JobWorker());
            return answers.Answered() >= 2 && !dialUp.JobWorker().Running();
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
    EXPECT_TRUE(window.isVisible());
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
    ASSERT_TRUE(WaitUntil([&] { return answers.Answered() >= 2 && World->Objects().JobWorker().Running(); }));
    answers.Stop();
    // The progress dialog while the slow proxy answers.
    QTest::qWait(150);
    if (QWidget* progress = QApplication::activeWindow())
        SaveScreenshot(progress, QStringLiteral("run-progress"));
    SaveScreenshot(Window.get(), QStringLiteral("run-main"));
    EXPECT_EQ(proxyPrompt.UserName, QStringLiteral("pat")) << "the proxy setting's user name is offered";

    TModalAnswers second(
        {BoxStep(QMessageBox::Ok, &busy, QStringLiteral("run-busy")), SummaryStep(false), BoxStep(QMessageBox::No)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(second, 3));
    EXPECT_EQ(busy.Text, QStringLiteral("Die Daten werden gerade \u00fcbertragen. Bitte warten Sie, bis die laufende "
                                        "\u00dcbertragung beendet ist."));
    const QStringList journal = proxy.Journal();
    ASSERT_FALSE(journal.isEmpty());
    EXPECT_TRUE(journal.first().contains(QStringLiteral(" 407 "))) << journal.first().toStdString();
    EXPECT_EQ(journal.filter(QStringLiteral(" 200 ")).size(), 5) << journal.join(QLatin1Char('\n')).toStdString();
}

// The session of a journal line's address ("/__nvid=<session>").
QString SessionOf(const QString& line)
{
    return line.section(QStringLiteral("__nvid="), 1).section(QLatin1Char(' '), 0, 0);
}

// The data kinds of which the server stored a document in the session.
QStringList KindsStored(const TTestServer& server, const QString& session)
{
    QStringList kinds;
    for (const char* kind : {"extart", "templates", "inventory", "archive"})
        if (QFile::exists(server.StoreFolder() + QStringLiteral("/%1/%2-1.xml").arg(session, QLatin1String(kind))))
            kinds << QLatin1String(kind);
    return kinds;
}

TEST_F(MigrationRunWindow, CancelDuringATransferWaitsForItThenTheSummarySaysWhatWasSentAndRetrySendsTheRest)
{
    // Every answer comes 400 ms late: the run lasts long enough to cancel in its middle.
    TTestServer slow({QStringLiteral("--delay-ms"), QStringLiteral("400")});
    const TScopedEnv proxySetting("http_proxy", QStringLiteral("http://%1").arg(slow.HostPort()).toUtf8());
    TfrmProgressReport& progress = World->ProgressReport();
    auto cancel = progress.findChild<QPushButton*>(QStringLiteral("btnCancel"));
    auto waiting = progress.findChild<QLabel*>(QStringLiteral("labCancelling"));

    TShownBox stopQuestion;
    TShownSummary summary;
    TModalAnswers answers({LoginStep(User, Password, true),
                           BoxStep(QMessageBox::No, &stopQuestion, QStringLiteral("run-stop-question")),
                           SummaryStep(true, &summary, QString(), QStringLiteral("run-summary-cancelled")),
                           LoginStep(User, Password, true), SummaryStep(false), BoxStep(QMessageBox::No)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    // Templates (the third line) is being sent.
    ASSERT_TRUE(WaitUntil([&] { return progress.StepState(2) == TfrmProgressReport::TStepState::Running; }));
    EXPECT_EQ(progress.StepState(0), TfrmProgressReport::TStepState::Done);
    EXPECT_EQ(progress.StepState(1), TfrmProgressReport::TStepState::Done);

    // Escape in the main window during the run asks first; No leaves the run alone.
    Window->activateWindow();
    QTest::keyClick(Window.get(), Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return answers.Answered() >= 2; }));
    EXPECT_EQ(stopQuestion.Text, QStringLiteral("Die Migration l\u00e4uft noch. Wollen Sie sie abbrechen und das "
                                                "Programm beenden? Eine laufende \u00dcbertragung wird noch beendet."));
    EXPECT_TRUE(World->Objects().JobWorker().Running());
    EXPECT_TRUE(Window->isVisible());

    // Templates' document is on its way: the server has stored it and takes its time to answer.
    ASSERT_TRUE(WaitUntil([&] {
        QDirIterator stored(slow.StoreFolder(), {QStringLiteral("templates-1.xml")}, QDir::Files,
                            QDirIterator::Subdirectories);
        return stored.hasNext() && cancel->isEnabled();
    }));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(progress.isVisible()) << "the dialog waits for the transfer";
    EXPECT_TRUE(waiting->isVisible());
    SaveScreenshot(&progress, QStringLiteral("run-cancelling"));

    // The summary, then the retry's run; no completion question after the cancel.
    ASSERT_TRUE(WaitUntil([&] { return answers.Answered() >= 3; }, 60000));
    EXPECT_EQ(summary.Headline, QStringLiteral("Die Migration wurde abgebrochen."));
    ASSERT_EQ(summary.Kinds.size(), 4);
    EXPECT_TRUE(summary.Kinds[0].startsWith(QStringLiteral("extart: \u00fcbertragen: ")))
        << summary.Kinds[0].toStdString();
    EXPECT_TRUE(summary.Kinds[1].startsWith(QStringLiteral("templates: \u00fcbertragen: 3 Kunden, ")))
        << summary.Kinds[1].toStdString();
    EXPECT_EQ(summary.Kinds[2], QStringLiteral("inventory: nicht \u00fcbertragen"));
    EXPECT_EQ(summary.Kinds[3], QStringLiteral("archive: nicht \u00fcbertragen"));
    EXPECT_TRUE(summary.RetryOffered);
    // What the server stored matches: the two kinds that went, and nothing more.
    const QStringList firstRun = slow.Journal();
    ASSERT_EQ(firstRun.size(), 3) << firstRun.join(QLatin1Char('\n')).toStdString(); // login and two kinds
    EXPECT_EQ(KindsStored(slow, SessionOf(firstRun.last())),
              QStringList({QStringLiteral("extart"), QStringLiteral("templates")}));

    // "Erneut versuchen": the login and exactly the two kinds not sent.
    ASSERT_TRUE(RunEnds(answers, 6));
    EXPECT_EQ(answers.Unexpected(), 0);
    const QStringList retry = slow.Journal().mid(firstRun.size());
    ASSERT_EQ(retry.size(), 3) << retry.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(KindsStored(slow, SessionOf(retry.last())),
              QStringList({QStringLiteral("inventory"), QStringLiteral("archive")}));
}

TEST_F(MigrationRunWindow, ClosingTheMainWindowDuringARunAsksAndOnYesTheProgramEndsWhenTheTransferHasEnded)
{
    TTestServer slow({QStringLiteral("--delay-ms"), QStringLiteral("400")});
    const TScopedEnv proxySetting("http_proxy", QStringLiteral("http://%1").arg(slow.HostPort()).toUtf8());
    TModalAnswers answers({LoginStep(User, Password, true), BoxStep(QMessageBox::Yes)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(
        WaitUntil([&] { return World->ProgressReport().StepState(1) == TfrmProgressReport::TStepState::Running; }));
    EXPECT_FALSE(Window->close()) << "not at once";
    ASSERT_TRUE(WaitUntil([&] { return answers.Answered() >= 2; }));
    EXPECT_TRUE(Window->isVisible()) << "the transfer in progress ends first";
    EXPECT_TRUE(WaitUntil([&] { return !World->Objects().JobWorker().Running() && !Window->isVisible(); }, 60000));
    QTest::qWait(100);
    EXPECT_EQ(answers.Unexpected(), 0) << "no summary and no question: the user chose to end";
    const QStringList journal = slow.Journal();
    ASSERT_FALSE(journal.isEmpty());
    EXPECT_LT(journal.size(), 6) << "nothing after the stop";
    EXPECT_FALSE(KindsStored(slow, SessionOf(journal.last())).contains(QStringLiteral("archive")));
}

TEST_F(MigrationRunWindow, TheSavedReportHoldsTheSummarysCountsAndTheBytesTheServerReceived)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bericht.json"));
    TShownSummary summary;
    TModalAnswers answers(
        {LoginStep(User, Password, true), SummaryStep(false, &summary, path), BoxStep(QMessageBox::No)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(answers, 3));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(MatchesReportSchema(bytes));
    const QJsonObject report = QJsonDocument::fromJson(bytes).object();
    const QJsonArray jobs = report.value(QStringLiteral("jobs")).toArray();
    ASSERT_EQ(jobs.size(), 5) << "login and four kinds";
    const QStringList journal = NewJournal();
    ASSERT_EQ(journal.size(), jobs.size());
    int kind = 0;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const QJsonObject job = jobs[i].toObject();
        const QString key = job.value(QStringLiteral("moduleKey")).toString();
        if (key.isEmpty())
            continue;
        SCOPED_TRACE(key.toStdString());
        // The bytes the server logged for the kind's POST are the bytes the report says were sent.
        EXPECT_EQ(journal[i].section(QLatin1Char(' '), 3).toLongLong(),
                  job.value(QStringLiteral("bytesSent")).toInteger());
        EXPECT_FALSE(World->Server().Received(SessionOf(journal[i]), key).isEmpty());
        // Each of the report's counts stands in the summary's line.
        const QString shown = summary.Kinds.value(kind++);
        const QJsonObject counts = job.value(QStringLiteral("counts")).toObject();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            EXPECT_TRUE(shown.contains(QString::number(it.value().toInteger()) + QLatin1Char(' ')))
                << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(key + QStringLiteral(": \u00fcbertragen"))) << shown.toStdString();
    }
    EXPECT_EQ(report.value(QStringLiteral("exitCode")).toInt(), 0);
    EXPECT_EQ(report.value(QStringLiteral("mode")).toString(), QStringLiteral("wizard"));
}

// An installation with about 10 MB to send, for a server that reads at 2 MiB/s:
// a run of some seconds. APPDATA and the registry point at it while it lives.
class TSlowLinkInstallation {
public:
    TSlowLinkInstallation()
    {
        TSampleOptions options;
        options.Folder = FDir.filePath(QStringLiteral("sample"));
        options.Size.Customers = 3;
        options.Size.Orders = 900;
        options.Size.Vendors = 5;
        options.Size.Products = 800;
        options.Size.Inventories = 4;
        const TSampleResult sample = MakeSampleInstallation(options);
        FAppData = std::make_unique<TScopedEnv>("APPDATA", QFile::encodeName(sample.AppData));
        FRegistry = std::make_unique<TScopedEnv>("NIVORA_REGISTRY", QFile::encodeName(sample.Registry));
    }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TScopedEnv> FAppData;
    std::unique_ptr<TScopedEnv> FRegistry;
};

// What the progress dialog showed, looked at every few milliseconds of a run.
struct TProgressSeen {
    QList<int> Overall;       // each value of the overall bar, in order, none twice in a row
    QStringList Customers;    // each customer line shown
    QStringList Bytes;        // each text of the bytes sent
    bool TimeLeft = false;    // "noch etwa" was shown
    bool StepsInOrder = true; // every step before the running one was ticked
};

class TProgressWatch {
public:
    explicit TProgressWatch(TfrmProgressReport& progress) : FProgress(progress) {}

    void Look()
    {
        if (!FProgress.isVisible())
            return;
        const int value = FProgress.findChild<QProgressBar*>(QStringLiteral("pbOverall"))->value();
        if (Seen.Overall.isEmpty() || Seen.Overall.last() != value)
            Seen.Overall << value;
        const QString customer = FProgress.findChild<QLabel*>(QStringLiteral("labCustomer"))->text();
        if (!customer.isEmpty() && !Seen.Customers.contains(customer))
            Seen.Customers << customer;
        const QString bytes = FProgress.findChild<QLabel*>(QStringLiteral("labBytes"))->text();
        if (!bytes.isEmpty() && (Seen.Bytes.isEmpty() || Seen.Bytes.last() != bytes))
            Seen.Bytes << bytes;
        if (FProgress.findChild<QLabel*>(QStringLiteral("labOverall"))->text().contains(QStringLiteral("noch etwa")))
            Seen.TimeLeft = true;
        const auto list = FProgress.findChild<QListWidget*>(QStringLiteral("ilMain"));
        bool running = false;
        for (int row = list->count() - 1; row >= 0; --row) {
            const auto state = FProgress.StepState(row);
            if (running && state != TfrmProgressReport::TStepState::Done)
                Seen.StepsInOrder = false;
            running = running || state == TfrmProgressReport::TStepState::Running;
        }
    }

    TProgressSeen Seen;

private:
    TfrmProgressReport& FProgress;
};

// The run's windows over a slow link: the reference server reads at 2 MiB/s, the
// installation holds about 10 MB to send.
class SlowLinkRun : public MigrationRunWindow {
protected:
    // Made before the fixture's main window, which lists its customers.
    const TSlowLinkInstallation Installation;
    TTestServer Slow{QStringList{QStringLiteral("--rate-kib"), QStringLiteral("2048")}};
    const TScopedEnv ProxySetting{"http_proxy", QStringLiteral("http://%1").arg(Slow.HostPort()).toUtf8()};
};

TEST_F(SlowLinkRun, TheOverallBarMovesSteadilyWithCustomersBytesAndTimeLeft)
{
    TfrmProgressReport& progress = World->ProgressReport();
    TProgressWatch watch(progress);
    TShownSummary summary;
    TModalAnswers answers({LoginStep(User, Password, true), SummaryStep(false, &summary), BoxStep(QMessageBox::No)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    bool shot = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            watch.Look();
            if (!shot && watch.Seen.TimeLeft) {
                SaveScreenshot(&progress, QStringLiteral("run-slow-link"));
                shot = true;
            }
            return answers.Answered() >= 3 && !World->Objects().JobWorker().Running();
        },
        120000));
    const TProgressSeen& seen = watch.Seen;
    const QString values = [&] {
        QStringList texts;
        for (int value : seen.Overall)
            texts << QString::number(value);
        return texts.join(QLatin1Char(' '));
    }();
    SCOPED_TRACE(values.toStdString());
    std::printf("[ slow link ] overall bar (per mille) as shown: %s\n", qPrintable(values));
    // Never back, never a leap, and a new value a few times a second.
    EXPECT_TRUE(std::is_sorted(seen.Overall.begin(), seen.Overall.end()));
    EXPECT_GE(seen.Overall.size(), 10);
    for (qsizetype i = 1; i < seen.Overall.size(); ++i)
        EXPECT_LE(seen.Overall[i] - seen.Overall[i - 1], 300) << i;
    EXPECT_TRUE(seen.StepsInOrder) << "a step is ticked before the next one runs";
    EXPECT_TRUE(seen.TimeLeft);
    // Templates, inventory and archive each go over the three customers; the last one
    // stays shown while the document is sent.
    const QRegularExpression customerLine(QStringLiteral("^Kunde [123] von 3: \\d+$"));
    EXPECT_FALSE(seen.Customers.filter(QStringLiteral("Kunde 3 von 3: ")).isEmpty())
        << seen.Customers.join(QLatin1Char('|')).toStdString();
    for (const QString& line : seen.Customers)
        EXPECT_TRUE(customerLine.match(line).hasMatch()) << line.toStdString();
    ASSERT_GE(seen.Bytes.size(), 3) << seen.Bytes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(seen.Bytes.last().endsWith(QStringLiteral(" \u00fcbertragen"))) << seen.Bytes.last().toStdString();
    for (int step = 0; step < 5; ++step)
        EXPECT_EQ(progress.StepState(step), TfrmProgressReport::TStepState::Done) << step;
    EXPECT_EQ(summary.Headline, QStringLiteral("Die Migration ist abgeschlossen."));
    EXPECT_EQ(answers.Unexpected(), 0);
}

TEST_F(SlowLinkRun, CancelWaitsForTheUploadAndTheSummaryMatchesTheServer)
{
    TfrmProgressReport& progress = World->ProgressReport();
    auto bar = progress.findChild<QProgressBar*>(QStringLiteral("pbMain"));
    auto waiting = progress.findChild<QLabel*>(QStringLiteral("labCancelling"));
    TShownSummary summary;
    TModalAnswers answers(
        {LoginStep(User, Password, true), SummaryStep(false, &summary, QString(), QStringLiteral("run-summary-slow"))});
    QTest::mouseClick(Send(), Qt::LeftButton);
    // The inventory (the fourth line) is on its way.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return progress.StepState(3) == TfrmProgressReport::TStepState::Running && bar->maximum() == 100 &&
                   bar->value() > 5;
        },
        60000));
    QTest::mouseClick(progress.findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_EQ(waiting->text(), QStringLiteral("Wird abgebrochen... die laufende \u00dcbertragung wird noch beendet"));
    EXPECT_EQ(TextsThatDoNotFit(&progress), QStringList());
    SaveScreenshot(&progress, QStringLiteral("run-slow-cancelling"));
    EXPECT_TRUE(World->Objects().JobWorker().Running()) << "the upload goes on to its end";

    ASSERT_TRUE(RunEnds(answers, 2));
    QTest::qWait(300);
    EXPECT_EQ(answers.Unexpected(), 0) << "no completion question after a cancel";
    EXPECT_EQ(summary.Headline, QStringLiteral("Die Migration wurde abgebrochen."));
    ASSERT_EQ(summary.Kinds.size(), 4);
    const QStringList journal = Slow.Journal();
    ASSERT_EQ(journal.size(), 4) << journal.join(QLatin1Char('\n')).toStdString(); // login and three kinds
    const QString session = SessionOf(journal.last());
    const QStringList stored = KindsStored(Slow, session);
    EXPECT_EQ(stored,
              QStringList({QStringLiteral("extart"), QStringLiteral("templates"), QStringLiteral("inventory")}));
    // Each kind the server stored is told as sent, with the bytes it received; the rest as not sent.
    for (const QString& line : summary.Kinds) {
        const QString kind = line.section(QLatin1Char(':'), 0, 0);
        SCOPED_TRACE(line.toStdString());
        if (stored.contains(kind)) {
            EXPECT_TRUE(line.startsWith(kind + QStringLiteral(": \u00fcbertragen: "))) << line.toStdString();
        } else {
            EXPECT_EQ(line, kind + QStringLiteral(": nicht \u00fcbertragen"));
        }
    }
    EXPECT_EQ(progress.StepState(3), TfrmProgressReport::TStepState::Done);
    EXPECT_EQ(progress.StepState(4), TfrmProgressReport::TStepState::Skipped);
}

// The summary names what the run left out: a template that is no regular file
// and a customer folder whose name is no valid UTF-8, as the run's report does.
TEST_F(MigrationRunWindow, TheSummaryNamesTheTemplatesAndCustomerFoldersLeftOut)
{
    const QString cidFolder = World->AppData() + QStringLiteral("/Nivora/custom_aw/CID/");
    const QString customer = QDir(cidFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name).value(0);
    ASSERT_FALSE(customer.isEmpty());
    const QString templates = cidFolder + customer + QStringLiteral("/templates/");
    QDir().mkpath(templates);
    const QByteArray strangeFolder = QFile::encodeName(cidFolder) + "M\xfcller";
    const QByteArray fifo = QFile::encodeName(templates) + "Z.nvtmpl";
    ASSERT_EQ(::mkdir(strangeFolder.constData(), 0755), 0);
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    const auto cleanUp = qScopeGuard([&] {
        ::rmdir(strangeFolder.constData());
        ::unlink(fifo.constData());
    });
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bericht.json"));
    TShownSummary summary;
    TModalAnswers answers({LoginStep(User, Password, true),
                           SummaryStep(false, &summary, path, QStringLiteral("run-summary-left-out")),
                           BoxStep(QMessageBox::No)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(answers, 3));
    const QStringList expected = {
        QStringLiteral("Der Kundenordner %1M\u00fcller wurde ausgelassen, weil sein Name kein g\u00fcltiges UTF-8 ist.")
            .arg(cidFolder),
        QStringLiteral("Die Datei %1Z.nvtmpl wurde ausgelassen, weil sie keine gew\u00f6hnliche Datei ist.")
            .arg(templates)};
    EXPECT_EQ(summary.Notes, expected);
    // The same as the report the summary saved.
    QStringList reported;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    for (const QJsonValue& job :
         QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("jobs")).toArray())
        for (const QJsonValue& warning : job.toObject().value(QStringLiteral("warnings")).toArray())
            reported << warning.toString();
    EXPECT_EQ(reported, expected);
}

// Someone who turned to another program while the data went out learns from the
// desktop that the run has ended, and how; someone who watched it does not.
TEST_F(MigrationRunWindow, ARunEndingWhileNoWindowIsActiveIsToldByADesktopNotification)
{
    const TSessionBus bus;
    const TScopedEnv busAddress("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    const TOfferedNotifications service(bus.Address());
    ASSERT_TRUE(service.Offered());
    // Answers come late enough for the user to turn away in the middle.
    TTestServer slow({QStringLiteral("--delay-ms"), QStringLiteral("200")});
    const TScopedEnv proxySetting("http_proxy", QStringLiteral("http://%1").arg(slow.HostPort()).toUtf8());
    TfrmProgressReport& progress = World->ProgressReport();
    for (const bool away : {true, false}) {
        SCOPED_TRACE(away ? "away" : "watching");
        TModalAnswers answers({LoginStep(User, Password, true), SummaryStep(false), BoxStep(QMessageBox::No)});
        Window->activateWindow();
        QTest::mouseClick(Send(), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return progress.StepState(1) == TfrmProgressReport::TStepState::Running; }));
        if (away)
            QApplication::setActiveWindow(nullptr);
        ASSERT_TRUE(RunEnds(answers, 3));
        EXPECT_EQ(answers.Unexpected(), 0);
        if (away) {
            ASSERT_TRUE(WaitUntil([&] { return !service.Shown().isEmpty(); }, 10000));
        } else {
            QTest::qWait(300);
        }
        ASSERT_EQ(service.Shown().size(), 1) << "one notification, for the run the user did not watch";
        EXPECT_EQ(service.Shown()[0].Summary, Window->windowTitle());
        EXPECT_EQ(service.Shown()[0].Body, QStringLiteral("Die Migration ist abgeschlossen."));
        EXPECT_EQ(service.Shown()[0].Icon, QStringLiteral("nivora-migration"));
        Window = std::make_unique<TfrmMain>(World->Objects(), World->ProgressReport());
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
}

// A job the server refuses (its document is above the body limit) stops the run;
// the summary tells what went and what did not, as the server stored it, and
// "Erneut versuchen" sends the login and exactly the kinds not sent.
TEST_F(MigrationRunWindow, RetryAfterAFailureSendsTheLoginAndExactlyTheKindsNotSent)
{
    // The inventory's document is the largest: above this limit, the others below.
    auto limited = std::make_unique<TTestServer>(QStringList{QStringLiteral("--max-body"), QStringLiteral("12000")});
    auto proxySetting =
        std::make_unique<TScopedEnv>("http_proxy", QStringLiteral("http://%1").arg(limited->HostPort()).toUtf8());
    TShownSummary summary;
    TShownBox error;
    const TModalAnswers::TStep summaryAndRetry = SummaryStep(true, &summary);
    TModalAnswers answers({LoginStep(User, Password, true), BoxStep(QMessageBox::Ok, &error),
                           [&](QWidget& window) {
                               // The retry goes to the server without the limit.
                               proxySetting.reset();
                               summaryAndRetry(window);
                           },
                           LoginStep(User, Password, true), SummaryStep(false), BoxStep(QMessageBox::No)});
    QTest::mouseClick(Send(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(answers, 6));
    EXPECT_EQ(answers.Unexpected(), 0);
    EXPECT_TRUE(error.Text.contains(QStringLiteral("413"))) << error.Text.toStdString();
    EXPECT_EQ(summary.Headline, QStringLiteral("Die Migration ist fehlgeschlagen."));
    ASSERT_EQ(summary.Kinds.size(), 4);
    EXPECT_TRUE(summary.Kinds[0].startsWith(QStringLiteral("extart: \u00fcbertragen: ")))
        << summary.Kinds[0].toStdString();
    EXPECT_TRUE(summary.Kinds[1].startsWith(QStringLiteral("templates: \u00fcbertragen: ")))
        << summary.Kinds[1].toStdString();
    EXPECT_TRUE(summary.Kinds[2].startsWith(QStringLiteral("inventory: fehlgeschlagen: ")))
        << summary.Kinds[2].toStdString();
    EXPECT_EQ(summary.Kinds[3], QStringLiteral("archive: nicht \u00fcbertragen"));
    const QStringList first = limited->Journal();
    ASSERT_EQ(first.size(), 3) << first.join(QLatin1Char('\n')).toStdString(); // login and the two kinds taken
    EXPECT_EQ(KindsStored(*limited, SessionOf(first.last())),
              QStringList({QStringLiteral("extart"), QStringLiteral("templates")}));
    const QStringList retry = NewJournal();
    ASSERT_EQ(retry.size(), 3) << retry.join(QLatin1Char('\n')).toStdString();
    EXPECT_NE(SessionOf(retry[0]), SessionOf(retry[1])) << "the login first, which gave the new session";
    EXPECT_EQ(KindsStored(World->Server(), SessionOf(retry.last())),
              QStringList({QStringLiteral("inventory"), QStringLiteral("archive")}));
}

// The key that a button's Alt letter is, from its text ("S&chließen": C).
Qt::Key MnemonicKey(const QAbstractButton* button)
{
    const QString text = button ? button->text() : QString();
    const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&(?!&)")));
    if (at < 0 || at + 1 >= text.size())
        return Qt::Key_unknown;
    return Qt::Key(QKeySequence(text.mid(at + 1, 1).toUpper())[0].key());
}

// Alt letters work in the active window, as the keys a user types go there.
// Without a window manager a window that comes up does not always get the
// keyboard at once (another's activation may still be on its way): ask for it.
void WaitActive(QWidget& window)
{
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (!window.isActiveWindow())
                window.activateWindow();
            return window.isActiveWindow();
        },
        5000))
        << window.windowTitle().toStdString();
}

// Types text into the control that has the window's keyboard focus.
void Type(QWidget& window, const QString& text)
{
    QWidget* focused = window.focusWidget();
    ASSERT_TRUE(focused) << window.windowTitle().toStdString();
    QTest::keyClicks(focused, text);
}

TEST_F(MigrationRunWindow, AWholeMigrationWithTheKeyboardAlone)
{
    // Answers come late enough to press a key while the run is on.
    TTestServer slow({QStringLiteral("--delay-ms"), QStringLiteral("300")});
    const TScopedEnv proxySetting("http_proxy", QStringLiteral("http://%1").arg(slow.HostPort()).toUtf8());
    TfrmProgressReport& progress = World->ProgressReport();
    QStringList problems; // mnemonics shared or missing, per window
    QString stopQuestion;
    QString completionQuestion;
    TModalAnswers answers({
        // The login: Alt+B to the user name, Alt+K to the password, Enter.
        [&](QWidget& login) {
            problems << MnemonicProblems(&login);
            WaitActive(login);
            QTest::keyClick(&login, Qt::Key_B, Qt::AltModifier);
            ASSERT_TRUE(login.focusWidget());
            EXPECT_EQ(login.focusWidget()->objectName(), QStringLiteral("editUname"));
            Type(login, QString::fromLatin1(TTestServer::User));
            QTest::keyClick(&login, Qt::Key_K, Qt::AltModifier);
            EXPECT_EQ(login.focusWidget()->objectName(), QStringLiteral("editPass"));
            Type(login, QString::fromUtf8(TTestServer::Password));
            QTest::keyClick(login.focusWidget(), Qt::Key_Return);
        },
        // Escape in the main window during the run asks; Escape answers No, and the run goes on.
        [&](QWidget& box) {
            if (auto question = qobject_cast<QMessageBox*>(&box))
                stopQuestion = question->text();
            QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Escape);
        },
        // The summary: its Alt letter closes it.
        [&](QWidget& summary) {
            problems << MnemonicProblems(&summary);
            WaitActive(summary);
            auto close = summary.findChild<QPushButton*>(QStringLiteral("btnClose"));
            QTest::keyClick(&summary, MnemonicKey(close), Qt::AltModifier);
        },
        // The question about the public page: Escape is No, which ends the program.
        [&](QWidget& box) {
            if (auto question = qobject_cast<QMessageBox*>(&box))
                completionQuestion = question->text();
            QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Escape);
        },
    });
    // The keyboard where the window starts: in the customer list. Enter there presses the
    // default button, "Daten übertragen". (No assertion may end the test before the run has
    // ended: its last windows would come up with nobody to answer them.)
    Window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    QWidget* customers = Window->findChild<QWidget*>(QStringLiteral("clbCids"));
    customers->setFocus(Qt::ActiveWindowFocusReason);
    QTest::keyClick(customers, Qt::Key_Return);

    // The progress dialog takes the keyboard, and its buttons have their Alt letters.
    EXPECT_TRUE(WaitUntil([&] { return progress.StepState(1) == TfrmProgressReport::TStepState::Running; }));
    EXPECT_TRUE(QApplication::focusWidget() && QApplication::focusWidget()->window() == &progress);
    problems << MnemonicProblems(&progress);
    // Back in the main window (as with Alt+Tab), Escape asks whether to stop.
    Window->activateWindow();
    QTest::keyClick(Window.get(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return answers.Answered() >= 2; }));
    EXPECT_TRUE(World->Objects().JobWorker().Running()) << "No leaves the run going";

    ASSERT_TRUE(WaitUntil([&] { return answers.Answered() >= 4 && !World->Objects().JobWorker().Running(); }, 60000));
    EXPECT_EQ(answers.Unexpected(), 0);
    EXPECT_EQ(problems, QStringList());
    EXPECT_TRUE(stopQuestion.startsWith(QStringLiteral("Die Migration l\u00e4uft noch.")))
        << stopQuestion.toStdString();
    EXPECT_TRUE(completionQuestion.startsWith(QStringLiteral("Die Daten wurden an den Server \u00fcbertragen.")))
        << completionQuestion.toStdString();
    // Everything went, with the typed account.
    const QStringList journal = slow.Journal();
    ASSERT_EQ(journal.size(), 5) << journal.join(QLatin1Char('\n')).toStdString();
    for (const QString& line : journal)
        EXPECT_TRUE(line.contains(QStringLiteral(" 200 "))) << line.toStdString();
    EXPECT_EQ(KindsStored(slow, SessionOf(journal.last())),
              QStringList({QStringLiteral("extart"), QStringLiteral("templates"), QStringLiteral("inventory"),
                           QStringLiteral("archive")}));
    EXPECT_TRUE(WaitUntil([&] { return !Window->isVisible(); })) << "No to the question ends the program";
}

} // namespace
