// The INI reader on any bytes: never a crash, and every key it lists in the
// sections the program reads exists and reads back, in either case.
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
    // No text read from Windows-1252 holds U+FFFF: a key that reads as it is missing.
    const QString missing(QChar(0xffff));
    // The sections the program reads.
    for (const QString& section :
         {QStringLiteral("config"), QStringLiteral("strings"), QStringLiteral("mod.extart.fields"),
          QStringLiteral("mod.extart.config"), QStringLiteral("CustomerInfo")}) {
        if (ini.SectionExists(section) != ini.SectionExists(OtherAsciiCase(section)))
            std::abort();
        for (const QString& key : ini.ReadSection(section))
            if (ini.ReadString(section, key, missing) == missing ||
                ini.ReadString(OtherAsciiCase(section), OtherAsciiCase(key), missing) == missing)
                std::abort();
    }
    return 0;
}
