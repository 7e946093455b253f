#include "jobs/uJobWorker.h"
#include "jobs/uProgressReport.h"
#include "platform/widgets/uFormScale.h"
#include "resources/uArtwork.h"
#include "tests/support/uAccessibleTree.h"
#include "tests/support/uScreenshot.h"
#include "tests/support/uWindowFit.h"
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A point in a job's run where the job waits until the test lets it go on.
class TGate {
public:
    // On the job's thread.
    void Pass()
    {
        std::unique_lock lock(FMutex);
        FArrived = true;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return FOpen; });
    }
    bool Arrived()
    {
        std::lock_guard lock(FMutex);
        return FArrived;
    }
    void Open()
    {
        std::lock_guard lock(FMutex);
        FOpen = true;
        FChanged.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FArrived = false;
    bool FOpen = false;
};

// One task event of a test job.
struct TStep {
    QString Text;
    qint32 Position = -1;
    qint32 Max = -1;
    bool Cancelable = false;
};

// Sends its steps' task events (each one has been handled by the GUI when
// DoTaskEvent returns), then waits at its gate with the given Cancelable.
class TGatedJob : public TJob {
public:
    TGatedJob(const QString& name, TGate& gate, QList<TStep> steps, bool cancelableAtGate)
        : TJob(QStringLiteral("TGatedJob")), FGate(gate), FSteps(std::move(steps)), FCancelableAtGate(cancelableAtGate)
    {
        SetName(name);
    }

    void Execute() override
    {
        for (const TStep& step : FSteps) {
            SetCancelable(step.Cancelable);
            DoTaskEvent(TaskEventProgress, step.Text, step.Position, step.Max);
        }
        SetCancelable(FCancelableAtGate);
        FGate.Pass();
    }

private:
    TGate& FGate;
    QList<TStep> FSteps;
    bool FCancelableAtGate;
};

// Sends for a while what a busy job sends: item messages by the thousand, the
// upload's percentages, and the same wait text over and over.
class TFloodJob : public TJob {
public:
    TFloodJob(const QString& name, std::chrono::milliseconds duration, std::atomic<int>& sent)
        : TJob(QStringLiteral("TFloodJob")), FDuration(duration), FSent(sent)
    {
        SetName(name);
    }

    void Execute() override
    {
        SetCancelable(true);
        const auto end = std::chrono::steady_clock::now() + FDuration;
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
            DoTaskEvent(TaskEventProgress, QStringLiteral("Lese Lieferant: Muster %1").arg(i), 0, -1);
            if (i % 5 == 0)
                DoTaskEvent(TaskEventStep, QStringLiteral("Warte auf Antwort..."), -1, -1);
            if (i % 3 == 0) {
                // The upload's percentage with its bytes, which move the overall bar and its byte count.
                TTaskEventInfo upload{.Kind = TaskEventProgress,
                                      .Text = QStringLiteral("Sende Daten an Server"),
                                      .Position = i / 3 % 101,
                                      .Max = 100};
                upload.BytesSent = qint64(i / 3 % 101) * 100000;
                upload.BytesTotal = 10000000;
                DoTaskEvent(upload);
            }
            if (i % 7 == 0) {
                TTaskEventInfo customer{.Kind = TaskEventProgress,
                                        .Text = QStringLiteral("Lese Archiv von Kunde: %1").arg(i),
                                        .Position = 0,
                                        .Max = -1};
                customer.Customer = QString::number(i);
                customer.CustomerPlace = i / 7 + 1;
                customer.CustomerCount = 5000;
                DoTaskEvent(customer);
            }
            FSent += 3;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

private:
    std::chrono::milliseconds FDuration;
    std::atomic<int>& FSent;
};

// The queues of a run on an online and on a dial-up machine.
const QStringList OnlineRun = {QStringLiteral("Login"), QStringLiteral("Fremdartikel übertragen..."),
                               QStringLiteral("Archiv übertragen...")};
const QStringList DialUpRun = {QStringLiteral("Verbindung herstellen"), QStringLiteral("Login"),
                               QStringLiteral("Fremdartikel übertragen..."), QStringLiteral("Archiv übertragen..."),
                               QStringLiteral("Verbindung trennen")};

class ProgressReportTest : public ::testing::Test {
protected:
    std::unique_ptr<TJobWorker> Worker = std::make_unique<TJobWorker>();
    std::unique_ptr<TfrmProgressReport> Dialog = std::make_unique<TfrmProgressReport>(*Worker);
    std::deque<TGate> Gates;
    // What the caller's callbacks saw: each ended job's name and whether the dialog was shown then.
    QStringList Ended;
    QList<bool> ShownAtEnd;
    int Finished = 0;
    bool ShownWhenFinished = false;

