#include "app/uMain.h"
#include "app/uAbout.h"
#include "app/uMessageBox.h"
#include "app/uReadProgress.h"
#include "config/uConfiguration.h"
#include "jobs/uJobRegistration.h"
#include "jobs/uJobWorker.h"
#include "jobs/uProgressReport.h"
#include "migration/uCidEnumerator.h"
#include "net/uCredManager.h"
#include "net/uInetPrompts.h"
#include "net/uLogin.h"
#include "platform/widgets/uFormScale.h"
#include "resources/uArtwork.h"
#include "scanner/uScannerManager.h"
#include "ui_uMain.h"
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeySequence>
#include <QListWidgetItem>
#include <QShortcut>
#include <QShowEvent>
#include <QUrl>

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

// The design's check list in two columns: lines fill the first column from
// top to bottom, then the second.
void MakeTwoColumns(QListWidget* list)
{
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    // The form's geometry is final here; the viewport is laid out only when shown.
    const int inner = list->width() - 2 * list->frameWidth();
    const int lineHeight = list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height() + 4;
    list->setGridSize(QSize(inner / 2, lineHeight));
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent), ui(new Ui::TfrmMain)
{
    ui->setupUi(this);
    ScaleFormToFont(this);
    FReadProgress = new TReadProgressForm(this);
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
    delete ui;
}

void TfrmMain::FormCreate()
{
    FLoginPrompt = std::make_unique<TLoginPrompt>(this);
    FProxyPrompt = std::make_unique<TProxyLoginPrompt>(this);
    CredManager().SetPrompt(FLoginPrompt.get());
    SetProxyCredentialsPrompt(FProxyPrompt.get());
    FScannerManager = std::make_unique<TScannerManager>(Configuration().ModName());
    FillCustomers();
    SetupScanner();
    // The larger twin when the scaled form or the screen wants more pixels.
    ui->Image1->setPixmap(
        ArtworkPicture(QStringLiteral("IMG_SPLASH"), ui->Image1->size(), devicePixelRatioF(), Qt::IgnoreAspectRatio));

    // "Info..." where a Linux user looks for it: the context menu and F1.
    auto info = new QAction(QCoreApplication::translate("TfrmMain", "Info..."), this);
    info->setShortcut(QKeySequence::HelpContents);
    info->setShortcutContext(Qt::WindowShortcut);
    connect(info, &QAction::triggered, this, &TfrmMain::ShowInfo);
    addAction(info);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    ui->cblJobs->clear();
    QList<TJobKindItem> kinds;
    JobRepository().FillList(kinds);
    for (const TJobKindItem& kind : kinds)
        AddCheckedLine(ui->cblJobs, kind.DisplayName, QVariant::fromValue(static_cast<const void*>(kind.Registration)));
    MakeTwoColumns(ui->cblJobs);

    setWindowTitle(windowTitle().replace(QStringLiteral("%s"), Configuration().GetString(QStringLiteral("appname"))));

    connect(ui->clbCids, &QListWidget::itemChanged, this, &TfrmMain::UpdateSendButton);
    connect(ui->cblJobs, &QListWidget::itemChanged, this, &TfrmMain::UpdateSendButton);
    connect(ui->btnSend, &QPushButton::clicked, this, &TfrmMain::btnSendClick);
    connect(ui->btnReadScanner, &QPushButton::clicked, this, &TfrmMain::btnReadScannerClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmMain::btnCancelClick);
    auto escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TfrmMain::btnCancelClick);
    UpdateSendButton();
}

