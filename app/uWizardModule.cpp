#include "app/uWizardModule.h"
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path ModulePath()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw EWizardModuleError(
            QStringLiteral("The program's own path cannot be read: %1").arg(QString::fromStdString(error.message())));
    return program.parent_path().parent_path() / NV_MODULE_DIR / WizardModuleName;
}

QString LoaderError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

} // namespace

int RunWizardModule(int& argc, char** argv, bool log)
{
    const std::filesystem::path path = ModulePath();
    // Never closed: the windows' code may run until the process ends (Qt's exit handlers).
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        throw EWizardModuleError(LoaderError());
    const auto entry = reinterpret_cast<TWizardEntry>(dlsym(module, WizardEntryName));
    if (!entry)
        throw EWizardModuleError(LoaderError());
    return entry(&argc, argv, log);
}
