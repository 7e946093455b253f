#pragma once
#include <QString>

// The usage text that --help prints.
QString UsageText();