    QListWidget* List() const { return Dialog->findChild<QListWidget*>(QStringLiteral("ilMain")); }
    QLabel* Label(const char* name) const { return Dialog->findChild<QLabel*>(QLatin1String(name)); }
    QProgressBar* Bar() const { return Dialog->findChild<QProgressBar*>(QStringLiteral("pbMain")); }
    QPushButton* CancelButton() const { return Dialog->findChild<QPushButton*>(QStringLiteral("btnCancel")); }
    QWidget* Control(const char* name) const { return Dialog->findChild<QWidget*>(QLatin1String(name)); }

    void TearDown() override
    {
        for (TGate& gate : Gates)
            gate.Open();
        Worker->Shutdown();
        Dialog.reset();
    }

    TGate& Queue(const QString& name, QList<TStep> steps = {}, bool cancelableAtGate = false)
    {
        TGate& gate = Gates.emplace_back();
        Worker->AddJob(std::make_unique<TGatedJob>(name, gate, std::move(steps), cancelableAtGate));
        return gate;
    }

    // Jobs that upload with a bar at 40 % when they reach their gate.
    void QueueJobs(const QStringList& names)
    {
        for (const QString& name : names)
            Queue(name, {{QStringLiteral("Sende Daten an Server"), 40, 100, true}}, true);
    }

    void Run()
    {
        Dialog->RunJobs(
            QStringLiteral("Migration läuft"), QStringLiteral("NV_SYNCH"),
            [this](TfrmProgressReport& dialog, TJob& job) {
                Ended << job.Name();
                ShownAtEnd << dialog.isVisible();
            },
            [this](TfrmProgressReport& dialog) {
                ++Finished;
                ShownWhenFinished = dialog.isVisible();
            });
    }

    static void WaitAt(TGate& gate)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Arrived(); }, 60000));
    }

    void PassAndWaitForEnd(TGate& gate)
    {
        gate.Open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Worker->Running(); }, 60000));
    }

    QList<int> BoldLines() const
    {
        QList<int> bold;
        for (int row = 0; row < List()->count(); ++row) {
            if (List()->item(row)->font().bold())
                bold << row;
        }
        return bold;
    }

    QStringList Lines() const
    {
        QStringList lines;
        for (int row = 0; row < List()->count(); ++row)
            lines << List()->item(row)->text();
        return lines;
    }

    void Screenshot(const QString& name) const { SaveScreenshot(Dialog.get(), name); }
};

} // namespace

