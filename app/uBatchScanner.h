#pragma once
#include <QString>

// Reads the serial number of the scanner on the port the offline application
// has configured. Throws on any failure.
QString ReadConfiguredScannerSerial(const QString& modname);
