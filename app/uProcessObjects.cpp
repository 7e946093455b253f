#include "app/uProcessObjects.h"
#include "config/uConfiguration.h"
#include "jobs/uJobRegistration.h"
#include "jobs/uJobWorker.h"
#include "net/uCredManager.h"
#include "net/uInetPrompts.h"
#include "net/uInternetDial.h"

namespace {

std::unique_ptr<TConnectivity> LinuxConnectivityUnless(const TConnectivity* given)
{
    if (given)
        return nullptr;
    return std::make_unique<TLinuxConnectivity>();
}

} // namespace

TProcessObjects::TProcessObjects(const TProcessOptions& options)
    : FConfiguration(std::make_unique<TConfiguration>()),
      FCredManager(std::make_unique<TCredManager>(*FConfiguration)),
      FLinuxConnectivity(LinuxConnectivityUnless(options.Connectivity)),
      FProxyPrompt(std::make_unique<TSettingsProxyPrompt>()),
      FOfflinePrompt(std::make_unique<TRefusingOfflinePrompt>()),
      FRunContext{
          FConfiguration.get(), FCredManager.get(),
          TTransferSettings{.Connectivity = options.Connectivity ? options.Connectivity : FLinuxConnectivity.get(),
                            .OfflinePrompt = FOfflinePrompt.get(),
                            .ProxyPrompt = FProxyPrompt.get()},
          options.AnswerLog},
      FJobRepository(std::make_unique<TJobRepository>(*FConfiguration)),
      FJobWorker(std::make_unique<TJobWorker>())
{
}

TProcessObjects::~TProcessObjects()
{
    // No job may be freed while its thread runs, a running job may be waiting
    // for a window, and it reads the credentials, the configuration and the
    // rest of the run context.
    FJobWorker->Shutdown();
    while (!FWindows.empty())
        FWindows.pop_back();
    // The members then go in reverse: the worker, the repository, the
    // questions, the credentials holder (wiping the password), the configuration.
}
