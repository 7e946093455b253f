#pragma once
#include "tools/sample/uSampleInstallation.h"
#include <QStringList>
#include <stdexcept>

class ESampleUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TSampleCommand {
    bool Help = false;
    TSampleOptions Options;
};

// args: the arguments after the program name. Throws ESampleUsage.
TSampleCommand ParseSampleCommand(const QStringList& args);
QString SampleUsage();
