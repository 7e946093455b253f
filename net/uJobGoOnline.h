#pragma once
#include "jobs/uJob.h"

// Brings the machine online before the login: leaves offline mode, then dials.
class TJobGoOnline : public TJob {
public:
    TJobGoOnline();
    void Execute() override;
    const QString& Url() const { return FUrl; }

private:
    QString FUrl;
};
