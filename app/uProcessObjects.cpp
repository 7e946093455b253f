#include "uProcessObjects.h"
#include "uConfiguration.h"
#include "uCredManager.h"
#include "uJobRegistration.h"
#include "uJobWorker.h"

TProcessObjects::~TProcessObjects()
{
    // No job may be freed while its thread runs, and a running job reads
    // the credentials and the configuration.
    ShutdownJobWorker();
    FreeCredManager();
    FreeJobWorker();
    FreeJobRepository();
    FreeConfiguration();
}
