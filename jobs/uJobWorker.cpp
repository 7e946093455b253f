#include "jobs/uJobWorker.h"
#include "platform/uGuiThread.h"
#include <QCoreApplication>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <utility>

// ---------------------------------------------------------------------------
// TWorkerThread

namespace {

// A per-item message ("reading order 17"): shown for a moment, then replaced.
bool IsItemMessage(const TTaskEventInfo& info)
{
    return info.Kind == TaskEventProgress && info.Position == 0 && info.Max == -1;
}

// Item messages waiting at most; beyond that the job waits for the GUI.
constexpr size_t MaxQueuedItems = 4096;

} // namespace

// What the job thread shares with the item messages it handed over without
// waiting: those calls may outlive the thread object.
struct TWorkerThread::TShared {
    std::mutex Mutex;           // guards the two fields below
    size_t QueuedItems = 0;     // item messages handed over and not yet delivered
    std::exception_ptr Failure; // of the listener of such a message, for the job thread
    // Set and cleared on the GUI thread only; none once the thread has ended.
    TWorkerThread* Thread = nullptr;
};

TWorkerThread::TWorkerThread(TJob& job, std::chrono::steady_clock::duration itemInterval)
    : FJob(job), FItemInterval(itemInterval), FShared(std::make_shared<TShared>())
{
    FShared->Thread = this;
    FJob.OnTaskEvent = [this](TJob&, const TTaskEventInfo& info) { TaskEvent(info); };
    FJob.RunInMainThread = [this](quint32 arg, const TJob::TMainThreadCallback& callback) { SyncCall(arg, callback); };
}

void TWorkerThread::Start()
{
    FThread = std::jthread([this] { Execute(); });
}

void TWorkerThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

void TWorkerThread::Execute()
{
    try {
        FJob.Run();
        FlushEvents(); // a listener's failure is the job's, as when it happens during the run
    } catch (const std::exception& e) {
        FJob.SetErrorMessage(LocalDataFailurePrefixShown() + ExceptionMessage(e));
    } catch (...) {
        FJob.SetErrorMessage(LocalDataFailurePrefixShown() + QCoreApplication::translate("TJob", "Unbekannter Fehler"));
    }
    // The job outlives this thread object; its hooks must not point here.
    FJob.OnTaskEvent = nullptr;
    FJob.RunInMainThread = nullptr;
    try {
        FlushEvents(); // after a failure of the job itself
    } catch (...) {
        // The job has already failed.
    }
    // The end-of-thread call: the last job may be freed while it runs, so
    // neither the job nor the handlers are touched after it.
    try {
        RunOnGuiThread([this] {
            FShared->Thread = nullptr;
            const auto returned = qScopeGuard([this] { FEndCallReturned = true; });
            if (OnEnded)
                OnEnded(*this);
        });
    } catch (...) {
        // ThreadEnded passes its listeners' failures on to the GUI thread itself.
    }
}

void TWorkerThread::TaskEvent(const TTaskEventInfo& info)
{
    if (!QCoreApplication::instance() || IsGuiThread()) {
        // No GUI thread to hand over to: the listener runs here, as RunOnGuiThread would.
        if (OnProgress)
            OnProgress(*this, info);
        return;
    }
    RethrowListenerFailure();
    const auto now = std::chrono::steady_clock::now();
    const auto nextFrame = FLastItemHandOver + FItemInterval;
    if (IsItemMessage(info) && now < nextFrame) {
        std::unique_lock lock(FShared->Mutex);
        if (FShared->QueuedItems < MaxQueuedItems) {
            // Shown within the frame of the one before it: a copy goes, and the job does not wait.
            ++FShared->QueuedItems;
            lock.unlock();
            PostToGuiThreadWithin(std::chrono::ceil<std::chrono::milliseconds>(nextFrame - now),
                                  [shared = FShared, copy = info] { DeliverItem(shared, copy); });
            return;
        }
    }
    if (IsItemMessage(info))
        FLastItemHandOver = now;
    // Handed over after what went before, and the job waits until it is handled.
    std::exception_ptr failure;
    try {
        RunOnGuiThread([this, &info] {
            if (OnProgress)
                OnProgress(*this, info);
        });
    } catch (...) {
        failure = std::current_exception();
    }
    RethrowListenerFailure(); // the earlier failure first
    if (failure)
        std::rethrow_exception(failure);
}