TEST_F(ProgressReportTest, TheLayoutFollowsTheQueueForThreeAndFiveJobs)
{
    int heightForThree = 0;
    int pitch = 0;
    for (const QStringList& run : {OnlineRun, DialUpRun}) {
        const int count = int(run.size());
        SCOPED_TRACE(count);
        const size_t first = Gates.size();
        QueueJobs(run);
        Run();
        WaitAt(Gates[first]);

        // The list holds its lines exactly; the task, the bars, the bevel and the button follow below it.
        const QRect list = List()->geometry();
        pitch = List()->visualItemRect(List()->item(0)).height();
        EXPECT_EQ(list.height(), count * pitch + 2 * List()->frameWidth());
        const auto top = [&](const char* name) { return Control(name)->mapTo(Dialog.get(), QPoint(0, 0)).y(); };
        const auto bottom = [&](const char* name) { return top(name) + Control(name)->height(); };
        EXPECT_GE(top("Label1"), list.bottom());
        EXPECT_EQ(top("labCurrentTask"), top("Label1"));
        EXPECT_GT(Label("labCurrentTask")->x(), Label("Label1")->geometry().right());
        EXPECT_GE(top("pbMain"), bottom("labCurrentTask"));
        EXPECT_GE(top("pbOverall"), bottom("pbMain"));
        EXPECT_GE(top("labOverall"), bottom("pbOverall"));
        EXPECT_GE(top("Bevel1"), bottom("labOverall"));
        EXPECT_GE(top("btnCancel"), bottom("Bevel1"));
        EXPECT_LE(bottom("btnCancel"), Dialog->height());
        EXPECT_EQ(Dialog->minimumSize(), Dialog->maximumSize());
        if (count == 3)
            heightForThree = Dialog->height();
        else
            EXPECT_EQ(Dialog->height() - heightForThree, 2 * pitch);

        // Every line shows whole, in bold too, and every text fits while each job runs.
        QFont bold = List()->font();
        bold.setBold(true);
        const QRect viewport = List()->viewport()->rect();
        for (int job = 0; job < count; ++job) {
            SCOPED_TRACE(job);
            TGate& gate = Gates[first + size_t(job)];
            WaitAt(gate);
            for (int row = 0; row < count; ++row) {
                const QRect line = List()->visualItemRect(List()->item(row));
                EXPECT_TRUE(viewport.contains(line)) << row;
                EXPECT_GE(line.height(), QFontMetrics(bold).height()) << row;
            }
            EXPECT_EQ(TextsThatDoNotFit(Dialog.get()), QStringList());
            if (job == 1)
                Screenshot(QStringLiteral("progress-%1-jobs").arg(count));
            gate.Open();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Worker->Running(); }, 60000));
    }
}

TEST_F(ProgressReportTest, ScreenReadersSeeADialogWithItsStepsAndTheirStates)
{
    QueueJobs(OnlineRun);
    Run();
    WaitAt(Gates[0]);
    Gates[0].Open();
    WaitAt(Gates[1]);
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(Dialog.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Migration l\u00e4uft"));
    // The keyboard is in the dialog from the start.
    EXPECT_TRUE(Dialog->isAncestorOf(QApplication::focusWidget()));
    const QString tree = AccessibleTree(Dialog.get());
    for (const QString& line :
         {QStringLiteral("Login: erledigt"), QStringLiteral("Fremdartikel \u00fcbertragen...: l\u00e4uft"),
          QStringLiteral("Archiv \u00fcbertragen...: wartet")})
        EXPECT_TRUE(tree.contains(line)) << line.toStdString() << "\n" << tree.toStdString();
    SaveAccessibleTree(Dialog.get(), QStringLiteral("progress"));

    Dialog->Cancel();
    Gates[1].Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Worker->Running(); }, 60000));
    EXPECT_TRUE(
        AccessibleTree(Dialog.get()).contains(QStringLiteral("Archiv \u00fcbertragen...: nicht ausgef\u00fchrt")));
}

TEST_F(ProgressReportTest, ATenSecondRunOfThousandsOfEventsReachesScreenReadersFewerThan200Times)
{
    std::atomic<int> sent = 0;
    for (const QString& name : DialUpRun)
        Worker->AddJob(std::make_unique<TFloodJob>(name, std::chrono::milliseconds(2000), sent));
    const TAccessibleEventCount events(Dialog.get());
    Run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Worker->Running(); }, 60000));
    EXPECT_GT(sent.load(), 2000) << "the jobs flooded the dialog";
    EXPECT_GT(events.Count(), 10) << "the tap sees the dialog's events";
    EXPECT_LT(events.Count(), 200) << sent.load() << " task events; " << events.ByType().toStdString();
    std::printf("[ accessibility ] %d task events in 10 s, %d accessibility events from the dialog (%s)\n", sent.load(),
                events.Count(), qPrintable(events.ByType()));
}

