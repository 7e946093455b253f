#include "platform/uDataSizeText.h"
#include <QCoreApplication>
#include <algorithm>
#include <array>

namespace {

// Each text takes the whole units (%1) and the tenth (%2).
constexpr std::array<const char*, 4> UnitTexts = {
    QT_TRANSLATE_NOOP("TDataSize", "%1,%2 KB"),
    QT_TRANSLATE_NOOP("TDataSize", "%1,%2 MB"),
    QT_TRANSLATE_NOOP("TDataSize", "%1,%2 GB"),
    QT_TRANSLATE_NOOP("TDataSize", "%1,%2 TB"),
};

// bytes / 1024^power in tenths, rounded half up, without a floating-point step.
qint64 Tenths(qint64 bytes, int power)
{
    const qint64 unit = qint64(1) << (10 * power);
    const qint64 whole = bytes / unit;
    const qint64 rest = bytes % unit;
    return whole * 10 + (rest * 10 + unit / 2) / unit;
}

} // namespace

QString DataSizeText(qint64 bytes)
{
    bytes = std::max<qint64>(bytes, 0);
    if (bytes < 1024)
        return QCoreApplication::translate("TDataSize", "%n Byte", nullptr, int(bytes));
    int power = 1;
    while (power < int(UnitTexts.size()) && bytes >= qint64(1) << (10 * (power + 1)))
        ++power;
    qint64 tenths = Tenths(bytes, power);
    // 1023.96 KB is told as 1.0 MB, not 1024.0 KB.
    if (tenths >= 10240 && power < int(UnitTexts.size())) {
        ++power;
        tenths = Tenths(bytes, power);
    }
    return QCoreApplication::translate("TDataSize", UnitTexts[size_t(power - 1)]).arg(tenths / 10).arg(tenths % 10);
}
