#pragma once
#include "platform/uException.h"
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class EReaderException : public Exception {
public:
    using Exception::Exception;
};

// A driver for one pocket barcode scanner on one serial port: what a read
// brings back and the operations on the scanner.
class TReaderDriver {
public:
    using TNotifyEvent = std::function<void(TReaderDriver& sender)>;
    using TTryPortEvent = std::function<void(TReaderDriver& sender, qint32 port)>;
    using TDeviceId = std::array<quint8, 10>;

    explicit TReaderDriver(qint32 port);
    virtual ~TReaderDriver();
    TReaderDriver(const TReaderDriver&) = delete;
    TReaderDriver& operator=(const TReaderDriver&) = delete;

    virtual void SetPolling(bool active) = 0;
    virtual bool IsPolling() const = 0;
    virtual const QStringList& GetBarcodes() = 0;
    virtual QString GetCustomerId() = 0;
    // The serial number: the first 8 device-id bytes as 16 uppercase hex digits.
    virtual QString GetDeviceIdText() = 0;
    virtual quint8 GetStatusFlag() = 0;
    virtual qint32 FindPort() = 0;
    virtual void Read(bool clearAfter) = 0;
    virtual bool Probe() = 0;

    qint32 Port() const { return FPort; }

    TTryPortEvent OnTryPort;
    TNotifyEvent OnBeginOperation;
    TNotifyEvent OnEndOperation;
    TNotifyEvent OnReaderDetected; // on the GUI thread

protected:
    void DoTryPort(qint32 port);
    void DoBeginOperation();
    void DoEndOperation();
    void DoReaderDetected();

    TDeviceId FDeviceId{};
    QString FCustomerId; // at most 8 characters
    quint8 FStatusFlag = 0;
    QStringList FBarcodes;
    qint32 FPort;
};
