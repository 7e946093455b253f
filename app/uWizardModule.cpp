#include "app/uWizardModule.h"
#include "platform/uSharedLibrary.h"
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path ModulePath()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw ESharedLibraryError(QStringLiteral("Der Pfad des Programms selbst kann nicht gelesen werden: %1")
                                      .arg(QString::fromStdString(error.message())));
    return program.parent_path().parent_path() / NV_MODULE_DIR / WizardModuleName;
}

} // namespace

int RunWizardModule(int& argc, char** argv, bool log)
{
    const TSharedLibrary module(ModulePath().c_str());
    TWizardEntry entry = nullptr;
    module.Bind(WizardEntryName, entry);
    return entry(&argc, argv, log);
}
