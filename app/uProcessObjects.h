#pragma once
#include "net/uRunContext.h"
#include <memory>

class TJobRepository;
class TJobWorker;

// The process's shared objects, owned by one instance made at start-up (the
// wizard's and batch mode's alike) and handed to whoever uses them. They are
// made in the constructor in the order below and freed in the destructor in
// reverse, whichever way the program ends: the job worker's run cancelled and
// waited for first, the configuration last, once nothing that reads it is left.
class TProcessObjects {
public:
    // answerLog: keep each server answer in a file ("/log", batch --log).
    explicit TProcessObjects(bool answerLog = false);
    ~TProcessObjects();
    TProcessObjects(const TProcessObjects&) = delete;
    TProcessObjects& operator=(const TProcessObjects&) = delete;

    TJobRepository& JobRepository() const { return *FJobRepository; }
    TJobWorker& JobWorker() const { return *FJobWorker; }
    // What the jobs of a run are made with.
    TRunContext RunContext() const;

private:
    std::unique_ptr<TJobRepository> FJobRepository;
    std::unique_ptr<TJobWorker> FJobWorker;
    bool FAnswerLog;
};
