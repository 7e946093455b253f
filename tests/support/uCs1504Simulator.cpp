#include "tests/support/uCs1504Simulator.h"
#include "scanner/csp2lib/csp2_crc.h"
#include <QFile>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr quint8 Stx = 0x02;

QByteArray WithCrc(QByteArray frame)
{
    const quint16 crc = csp2_crc16(reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size()));
    frame.append(char(crc >> 8));
    frame.append(char(crc & 0xFF));
    return frame;
}

} // namespace

QByteArray Cs1504Frame(quint8 code, const QByteArray& body)
{
    QByteArray frame;
    frame.append(char(code));
    frame.append(char(Stx));
    frame.append(body);
    frame.append('\0');
    return WithCrc(frame);
}

TCs1504Simulator::TCs1504Simulator() : FDeviceId(QByteArray::fromHex("0002000000 0E1A76"))
{
    FParams[Cs1504::ParamStoreTimestamp] = QByteArray(1, '\x01');
    FParams[Cs1504::ParamAsciiMode] = QByteArray(1, '\x01');
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
        throw std::runtime_error("no pseudo-terminal");
    FSlavePath = QString::fromLocal8Bit(::ptsname(FMaster));
    // Kept open so that the line survives the library closing its side.
    FSlave = ::open(::ptsname(FMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FSlave < 0)
        throw std::runtime_error("cannot open the pseudo-terminal's slave");
    termios tio{};
    ::tcgetattr(FSlave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(FSlave, TCSANOW, &tio);
    FThread = std::thread([this] { Run(); });
}

TCs1504Simulator::~TCs1504Simulator()
{
    FStop = true;
    FThread.join();
    ::close(FSlave);
    ::close(FMaster);
}

void TCs1504Simulator::SetDeviceId(const QByteArray& id)
{
    std::lock_guard lock(FLock);
    FDeviceId = id.left(8).leftJustified(8, '\0');
}

void TCs1504Simulator::SetSystemStatus(quint8 status)
{
    std::lock_guard lock(FLock);
    FSystemStatus = status;
}

QByteArray TCs1504Simulator::EncodeTimestamp(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    const quint32 word = (quint32(t.second()) << 26) | (quint32(t.minute()) << 20) | (quint32(t.hour()) << 15) |
                         (quint32(d.day()) << 10) | (quint32(d.month()) << 6) | quint32(d.year() - 2000);
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((word >> shift) & 0xFF));
    return bytes;
}

void TCs1504Simulator::AddBarcode(const QByteArray& data, quint8 symbology, const QDateTime& time)
{
    AddRawRecord(QByteArray(1, char(symbology)) + data + EncodeTimestamp(time));
}

void TCs1504Simulator::AddRawRecord(const QByteArray& content)
{
    std::lock_guard lock(FLock);
    FRecords.append(content);
}

int TCs1504Simulator::RecordCount() const
{
    std::lock_guard lock(FLock);
    return int(FRecords.size());
}

void TCs1504Simulator::SetParam(quint8 param, const QByteArray& value)
{
    std::lock_guard lock(FLock);
    FParams[param] = value;
}

void TCs1504Simulator::SetFault(TFault fault, int command, quint8 status)
{
    std::lock_guard lock(FLock);
    FFault = fault;
    FFaultCommand = command;
    FFaultStatus = status;
}

void TCs1504Simulator::SetByteDelayMs(int ms)
{
    std::lock_guard lock(FLock);
    FByteDelayMs = ms;
}

QList<QByteArray> TCs1504Simulator::Frames() const
{
    std::lock_guard lock(FLock);
    return FFrames;
}

QByteArray TCs1504Simulator::Commands() const
{
    QByteArray codes;
    for (const QByteArray& frame : Frames())
        codes.append(frame.at(0));
    return codes;
}

QString TCs1504Simulator::CtsFile() const
{
    return FSideChannel.filePath(QStringLiteral("cts"));
}

void TCs1504Simulator::SetCts(bool up)
{
    if (up) {
        QFile file(CtsFile());
        file.open(QIODevice::WriteOnly);
    } else {
        QFile::remove(CtsFile());
    }
}

void TCs1504Simulator::Run()
{
    auto lastByte = std::chrono::steady_clock::now();
    while (!FStop) {
        pollfd pfd{FMaster, POLLIN, 0};
        if (::poll(&pfd, 1, 20) > 0 && (pfd.revents & POLLIN)) {
            char buffer[512];
            const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
            if (n > 0) {
                FInput.append(buffer, n);
                lastByte = std::chrono::steady_clock::now();
                HandleInput();
            }
        } else if (!FInput.isEmpty() && std::chrono::steady_clock::now() - lastByte > std::chrono::milliseconds(300)) {
            FInput.clear(); // a command that never completed
        }
    }
}

void TCs1504Simulator::HandleInput()
{
    while (!FInput.isEmpty()) {
        const quint8 code = quint8(FInput.at(0));
        if (code < Cs1504::Interrogate || code > Cs1504::LastCommand) {
            FInput.clear();
            Send(QByteArray(1, char(Cs1504::StatusInvalidCommand)));
            return;
        }
        if (FInput.size() < 2)
            return;
        if (quint8(FInput.at(1)) != Stx) {
            FInput.remove(0, 1);
            continue;
        }
        qsizetype at = 2;
        for (;;) {
            if (at >= FInput.size())
                return; // more to come
            const quint8 length = quint8(FInput.at(at));
            ++at;
            if (length == 0)
                break;
            at += length;
        }
        if (at + 2 > FInput.size())
            return;
        const QByteArray frame = FInput.left(at + 2);
        FInput.remove(0, at + 2);
        if (WithCrc(frame.left(at)) != frame) {
            Send(QByteArray(1, char(Cs1504::StatusCrcError)));
            continue;
        }
        Answer(frame);
    }
}

void TCs1504Simulator::Answer(const QByteArray& frame)
{
    const quint8 code = quint8(frame.at(0));
    QByteArray reply;
    qsizetype header = 2; // bytes before the counted strings
    TFault fault;
    quint8 faultStatus;
    {
        std::lock_guard lock(FLock);
        FFrames.append(frame);
        fault = (FFaultCommand == AnyCommand || FFaultCommand == code) ? FFault : TFault::None;
        faultStatus = FFaultStatus;
        reply.append(char(Cs1504::StatusOk));
        reply.append(char(Stx));
        switch (code) {
        case Cs1504::Interrogate:
            reply.append('1');
            reply.append(char(FSystemStatus));
            reply.append(FDeviceId);
            reply.append("NBRIKAAE");
            header = reply.size();
            break;
        case Cs1504::ClearData:
            FRecords.clear();
            break;
        case Cs1504::SetParameter: {
            for (qsizetype at = 2; quint8(frame.at(at)) != 0; at += 1 + quint8(frame.at(at))) {
                const QByteArray item = frame.mid(at + 1, quint8(frame.at(at)));
                FParams[quint8(item.at(0))] = item.mid(1);
            }
            break;
        }
        case Cs1504::PowerDown:
            break;
        case Cs1504::Upload:
            reply.append(FDeviceId);
            header = reply.size();
            for (const QByteArray& record : FRecords) {
                reply.append(char(record.size()));
                reply.append(record);
            }
            break;
        case Cs1504::GetParameter: {
            const quint8 param = quint8(frame.at(3));
            const QByteArray value = FParams.count(param) ? FParams[param] : QByteArray();
            reply.append(char(value.size() + 1));
            reply.append(char(param));
            reply.append(value);
            break;
        }
        default:
            reply = QByteArray(1, char(Cs1504::StatusInvalidCommand));
            Send(reply);
            return;
        }
    }
    reply.append('\0');
    reply = WithCrc(reply);

    switch (fault) {
    case TFault::None:
        break;
    case TFault::Silent:
        return;
    case TFault::BadCrc:
        reply[reply.size() - 1] = char(reply.at(reply.size() - 1) ^ 0x5A);
        break;
    case TFault::Status:
        reply = QByteArray(1, char(faultStatus));
        break;
    case TFault::Truncated:
        reply = reply.left(reply.size() / 2);
        break;
    case TFault::HugeLength:
        reply = WithCrc(reply.left(header) + QByteArray(1, '\xFF') + QByteArray(300, 'A') + QByteArray(1, '\0'));
        break;
    case TFault::Garbage: {
        static const char garbage[] = "\x41\x42\x43 no answer \xF0\xF1\x00\x10";
        reply = QByteArray(garbage, sizeof garbage - 1);
        break;
    }
    }
    Send(reply);
}

void TCs1504Simulator::Send(const QByteArray& bytes)
{
    int delay;
    {
        std::lock_guard lock(FLock);
        delay = FByteDelayMs;
    }
    const qsizetype step = delay > 0 ? 1 : bytes.size();
    for (qsizetype done = 0; done < bytes.size() && !FStop;) {
        const ssize_t n = ::write(FMaster, bytes.constData() + done, size_t(qMin(step, bytes.size() - done)));
        if (n > 0) {
            done += n;
            if (delay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd pfd{FMaster, POLLOUT, 0};
            ::poll(&pfd, 1, 20);
        }
    }
}
