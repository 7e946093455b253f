#pragma once
#include <condition_variable>
#include <mutex>

// An automatic-reset event, initially not signalled.
class TWaitableEvent {
public:
    void Signal();
    // True when the event was signalled within the time (and resets it).
    bool Wait(int timeoutMs);

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FSignalled = false;
};
