#pragma once
#include "jobs/uJob.h"
#include "jobs/uRunProgress.h"
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QListWidgetItem;
class QMovie;
class TJob;
class TJobWorker;
namespace Ui {
class TfrmProgressReport;
}

// The window shown while the job worker runs a queue: an animation, the list of
// the queued jobs with the running one in bold and a mark on each finished one,
// the current task and customer, the job's bar, one bar over the whole run with
// the bytes sent and the time left, and a cancel button. It is the worker's only listener and passes each job's end on
// to the caller. Modeless; closing it is the same as its cancel button, and it never decides whether the program ends.
class TfrmProgressReport : public QWidget {
    Q_OBJECT
public:
    using TJobDone = std::function<void(TfrmProgressReport& dialog, TJob& job)>;
    using TFinished = std::function<void(TfrmProgressReport& dialog)>;

    // A step's state, shown as its mark and told to screen readers.
    enum class TStepState { Waiting, Running, Done, Failed, Skipped };

    // Takes over the worker's four events for the rest of its life.
    explicit TfrmProgressReport(TJobWorker& worker, QWidget* parent = nullptr);
    ~TfrmProgressReport() override;

    // Shows the dialog for the jobs queued in the worker and starts the worker;
    // returns once the first job has started. animation names a resource
    // (":/" + name); a missing one shows no animation. The dialog stays above
    // the window that was active.
    void RunJobs(const QString& caption, const QString& animation, TJobDone jobDone, TFinished finished = {});
    // The window the runs come from, when that is known: the dialog stays above it
    // and comes up on it, whichever window is active when a run starts.
    void SetOwner(QWidget* owner) { FOwner = owner; }

    // Hears of the data each job leaves out (the warning events), for the caller's report.
    void SetWarningHandler(std::function<void(const QString& text)> handler) { FOnWarning = std::move(handler); }

    // The user's cancel: no further job starts; a transfer in progress ends
    // first, and the dialog says so until the queue has ended.
    void Cancel();

    // The worker's events.
    void JobStarted(TJobWorker& worker, TJob& job);
    void ShowProgress(TJobWorker& worker, const TTaskEventInfo& info);
    void JobEnded(TJobWorker& worker, TJob& job);
    void AllDone(TJobWorker& worker);

    TStepState StepState(int line) const;
    // Whether the dialog had the keyboard when the run ended: the user saw the end
    // (the keyboard goes back to the caller, which may not be told so at once).
    bool SeenToTheEnd() const { return FHadKeyboard; }
    // The caller knows better than the job's message: a job cancelled before it sent anything was skipped.
    void MarkStep(const TJob& job, TStepState state);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

public:
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void btnCancelClick();
    void LayOutForLines();
    void PlayAnimation(const QString& name);
    void SetCurrentTask(const QString& text);
    // The customer the running job works on ("Kunde 3 von 40: 12411"), or none.
    void ShowCustomer();
    int LineOf(const TJob& job) const;
    void ObjectNotFound();
    void CentreOn(const QWidget* window);
    void SetStepState(int line, TStepState state);
    // Shows the last progress event and the overall bar, at most a few times a second.
    void ShowPending();
    void ShowOverall();

    std::unique_ptr<Ui::TfrmProgressReport> ui;
    TJobWorker& FWorker;
    std::unique_ptr<QMovie> FMovie;
    TJobDone FOnJobDone;
    TFinished FOnFinished;
    std::function<void(const QString& text)> FOnWarning;
    // The window that had the keyboard when the run began; it gets it back.
    QPointer<QWidget> FCaller;
    // Whether the dialog had the keyboard when its activation last changed.
    bool FHadKeyboard = false;
    bool FHiding = false;
    QPointer<QWidget> FOwner;
    // The last progress event not shown yet, and when the widgets last changed.
    std::optional<TTaskEventInfo> FPending;
    QTimer FShowTimer;
    QElapsedTimer FLastShown;
    QElapsedTimer FRunTime;
    QElapsedTimer FBytesShown; // since the bytes sent last changed on screen
    bool FCancelling = false;
    int FLinesEnded = 0;
    int FRunningLine = -1;
    TRunProgress FRunProgress;
    // The running job's customer as its events last named it.
    QString FCustomerText;
};
