#pragma once
#include "tools/sample/uSampleCatalogue.h"
#include <QString>

struct TSampleOptions {
    QString Folder;
    TSampleSize Size;
    QString ModName = QStringLiteral("custom_aw");
    int ComPort = 0;    // COM1
    bool Force = false; // replace an earlier sample in the folder
};

// Where the made installation is, as the program finds it.
struct TSampleResult {
    QString AppData;  // for APPDATA
    QString Registry; // for NIVORA_REGISTRY
};

// Writes Folder/appdata/Nivora/<modname>/... and Folder/user.reg. Refuses a
// folder that holds either already, unless Force (then only those two are
// replaced). Throws std::runtime_error on failure.
TSampleResult MakeSampleInstallation(const TSampleOptions& options);
