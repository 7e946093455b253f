#pragma once
#include "app/uMigrationRun.h"
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmMain;
}
class TBatchReport;
class TCidEnumerator;
class TConfiguration;
class TCredManager;
class TCustomerListModel;
class TfrmProgressReport;
class TJob;
class TJobRepository;
class TJobWorker;
class TLoginPrompt;
class TProcessObjects;
class TProxyLoginPrompt;
class TReaderReader;
class TReadProgressForm;
class TScannerManager;

// The wizard's main window: the customers and data kinds to migrate, the
// scanner read-out, and the run put together on "Daten übertragen".
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // The run goes to the objects' worker, shown in progress; both outlive the window.
    TfrmMain(const TProcessObjects& objects, TfrmProgressReport& progress, QWidget* parent = nullptr);
    ~TfrmMain() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void FillCustomers();
    void ShowNoCustomers();
    void SetupScanner();
    void UpdateSendButton();
    void UpdateCheckedCount();
    TRunSelection Selection() const;
    void LayOutKindColumns();
    void FitToScreen();

    void btnSendClick();
    // Asks for the login, queues the selection and hands it to the progress dialog.
    void SendSelection(const TRunSelection& selection);
    // Hands the queued jobs to the progress dialog and starts the worker.
    void StartRun();
    // After the queue has ended: the summary, then the question of a complete success.
    void RunEnded();
    void AskToOpenThePublicPage();
    // When none of the program's windows is active: a desktop notification saying how the run ended.
    void NotifyIfAway(const QString& how);
    void btnReadScannerClick();
    void btnCancelClick();
    void JobDone(TJob& job);
    void ReaderDone();
    // The design's posted messages: the serial was read; open the public page and end.
    void SerialRead();
    void OpenBrowser();
    void ShowInfo();
    // During a run: asks whether to stop it; on yes the window closes once the run has ended.
    bool MayCloseDuringRun();

    std::unique_ptr<Ui::TfrmMain> ui;
    TJobWorker& FWorker;
    TJobRepository& FRepository;
    const TConfiguration& FConfiguration;
    TCredManager& FCredManager;
    // The process's context with the window's own proxy prompt: every run's jobs are made with it.
    TRunContext FRunContext;
    TfrmProgressReport& FProgress;
    std::unique_ptr<TCidEnumerator> FCidEnumerator;
    std::unique_ptr<TScannerManager> FScannerManager;
    std::unique_ptr<TMigrationRun> FRun;
    std::unique_ptr<TBatchReport> FReport;      // of the run, as --report writes it
    TRunSelection FSelection;                   // of the run
    QString FLastFailure;                       // the message of the job that stopped the run
    TCustomerListModel* FCustomers = nullptr;   // owned by the window
    TReadProgressForm* FReadProgress = nullptr; // a child window
    std::unique_ptr<TReaderReader> FReader;     // while a read runs
    // The questions of a run, asked over this window.
    std::unique_ptr<TLoginPrompt> FLoginPrompt;
    std::unique_ptr<TProxyLoginPrompt> FProxyPrompt;
    // The user chose to stop the run and end the program: close when it has ended.
    bool FCloseAfterRun = false;
    // From the start of a run until its last job has ended or the queue has stopped.
    bool FRunInProgress = false;
};
