#pragma once
#include "config/uConfiguration.h"
#include "net/uCredManager.h"
#include "net/uRunContext.h"
#include <QString>

// The configuration in a file of tests/data.
TConfiguration TestConfiguration(const QString& testDataFile);

// A test's own run context with the objects it points to: a configuration (the
// embedded one unless given) and a credentials holder without credentials. A
// test may change the settings before it makes its jobs, and the context must
// outlive them.
class TTestRunContext : public TRunContext {
public:
    explicit TTestRunContext(TConfiguration configuration = TConfiguration());
    TTestRunContext(const TTestRunContext&) = delete;
    TTestRunContext& operator=(const TTestRunContext&) = delete;

    TConfiguration OwnConfiguration;
    TCredManager Credentials;
};
