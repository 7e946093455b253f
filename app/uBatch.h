#pragma once
#include <QStringList>

// Exit codes of batch and preview mode.
enum TBatchExitCode {
    BatchOk = 0,
    BatchJobFailed = 1,
    BatchUsageError = 2,
    BatchOfflineApplicationRuns = 3,
    BatchNoConfiguration = 4,
    BatchUnexpectedError = 5,
};

// Runs a migration without windows (--batch) or writes the documents it would
// send (--preview). args: the arguments after the program name. Needs a
// QCoreApplication. Returns the exit code.
int RunBatch(const QStringList& args);
