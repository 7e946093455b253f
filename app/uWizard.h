#pragma once

// The wizard's whole run with its windows, from the application object to the
// exit code; log: the server's answers are written to the answer log.
int RunWizard(int& argc, char** argv, bool log);
