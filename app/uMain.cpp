#include "app/uMain.h"
#include "app/uAbout.h"
#include "app/uBatchReport.h"
#include "app/uCommandLine.h"
#include "app/uCustomerList.h"
#include "app/uMessageBox.h"
#include "app/uProcessObjects.h"
#include "app/uPublicPage.h"
#include "app/uReadProgress.h"
#include "app/uRunSummary.h"
#include "config/uConfiguration.h"
#include "jobs/uJobRegistration.h"
#include "jobs/uJobWorker.h"
#include "jobs/uProgressReport.h"
#include "migration/uCidEnumerator.h"
#include "net/uCredManager.h"
#include "net/uInetPrompts.h"
#include "net/uJobInternetData.h"
#include "net/uLogin.h"
#include "platform/uAppData.h"
#include "platform/uGuiThread.h"
#include "platform/widgets/uAccessibleWindow.h"
#include "platform/widgets/uDesktopNotification.h"
#include "platform/widgets/uFormScale.h"
#include "resources/uArtwork.h"
#include "scanner/uScannerManager.h"
#include "ui_uMain.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QListWidgetItem>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

const int RegistrationRole = Qt::UserRole + 1;

void AddCheckedLine(QListWidget* list, const QString& text, const QVariant& data)
{
    auto item = new QListWidgetItem(text, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    item->setData(RegistrationRole, data);
}

int CheckedCount(const QListWidget* list)
{
    int count = 0;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() == Qt::Checked)
            ++count;
    return count;
}

} // namespace

TfrmMain::TfrmMain(const TProcessObjects& objects, TfrmProgressReport& progress, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TfrmMain>()),
      FWorker(objects.JobWorker()),
      FRepository(objects.JobRepository()),
      FConfiguration(objects.Configuration()),
      FCredManager(objects.CredManager()),
      FRunContext(objects.RunContext()),
      FProgress(progress)
{
    ui->setupUi(this);
    SetAccessibleWindowRole(this, QAccessible::Window);
    ScaleFormToFont(this);
    FReadProgress = new TReadProgressForm(this);
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
}

void TfrmMain::FormCreate()
{
    FLoginPrompt = std::make_unique<TLoginPrompt>(this);
    FProxyPrompt = std::make_unique<TProxyLoginPrompt>(this);
    FCredManager.SetPrompt(FLoginPrompt.get());
    FRunContext.Transfer.ProxyPrompt = FProxyPrompt.get();
    FScannerManager = std::make_unique<TScannerManager>(FConfiguration.ModName());

    FCustomers = new TCustomerListModel(this);
    ui->clbCids->setModel(FCustomers);
    ui->clbCids->setItemDelegate(new TCustomerLineDelegate(ui->clbCids));
    // Lines as wide as the list, laid out again when it changes size.
    ui->clbCids->setResizeMode(QListView::Adjust);
    connect(FCustomers, &TCustomerListModel::CheckedChanged, this, &TfrmMain::UpdateSendButton);
    connect(FCustomers, &TCustomerListModel::CheckedChanged, this, &TfrmMain::UpdateCheckedCount);
    FillCustomers();
    SetupScanner();
    // The picture keeps the design's size at the form's font; a wider window centres it.
    const TFormScale scale = FormScaleFor(this);
    ui->Panel1->setFixedSize(scale.Size(QSize(289, 117)));
    ui->layContent->setAlignment(ui->Panel1, Qt::AlignHCenter);
    // The larger twin when the scaled form or the screen wants more pixels.
    ui->Image1->setPixmap(ArtworkPicture(QStringLiteral("IMG_SPLASH"), scale.Size(QSize(287, 115)), devicePixelRatioF(),
                                         Qt::IgnoreAspectRatio));

    // "Info..." where a Linux user looks for it: the context menu and F1.
    auto info = new QAction(QCoreApplication::translate("TfrmMain", "Info..."), this);
    info->setShortcut(QKeySequence::HelpContents);
    info->setShortcutContext(Qt::WindowShortcut);
    connect(info, &QAction::triggered, this, &TfrmMain::ShowInfo);
    addAction(info);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // Ticking all or none: the buttons, the list's context menu and Ctrl+A in the list.
    auto checkAll = new QAction(QCoreApplication::translate("TfrmMain", "Alle ausw\u00e4hlen"), ui->clbCids);
    checkAll->setShortcut(QKeySequence::SelectAll);
    checkAll->setShortcutContext(Qt::WidgetShortcut);
    auto checkNone = new QAction(QCoreApplication::translate("TfrmMain", "Keine ausw\u00e4hlen"), ui->clbCids);
    ui->clbCids->addAction(checkAll);
    ui->clbCids->addAction(checkNone);
    connect(checkAll, &QAction::triggered, this, [this] { FCustomers->SetAllChecked(true); });
    connect(checkNone, &QAction::triggered, this, [this] { FCustomers->SetAllChecked(false); });
    connect(ui->btnCheckAll, &QPushButton::clicked, checkAll, &QAction::trigger);
    connect(ui->btnCheckNone, &QPushButton::clicked, checkNone, &QAction::trigger);

    ui->cblJobs->clear();
    QList<TJobKindItem> kinds;
    FRepository.FillList(kinds);
    for (const TJobKindItem& kind : kinds)
        AddCheckedLine(ui->cblJobs, kind.DisplayName, QVariant::fromValue(static_cast<const void*>(kind.Registration)));
    // The design's check list in two columns: lines fill the first column from top to bottom, then the second.
    ui->cblJobs->setFlow(QListView::TopToBottom);
    ui->cblJobs->setWrapping(true);
    ui->cblJobs->setResizeMode(QListView::Adjust);
    ui->cblJobs->viewport()->installEventFilter(this);
    LayOutKindColumns();

    setWindowTitle(windowTitle().replace(QStringLiteral("%s"), FConfiguration.GetString(QStringLiteral("appname"))));

    connect(ui->cblJobs, &QListWidget::itemChanged, this, &TfrmMain::UpdateSendButton);
    connect(ui->btnSend, &QPushButton::clicked, this, &TfrmMain::btnSendClick);
    connect(ui->btnReadScanner, &QPushButton::clicked, this, &TfrmMain::btnReadScannerClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmMain::btnCancelClick);
    UpdateSendButton();
    FitToScreen();
}

