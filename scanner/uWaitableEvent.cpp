#include "scanner/uWaitableEvent.h"
#include <chrono>

void TWaitableEvent::Signal()
{
    std::lock_guard lock(FLock);
    FSignalled = true;
    FChanged.notify_all();
}

bool TWaitableEvent::Wait(int timeoutMs)
{
    std::unique_lock lock(FLock);
    if (!FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return FSignalled; }))
        return false;
    FSignalled = false;
    return true;
}