void TWorkerThread::RethrowListenerFailure()
{
    std::exception_ptr failure;
    {
        std::lock_guard lock(FShared->Mutex);
        failure = std::exchange(FShared->Failure, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TWorkerThread::FlushEvents()
{
    if (!QCoreApplication::instance() || IsGuiThread())
        return;
    bool queued = false;
    {
        std::lock_guard lock(FShared->Mutex);
        queued = FShared->QueuedItems > 0;
    }
    if (queued)
        RunOnGuiThread([] {}); // runs after every call handed over before it
    RethrowListenerFailure();
}

// On the GUI thread: one item message that the job did not wait for.
void TWorkerThread::DeliverItem(const std::shared_ptr<TShared>& shared, const TTaskEventInfo& copy)
{
    std::exception_ptr failure;
    try {
        TWorkerThread* thread = shared->Thread;
        if (thread && thread->OnProgress)
            thread->OnProgress(*thread, copy);
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(shared->Mutex);
    --shared->QueuedItems;
    // Handed over or dropped under the mutex: the race detector cannot see the
    // exception's reference count, so the GUI thread must hold no reference
    // once the job thread may take it.
    if (!shared->Failure)
        shared->Failure = std::move(failure);
    failure = nullptr;
}

void TWorkerThread::SyncCall(quint32 arg, const TJob::TMainThreadCallback& callback)
{
    FlushEvents();
    FSyncArg = arg;
    FSyncCallback = callback;
    RunOnGuiThread([this] {
        if (FSyncCallback)
            FSyncCallback(FSyncArg);
    });
    FSyncCallback = nullptr;
}

// ---------------------------------------------------------------------------
// TJobWorker

TJobWorker::TJobWorker(std::chrono::milliseconds itemMessageInterval) : FItemMessageInterval(itemMessageInterval) {}

TJobWorker::~TJobWorker()
{
    Shutdown();
    FJobs.clear();
}

void TJobWorker::CheckNotRunning() const
{
    if (FRunning)
        throw EAlreadyRunningException(QStringLiteral("Already Running jobs!"));
}

void TJobWorker::AddAcceptedJob(std::unique_ptr<TJob> job)
{
    if (!job)
        throw EJobException(QStringLiteral("No job to queue"));
    // A job may call its AbortQueue hook from its own thread.
    job->AbortQueue = [this] {
        bool answer = false;
        RunOnGuiThread([this, &answer] { answer = AbortAll(); });
        return answer;
    };
    FJobs.push_back(std::move(job));
}

void TJobWorker::Run()
{
    CheckNotRunning();
    FNextIndex = 0;
    FRunning = true;
    FCancelled = false;
    StartNext();
}

bool TJobWorker::Abort(bool keepLast)
{
    if (!FRunning || FNextIndex < 1)
        return false;
    const bool notCancelable = FJobs[size_t(FNextIndex - 1)]->Cancel() == TCancelAnswer::NotCancelable;
    const int count = int(FJobs.size());
    // Only ever skip more: lowering the index would start a job a second time.
    FNextIndex = std::max(FNextIndex, keepLast ? count - 1 : count);
    return notCancelable;
}

bool TJobWorker::AbortAll()
{
    return Abort(false);
}

bool TJobWorker::CancelRun()
{
    if (FRunning)
        FCancelled = true;
    return AbortAll();
}

void TJobWorker::ListJobs(QList<TJobListItem>& items) const
{
    items.clear();
    items.reserve(qsizetype(FJobs.size()));
    for (const auto& job : FJobs)
        items.append(TJobListItem{job->Name(), job.get()});
}

TJob& TJobWorker::LastJob() const
{
    if (FJobs.empty())
        throw EJobException(QStringLiteral("The job queue is empty"));
    return *FJobs.back();
}

void TJobWorker::StartNext()
{
    if (FNextIndex < 0 || FNextIndex >= int(FJobs.size())) {
        FinishRun();
        return;
    }
    // Counted as started before its listeners hear of it, so that an abort
    // from OnJobStart cancels this job instead of indexing past the queue.
    TJob& job = *FJobs[size_t(FNextIndex)];
    ++FNextIndex;
    // A failing listener must not leave the queue running with no thread to end it.
    std::exception_ptr failure;
    try {
        if (OnJobStart)
            OnJobStart(*this, job);
    } catch (...) {
        failure = std::current_exception();
    }
    FCurrentThread = std::make_unique<TWorkerThread>(job, FItemMessageInterval);
    FCurrentThread->OnEnded = [this](TWorkerThread& thread) { ThreadEnded(thread); };
    FCurrentThread->OnProgress = [this](TWorkerThread& thread, const TTaskEventInfo& info) {
        RelayProgress(thread, info);
    };
    FCurrentThread->Start();
    if (failure)
        std::rethrow_exception(failure);
}

void TJobWorker::FinishRun()
{
    std::exception_ptr failure;
    try {
        if (OnAllDone)
            OnAllDone(*this);
    } catch (...) {
        failure = std::current_exception();
    }
    FNextIndex = -1;
    FJobs.clear();
    FRunning = false;
    if (FShutdownLoop)
        FShutdownLoop->quit();
    if (failure)
        std::rethrow_exception(failure);
}

void TJobWorker::ThreadEnded(TWorkerThread& thread)
{
    if (FCurrentThread.get() == &thread)
        FEndedThreads.push_back(std::move(FCurrentThread));
    std::exception_ptr failure;
    try {
        if (OnJobEnd)
            OnJobEnd(*this, thread.Job());
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        StartNext();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // Queued, so it runs after this end-of-thread call has returned; nothing
    // between here and that return runs events.
    PostToGuiThread(&FContext, [this] { SweepEndedThreads(); });
    // A listener's failure belongs to the GUI thread's exception reporting,
    // not to the job thread that is waiting here.
    if (failure)
        PostToGuiThread(&FContext, [failure] { std::rethrow_exception(failure); });
}

void TJobWorker::RelayProgress(TWorkerThread&, const TTaskEventInfo& info)
{
    if (OnProgress)
        OnProgress(*this, info);
}

void TJobWorker::SweepEndedThreads()
{
    // A thread still in its end-of-thread call (this sweep runs in a listener's
    // nested event loop) waits for this very thread: never join it. Its own
    // sweep follows when its call returns.
    std::erase_if(FEndedThreads, [](const std::unique_ptr<TWorkerThread>& thread) {
        if (!thread->EndCallReturned())
            return false;
        thread->Join();
        return true;
    });
}

void TJobWorker::JoinEndedThreads()
{
    // Only outside every end-of-thread call: each ended thread is then on its way out.
    for (auto& thread : FEndedThreads)
        thread->Join();
    FEndedThreads.clear();
}

void TJobWorker::Shutdown()
{
    OnJobStart = nullptr;
    OnJobEnd = nullptr;
    OnAllDone = nullptr;
    OnProgress = nullptr;
    if (FRunning)
        AbortAll();
    WaitForRunEnd();
    JoinEndedThreads();
}

void TJobWorker::WaitForRunEnd()
{
    if (!FCurrentThread)
        return;
    if (!IsGuiThread()) {
        // No event loop here: the thread's calls run on the thread itself.
        TWorkerThread* running = FCurrentThread.get();
        running->Join();
        return;
    }
    // The thread may be waiting in a call into this thread: keep serving it
    // until the aborted run has finished (FinishRun quits the loop).
    QEventLoop loop;
    FShutdownLoop = &loop;
    loop.exec();
    FShutdownLoop = nullptr;
}
