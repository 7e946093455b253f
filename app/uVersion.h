#pragma once
#include <QString>

// The program's own four-part version (major.minor.release.build).
QString ProgramVersion();
