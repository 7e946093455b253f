#include "uDataJobKinds.h"

// Each data-job unit offers its own registration function.
#include "uJobExtart.h"
#include "uJobTemplates.h"
#include "uJobInventory.h"
#include "uJobArchive.h"

void RegisterDataJobKinds()
{
    RegisterJobExtart();
    RegisterJobTemplates();
    RegisterJobInventory();
    RegisterJobArchive();
}
