#include "scanner/uCheckThread.h"
#include "scanner/csp2.h"

TCheckThread::TCheckThread(TWaitableEvent& done) : FDone(done) {}

void TCheckThread::Start()
{
    if (!FThread.joinable())
        FThread = std::jthread([this] { Execute(); });
}

void TCheckThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

void TCheckThread::Execute()
{
    try {
        if (csp2ReadData() < 0) {
            FState = TState::NotAnswered;
        } else {
            FState = TState::Answered;
            csp2PowerDown();
            csp2Restore();
        }
    } catch (...) {
        // A binding failure on this thread: the port counts as silent.
        if (FState == TState::NoAnswerYet)
            FState = TState::NotAnswered;
    }
    FDone.Signal();
}
