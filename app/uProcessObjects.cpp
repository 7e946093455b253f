#include "app/uProcessObjects.h"
#include "config/uConfiguration.h"
#include "jobs/uJobRegistration.h"
#include "jobs/uJobWorker.h"
#include "net/uCredManager.h"

TProcessObjects::TProcessObjects(bool answerLog)
    : FJobRepository(std::make_unique<TJobRepository>()),
      FJobWorker(std::make_unique<TJobWorker>()),
      FAnswerLog(answerLog)
{
}

TRunContext TProcessObjects::RunContext() const
{
    return TRunContext{&Configuration(), &CredManager(), FAnswerLog};
}

TProcessObjects::~TProcessObjects()
{
    // No job may be freed while its thread runs, and a running job reads
    // the credentials and the configuration.
    FJobWorker->Shutdown();
    FreeCredManager();
    FJobWorker.reset();
    FJobRepository.reset();
    FreeConfiguration();
}
