#pragma once
#include "scanner/uReaderDriver.h"
#include <memory>

class ECs1504Exception : public EReaderException {
public:
    using EReaderException::EReaderException;
};

class EPortOpenException : public ECs1504Exception {
public:
    using ECs1504Exception::ECs1504Exception;
};

class TReaderPoller;

// The CS1504 through the scanner library (csp2). Every access wakes the
// scanner before and powers it down after, and opens and closes the port
// unless watching keeps it open. The getters read the scanner at most once.
class TDriverCS1504 : public TReaderDriver {
public:
    explicit TDriverCS1504(qint32 port);
    ~TDriverCS1504() override;

    void SetPolling(bool active) override;
    bool IsPolling() const override;
    const QStringList& GetBarcodes() override; // reads with clearing first
    QString GetCustomerId() override;          // reads without clearing first
    QString GetDeviceIdText() override;        // reads without clearing first
    quint8 GetStatusFlag() override;           // reads without clearing first
    qint32 FindPort() override;
    void Read(bool clearAfter) override;
    bool Probe() override;

    bool PortOpen() const { return FPortOpen; }

private:
    void OpenPort();
    void ClosePort();
    void BeginAccess();
    void EndAccess();
    void ReadBarcodes(bool clearAfter);

    std::unique_ptr<TReaderPoller> FPoller;
    bool FPortOpen = false;
    bool FReadDone = false;
    bool FPollerWasRunning = false;
    bool FOpenedByAccess = false;
};
