#pragma once
#include "uWaitableEvent.h"
#include <QtGlobal>
#include <atomic>
#include <thread>

// Asks the scanner on the open port for its data on a thread of its own, so
// that the port search can give up on a port after a time. The library's
// own time limits bound the work, so the thread is always joined, never
// killed.
class TCheckThread {
public:
    static constexpr quint8 NoAnswerYet = 2;
    static constexpr quint8 Answered = 0;
    static constexpr quint8 NotAnswered = 1;

    // Created paused; done is signalled when the work is over (not owned).
    explicit TCheckThread(TWaitableEvent& done);
    ~TCheckThread(); // joins
    TCheckThread(const TCheckThread&) = delete;
    TCheckThread& operator=(const TCheckThread&) = delete;

    void Start();
    void Join();
    quint8 State() const { return FState.load(); }

private:
    void Execute();

    TWaitableEvent& FDone;
    std::atomic<quint8> FState{NoAnswerYet};
    std::thread FThread;
};
