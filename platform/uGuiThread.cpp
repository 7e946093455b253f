#include "platform/uGuiThread.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace {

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
std::mutex CallMutex; // guards PendingCalls and each call's Failure and Done
std::condition_variable CallDone;
std::deque<TGuiCall*> PendingCalls; // oldest first

// On the GUI thread. A call may run a nested event loop, which runs the calls
// queued meanwhile; each call is taken from the queue before it runs.
void RunPendingCalls()
{
    std::exception_ptr postedFailure;
    std::unique_lock lock(CallMutex);
    while (!PendingCalls.empty()) {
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
    // Nobody waits for a posted call: its failure goes to the GUI thread's own reporting.
    if (postedFailure)
        std::rethrow_exception(postedFailure);
}

// Hands the call to the GUI thread; CallMutex is held.
void Enqueue(QCoreApplication* app, TGuiCall* call)
{
    PendingCalls.push_back(call);
    QMetaObject::invokeMethod(
        app, [] { RunPendingCalls(); }, Qt::QueuedConnection);
}

} // namespace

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
    CallDone.wait(lock, [&call] { return call.Done; });
    lock.unlock();
    if (call.Failure)
        std::rethrow_exception(call.Failure);
}
