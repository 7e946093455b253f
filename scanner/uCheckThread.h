#pragma once
#include "scanner/uWaitableEvent.h"
#include <QtGlobal>
#include <atomic>
#include <thread>

// Asks the scanner on the open port for its data on a thread of its own, so
// that the port search can give up on a port after a time. The library's
// own time limits bound the work, so the thread is always joined, never
// killed.
class TCheckThread {
public:
    enum class TState : quint8 {
        Answered = 0,
        NotAnswered = 1,
        NoAnswerYet = 2,
    };

    // Created paused; done is signalled when the work is over (not owned).
    // The destructor joins.
    explicit TCheckThread(TWaitableEvent& done);
    TCheckThread(const TCheckThread&) = delete;
    TCheckThread& operator=(const TCheckThread&) = delete;

    void Start();
    void Join();
    TState State() const { return FState.load(); }

private:
    void Execute();

    TWaitableEvent& FDone;
    std::atomic<TState> FState{TState::NoAnswerYet};
    std::jthread FThread; // last: joined before the fields it uses go
};
