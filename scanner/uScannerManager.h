#pragma once
#include <QString>
#include <mutex>

// What the rest of the program sees of the scanner: the port the offline
// application expects it on, and its serial number, read on request.
class TScannerManager {
public:
    // Reads the port from the offline application's preferences, once.
    explicit TScannerManager(const QString& moduleName);

    // "COM<n+1>", or "(kein Scanner eingetragen)" without a port.
    QString PortText() const;
    bool HasPort() const { return FComPortIndex != -1; }

    // Reads the serial number into ScannerSerial; blocks for at least 750 ms,
    // so it belongs on a background thread. Nothing stays loaded, open or
    // on disk afterwards, and a failure leaves ScannerSerial as it was.
    void ReadSerial();
    // The serial number last read, or empty. Safe to call while ReadSerial runs.
    QString ScannerSerial() const;

private:
    qint32 FComPortIndex = -1;
    mutable std::mutex FSerialLock;
    QString FScannerSerial;
};
