#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// The command codes and status bytes of the scanner's serial protocol.
namespace Cs1504 {
constexpr quint8 Interrogate = 0x01;
constexpr quint8 ClearData = 0x02;
constexpr quint8 SetParameter = 0x03;
constexpr quint8 PowerDown = 0x05;
constexpr quint8 Upload = 0x07;
constexpr quint8 GetParameter = 0x08;
constexpr quint8 LastCommand = 0x0A; // codes above it are no command

constexpr quint8 StatusOk = 0x06;
constexpr quint8 StatusInvalidCommand = 0x05;
constexpr quint8 StatusCrcError = 0x07;
constexpr quint8 StatusCharacterError = 0x08;
constexpr quint8 StatusGeneralError = 0x09;

constexpr quint8 ParamHostConnect = 0x0A;
constexpr quint8 ParamStoreTimestamp = 0x23;
constexpr quint8 ParamCustomerId = 0x26;
constexpr quint8 ParamAsciiMode = 0x4F;
} // namespace Cs1504

// A CS1504 on a pseudo-terminal: it answers the scanner's serial protocol
// from the master side (device id, stored barcodes with time stamps,
// parameters, clear, power down) and can be told to misbehave. A pty has no
// CTS line; the file CtsFile() plays it (the library reads it when the
// environment variable CSP2_CTS_FILE names it).
class TCs1504Simulator {
public:
    enum class TFault {
        None,
        Silent,     // no answer at all
        BadCrc,     // a full answer whose CRC is wrong
        Status,     // only a status byte other than 06
        Truncated,  // the first half of the answer, then nothing
        HugeLength, // a counted string with length byte FF
        Garbage,    // bytes that are no answer
    };

    TCs1504Simulator();
    ~TCs1504Simulator();
    TCs1504Simulator(const TCs1504Simulator&) = delete;
    TCs1504Simulator& operator=(const TCs1504Simulator&) = delete;

    QString SlavePath() const { return FSlavePath; }

    void SetDeviceId(const QByteArray& id); // 8 bytes
    void SetSystemStatus(quint8 status);
    // A record [symbology][data][time stamp], as stored with time stamps on.
    void AddBarcode(const QByteArray& data, quint8 symbology = 0x0B,
                    const QDateTime& time = QDateTime(QDate(2007, 9, 1), QTime(21, 25, 43)));
    // A record of any content (the counted string without its length byte).
    void AddRawRecord(const QByteArray& content);
    int RecordCount() const;
    void SetParam(quint8 param, const QByteArray& value);

    // The fault applies to the answers to one command code, or to all.
    static constexpr int AnyCommand = -1;
    void SetFault(TFault fault, int command = AnyCommand, quint8 status = Cs1504::StatusGeneralError);
    // Pause after each byte sent, like a slow line.
    void SetByteDelayMs(int ms);

    QList<QByteArray> Frames() const; // well-formed commands received
    QByteArray Commands() const;      // their command codes

    QString CtsFile() const;
    void SetCts(bool up);

    static QByteArray EncodeTimestamp(const QDateTime& time);

private:
    void Run();
    void HandleInput();
    void Answer(const QByteArray& frame);
    void Send(const QByteArray& bytes);

    int FMaster = -1;
    int FSlave = -1;
    QString FSlavePath;
    QTemporaryDir FSideChannel;

    mutable std::mutex FLock;
    QByteArray FDeviceId;
    quint8 FSystemStatus = 0;
    QList<QByteArray> FRecords;
    std::map<quint8, QByteArray> FParams;
    TFault FFault = TFault::None;
    int FFaultCommand = AnyCommand;
    quint8 FFaultStatus = Cs1504::StatusGeneralError;
    int FByteDelayMs = 0;
    QList<QByteArray> FFrames;

    QByteArray FInput;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Frame helpers shared with the tests: code 02 body 00 CRC_hi CRC_lo.
QByteArray Cs1504Frame(quint8 code, const QByteArray& body = {});
