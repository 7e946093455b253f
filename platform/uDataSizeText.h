#pragma once
#include <QString>
#include <QtGlobal>

// A number of bytes as the user's language writes it: below 1024 in bytes,
// above in KB, MB, GB or TB of 1024 each with one decimal. German "268 Byte",
// "1,5 KB"; French "268 octets", "1,5 Ko", with a narrow no-break space before
// the unit. The units and the decimal comma are the translation's, so a size
// reads like the texts around it (Qt's own units follow the system locale,
// which need not be the program's language).
QString DataSizeText(qint64 bytes);
