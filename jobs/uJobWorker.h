#pragma once
#include "jobs/uJob.h"
#include "platform/uException.h"
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class EAlreadyRunningException : public Exception {
public:
    using Exception::Exception;
};

// One line of ListJobs: the job's Name and the job itself (owned by the worker).
struct TJobListItem {
    QString Name;
    TJob* Job = nullptr;
};

// Runs one job on a thread of its own. Everything it hands to the GUI thread
// goes through blocking calls, so the job thread waits while the GUI reads.
// Only per-item messages (kind 2, position 0, no maximum), which can come by
// the thousand, are coalesced: those that follow one handed over within the
// same frame are queued as copies and handed over, in order with the rest,
// with the next frame, without waiting.
class TWorkerThread {
public:
    using TProgressHandler = std::function<void(TWorkerThread& thread, const TTaskEventInfo& info)>;
    using TEndedHandler = std::function<void(TWorkerThread& thread)>;

    // Hooks the job's OnTaskEvent and RunInMainThread to this thread. Item
    // messages that follow one handed over within itemInterval are queued.
    // The destructor joins the thread if it was started and not joined yet.
    TWorkerThread(TJob& job, std::chrono::steady_clock::duration itemInterval);
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    // Starts the thread. Assign the handlers before.
    void Start();
    // Waits until the thread has finished. Never call it while the thread may
    // still wait for the calling thread.
    void Join();
    // True once the GUI thread has returned from the thread's end-of-thread
    // call. The thread then only leaves, touching neither its job nor this
    // object's handlers, so joining it is safe. Read on the GUI thread.
    bool EndCallReturned() const { return FEndCallReturned; }

    TJob& Job() const { return FJob; }

    // Both run on the GUI thread while the job thread waits.
    TProgressHandler OnProgress;
    TEndedHandler OnEnded;

private:
    struct TShared;
    void Execute();
    void TaskEvent(const TTaskEventInfo& info);
    void SyncCall(quint32 arg, const TJob::TMainThreadCallback& callback);
    // Waits until the GUI thread has handled every event handed over so far.
    void FlushEvents();
    // Throws what the listener of an item message threw, once.
    void RethrowListenerFailure();
    static void DeliverItem(const std::shared_ptr<TShared>& shared, const TTaskEventInfo& copy);

    TJob& FJob;
    const std::chrono::steady_clock::duration FItemInterval;
    std::shared_ptr<TShared> FShared;
    // Of the last item message the job waited for; read and written on the job thread.
    std::chrono::steady_clock::time_point FLastItemHandOver;
    quint32 FSyncArg = 0;
    TJob::TMainThreadCallback FSyncCallback;
    bool FEndCallReturned = false; // written and read on the GUI thread
    std::jthread FThread;          // last: joined before the fields it uses go
};

// The process-wide queue of a migration run: runs its jobs one after another,
// each on a new thread, and raises its events on the GUI thread. All
// operations are called on the GUI thread, which needs a running Qt application.
class TJobWorker {
public:
    using TJobHandler = std::function<void(TJobWorker& worker, TJob& job)>;
    using TWorkerHandler = std::function<void(TJobWorker& worker)>;
    using TProgressHandler = std::function<void(TJobWorker& worker, const TTaskEventInfo& info)>;

    // The frame of coalesced item messages: the GUI repaints about every 16 ms;
    // tests lengthen it.
    static constexpr std::chrono::milliseconds DefaultItemMessageInterval{16};

    explicit TJobWorker(std::chrono::milliseconds itemMessageInterval = DefaultItemMessageInterval);
    // Shuts down (see Shutdown), then frees the queue.
    ~TJobWorker();
    TJobWorker(const TJobWorker&) = delete;
    TJobWorker& operator=(const TJobWorker&) = delete;

    // Takes the job over only when it accepts it: while a run is in progress it
    // throws EAlreadyRunningException and the caller's pointer still owns the job.
    template <std::derived_from<TJob> T>
    void AddJob(std::unique_ptr<T>&& job)
    {
        CheckNotRunning();
        AddAcceptedJob(std::unique_ptr<TJob>(std::move(job)));
    }

    // Starts the queue; throws EAlreadyRunningException during a run.
    void Run();
    // Cancels the job that was started last and lets no further job start
    // (with keepLast only the queue's last one). Answers true when the running
    // job was not cancelable. Never lets a job run a second time.
    bool Abort(bool keepLast);
    bool AbortAll();
    // The user's cancel: AbortAll, and the run counts as cancelled until the next Run.
    bool CancelRun();
    bool RunCancelled() const { return FCancelled; }
    // Cancels the run, waits for its end while the GUI thread keeps
    // processing events, and joins every thread. The handlers are dropped first:
    // the windows that listen are about to go. Off the GUI thread (no event
    // loop to serve the job thread's calls there) it joins the running thread.
    void Shutdown();

    // One item per queued job, in queue order; replaces the list's contents.
    void ListJobs(QList<TJobListItem>& items) const;
    // The queue's last job. Valid only while the queue is not empty.
    TJob& LastJob() const;
    bool Running() const { return FRunning; }

    TJobHandler OnJobStart;
    TJobHandler OnJobEnd;
    TWorkerHandler OnAllDone;
    TProgressHandler OnProgress;

private:
    void CheckNotRunning() const;
    void AddAcceptedJob(std::unique_ptr<TJob> job);
    void StartNext();
    void FinishRun();
    void ThreadEnded(TWorkerThread& thread);
    void RelayProgress(TWorkerThread& thread, const TTaskEventInfo& info);
    void WaitForRunEnd();
    void SweepEndedThreads();
    void JoinEndedThreads();

    const std::chrono::milliseconds FItemMessageInterval;
    bool FRunning = false;
    bool FCancelled = false;
    int FNextIndex = -1;
    std::unique_ptr<TWorkerThread> FCurrentThread;
    // Threads in or past their end-of-thread call; each is joined and freed
    // by the sweep its end-of-thread call queues as its last step.
    std::vector<std::unique_ptr<TWorkerThread>> FEndedThreads;
    std::vector<std::unique_ptr<TJob>> FJobs;
    // The event loop Shutdown waits in; the run's end quits it.
    QEventLoop* FShutdownLoop = nullptr;
    // Context of calls posted to the GUI thread: they are dropped with the worker.
    QObject FContext;
};
