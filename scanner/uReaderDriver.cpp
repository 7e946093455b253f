#include "scanner/uReaderDriver.h"

TReaderDriver::TReaderDriver(qint32 port) : FPort(port) {}

TReaderDriver::~TReaderDriver() = default;

void TReaderDriver::DoTryPort(qint32 port)
{
    if (OnTryPort)
        OnTryPort(*this, port);
}

void TReaderDriver::DoBeginOperation()
{
    if (OnBeginOperation)
        OnBeginOperation(*this);
}

void TReaderDriver::DoEndOperation()
{
    if (OnEndOperation)
        OnEndOperation(*this);
}

void TReaderDriver::DoReaderDetected()
{
    if (OnReaderDetected)
        OnReaderDetected(*this);
}
