#pragma once

// The windows (Qt Widgets and Gui, and what only they use) are a module of their
// own that the wizard alone loads, so batch mode, preview and --version start
// without them. It lies in the program's private library folder, found from the
// program's own folder, in the build tree as in the package:
// <bin>/../lib/<multiarch triplet>/nivora-migration.

// The module's one entry: the wizard's whole run, from its application object to
// its exit code. argc and argv stay valid for the whole run.
using TWizardEntry = int (*)(int* argc, char** argv, bool log);
inline constexpr const char* WizardEntryName = "NvRunWizard";
inline constexpr const char* WizardModuleName = "nivora-migration-windows.so";

// Loads the module found relative to the running program and runs the wizard.
// Throws ESharedLibraryError when the module is not there or not usable.
int RunWizardModule(int& argc, char** argv, bool log);
