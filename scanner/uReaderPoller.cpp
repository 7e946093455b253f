#include "scanner/uReaderPoller.h"
#include "platform/uGuiThread.h"
#include "scanner/csp2.h"
#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
constexpr auto PollWait = std::chrono::milliseconds(250);
constexpr int WaitsPerTest = 5;
} // namespace

struct TReaderPoller::TShared {
    mutable std::mutex Lock;
    std::condition_variable Changed;
    bool Paused = true;
    bool Terminated = false;
    bool InLibraryCall = false;
    bool ReportPending = false;
    bool ReportRunning = false;
};

TReaderPoller::TReaderPoller(qint32 port) : FShared(std::make_shared<TShared>()), FPort(port)
{
    FThread = std::jthread([this] { Execute(); });
}

TReaderPoller::~TReaderPoller()
{
    Terminate();
}

void TReaderPoller::Resume()
{
    std::lock_guard lock(FShared->Lock);
    FShared->Paused = false;
    FShared->Changed.notify_all();
}

void TReaderPoller::Pause()
{
    std::unique_lock lock(FShared->Lock);
    FShared->Paused = true;
    FShared->Changed.wait(lock, [this] { return !FShared->InLibraryCall; });
}

bool TReaderPoller::IsPaused() const
{
    std::lock_guard lock(FShared->Lock);
    return FShared->Paused;
}

void TReaderPoller::Terminate()
{
    {
        std::unique_lock lock(FShared->Lock);
        FShared->Terminated = true;
        FShared->Changed.notify_all();
        // A report running on the GUI thread uses this object: let it finish,
        // unless it is the GUI thread itself that ends the poller.
        if (!IsGuiThread())
            FShared->Changed.wait(lock, [this] { return !FShared->ReportRunning; });
    }
    if (FThread.joinable())
        FThread.join();
}

void TReaderPoller::Execute()
{
    TShared& s = *FShared;
    std::unique_lock lock(s.Lock);
    int counter = 0;
    for (;;) {
        s.Changed.wait(lock, [&] { return s.Terminated || !s.Paused; });
        if (s.Terminated)
            return;
        if (counter >= WaitsPerTest) {
            s.InLibraryCall = true;
            lock.unlock();
            qint32 cts = 0;
            try {
                cts = csp2GetCTS();
            } catch (...) {
                cts = 0;
            }
            lock.lock();
            s.InLibraryCall = false;
            s.Changed.notify_all();
            if (cts > 0 && !s.Terminated) {
                PostReport(lock);
                s.Changed.wait(lock, [&] { return s.Terminated || !s.ReportPending; });
                // The report paused the poller: its count starts once resumed.
                s.Changed.wait(lock, [&] { return s.Terminated || !s.Paused; });
                if (s.Terminated)
                    return;
            }
            counter = 0;
        }
        if (s.Changed.wait_for(lock, PollWait, [&] { return s.Terminated; }))
            return;
        ++counter;
    }
}

void TReaderPoller::PostReport(std::unique_lock<std::mutex>& lock)
{
    FShared->ReportPending = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // No GUI thread to report to: report from here.
        lock.unlock();
        Report(FShared, this);
        lock.lock();
        return;
    }
    // Through the program's own queue: the race detector sees the hand-over there.
    PostToGuiThread([shared = FShared, poller = this] { Report(shared, poller); });
}

// On the GUI thread: OnPoll, then pause. Dropped when the poller was told to
// end meanwhile (the object may be gone then).
void TReaderPoller::Report(const std::shared_ptr<TShared>& shared, TReaderPoller* poller)
{
    TPollEvent handler;
    {
        std::lock_guard lock(shared->Lock);
        if (shared->Terminated || !shared->ReportPending)
            return;
        shared->ReportRunning = true;
        handler = poller->OnPoll;
    }
    try {
        if (handler)
            handler(*poller); // may end and free the poller
    } catch (...) {
        std::lock_guard lock(shared->Lock);
        shared->ReportRunning = false;
        shared->ReportPending = false;
        shared->Changed.notify_all();
        throw;
    }
    std::lock_guard lock(shared->Lock);
    shared->ReportRunning = false;
    shared->ReportPending = false;
    if (!shared->Terminated)
        shared->Paused = true;
    shared->Changed.notify_all();
}
