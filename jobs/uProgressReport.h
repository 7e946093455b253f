#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QListWidgetItem;
class QMovie;
class TJob;
class TJobWorker;
struct TTaskEventInfo;
namespace Ui {
class TfrmProgressReport;
}

// The window shown while the job worker runs a queue: an animation, the list of
// the queued jobs with the running one in bold, the current task, a progress bar
// and a cancel button. It is the worker's only listener and passes each job's end
// on to the caller. Modeless; closing it only hides it, and it never decides
// whether the program ends.
class TfrmProgressReport : public QWidget {
    Q_OBJECT
public:
    using TJobDone = std::function<void(TfrmProgressReport& dialog, TJob& job)>;
    using TFinished = std::function<void(TfrmProgressReport& dialog)>;

    // Takes over the worker's four events for the rest of its life.
    explicit TfrmProgressReport(TJobWorker& worker, QWidget* parent = nullptr);
    ~TfrmProgressReport() override;

    // Shows the dialog for the jobs queued in the worker and starts the worker;
    // returns once the first job has started. animation names a resource
    // (":/" + name); a missing one shows no animation.
    void RunJobs(const QString& caption, const QString& animation, TJobDone jobDone, TFinished finished = {});

    // The worker's events.
    void JobStarted(TJobWorker& worker, TJob& job);
    void ShowProgress(TJobWorker& worker, const TTaskEventInfo& info);
    void JobEnded(TJobWorker& worker, TJob& job);
    void AllDone(TJobWorker& worker);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void btnCancelClick();
    void LayOutForLines(int lines);
    void PlayAnimation(const QString& name);
    void SetCurrentTask(const QString& text);
    int LineOf(const TJob& job) const;
    void ObjectNotFound();
    void CentreOn(const QWidget* window);

    Ui::TfrmProgressReport* ui;
    TJobWorker& FWorker;
    QMovie* FMovie = nullptr;
    TJobDone FOnJobDone;
    TFinished FOnFinished;
    // The window that had the keyboard when the run began; it gets it back.
    QPointer<QWidget> FCaller;
};

// The single dialog, created on first use; it listens to JobWorker().
TfrmProgressReport& ProgressReport();
// Frees the dialog, if it exists: at shut-down, after ShutdownJobWorker and
// before FreeJobWorker.
void FreeProgressReport();
