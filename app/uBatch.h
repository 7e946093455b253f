#pragma once
#include "app/uCommandLine.h"
#include <QStringList>

// Runs a migration without windows (--batch) or writes the documents it would
// send (--preview). Needs a QCoreApplication. Returns the exit code.
int RunBatch(const TBatchOptions& options);

// Tells a usage error of the command line arguments (the program name first)
// on stderr and writes the report when one was asked for. Returns the exit code.
int BatchUsageFailure(const QStringList& arguments, const QString& message);
