#pragma once

// The process-wide objects (Configuration, JobRepository, JobWorker,
// CredManager) are each created by their accessor on first use. One instance
// of this guard, made at start-up, frees them when it goes, whichever way the
// program ends: the job worker first, its run cancelled and waited for, the
// configuration last, once nothing that reads it is left.
class TProcessObjects {
public:
    TProcessObjects() = default;
    ~TProcessObjects();
    TProcessObjects(const TProcessObjects&) = delete;
    TProcessObjects& operator=(const TProcessObjects&) = delete;
};
