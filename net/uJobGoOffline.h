#pragma once
#include "jobs/uJob.h"

// Hangs up the line after the last data job.
class TJobGoOffline : public TJob {
public:
    TJobGoOffline();
    void Execute() override;
};
