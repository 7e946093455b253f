#include "uGuiThread.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One call for the GUI thread. A waiting call lives on the waiting thread's
// stack; a posted one (Posted set) on the heap, freed by the GUI thread.
struct TGuiCall {
    const std::function<void()>* Fn;
    std::exception_ptr Failure;
    std::atomic<bool> Done{false};
    TGuiCall* Next = nullptr;
    std::function<void()> Posted;
};

// Runs the waiting calls on the GUI thread. The calls are handed over through
// an atomic list rather than through Qt's event (whose locking a race detector
// cannot see in an uninstrumented Qt); the posted event only wakes the GUI.
class TGuiCallRelay : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void RunPending();
};

std::mutex CallMutex; // guards the relay's creation and the waits
std::condition_variable CallDone;
std::atomic<TGuiCall*> PendingCalls{nullptr}; // newest first
TGuiCallRelay* Relay = nullptr;
QCoreApplication* RelayApplication = nullptr;

void TGuiCallRelay::RunPending()
{
    TGuiCall* newestFirst = PendingCalls.exchange(nullptr, std::memory_order_acquire);
    std::vector<TGuiCall*> calls;
    for (TGuiCall* call = newestFirst; call; call = call->Next)
        calls.push_back(call);
    // Oldest first; a call's Next is not read again once it is done (its owner may be gone).
    std::exception_ptr postedFailure;
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        TGuiCall* call = *it;
        if (call->Posted) {
            const std::unique_ptr<TGuiCall> owned(call);
            try {
                owned->Posted();
            } catch (...) {
                if (!postedFailure)
                    postedFailure = std::current_exception();
            }
            continue;
        }
        try {
            (*call->Fn)();
        } catch (...) {
            call->Failure = std::current_exception();
        }
        {
            std::lock_guard lock(CallMutex);
            call->Done.store(true, std::memory_order_release);
        }
        CallDone.notify_all();
    }
    // Nobody waits for a posted call: its failure goes to the GUI thread's own reporting.
    if (postedFailure)
        std::rethrow_exception(postedFailure);
}

// Made on the GUI thread as each application starts, so that the relay's own
// data never passes from a job thread to the GUI thread unseen.
void CreateRelay()
{
    std::lock_guard lock(CallMutex);
    if (!Relay)
        Relay = new TGuiCallRelay; // lives for the rest of the process
    RelayApplication = QCoreApplication::instance();
}

// Hands the call to the GUI thread; CallMutex is held.
void Enqueue(QCoreApplication* app, TGuiCall* call)
{
    if (!Relay || RelayApplication != app) {
        // Only when the application was made on another thread than this unit's start-up call saw.
        Relay = new TGuiCallRelay;
        Relay->moveToThread(app->thread());
        RelayApplication = app;
    }
    call->Next = PendingCalls.load(std::memory_order_relaxed);
    while (!PendingCalls.compare_exchange_weak(call->Next, call, std::memory_order_release, std::memory_order_relaxed)) {
    }
    QMetaObject::invokeMethod(Relay, "RunPending", Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(CreateRelay)

void PostToGuiThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    auto call = std::make_unique<TGuiCall>();
    call->Posted = std::move(fn);
    std::lock_guard lock(CallMutex);
    Enqueue(app, call.release());
}

bool IsGuiThread()
{
    auto app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void RunOnGuiThread(const std::function<void()>& fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    TGuiCall call;
    call.Fn = &fn;
    std::unique_lock lock(CallMutex);
    Enqueue(app, &call);
    CallDone.wait(lock, [&call] { return call.Done.load(std::memory_order_acquire); });
    lock.unlock();
    if (call.Failure)
        std::rethrow_exception(call.Failure);
}

#include "uGuiThread.moc"
