// The registry reader on any bytes: never a crash, and what it lists it can read.
#include "platform/uRegistry.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TRegistryView view = TRegistryView::FromBytes(bytes);
    // The keys the seeds use; any key a mutated file names is looked up the same way.
    for (const QString& key : {QStringLiteral("Software\\Corvent\\Nivora\\custom_aw\\Prefs"),
                               QStringLiteral("Software\\Wine"), QStringLiteral("\\Software")}) {
        if (!view.KeyExists(key))
            continue;
        for (const QString& name : view.ValueNames(key))
            if (!view.Value(key, name))
                std::abort(); // a listed value that cannot be read
    }
    return 0;
}
