#pragma once

class TJobRepository;

// Registers every data-job kind with the job registry; the registry keeps the
// kinds the edition's configuration enables. Called once at start-up.
void RegisterDataJobKinds(TJobRepository& repository);
