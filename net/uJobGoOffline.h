#pragma once
#include "jobs/uJob.h"
#include "net/uRunContext.h"

class TConnectivity;

// Hangs up the line after the last data job.
class TJobGoOffline : public TJob {
public:
    // Hangs up through the context's connectivity.
    explicit TJobGoOffline(const TRunContext& context);
    void Execute() override;

private:
    TConnectivity& FConnectivity;
};