void TfrmMain::FormDestroy()
{
    // The reader's thread uses the scanner manager: it must end first.
    FReader.reset();
    FCidEnumerator.reset();
    FScannerManager.reset();
    // The worker has been shut down before the window goes: no job asks any more.
    if (&ProxyCredentialsPrompt() == FProxyPrompt.get())
        SetProxyCredentialsPrompt(nullptr);
    if (CredManager().Prompt() == FLoginPrompt.get())
        CredManager().SetPrompt(nullptr);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a window manager nothing gives the new window the keyboard: it
    // takes it itself, starting at the first list.
    if (!event->spontaneous()) {
        activateWindow();
        if (!focusWidget())
            ui->clbCids->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Only the main window ends the program; the progress dialog and the
    // read-out come and go without touching it.
    if (event->isAccepted())
        QCoreApplication::quit();
}

void TfrmMain::FillCustomers()
{
    const QSignalBlocker blocker(ui->clbCids);
    ui->clbCids->clear();
    if (!FCidEnumerator)
        FCidEnumerator = std::make_unique<TCidEnumerator>(Configuration().ModName());
    FCidEnumerator->Refresh();
    for (auto cursor = FCidEnumerator->GetEnumerator(); cursor->MoveNext();) {
        const TCustomerInfo& customer = cursor->Current();
        AddCheckedLine(ui->clbCids,
                       customer.Description() + QStringLiteral(" [") + customer.Cid() + QStringLiteral("]"),
                       customer.Cid());
    }
    UpdateSendButton();
}

void TfrmMain::SetupScanner()
{
    ui->labComPort->setText(FScannerManager->PortText());
    ui->btnReadScanner->setEnabled(FScannerManager->HasPort());
}

void TfrmMain::UpdateSendButton()
{
    ui->btnSend->setEnabled(
        TMigrationRun::CanSend(CheckedCount(ui->clbCids), CheckedCount(ui->cblJobs), FScannerManager->ScannerSerial()));
}

TRunSelection TfrmMain::Selection() const
{
    TRunSelection selection;
    for (int row = 0; row < ui->clbCids->count(); ++row)
        if (ui->clbCids->item(row)->checkState() == Qt::Checked)
            selection.Customers << ui->clbCids->item(row)->data(RegistrationRole).toString();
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
    if (JobWorker().Running()) {
        ShowMessageBox(this, windowTitle(),
                       QCoreApplication::translate("TfrmMain", "Die Daten werden gerade \u00fc"
                                                               "bertragen. Bitte warten Sie, bis die laufende "
                                                               "\u00dc"
                                                               "bertragung beendet ist."),
                       QMessageBox::Information);
        return;
    }
    if (!CredManager().AskCredentials())
        return;
    FRun = std::make_unique<TMigrationRun>(JobWorker());
    FRun->Queue(Selection());
    StartRun();
}

void TfrmMain::StartRun()
{
    ProgressReport().RunJobs(QCoreApplication::translate("TfrmMain", "Migration l\u00e4uft"),
                             QStringLiteral("NV_SYNCH"), [this](TfrmProgressReport&, TJob& job) { JobDone(job); });
}

void TfrmMain::JobDone(TJob& job)
{
    const TJobVerdict verdict = FRun->JobEnded(job);
    if (verdict.Kind == TJobVerdict::TKind::Failed) {
        ShowMessageBox(this, QCoreApplication::translate("TfrmMain", "Fehler beim Einloggen"), verdict.Message,
                       QMessageBox::Critical);
        return;
    }
    if (verdict.Kind != TJobVerdict::TKind::Completed || Configuration().PublicUrl().isEmpty())
        return;
    const QString question =
        QCoreApplication::translate("TfrmMain", "Die Daten wurden an den Server \u00fc"
                                                "bertragen. Wollen Sie nun ihren Webbrowser starten und %1 besuchen?")
            .arg(Configuration().GetString(QStringLiteral("appnameonline")));
    const auto answer =
        ShowMessageBox(this,
                       QCoreApplication::translate("TfrmMain", "\u00dc"
                                                               "bertragung abgeschlossen"),
                       question, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        QMetaObject::invokeMethod(this, &TfrmMain::OpenBrowser, Qt::QueuedConnection);
    else
        close(); // which ends the program
}

void TfrmMain::OpenBrowser()
{
    QDesktopServices::openUrl(QUrl(TMigrationRun::PublicPageUrl()));
    close(); // which ends the program
}

void TfrmMain::btnReadScannerClick()
{
    FReadProgress->Prepare(QCoreApplication::translate("TfrmMain", "Seriennummer auslesen"),
                           QCoreApplication::translate("TfrmMain", "Kontaktiere Scanner..."),
                           QStringLiteral("NV_SCAN"));
    FReadProgress->show();
    ui->btnReadScanner->setEnabled(false);
    // The end of the read comes to the GUI thread as a posted call.
    FReader = std::make_unique<TReaderReader>(
        *FScannerManager, [this] { QMetaObject::invokeMethod(this, &TfrmMain::ReaderDone, Qt::QueuedConnection); });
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
        return;
    }
    QMetaObject::invokeMethod(this, &TfrmMain::SerialRead, Qt::QueuedConnection);
}

void TfrmMain::SerialRead()
{
    ui->labSerNbr->setText(FScannerManager->ScannerSerial());
    ui->btnReadScanner->setEnabled(true);
    UpdateSendButton();
}

void TfrmMain::btnCancelClick()
{
    close();
}

void TfrmMain::ShowInfo()
{
    ShowAboutDialog(this);
}
