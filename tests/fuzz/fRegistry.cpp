// The registry reader on any bytes: never a crash, and its typed reads agree
// with the value they read.
#include "platform/uRegistry.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TRegistryView view = TRegistryView::FromBytes(bytes);
    // The values the program reads, under the keys the seeds use; any key a
    // mutated file names is looked up the same way.
    for (const QString& key : {QStringLiteral("Software\\Corvent\\Nivora\\custom_aw\\Prefs"),
                               QStringLiteral("Software\\Corvent\\Nivora\\custom_aw\\CID\\1234"),
                               QStringLiteral("Software\\Wine"), QStringLiteral("\\Software")}) {
        for (const QString& name : {QStringLiteral("ComPort"), QStringLiteral("CName"), QString()}) {
            const std::optional<TRegValue> value = view.Value(key, name);
            const bool text =
                value && (value->Type == TRegDataType::String || value->Type == TRegDataType::ExpandString);
            const bool number = value && value->Type == TRegDataType::DWord;
            if (view.ReadString(key, name).has_value() != text || view.ReadInteger(key, name).has_value() != number)
                std::abort(); // a typed read that disagrees with the value
        }
    }
    return 0;
}
