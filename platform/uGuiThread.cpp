#include "uGuiThread.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace {

// One call waiting for the GUI thread.
struct TGuiCall {
    const std::function<void()>* Fn;
    std::exception_ptr Failure;
    bool Done = false;
};

// Runs the waiting calls on the GUI thread. The calls pass through a
// std::mutex rather than through Qt's event (whose locking a race detector
// cannot see in an uninstrumented Qt); the posted event only wakes the GUI.
class TGuiCallRelay : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void RunPending();
};

std::mutex CallMutex;
std::condition_variable CallDone;
std::deque<TGuiCall*> PendingCalls;
TGuiCallRelay* Relay = nullptr;
QCoreApplication* RelayApplication = nullptr;

void TGuiCallRelay::RunPending()
{
    std::unique_lock lock(CallMutex);
    while (!PendingCalls.empty()) {
        TGuiCall* call = PendingCalls.front();
        PendingCalls.pop_front();
        lock.unlock();
        try {
            (*call->Fn)();
        } catch (...) {
            call->Failure = std::current_exception();
        }
        lock.lock();
        call->Done = true;
        CallDone.notify_all();
    }
}

} // namespace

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
    TGuiCall call{&fn, nullptr, false};
    std::unique_lock lock(CallMutex);
    if (!Relay || RelayApplication != app) {
        // Lives for the rest of the process, on the GUI thread.
        Relay = new TGuiCallRelay;
        Relay->moveToThread(app->thread());
        RelayApplication = app;
    }
    PendingCalls.push_back(&call);
    QMetaObject::invokeMethod(Relay, "RunPending", Qt::QueuedConnection);
    CallDone.wait(lock, [&call] { return call.Done; });
    lock.unlock();
    if (call.Failure)
        std::rethrow_exception(call.Failure);
}

#include "uGuiThread.moc"