TEST_F(ProgressReportTest, ShowsTheBarOnlyWithAPositionAndAMaximumAndTheCountOnlyAbove100)
{
    struct TCase {
        TStep Step;
        bool Bar; // with a position; otherwise busy
        bool Count;
    };
    const QList<TCase> cases = {
        {{QStringLiteral("Sende Daten an Server"), 40, 100}, true, false},
        {{QStringLiteral("Sende Daten an Server"), 40, 250}, true, true},
        {{QStringLiteral("Sende Daten an den Server..."), -1, -1}, false, false},
        {{QStringLiteral("Lese Lieferant: Muster"), 0, -1}, false, false},
        {{QStringLiteral("Sende Daten an Server"), 7, 0}, false, false},
    };
    // Without a position the bar is busy rather than hidden: something is going on.
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.Step.Position).arg(c.Step.Max).toStdString());
        TGate& gate = Queue(QStringLiteral("Login"), {c.Step});
        Run();
        WaitAt(gate);
        EXPECT_EQ(Label("labCurrentTask")->text(), c.Step.Text);
        EXPECT_EQ(Dialog->accessibleDescription(), c.Step.Text);
        EXPECT_TRUE(Bar()->isVisible());
        if (c.Bar) {
            EXPECT_EQ(Bar()->maximum(), c.Step.Max);
            EXPECT_EQ(Bar()->value(), c.Step.Position);
        } else {
            EXPECT_EQ(Bar()->maximum(), 0) << "busy";
        }
        EXPECT_EQ(Label("labXFromY")->isVisible(), c.Count);
        if (c.Count) {
            EXPECT_EQ(Label("labXFromY")->text(), QStringLiteral("40/250"));
        }
        EXPECT_EQ(TextsThatDoNotFit(Dialog.get()), QStringList());
        if (c.Count)
            Screenshot(QStringLiteral("progress-count"));
        PassAndWaitForEnd(gate);
    }
}

TEST_F(ProgressReportTest, ALongTaskEndsInAnEllipsisAndStaysWholeForScreenReaders)
{
    const QString task = QStringLiteral("Lese Lieferant: Grosshandel für Büro- und Schulbedarf Muster & Söhne GmbH");
    TGate& gate = Queue(QStringLiteral("Fremdartikel übertragen..."), {{task}});
    Run();
    WaitAt(gate);
    const QString shown = Label("labCurrentTask")->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(task.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_EQ(Dialog->accessibleDescription(), task);
    EXPECT_EQ(Label("labCurrentTask")->toolTip(), task);
    EXPECT_EQ(TextsThatDoNotFit(Dialog.get()), QStringList());
    PassAndWaitForEnd(gate);
}

TEST_F(ProgressReportTest, TheRunningJobIsTheOnlyBoldLine)
{
    QueueJobs(OnlineRun);
    Run();
    for (int job = 0; job < 3; ++job) {
        WaitAt(Gates[size_t(job)]);
        EXPECT_EQ(BoldLines(), QList<int>{job});
        Gates[size_t(job)].Open();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Worker->Running(); }, 60000));
}

TEST_F(ProgressReportTest, HidesAfterTheLastJobBeforeTheCallerHearsOfItsEnd)
{
    QueueJobs(OnlineRun);
    Run();
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Migration läuft"));
    for (TGate& gate : Gates)
        gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Worker->Running(); }, 60000));
    EXPECT_EQ(Ended, Lines());
    EXPECT_EQ(ShownAtEnd, QList<bool>({true, true, false}));
    EXPECT_EQ(Finished, 1);
    EXPECT_FALSE(ShownWhenFinished);
}

