#include "scanner/uScannerManager.h"
#include "platform/uRegistry.h"
#include "scanner/csp2.h"
#include "scanner/uDriverCS1504.h"
#include <QCoreApplication>

namespace {

qint32 ReadComPort(const QString& moduleName)
{
    const QString key = QStringLiteral("Software\\Corvent\\Nivora\\") + moduleName + QStringLiteral("\\Prefs");
    const std::optional<qint32> index = TRegistryView::CurrentUser().ReadInteger(key, QStringLiteral("ComPort"));
    return index && *index >= 0 ? *index : -1;
}

} // namespace

TScannerManager::TScannerManager(const QString& moduleName) : FComPortIndex(ReadComPort(moduleName)) {}

QString TScannerManager::PortText() const
{
    if (FComPortIndex == -1)
        return QCoreApplication::translate("TScannerManager", "(kein Scanner eingetragen)");
    return QStringLiteral("COM") + QString::number(qint64(FComPortIndex) + 1);
}

void TScannerManager::ReadSerial()
{
    if (FComPortIndex == -1)
        throw Exception(QStringLiteral("No port defined to read serial from"));
    const QString libraryPath = ExtractCspLibrary();
    try {
        // The driver goes first: freeing it closes a port that a failed read
        // left open, while the library is still loaded.
        TDriverCS1504 driver(FComPortIndex);
        const QString serial = driver.GetDeviceIdText();
        std::lock_guard lock(FSerialLock);
        FScannerSerial = serial;
    } catch (...) {
        ReleaseCspLibrary(libraryPath);
        throw;
    }
    ReleaseCspLibrary(libraryPath);
}

QString TScannerManager::ScannerSerial() const
{
    std::lock_guard lock(FSerialLock);
    return FScannerSerial;
}
