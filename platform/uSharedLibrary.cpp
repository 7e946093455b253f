#include "platform/uSharedLibrary.h"
#include <dlfcn.h>

namespace {

[[noreturn]] void FailWithLoaderText()
{
    const char* text = dlerror();
    throw ESharedLibraryError(text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown loader error"));
}

} // namespace

TSharedLibrary::TSharedLibrary(const char* name) : FHandle(dlopen(name, RTLD_NOW | RTLD_LOCAL))
{
    if (!FHandle)
        FailWithLoaderText();
}

void* TSharedLibrary::Symbol(const char* name) const
{
    dlerror();
    void* symbol = dlsym(FHandle, name);
    if (!symbol)
        FailWithLoaderText();
    return symbol;
}
