#pragma once
#include "tests/support/uJobRun.h"
#include <QByteArray>
#include <memory>

// A data job's run, without a login, against a server that answers "<ok/>" to anything.
struct TCapturedRun {
    TJobOutcome Outcome;
    QByteArray Document; // the one document it sent; empty when it sent none
};

// The run must succeed and send exactly one document (checked here).
TCapturedRun RunCaptured(std::unique_ptr<TJobInternetData> job);
