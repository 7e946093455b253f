#include "migration/uDataJobKinds.h"

// Each data-job unit offers its own registration function.
#include "migration/uJobArchive.h"
#include "migration/uJobExtart.h"
#include "migration/uJobInventory.h"
#include "migration/uJobTemplates.h"

void RegisterDataJobKinds(TJobRepository& repository)
{
    RegisterJobExtart(repository);
    RegisterJobTemplates(repository);
    RegisterJobInventory(repository);
    RegisterJobArchive(repository);
}
