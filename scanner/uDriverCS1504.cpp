#include "scanner/uDriverCS1504.h"
#include "platform/uCodePage.h"
#include "scanner/csp2.h"
#include "scanner/uCheckThread.h"
#include "scanner/uReaderPoller.h"
#include "scanner/uSerialPorts.h"
#include "scanner/uWaitableEvent.h"
#include <QByteArray>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Scanner parameters: the customer id, read at each read, and parameter 10,
// set to a 32-bit zero before each upload. The library sends both unchanged.
constexpr qint32 ParamCustomerId = 38;
constexpr qint32 ParamHostConnect = 10;
constexpr int PortAnswerMs = 5000;
constexpr int InitialPacketBuffer = 30;

// The scanner needs these pauses between the steps of an access.
void Pause250()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

// 8-bit text up to its first zero byte.
QString TextUpToZero(const char* data, qsizetype size)
{
    const void* zero = std::memchr(data, 0, size_t(size));
    const qsizetype length = zero ? static_cast<const char*>(zero) - data : size;
    return FromAnsi(QByteArrayView(data, length));
}

} // namespace

TDriverCS1504::TDriverCS1504(qint32 port) : TReaderDriver(port) {}

TDriverCS1504::~TDriverCS1504()
{
    try {
        if (FPortOpen) {
            ClosePort();
            Pause250();
        }
    } catch (...) {
        // The library may be gone already; nothing to close then.
        FPortOpen = false;
    }
    FPoller.reset();
}

void TDriverCS1504::OpenPort()
{
    if (csp2Init(FPort) != 0)
        throw EPortOpenException(QStringLiteral("Cannot open port"));
    FPortOpen = true;
}

void TDriverCS1504::ClosePort()
{
    if (!FPortOpen)
        return;
    csp2Restore();
    FPortOpen = false;
}

void TDriverCS1504::BeginAccess()
{
    FPollerWasRunning = IsPolling();
    if (FPollerWasRunning)
        FPoller->Pause();
    FOpenedByAccess = false;
    if (!FPortOpen) {
        OpenPort();
        FOpenedByAccess = true;
    }
    csp2WakeUp();
}

void TDriverCS1504::EndAccess()
{
    Pause250();
    csp2WakeUp();
    csp2PowerDown();
    if (FPollerWasRunning)
        FPoller->Resume();
    if (FOpenedByAccess)
        ClosePort();
}

void TDriverCS1504::SetPolling(bool active)
{
    if (active) {
        if (!FPoller) {
            FPoller = std::make_unique<TReaderPoller>(FPort);
            FPoller->OnPoll = [this](TReaderPoller&) { DoReaderDetected(); };
            if (!FPortOpen)
                OpenPort(); // on failure the new poller stays paused
        }
        FPoller->Resume();
        return;
    }
    if (FPoller) {
        FPoller->Terminate();
        FPoller.reset();
    }
    ClosePort();
}

bool TDriverCS1504::IsPolling() const
{
    return FPoller && !FPoller->IsPaused();
}

const QStringList& TDriverCS1504::GetBarcodes()
{
    if (!FReadDone)
        Read(true);
    return FBarcodes;
}

QString TDriverCS1504::GetCustomerId()
{
    if (!FReadDone)
        Read(false);
    return FCustomerId;
}

QString TDriverCS1504::GetDeviceIdText()
{
    if (!FReadDone)
        Read(false);
    QString text;
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("%1").arg(FDeviceId[i], 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

quint8 TDriverCS1504::GetStatusFlag()
{
    if (!FReadDone)
        Read(false);
    return FStatusFlag;
}

void TDriverCS1504::Read(bool clearAfter)
{
    FReadDone = true;
    BeginAccess();
    DoBeginOperation();

    char customerId[256] = {};
    if (csp2GetParam(ParamCustomerId, customerId, 255) != 0)
        throw ECs1504Exception(QStringLiteral("Error while reading customerID"));
    FCustomerId = TextUpToZero(customerId, 255).left(8);

    ReadBarcodes(clearAfter);

    char deviceId[10] = {};
    csp2GetDeviceId(deviceId, sizeof deviceId);
    std::memcpy(FDeviceId.data(), deviceId, FDeviceId.size());

    DoEndOperation();
    EndAccess();
}

void TDriverCS1504::ReadBarcodes(bool clearAfter)
{
    FBarcodes.clear();
    quint32 zero = 0;
    csp2SetParam(ParamHostConnect, reinterpret_cast<char*>(&zero), sizeof zero);
    Pause250();
    const qint32 count = csp2ReadData();
    if (count < 0)
        throw ECs1504Exception(QStringLiteral("Cannot read Data"));
    FStatusFlag = csp2GetSystemStatus() != 0 ? 1 : 0;

    QByteArray buffer(InitialPacketBuffer, '\0');
    for (qint32 i = 0; i < count; ++i) {
        const qint32 size = csp2GetPacket(nullptr, i, 0);
        if (size > buffer.size())
            buffer = QByteArray(size + 10, '\0');
        // A library that answers more than it may write is not believed.
        const qint32 length = qMin(csp2GetPacket(buffer.data(), i, qint32(buffer.size())), qint32(buffer.size()));
        // [length][symbology][barcode...][4 time-stamp bytes]
        if (length > 5)
            FBarcodes.append(TextUpToZero(buffer.constData() + 2, length - 6));
    }

    if (clearAfter) {
        Pause250();
        csp2ClearData();
    }
    Pause250();
}

qint32 TDriverCS1504::FindPort()
{
    DoBeginOperation();
    TSerialPortList ports;
    EnumSerialPorts(ports);
    for (const TSerialPort& entry : ports) {
        const qint32 port = entry.Index;
        DoTryPort(port);
        if (csp2Init(port) != 0)
            continue;
        TWaitableEvent done;
        TCheckThread check(done);
        check.Start();
        done.Wait(PortAnswerMs);
        const TCheckThread::TState state = check.State();
        // The library bounds the check's work: wait for its end rather than
        // leaving a thread inside the library.
        check.Join();
        if (state == TCheckThread::TState::Answered) {
            FPort = port;
            DoEndOperation();
            csp2Restore();
            return port;
        }
        csp2Restore();
    }
    DoEndOperation();
    return -1;
}

bool TDriverCS1504::Probe()
{
    BeginAccess();
    try {
        return csp2ReadData() >= 0;
    } catch (...) {
        try {
            EndAccess();
        } catch (...) {
        }
        return false;
    }
}
