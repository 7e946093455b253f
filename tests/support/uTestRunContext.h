#pragma once
#include "config/uConfiguration.h"
#include "net/uCredManager.h"
#include "net/uInetPrompts.h"
#include "net/uInternetDial.h"
#include "net/uRunContext.h"
#include <QString>

// The configuration in a file of tests/data.
TConfiguration TestConfiguration(const QString& testDataFile);

// A test's own run context with the objects it points to: a configuration (the
// embedded one unless given), a credentials holder without credentials, and
// batch mode's transfer settings (the Linux connectivity, the default prompts
// and time-outs). A test changes what it needs (Transfer.Connectivity = &fake)
// before it makes its jobs; the context must outlive them.
class TTestRunContext : public TRunContext {
public:
    explicit TTestRunContext(TConfiguration configuration = TConfiguration());
    TTestRunContext(const TTestRunContext&) = delete;
    TTestRunContext& operator=(const TTestRunContext&) = delete;

    TConfiguration OwnConfiguration;
    TCredManager Credentials;
    TLinuxConnectivity LinuxConnectivity;
    TSettingsProxyPrompt SettingsProxyPrompt;
    TRefusingOfflinePrompt RefusingOfflinePrompt;
};