void TfrmMain::FormDestroy()
{
    // The reader's thread uses the scanner manager: it must end first.
    FReader.reset();
    FCidEnumerator.reset();
    FScannerManager.reset();
    // The worker has been shut down before the window goes: no job asks any more.
    if (FCredManager.Prompt() == FLoginPrompt.get())
        FCredManager.SetPrompt(nullptr);
}

void TfrmMain::FitToScreen()
{
    // The design's size at the form's font, but never more than the screen holds.
    const QScreen* screen = this->screen();
    if (!screen) {
        resize(size().expandedTo(minimumSizeHint()));
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize room = available.size() - QSize(16, 48); // the frame a window manager adds
    // On a small screen with a large font the picture gives way first: smaller, then gone.
    const int excess = minimumSizeHint().height() - room.height();
    if (excess > 0) {
        const QSize picture = ui->Panel1->size();
        const int height = picture.height() - excess;
        if (height >= picture.height() / 3) {
            ui->Panel1->setFixedSize(picture.width() * height / picture.height(), height);
            ui->Image1->setPixmap(ArtworkPicture(QStringLiteral("IMG_SPLASH"), ui->Panel1->size() - QSize(2, 2),
                                                 devicePixelRatioF(), Qt::IgnoreAspectRatio));
        } else {
            ui->Panel1->hide();
            ui->gapCids->changeSize(0, 0);
        }
        layout()->invalidate();
    }
    resize(size().expandedTo(minimumSizeHint()).boundedTo(room));
    // Where no window manager places it: in the middle of the screen.
    move(available.center() - QPoint(width() / 2, height() / 2));
}

void TfrmMain::LayOutKindColumns()
{
    QListWidget* list = ui->cblJobs;
    const int lineHeight = list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height() + 4;
    const int inner = std::max(1, list->viewport()->width());
    list->setGridSize(QSize(inner / 2, lineHeight));
    // Two lines a column, whatever the font.
    const int rows = (list->count() + 1) / 2;
    list->setMinimumHeight(std::max(FormScaleFor(this).Y(57) / 2, rows * lineHeight + 2 * list->frameWidth() + 2));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->cblJobs->viewport() && event->type() == QEvent::Resize)
        LayOutKindColumns();
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a window manager nothing gives the new window the keyboard: it
    // takes it itself, starting at the first list.
    if (!event->spontaneous()) {
        activateWindow();
        if (!focusWidget()) {
            if (ui->clbCids->isVisible())
                ui->clbCids->setFocus(Qt::ActiveWindowFocusReason);
            else
                ui->cblJobs->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (FRunInProgress && !MayCloseDuringRun()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    // Only the main window ends the program; the progress dialog and the
    // read-out come and go without touching it.
    if (event->isAccepted())
        QCoreApplication::quit();
}

bool TfrmMain::MayCloseDuringRun()
{
    if (FCloseAfterRun)
        return false;
    const auto answer = ShowMessageBox(
        this, windowTitle(),
        QCoreApplication::translate(
            "TfrmMain",
            "Die Migration l\u00e4uft noch. Wollen Sie sie abbrechen und das Programm beenden? Eine laufende "
            "\u00dc"
            "bertragung wird noch beendet."),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes || !FRunInProgress)
        return answer == QMessageBox::Yes;
    FCloseAfterRun = true;
    FProgress.Cancel();
    return false;
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        // The design's cancel key, which asks first while a run is on.
        btnCancelClick();
        event->accept();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Enter presses the focused button, else the default one.
        auto focused = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* button = focused ? focused : ui->btnSend;
        if (button->isEnabled())
            button->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmMain::FillCustomers()
{
    if (!FCidEnumerator)
        FCidEnumerator = std::make_unique<TCidEnumerator>(FConfiguration.ModName());
    std::vector<TCustomerLine> lines;
    lines.reserve(size_t(FCidEnumerator->Refresh()));
    for (auto cursor = FCidEnumerator->GetEnumerator(); cursor->MoveNext();) {
        const TCustomerInfo& customer = cursor->Current();
        lines.push_back({customer.Cid(), customer.Description(), true});
    }
    FCustomers->SetCustomers(std::move(lines));
    if (FCustomers->rowCount() > 0)
        ui->clbCids->setCurrentIndex(FCustomers->index(0));
    ShowNoCustomers();
    UpdateSendButton();
}

void TfrmMain::ShowNoCustomers()
{
    const bool none = FCustomers->rowCount() == 0;
    ui->clbCids->setVisible(!none);
    ui->btnCheckAll->setVisible(!none);
    ui->btnCheckNone->setVisible(!none);
    ui->labCidsChecked->setVisible(!none);
    ui->labNoCustomers->setVisible(none);
    if (!none)
        return;
    const QString modname = FConfiguration.ModName();
    const QString appName = FConfiguration.GetString(QStringLiteral("appname"));
    const QString installation = QDir::toNativeSeparators(InstallationFolder(modname));
    QString text;
    if (!QFileInfo(InstallationFolder(modname)).isDir())
        text = QCoreApplication::translate(
                   "TfrmMain",
                   "Es wurde keine Installation von %1 gefunden. Gesucht wurde im Ordner %2 (aus APPDATA, sonst aus "
                   "dem Wine-Pr\u00e4"
                   "fix WINEPREFIX). Starten Sie das Programm als der Benutzer, der mit %1 arbeitet, oder setzen Sie "
                   "APPDATA oder WINEPREFIX auf dessen Ordner.")
                   .arg(appName, installation);
    else
        text = QCoreApplication::translate(
                   "TfrmMain",
                   "Die Installation von %1 im Ordner %2 enth\u00e4lt keine Kundennummer. Legen Sie in %1 einen Kunden "
                   "an, oder starten Sie das Programm als der Benutzer, der mit %1 arbeitet.")
                   .arg(appName, QDir::toNativeSeparators(CidFolder(modname)));
    ui->labNoCustomers->setText(text);
    ui->labNoCustomers->setAccessibleName(ui->Label2->text().remove(QLatin1Char('&')));
    ui->labNoCustomers->setAccessibleDescription(text);
}

void TfrmMain::UpdateCheckedCount()
{
    ui->labCidsChecked->setText(QCoreApplication::translate("TfrmMain", "%1 von %2 ausgew\u00e4hlt")
                                    .arg(FCustomers->CheckedCount())
                                    .arg(FCustomers->rowCount()));
}

void TfrmMain::SetupScanner()
{
    ui->labComPort->setText(FScannerManager->PortText());
    ui->btnReadScanner->setEnabled(FScannerManager->HasPort());
}

void TfrmMain::UpdateSendButton()
{
    if (!FScannerManager)
        return;
    ui->btnSend->setEnabled(TMigrationRun::CanSend(FCustomers->CheckedCount(), CheckedCount(ui->cblJobs),
                                                   FScannerManager->ScannerSerial()));
}

TRunSelection TfrmMain::Selection() const
{
    TRunSelection selection;
    selection.Customers = FCustomers->CheckedCids();
    for (int row = 0; row < ui->cblJobs->count(); ++row)
        if (ui->cblJobs->item(row)->checkState() == Qt::Checked)
            selection.Kinds << static_cast<const TJobRegistration*>(
                ui->cblJobs->item(row)->data(RegistrationRole).value<const void*>());
    selection.ScannerSerial = FScannerManager->ScannerSerial();
    return selection;
}

void TfrmMain::btnSendClick()
{
    // A second run cannot join the running one; asking for the password now
    // would change it while the login may read it.
    if (FWorker.Running()) {
        ShowMessageBox(this, windowTitle(),
                       QCoreApplication::translate("TfrmMain", "Die Daten werden gerade \u00fc"
                                                               "bertragen. Bitte warten Sie, bis die laufende "
                                                               "\u00dc"
                                                               "bertragung beendet ist."),
                       QMessageBox::Information);
        return;
    }
    SendSelection(Selection());
}

void TfrmMain::SendSelection(const TRunSelection& selection)
{
    if (!FCredManager.AskCredentials())
        return;
    FSelection = selection;
    FLastFailure.clear();
    FRun = std::make_unique<TMigrationRun>(FWorker, FRunContext);
    FRun->Queue(selection);
    FReport = std::make_unique<TBatchReport>(TRunMode::Wizard);
    QStringList kinds;
    for (const TJobRegistration* kind : selection.Kinds)
        kinds << kind->ModuleKey;
    FReport->Queued(kinds);
    for (const QString& text : TMigrationRun::LeftOutCustomerWarnings(FConfiguration.ModName()))
        FReport->Warning(text);
    StartRun();
}

void TfrmMain::StartRun()
{
    FRunInProgress = true;
    FProgress.SetOwner(this);
    FProgress.SetWarningHandler([this](const QString& text) { FReport->Warning(text); });
    FProgress.RunJobs(
        QCoreApplication::translate("TfrmMain", "Migration l\u00e4uft"), QStringLiteral("NV_SYNCH"),
        [this](TfrmProgressReport&, TJob& job) { JobDone(job); },
        [this](TfrmProgressReport&) {
            FRunInProgress = false;
            // After the worker has left its run: a retry may queue again.
            PostToGuiThread(this, [this] { RunEnded(); });
        });
}

void TfrmMain::JobDone(TJob& job)
{
    const TJobVerdict verdict = FRun->JobEnded(job);
    FReport->JobEnded(job, FRun->ModuleKey(job));
    // The last job has ended: nothing of the run goes on that closing could leave behind.
    if (&job == &FWorker.LastJob())
        FRunInProgress = false;
    auto serverJob = dynamic_cast<const TJobInternetData*>(&job);
    // A job the cancel stopped before it sent anything was skipped, not done.
    if (FWorker.RunCancelled() && job.Cancelled() && serverJob && serverJob->BytesSent() == 0 &&
        serverJob->ResultCode() == TJobInternetData::ResultOk)
        FProgress.MarkStep(job, TfrmProgressReport::TStepState::Skipped);
    if (verdict.Kind == TJobVerdict::TKind::Failed) {
        FLastFailure = verdict.Message;
        ShowMessageBox(this, QCoreApplication::translate("TfrmMain", "Fehler beim Einloggen"), verdict.Message,
                       QMessageBox::Critical);
    }
}

void TfrmMain::RunEnded()
{
    if (FWorker.Running()) {
        QTimer::singleShot(10, this, &TfrmMain::RunEnded);
        return;
    }
    if (FCloseAfterRun) {
        close();
        return;
    }
    const bool cancelled = FWorker.RunCancelled();
    const auto run = cancelled        ? TfrmRunSummary::TRun::Cancelled
                     : FRun->Failed() ? TfrmRunSummary::TRun::Failed
                                      : TfrmRunSummary::TRun::Completed;
    const int exitCode = run == TfrmRunSummary::TRun::Completed ? BatchOk : BatchJobFailed;
    const QString message =
        cancelled ? QCoreApplication::translate("TfrmMain", "Die Migration wurde abgebrochen.") : FLastFailure;
    QList<TQueuedKind> kinds;
    for (const TJobRegistration* kind : FSelection.Kinds)
        kinds << TQueuedKind{kind->ModuleKey, kind->DisplayName};
    const TBatchReport& report = *FReport;
    TfrmRunSummary summary(
        run, report.Json(exitCode, message), kinds,
        [&report, exitCode, message](const QString& path) { report.Write(path, exitCode, message); }, this);
    NotifyIfAway(summary.Headline());
    summary.exec();
    if (summary.End() == TfrmRunSummary::TEnd::Retry) {
        TRunSelection again = FSelection;
        again.Kinds.clear();
        const QStringList keys = summary.KindsNotSent();
        for (const TJobRegistration* kind : FSelection.Kinds)
            if (keys.contains(kind->ModuleKey))
                again.Kinds << kind;
        SendSelection(again);
        return;
    }
    if (run == TfrmRunSummary::TRun::Completed && FRun->EndedWithServerJob() && !FConfiguration.PublicUrl().isEmpty())
        AskToOpenThePublicPage();
}

void TfrmMain::NotifyIfAway(const QString& how)
{
    // Someone who looked away learns from the desktop that the run has ended.
    if (QApplication::activeWindow() || FProgress.SeenToTheEnd())
        return;
    ShowDesktopNotification(QGuiApplication::applicationDisplayName(), QStringLiteral("nivora-migration"),
                            windowTitle(), how);
}

void TfrmMain::AskToOpenThePublicPage()
{
    const QString question =
        QCoreApplication::translate("TfrmMain", "Die Daten wurden an den Server \u00fc"
                                                "bertragen. Wollen Sie nun Ihren Webbrowser starten und %1 besuchen?")
            .arg(FConfiguration.GetString(QStringLiteral("appnameonline")));
    const auto answer =
        ShowMessageBox(this,
                       QCoreApplication::translate("TfrmMain", "\u00dc"
                                                               "bertragung abgeschlossen"),
                       question, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        PostToGuiThread(this, [this] { OpenBrowser(); });
    else
        close(); // which ends the program
}

void TfrmMain::OpenBrowser()
{
    try {
        OpenInBrowser(FRun->PublicPageUrl());
    } catch (const EPublicPageError&) {
        ShowMessageBox(this, windowTitle(), PublicPageFailureMessage(FConfiguration.PublicUrl()), QMessageBox::Warning);
    }
    close(); // which ends the program
}

void TfrmMain::btnReadScannerClick()
{
    FReadProgress->Prepare(QCoreApplication::translate("TfrmMain", "Seriennummer auslesen"),
                           QCoreApplication::translate("TfrmMain", "Kontaktiere Scanner..."),
                           QStringLiteral("NV_SCAN"));
    // The button is disabled while the read runs: the keyboard goes to the
    // customers, not on to the next button, which would end the program.
    if (ui->btnReadScanner->hasFocus())
        (ui->clbCids->isVisible() ? static_cast<QWidget*>(ui->clbCids) : ui->cblJobs)->setFocus(Qt::OtherFocusReason);
    ui->btnReadScanner->setEnabled(false);
    FReadProgress->show();
    // The end of the read comes to the GUI thread as a posted call.
    FReader =
        std::make_unique<TReaderReader>(*FScannerManager, [this] { PostToGuiThread(this, [this] { ReaderDone(); }); });
    FReader->Start();
}

void TfrmMain::ReaderDone()
{
    // The call was posted as the thread's last step: join it before its
    // result is read and the reader is freed.
    FReader->Wait();
    const bool failed = FReader->Failed();
    FReader.reset();
    FReadProgress->close();
    if (failed) {
        ui->labSerNbr->setText(QCoreApplication::translate("TfrmMain", "(Fehler beim Auslesen)"));
        ui->btnReadScanner->setEnabled(true);
        AnnounceToScreenReaders(ui->labSerNbr, ui->Label9->text() + QLatin1Char(' ') + ui->labSerNbr->text());
        return;
    }
    PostToGuiThread(this, [this] { SerialRead(); });
}

void TfrmMain::SerialRead()
{
    ui->labSerNbr->setText(FScannerManager->ScannerSerial());
    ui->btnReadScanner->setEnabled(true);
    // Read out without the focus moving: a screen reader says it.
    AnnounceToScreenReaders(ui->labSerNbr, ui->Label9->text() + QLatin1Char(' ') + ui->labSerNbr->text());
    UpdateSendButton();
}

void TfrmMain::btnCancelClick()
{
    close();
}

void TfrmMain::ShowInfo()
{
    ShowAboutDialog(FConfiguration, this);
}
