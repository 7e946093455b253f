#include "scanner/uSerialPorts.h"
#include "platform/uAppData.h"
#include "platform/uFileDescriptor.h"
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString SerialPortDevice(qint32 index)
{
    const QString link = WinePrefix() + QStringLiteral("/dosdevices/com") + QString::number(index + 1);
    struct stat info;
    if (::lstat(QFile::encodeName(link).constData(), &info) == 0)
        return link;
    return QStringLiteral("/dev/ttyS") + QString::number(index);
}

namespace {

// Opened exclusively for a moment, as the scanner library would take it.
bool CanOpenPort(const QString& device)
{
    const TFileDescriptor fd(::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    return fd.IsOpen() && ::isatty(fd.Get()) && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
}

} // namespace

void EnumSerialPorts(TSerialPortList& list)
{
    TSerialPortList ports;
    for (qint32 index = 0; index <= MaxSerialPortIndex; ++index) {
        if (CanOpenPort(SerialPortDevice(index)))
            ports.append({QStringLiteral("COM") + QString::number(index + 1), index});
    }
    list = ports;
}
