#pragma once
#include <QList>
#include <QString>

// Serial port index n (0 is COM1) is the device that
// $WINEPREFIX/dosdevices/com<n+1> links to when that link exists, else /dev/ttyS<n>.
QString SerialPortDevice(qint32 index);

struct TSerialPort {
    QString Name; // "COM3"
    qint32 Index; // 2
};
using TSerialPortList = QList<TSerialPort>;

// Highest port index that is looked at (COM256).
inline constexpr qint32 MaxSerialPortIndex = 255;

// Replaces the list with the ports that exist and can be opened now (not
// held by another program), in index order.
void EnumSerialPorts(TSerialPortList& list);