TEST_F(ProgressReportTest, CancelWhileTheJobCannotStopDisablesTheButtonAndWaitsForTheQueue)
{
    // Cancelable when the button was enabled, no longer when it is pressed.
    TGate& first = Queue(QStringLiteral("Login"), {{QStringLiteral("Kontaktiere Server..."), -1, -1, true}}, false);
    Queue(QStringLiteral("Fremdartikel übertragen..."));
    Queue(QStringLiteral("Archiv übertragen..."));
    Run();
    WaitAt(first);
    ASSERT_TRUE(CancelButton()->isEnabled());
    QTest::mouseClick(CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(CancelButton()->isEnabled());
    EXPECT_TRUE(Dialog->isVisible());

    PassAndWaitForEnd(first);
    EXPECT_EQ(Ended, QStringList{QStringLiteral("Login")});
    EXPECT_FALSE(Gates[1].Arrived());
    EXPECT_FALSE(Gates[2].Arrived());
    EXPECT_EQ(Finished, 1);
    EXPECT_FALSE(Dialog->isVisible());
}

TEST_F(ProgressReportTest, EscapeCancelsAndTheDialogSaysSoUntilTheRunningJobHasEnded)
{
    TGate& first = Queue(QStringLiteral("Verbindung herstellen"), {{QStringLiteral("Einwahl"), -1, -1, true}}, true);
    Queue(QStringLiteral("Login"));
    Run();
    WaitAt(first);
    QTest::keyClick(CancelButton(), Qt::Key_Escape);
    // No run goes on unseen: the dialog stays and says what it waits for.
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_FALSE(CancelButton()->isEnabled());
    EXPECT_TRUE(Label("labCancelling")->isVisible());
    EXPECT_EQ(Label("labCancelling")->text(),
              QStringLiteral("Wird abgebrochen... die laufende \u00dcbertragung wird noch beendet"));
    EXPECT_TRUE(Worker->Running());
    EXPECT_TRUE(Worker->RunCancelled());
    EXPECT_TRUE(Ended.isEmpty());
    EXPECT_EQ(TextsThatDoNotFit(Dialog.get()), QStringList());
    Screenshot(QStringLiteral("progress-cancelling"));

    PassAndWaitForEnd(first);
    EXPECT_EQ(Ended, QStringList{QStringLiteral("Verbindung herstellen")});
    EXPECT_EQ(ShownAtEnd, QList<bool>{true});
    EXPECT_FALSE(Gates[1].Arrived());
    EXPECT_EQ(Finished, 1);
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Dialog->StepState(1), TfrmProgressReport::TStepState::Skipped);
}

TEST_F(ProgressReportTest, EscapeDoesNothingWhileTheButtonIsDisabled)
{
    TGate& gate = Queue(QStringLiteral("Login"), {{QStringLiteral("Kontaktiere Server..."), -1, -1, false}});
    Run();
    WaitAt(gate);
    ASSERT_FALSE(CancelButton()->isEnabled());
    QTest::keyClick(CancelButton(), Qt::Key_Escape);
    EXPECT_TRUE(Dialog->isVisible());
    PassAndWaitForEnd(gate);
    EXPECT_EQ(Ended, QStringList{QStringLiteral("Login")});
}

TEST_F(ProgressReportTest, TheCloseBoxCancelsAndTheCallerStillHearsOfTheRunningJob)
{
    QueueJobs(OnlineRun);
    Run();
    WaitAt(Gates[0]);
    EXPECT_FALSE(Dialog->close()) << "the close box is the cancel button";
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_TRUE(Label("labCancelling")->isVisible());
    EXPECT_TRUE(Worker->Running());
    for (TGate& gate : Gates)
        gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Worker->Running(); }, 60000));
    EXPECT_EQ(Ended, QStringList{OnlineRun.first()});
    EXPECT_EQ(Finished, 1);
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_TRUE(Dialog->close()) << "once the run is over it just closes";
}

