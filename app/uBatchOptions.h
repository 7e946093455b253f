#pragma once
#include "app/uCommandLine.h"
#include <QString>

// The password for --batch: the first line of --password-file without its line
// end ("-": standard input), else NIVORA_PASSWORD. Throws EUsageError when none.
QString ReadBatchPassword(const TBatchOptions& options);
