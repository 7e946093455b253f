#pragma once
#include "jobs/uJob.h"
#include "net/uRunContext.h"

// Brings the machine online before the login: leaves offline mode, then dials.
class TJobGoOnline : public TJob {
public:
    // The address the offline question names is the context's configured one.
    explicit TJobGoOnline(const TRunContext& context);
    void Execute() override;

private:
    TTransferSettings FTransfer;
    QString FUrl;
};
