#include "uJobWorker.h"
#include "uGuiThread.h"
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <exception>

// ---------------------------------------------------------------------------
// TWorkerThread

TWorkerThread::TWorkerThread(TJob& job) : FJob(job)
{
    FJob.OnTaskEvent = [this](TJob&, const TTaskEventInfo& info) { TaskEvent(info); };
    FJob.RunInMainThread = [this](quint32 arg, const TJob::TMainThreadCallback& callback) {
        SyncCall(arg, callback);
    };
}

TWorkerThread::~TWorkerThread()
{
    Join();
}

void TWorkerThread::Start()
{
    FThread = std::thread([this] { Execute(); });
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
    } catch (const std::exception& e) {
        FJob.SetErrorMessage(LocalDataFailurePrefixShown() + ExceptionMessage(e));
    } catch (...) {
        FJob.SetErrorMessage(LocalDataFailurePrefixShown() + QStringLiteral("Unknown failure"));
    }
    // The job outlives this thread object; its hooks must not point here.
    FJob.OnTaskEvent = nullptr;
    FJob.RunInMainThread = nullptr;
    // The end-of-thread call: the last job may be freed while it runs, so
    // neither the job nor the handlers are touched after it.
    try {
        RunOnGuiThread([this] {
            if (OnEnded)
                OnEnded(*this);
        });
    } catch (...) {
        // ThreadEnded passes its listeners' failures on to the GUI thread itself.
    }
    FFinished.store(true, std::memory_order_release);
}

void TWorkerThread::TaskEvent(const TTaskEventInfo& info)
{
    FPendingInfo = &info;
    RunOnGuiThread([this] {
        if (OnProgress)
            OnProgress(*this, *FPendingInfo);
    });
    FPendingInfo = nullptr;
}

void TWorkerThread::SyncCall(quint32 arg, const TJob::TMainThreadCallback& callback)
{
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

TJobWorker::TJobWorker() = default;

TJobWorker::~TJobWorker()
{
    if (FCurrentThread) {
        if (IsGuiThread()) {
            Shutdown();
        } else {
            // No event loop to hand over to: the thread's calls run on the thread.
            OnJobStart = nullptr;
            OnJobEnd = nullptr;
            OnAllDone = nullptr;
            OnProgress = nullptr;
            if (FRunning)
                AbortAll();
            TWorkerThread* running = FCurrentThread.get();
            running->Join();
        }
    }
    JoinEndedThreads();
    FCurrentThread.reset();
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
    StartNext();
}

bool TJobWorker::Abort(bool keepLast)
{
    if (!FRunning || FNextIndex < 1)
        return false;
    const bool notCancelable = FJobs[size_t(FNextIndex - 1)]->Cancel();
    const int count = int(FJobs.size());
    // Only ever skip more: lowering the index would start a job a second time.
    FNextIndex = std::max(FNextIndex, keepLast ? count - 1 : count);
    return notCancelable;
}

bool TJobWorker::AbortAll()
{
    return Abort(false);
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
    FCurrentThread = std::make_unique<TWorkerThread>(job);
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
    // The ended thread leaves its end-of-thread call only after this returns.
    QMetaObject::invokeMethod(&FContext, [this] { SweepEndedThreads(); }, Qt::QueuedConnection);
    // A listener's failure belongs to the GUI thread's exception reporting,
    // not to the job thread that is waiting here.
    if (failure)
        QMetaObject::invokeMethod(
            &FContext, [failure] { std::rethrow_exception(failure); }, Qt::QueuedConnection);
}

void TJobWorker::RelayProgress(TWorkerThread&, const TTaskEventInfo& info)
{
    if (OnProgress)
        OnProgress(*this, info);
}

void TJobWorker::SweepEndedThreads()
{
    // A thread that has not left its end-of-thread call yet may be waiting for
    // this very thread (a listener running a nested event loop): never join it.
    std::erase_if(FEndedThreads, [](const std::unique_ptr<TWorkerThread>& thread) {
        if (!thread->Finished())
            return false;
        thread->Join();
        return true;
    });
    if (!FEndedThreads.empty())
        QTimer::singleShot(1, &FContext, [this] { SweepEndedThreads(); });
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
    if (FCurrentThread) {
        // The thread may be waiting in a call into this thread: keep serving it.
        QTimer wakeUp;
        wakeUp.start(20);
        while (FCurrentThread)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    JoinEndedThreads();
}

// ---------------------------------------------------------------------------
// The singleton

namespace {
TJobWorker* TheJobWorker = nullptr;
}

TJobWorker& JobWorker()
{
    if (!TheJobWorker)
        TheJobWorker = new TJobWorker();
    return *TheJobWorker;
}

void ShutdownJobWorker()
{
    if (TheJobWorker)
        TheJobWorker->Shutdown();
}

void FreeJobWorker()
{
    delete TheJobWorker;
    TheJobWorker = nullptr;
}
