#include "uCheckThread.h"
#include "csp2.h"

TCheckThread::TCheckThread(TWaitableEvent& done)
    : FDone(done)
{
}

TCheckThread::~TCheckThread()
{
    Join();
}

void TCheckThread::Start()
{
    if (!FThread.joinable())
        FThread = std::thread([this] { Execute(); });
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
            FState = NotAnswered;
        } else {
            FState = Answered;
            csp2PowerDown();
            csp2Restore();
        }
    } catch (...) {
        // A binding failure on this thread: the port counts as silent.
        if (FState == NoAnswerYet)
            FState = NotAnswered;
    }
    FDone.Signal();
}
