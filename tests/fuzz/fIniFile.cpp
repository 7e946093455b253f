// The INI reader on any bytes: never a crash, and every section and key it
// lists exists and reads back.
#include "platform/uIniFile.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// ASCII letters in the other case; what else a case change does (a sharp s
// that becomes "SS") is no concern of the comparison.
QString OtherAsciiCase(const QString& text)
{
    QString other = text;
    for (QChar& c : other)
        if (c.unicode() < 0x80 && c.isLetter())
            c = c.isUpper() ? c.toLower() : c.toUpper();
    return other;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TIniFile ini = TIniFile::FromAnsiText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const QString& section : ini.ReadSections()) {
        if (!ini.SectionExists(section) || !ini.SectionExists(OtherAsciiCase(section)))
            std::abort();
        for (const QString& key : ini.ReadSection(section))
            if (!ini.ValueExists(section, key) || !ini.ValueExists(OtherAsciiCase(section), OtherAsciiCase(key)))
                std::abort();
    }
    return 0;
}
