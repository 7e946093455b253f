#include "platform/uGuiThread.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

using TClock = std::chrono::steady_clock;

// One call for the GUI thread. A waiting call lives on the waiting thread's
// stack; a posted one (Posted set) on the heap, freed by the GUI thread.
struct TGuiCall {
    const std::function<void()>* Fn = nullptr;
    std::exception_ptr Failure;
    bool Done = false;
    std::function<void()> Posted;
};

// The calls travel through this queue under our own mutex, not inside Qt's
// posted event, which only wakes the GUI thread: a race detector cannot see
// the locks of an uninstrumented Qt, but it sees this mutex order everything
// a call reads and writes with both threads.
std::mutex CallMutex; // guards PendingCalls, WakeUpAt and each call's Failure and Done
std::condition_variable CallDone;
// Oldest first. Posted calls that never ran, because the program ended first,
// are freed with the queue.
struct TPendingCalls : std::deque<TGuiCall*> {
    TPendingCalls() = default;
    TPendingCalls(const TPendingCalls&) = delete;
    TPendingCalls& operator=(const TPendingCalls&) = delete;
    ~TPendingCalls()
    {
        for (TGuiCall* call : *this)
            if (call->Posted)
                delete call;
    }
} PendingCalls;
// When the timer that runs calls let wait is due; none while no timer is set.
std::optional<TClock::time_point> WakeUpAt;

// On the GUI thread: the calls queued so far, oldest first; those that come
// meanwhile wait for their own wake-up, so that the event loop (and the
// repaint) gets its turn between. A call may run a nested event loop, which
// runs the calls queued meanwhile; each call is taken from the queue before
// it runs.
void RunPendingCalls()
{
    std::exception_ptr postedFailure;
    std::unique_lock lock(CallMutex);
    for (size_t count = PendingCalls.size(); count > 0 && !PendingCalls.empty(); --count) {
        TGuiCall* call = PendingCalls.front();
        PendingCalls.pop_front();
        lock.unlock();
        if (call->Posted) {
            const std::unique_ptr<TGuiCall> owned(call);
            try {
                owned->Posted();
            } catch (...) {
                if (!postedFailure)
                    postedFailure = std::current_exception();
            }
            lock.lock();
            continue;
        }
        std::exception_ptr failure;
        try {
            (*call->Fn)();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        call->Failure = std::move(failure); // no reference left here once the caller may run
        call->Done = true;                  // the caller may free the call from here on
        CallDone.notify_all();
    }
    lock.unlock();
    if (postedFailure)
        std::rethrow_exception(postedFailure);
}

void WakeUpDue()
{
    {
        std::lock_guard lock(CallMutex);
        WakeUpAt.reset();
    }
    RunPendingCalls();
}

// On the GUI thread. What it needs is read under CallMutex: Qt's event would
// carry captured values past the race detector.
void SetWakeUpTimer()
{
    std::chrono::milliseconds wait(0);
    {
        std::lock_guard lock(CallMutex);
        if (!WakeUpAt)
            return;
        wait = std::max(std::chrono::ceil<std::chrono::milliseconds>(*WakeUpAt - TClock::now()),
                        std::chrono::milliseconds(0));
    }
    QTimer::singleShot(wait, QCoreApplication::instance(), [] { WakeUpDue(); });
}

// Hands the call to the GUI thread, woken at once or at the latest at due;
// CallMutex is held.
void Enqueue(QCoreApplication* app, TGuiCall* call, std::optional<TClock::time_point> due = std::nullopt)
{
    PendingCalls.push_back(call);
    if (!due) {
        QMetaObject::invokeMethod(
            app, [] { RunPendingCalls(); }, Qt::QueuedConnection);
        return;
    }
    if (WakeUpAt && *WakeUpAt <= *due)
        return; // an earlier wake-up runs it
    WakeUpAt = due;
    QMetaObject::invokeMethod(
        app, [] { SetWakeUpTimer(); }, Qt::QueuedConnection);
}

void Post(std::function<void()> fn, std::optional<TClock::time_point> due)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    auto call = std::make_unique<TGuiCall>();
    call->Posted = std::move(fn);
    std::lock_guard lock(CallMutex);
    Enqueue(app, call.release(), due);
}

} // namespace

void PostToGuiThread(std::function<void()> fn)
{
    Post(std::move(fn), std::nullopt);
}

void PostToGuiThread(const QObject* context, std::function<void()> fn)
{
    Post(
        [guard = QPointer<const QObject>(context), fn = std::move(fn)] {
            if (guard)
                fn();
        },
        std::nullopt);
}

void PostToGuiThreadWithin(std::chrono::milliseconds within, std::function<void()> fn)
{
    Post(std::move(fn), TClock::now() + within);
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
    CallDone.wait(lock, [&call] { return call.Done; });
    lock.unlock();
    if (call.Failure)
        std::rethrow_exception(call.Failure);
}
