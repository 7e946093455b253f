#include "tools/sample/uSampleRegistry.h"
#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace {

// A fixed modification time for every key (2024-01-01 00:00:00 UTC), in the
// two forms Wine writes: seconds since 1970 and a FILETIME in hex.
constexpr qint64 KeyStampUnix = 1704067200;
QString KeyStampFileTime()
{
    return QString::number((quint64(KeyStampUnix) + 11644473600ull) * 10000000ull, 16);
}

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

QString KeyBlock(const QString& key, const QStringList& values)
{
    return QLatin1Char('[') + WineEscaped(key) + QStringLiteral("] ") + QString::number(KeyStampUnix) +
           QLatin1Char('\n') + QStringLiteral("#time=") + KeyStampFileTime() + QLatin1Char('\n') +
           values.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString StringValue(const QString& name, const QString& text)
{
    return QLatin1Char('"') + WineEscaped(name) + QStringLiteral("\"=\"") + WineEscaped(text) + QLatin1Char('"');
}

} // namespace

QString WineEscaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            // UTF-16 code in hex; padded to four digits when a hex digit follows.
            const bool pad = i + 1 < text.size() && IsHexDigit(text[i + 1]);
            out += QStringLiteral("\\x") + QStringLiteral("%1").arg(c.unicode(), pad ? 4 : 0, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

QString WineUserRegText(const QString& modname, int comPort, const TSampleCatalogue& catalogue)
{
    const QString base = QStringLiteral("Software\\Corvent\\Nivora\\") + modname;
    struct TBlock {
        QString Key;
        QStringList Values;
    };
    std::vector<TBlock> blocks;
    for (const TSampleCustomer& c : catalogue.Customers())
        if (!c.RegistryName.isEmpty())
            blocks.push_back(
                {base + QStringLiteral("\\CID\\") + c.Cid, {StringValue(QStringLiteral("CName"), c.RegistryName)}});
    blocks.push_back({base + QStringLiteral("\\Prefs"),
                      {QStringLiteral("\"ComPort\"=dword:%1").arg(quint32(comPort), 8, 16, QLatin1Char('0')),
                       StringValue(QStringLiteral("Language"), QStringLiteral("de"))}});
    // Wine keeps keys in order of their names, without regard to case.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const TBlock& a, const TBlock& b) { return a.Key.compare(b.Key, Qt::CaseInsensitive) < 0; });

    QString text = QStringLiteral("WINE REGISTRY Version 2\n"
                                  ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
                                  "\n"
                                  "#arch=win64\n");
    for (const TBlock& b : blocks)
        text += QLatin1Char('\n') + KeyBlock(b.Key, b.Values);
    return text;
}
