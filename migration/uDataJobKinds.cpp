#include "migration/uDataJobKinds.h"

// Each data-job unit offers its own registration function.
#include "migration/uJobExtart.h"
#include "migration/uJobTemplates.h"
#include "migration/uJobInventory.h"
#include "migration/uJobArchive.h"

void RegisterDataJobKinds()
{
    RegisterJobExtart();
    RegisterJobTemplates();
    RegisterJobInventory();
    RegisterJobArchive();
}