TEST_F(ProgressReportTest, ASecondRunShowsOnlyItsOwnJobs)
{
    QueueJobs(OnlineRun);
    for (TGate& gate : Gates)
        gate.Open();
    Run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Worker->Running(); }, 60000));

    TGate& login = Queue(QStringLiteral("Login"));
    Queue(QStringLiteral("Archiv übertragen..."));
    Run();
    WaitAt(login);
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_EQ(Lines(), QStringList({QStringLiteral("Login"), QStringLiteral("Archiv übertragen...")}));
    EXPECT_EQ(BoldLines(), QList<int>{0});
    EXPECT_EQ(List()->height(), 2 * List()->visualItemRect(List()->item(0)).height() + 2 * List()->frameWidth());
}

TEST_F(ProgressReportTest, AJobThatIsNotListedShowsObjectNotFoundAndTheCallerStillHearsOfIt)
{
    class TStrayJob : public TJob {
    public:
        TStrayJob() : TJob(QStringLiteral("TStrayJob")) {}
        void Execute() override {}
    } stray;
    QStringList boxes;
    const auto closeTheBox = [&boxes] {
        auto box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) {
            boxes << box->text();
            box->accept();
        }
    };
    QueueJobs({QStringLiteral("Login")});
    Run();
    WaitAt(Gates[0]);

    QTimer::singleShot(0, closeTheBox);
    Dialog->JobStarted(*Worker, stray);
    EXPECT_EQ(BoldLines(), QList<int>{0});
    QTimer::singleShot(0, closeTheBox);
    Dialog->JobEnded(*Worker, stray);
    EXPECT_EQ(boxes, QStringList({QStringLiteral("object not found"), QStringLiteral("object not found")}));
    EXPECT_EQ(Ended, QStringList{QStringLiteral("TStrayJob")});
    EXPECT_TRUE(Dialog->isVisible());
}

TEST_F(ProgressReportTest, PlaysTheNamedAnimationWhileShownAndNothingForAMissingOne)
{
    TGate& first = Queue(QStringLiteral("Login"));
    Dialog->RunJobs(QStringLiteral("Migration läuft"), QStringLiteral("NV_TEST_ANIM"), {});
    WaitAt(first);
    QLabel* animation = Label("animMain");
    QMovie* movie = animation->movie();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->fileName(), QStringLiteral(":/NV_TEST_ANIM"));
    EXPECT_EQ(movie->state(), QMovie::Running);
    const int side = std::min(animation->width(), animation->height());
    EXPECT_EQ(movie->scaledSize(), QSize(side, side) * Dialog->devicePixelRatioF());
    PassAndWaitForEnd(first);
    EXPECT_EQ(movie->state(), QMovie::Paused);

    TGate& second = Queue(QStringLiteral("Login"));
    Dialog->RunJobs(QStringLiteral("Migration läuft"), QStringLiteral("NV_NO_SUCH_ANIMATION"), {});
    WaitAt(second);
    EXPECT_EQ(animation->movie(), nullptr);
    EXPECT_TRUE(Dialog->isVisible());
    PassAndWaitForEnd(second);
    EXPECT_FALSE(Dialog->isVisible());
}

TEST_F(ProgressReportTest, TheAnimationComesFromItsLargerTwinWhereTheScreenHasTwiceThePixels)
{
    InitArtwork();
    TGate& gate = Queue(QStringLiteral("Login"));
    Dialog->RunJobs(QStringLiteral("Migration l\u00e4uft"), QStringLiteral("NV_SYNCH"), {});
    WaitAt(gate);
    QLabel* animation = Label("animMain");
    ASSERT_NE(animation->movie(), nullptr);
    const bool dense = Dialog->devicePixelRatioF() * animation->width() > 32;
    EXPECT_EQ(animation->movie()->fileName(), dense ? QStringLiteral(":/NV_SYNCH@2x") : QStringLiteral(":/NV_SYNCH"));
    // Every frame has a pixel of its own for each pixel of the screen, and shows at the label's size.
    const QPixmap frame = animation->movie()->currentPixmap();
    EXPECT_EQ(frame.width(), int(animation->width() * Dialog->devicePixelRatioF()));
    if (dense) {
        EXPECT_EQ(frame.deviceIndependentSize().toSize(), animation->size());
    }
    Screenshot(QStringLiteral("progress-animation"));
    PassAndWaitForEnd(gate);
}

