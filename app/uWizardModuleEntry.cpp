// The windows module's one exported function (app/uWizardModule.h); everything
// else in the module stays hidden, so it never binds to the program's own copy
// of the core.
#include "app/uWizard.h"
#include "app/uWizardModule.h"
#include <type_traits>

extern "C" __attribute__((visibility("default"))) int NvRunWizard(int* argc, char** argv, bool log)
{
    return RunWizard(*argc, argv, log);
}
static_assert(std::is_same_v<decltype(&NvRunWizard), TWizardEntry>);
