#include "tests/support/uTestRunContext.h"
#include "tests/support/uTestSupport.h"

TConfiguration TestConfiguration(const QString& testDataFile)
{
    return TConfiguration(TestDataPath(testDataFile));
}

TTestRunContext::TTestRunContext(TConfiguration configuration)
    : TRunContext{&OwnConfiguration, &Credentials,
                  TTransferSettings{.Connectivity = &LinuxConnectivity,
                                    .OfflinePrompt = &RefusingOfflinePrompt,
                                    .ProxyPrompt = &SettingsProxyPrompt}},
      OwnConfiguration(std::move(configuration)),
      Credentials(OwnConfiguration)
{
}