TEST_F(ProgressReportTest, TakesTheKeyboardWhileShownAndGivesItBackToTheWindowItCameFrom)
{
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 500, 400);
    mainWindow.show();
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));

    TGate& gate = Queue(QStringLiteral("Login"));
    Run();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Dialog.get()));
    const QPoint offCentre = Dialog->frameGeometry().center() - mainWindow.frameGeometry().center();
    EXPECT_LE(std::abs(offCentre.x()), 2);
    EXPECT_LE(std::abs(offCentre.y()), 2);
    PassAndWaitForEnd(gate);
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
}

// The dialog is a helper window: hiding it does not end the program, and while
// it is shown it does not keep the program alive when the main window closes.
TEST(ProgressReportWindow, NeitherEndsTheProgramNorKeepsItAlive)
{
    TJobWorker worker;
    QWidget mainWindow;
    mainWindow.resize(200, 100);
    TfrmProgressReport dialog(worker);
    bool survivedTheDialogsClose = false;
    QTimer::singleShot(0, [&] {
        mainWindow.show();
        dialog.show();
        dialog.close();
        QTimer::singleShot(0, [&] {
            survivedTheDialogsClose = true;
            dialog.show();
            mainWindow.close();
        });
    });
    // Only a failure ever gets this far: the loop would otherwise run on.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(60000);
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    const int exitCode = QCoreApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    EXPECT_TRUE(survivedTheDialogsClose);
    EXPECT_EQ(exitCode, 0);
}

// Before its first run the dialog lists no steps, and keeps no empty room for them.
TEST(ProgressReportWindow, WithoutARunShowsNoEmptyStepArea)
{
    TJobWorker worker;
    TfrmProgressReport dialog(worker);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto list = dialog.findChild<QListWidget*>(QStringLiteral("ilMain"));
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(TextsThatDoNotFit(&dialog), QStringList());
    SaveScreenshot(&dialog, QStringLiteral("progress-no-run"));
    const int emptyHeight = dialog.height();
    dialog.hide();

    TGate gate;
    worker.AddJob(std::make_unique<TGatedJob>(QStringLiteral("Login"), gate, QList<TStep>{}, false));
    dialog.RunJobs(QStringLiteral("Migration läuft"), QStringLiteral("NV_SYNCH"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Arrived(); }, 60000));
    EXPECT_TRUE(list->isVisible());
    // The room for the one line came with it.
    EXPECT_GE(dialog.height() - emptyHeight, list->height());
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker.Running(); }, 60000));
    worker.Shutdown();
}

TEST(ProgressReportWorker, ListensToTheWorkerItIsGiven)
{
    TJobWorker worker;
    TfrmProgressReport dialog(worker);
    TGate gate;
    worker.AddJob(std::make_unique<TGatedJob>(QStringLiteral("Login"), gate, QList<TStep>{}, false));
    dialog.RunJobs(QStringLiteral("Migration läuft"), QStringLiteral("NV_SYNCH"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Arrived(); }, 60000));
    EXPECT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("ilMain"))->item(0)->font().bold(), true);
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker.Running(); }, 60000));
    EXPECT_FALSE(dialog.isVisible());
    worker.Shutdown();
}

namespace {

// A data job at the moment a screenshot is worth it: a customer, a file, and an
// upload with its bytes under way; past the first seconds when told to wait
// before its last upload event. Then it waits at its gate.
class TShowcaseJob : public TJob {
public:
    TShowcaseJob(const QString& name, TGate& gate, bool pastTheFirstSeconds)
        : TJob(QStringLiteral("TShowcaseJob")), FGate(gate), FPastTheFirstSeconds(pastTheFirstSeconds)
    {
        SetName(name);
    }

