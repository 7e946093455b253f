#include "app/uBatchScanner.h"
#include "scanner/uScannerManager.h"

QString ReadConfiguredScannerSerial(const QString& modname)
{
    // Batch mode has no GUI to keep responsive: the read may block here.
    TScannerManager manager(modname);
    manager.ReadSerial();
    return manager.ScannerSerial();
}
