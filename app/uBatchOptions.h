#pragma once
#include "app/uCommandLine.h"
#include <QString>
#include <optional>

// NIVORA_PASSWORD, taken out of the environment (its bytes wiped), so that no
// program the run starts inherits it; none when it is not set.
std::optional<QString> TakeEnvironmentPassword();

// The password for --batch: the first line of --password-file without its line
// end ("-": standard input), else the one the environment gave. Throws
// EUsageError when none.
QString ReadBatchPassword(const TBatchOptions& options, const std::optional<QString>& environmentPassword);