    void Execute() override
    {
        SetCancelable(true);
        TTaskEventInfo customer{.Kind = TaskEventProgress,
                                .Text = QStringLiteral("Lese Archiv von Kunde: 12411"),
                                .Position = 0,
                                .Max = -1};
        customer.Customer = QStringLiteral("12411");
        customer.CustomerPlace = 3;
        customer.CustomerCount = 40;
        DoTaskEvent(customer);
        DoTaskEvent(TaskEventProgress, QStringLiteral("Auftrag_2026-12-30_Gärtnerei_Überlingen.xml"), 0, -1);
        Upload(37);
        if (FPastTheFirstSeconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3200));
            Upload(38);
        }
        FGate.Pass();
    }

private:
    void Upload(int percent)
    {
        TTaskEventInfo upload{.Kind = TaskEventProgress,
                              .Text = QStringLiteral("Sende Daten an Server"),
                              .Position = percent,
                              .Max = 100};
        upload.BytesTotal = 130'304'000;
        upload.BytesSent = upload.BytesTotal * percent / 100;
        DoTaskEvent(upload);
    }

    TGate& FGate;
    bool FPastTheFirstSeconds;
};

} // namespace

// Running with a customer, the bytes and (at the largest size) the time left,
// then cancelling: every text fits at 8, 11 and 14 pt, in German and in French.
TEST(ProgressReportWindow, RunningAndCancellingFitAtEveryFontSizeInGermanAndFrench)
{
    QTranslator french;
    ASSERT_TRUE(french.load(QStringLiteral(NV_FRENCH_QM)));
    const QFont before = QApplication::font();
    for (const bool inFrench : {false, true}) {
        if (inFrench)
            QCoreApplication::installTranslator(&french);
        for (const int points : {8, 11, 14}) {
            const QString name = QStringLiteral("%1-%2pt").arg(inFrench ? "fr" : "de").arg(points);
            SCOPED_TRACE(name.toStdString());
            QFont font = before;
            font.setPointSize(points);
            QApplication::setFont(font);
            TJobWorker worker;
            TfrmProgressReport dialog(worker);
            TGate open;
            TGate showcase;
            open.Open();
            const bool timeLeft = points == 14;
            worker.AddJob(std::make_unique<TGatedJob>(QStringLiteral("Login"), open, QList<TStep>{}, false));
            worker.AddJob(std::make_unique<TShowcaseJob>(QStringLiteral("Archiv übertragen..."), showcase, timeLeft));
            worker.AddJob(
                std::make_unique<TGatedJob>(QStringLiteral("Verbindung trennen"), open, QList<TStep>{}, false));
            dialog.RunJobs(QStringLiteral("Migration läuft"), QStringLiteral("NV_SYNCH"), {});
            ASSERT_TRUE(QTest::qWaitFor([&] { return showcase.Arrived(); }, 60000));
            QTest::qWait(600); // the last event shown
            const auto label = [&](const char* objectName) {
                return dialog.findChild<QLabel*>(QLatin1String(objectName))->text();
            };
            EXPECT_EQ(label("labCustomer"),
                      inFrench ? QStringLiteral("Client 3 sur 40 : 12411") : QStringLiteral("Kunde 3 von 40: 12411"));
            EXPECT_TRUE(
                label("labBytes").endsWith(inFrench ? QStringLiteral(" transférés") : QStringLiteral(" übertragen")))
                << label("labBytes").toStdString();
            if (timeLeft) {
                EXPECT_TRUE(
                    label("labOverall").contains(inFrench ? QStringLiteral("environ") : QStringLiteral("noch etwa")))
                    << label("labOverall").toStdString();
            }
            EXPECT_EQ(TextsThatDoNotFit(&dialog), QStringList());
            SaveScreenshot(&dialog, QStringLiteral("progress-running-") + name);
            dialog.Cancel();
            QCoreApplication::processEvents();
            EXPECT_EQ(TextsThatDoNotFit(&dialog), QStringList());
            SaveScreenshot(&dialog, QStringLiteral("progress-cancelling-") + name);
            showcase.Open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !worker.Running(); }, 60000));
            worker.Shutdown();
            QApplication::setFont(before);
        }
        if (inFrench)
            QCoreApplication::removeTranslator(&french);
    }
}
