#pragma once
#include "platform/uException.h"
#include "platform/uFileDescriptor.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

class EReplaceFileError;
class TBackgroundCommit;
class TReplacingFile;

class TConnectivity;
class TOfflinePrompt;
class TProxyCredentialsPrompt;

// WinInet error codes the transport reports (curl failures are mapped onto them).
namespace WinInetError {
constexpr quint32 Timeout = 12002;
constexpr quint32 NameNotResolved = 12007;
constexpr quint32 CannotConnect = 12029;
constexpr quint32 ConnectionAborted = 12030;
constexpr quint32 ConnectionReset = 12031;
constexpr quint32 Disconnected = 12163;
// The answer could not be taken: above MaxAnswerBytes, or a header line above curl's limit.
constexpr quint32 InvalidServerResponse = 12152;
} // namespace WinInetError

// The largest answer taken from the server; a longer one (or one without end)
// ends the transfer with an error.
constexpr qint64 MaxAnswerBytes = 64 * 1024 * 1024;

// Transport failures.
class EWinInetException : public Exception {
public:
    using Exception::Exception;
};

class EOfflineException : public EWinInetException {
public:
    EOfflineException() : EWinInetException(QStringLiteral("User is offline")) {}
};

class EWinInetProtocolError : public EWinInetException {
public:
    // The proxy wants credentials; also what is left when the user gives none.
    static constexpr qint32 ProxyAuthenticationRequired = 407;
    // The answer's status line holds no status number.
    static constexpr qint32 UnreadableStatus = 999;

    explicit EWinInetProtocolError(qint32 statusCode)
        : EWinInetException(QStringLiteral("HTTP-Protocol Error")), StatusCode(statusCode)
    {
    }
    qint32 StatusCode;
};

// The user cancelled the proxy's question for user name and password: no fault of the server.
class EProxyLoginCancelled : public EWinInetException {
public:
    EProxyLoginCancelled() : EWinInetException(QStringLiteral("Proxy login cancelled")) {}
};

class EWinInetSystemError : public EWinInetException {
public:
    EWinInetSystemError(quint32 errorCode, const QString& errorText)
        : EWinInetException(QStringLiteral("Connection Error")), ErrorText(errorText), ErrorCode(errorCode)
    {
    }
    QString ErrorText;
    quint32 ErrorCode;
};

// 12007, 12029, 12030, 12031, 12163.
class EWinInetConnectionError : public EWinInetSystemError {
public:
    using EWinInetSystemError::EWinInetSystemError;
};

// Every other code (12002 and curl's own codes where no WinInet code fits).
class EWinInetUnknownError : public EWinInetSystemError {
public:
    using EWinInetSystemError::EWinInetSystemError;
};

// A German text for a WinInet code; empty for 0 and for codes it does not know.
QString WinInetErrorText(quint32 code);

// How one exchange ended, as curl leaves it.
struct TExchangeEnd {
    int CurlResult = 0;     // a CURLcode; 0 is success
    QString CurlErrorText;  // curl's words for a failure
    long Status = 0;        // the answer's status; 0 when no status line was read
    long ConnectStatus = 0; // a proxy's answer to a tunnel request; 0 when none
    bool HeaderBlockDone = false;
    bool Stalled = false;       // the stall timer ended it
    qint64 DeclaredLength = -1; // the answer's Content-Length; -1 when none
    qint64 Received = 0;        // answer body bytes received
};

enum class TExchangeOutcome {
    Answered,                    // status 200 and the whole body
    ProxyAuthenticationRequired, // 407: ask for the proxy's credentials, send again
    AnswerCut,                   // status 200, but the body is shorter than declared
};

// The transfer's exception for a failed exchange (thrown); otherwise what came back.
// No side effects, so every case can be tried without a server.
TExchangeOutcome JudgeExchange(const TExchangeEnd& end);

// Limits that keep a transfer from hanging for ever (each ends as code 12002).
// No limit on the total time. Tests shorten them; the user cannot set them.
struct TTransferTimeouts {
    int ConnectSeconds = 60;
    int StallSeconds = 60; // no byte moved for this long
    // Fewer than SlowBytesPerSecond moved per second for SlowSeconds: a peer that
    // trickles a byte now and then would otherwise keep the stall time from running out.
    int SlowSeconds = 60;
    int SlowBytesPerSecond = 100;
};

// What a transfer is handed by its owner: its limits, what the system knows about
// the network (the connectivity decides whether it works offline and leaves
// offline mode) and the two questions it may ask the user, on the GUI thread.
// Not owned; they outlive the transfer.
struct TTransferSettings {
    TTransferTimeouts Timeouts{};
    TConnectivity* Connectivity = nullptr;
    TOfflinePrompt* OfflinePrompt = nullptr;
    TProxyCredentialsPrompt* ProxyPrompt = nullptr;
};

// Status moments handed to OnStatus (the WinInet numbers).
namespace InternetStatus {
constexpr quint32 ResolvingName = 10;
constexpr quint32 ConnectingToServer = 20;
constexpr quint32 SendingRequest = 30;
constexpr quint32 RequestSent = 31;
} // namespace InternetStatus

// One HTTP POST to the server. The body is written into an owner-only temporary
// file ("nvul", unlinked at once) and sent in large pieces; OnSendProgress still
// fires at every UploadChunk bytes and at the end. The answer is handed on in
// pieces of at most 8192 bytes, ending with an empty piece marked last.
class TWinInetTransfer {
public:
    using TStatusEvent = std::function<void(void* context, quint32 status)>;
    using TDataEvent = std::function<void(const char* buffer, qint32 count, bool last)>;
    using THeadersEvent =
        std::function<void(qint32 contentLength, const QString& contentType, const QString& statusText)>;
    using TReceiveProgressEvent = std::function<void(quint32 received)>;
    using TSendProgressEvent = std::function<void(quint64 sent, quint64 total)>;

    TWinInetTransfer(void* context, const TTransferSettings& settings);
    ~TWinInetTransfer();
    TWinInetTransfer(const TWinInetTransfer&) = delete;
    TWinInetTransfer& operator=(const TWinInetTransfer&) = delete;

    QString Host;        // host or host:port
    QString Path;        // begins with "/", sent as it is (not encoded)
    bool Secure = false; // https (port 443 unless Host names one)
    void* Context;
    // When set, the body is written into this file instead of being posted
    // (beside it until Send, which puts it in place): no offline question, no
    // connection, no answer.
    QString PreviewFile;
    // With PreviewFile: Send only starts putting the file in place, on a thread
    // of its own (TakePreviewCommit), and returns without waiting for the disk.
    bool CommitPreviewInBackground = false;

    TStatusEvent OnStatus;
    TDataEvent OnData;
    THeadersEvent OnHeaders;
    TReceiveProgressEvent OnReceiveProgress;
    TSendProgressEvent OnSendProgress;

    // Asks to leave offline mode when needed (EOfflineException) and creates an
    // empty body file (ETempFileError when it cannot).
    void Open(const QString& contentType);
    // Appends the text as Windows-1252 bytes.
    void WriteText(const QString& text);
    // Appends bytes that are already Windows-1252.
    void WriteAnsi(QByteArrayView bytes);
    // Posts the body. True when the owner must write the whole document again and
    // call Send again (proxy authentication was asked for).
    bool Send();
    void CloseHandles();

    // Bytes written into the current body so far.
    qint64 BodySize() const { return FBodySize; }
    // The commit of the preview Send started (CommitPreviewInBackground); none before.
    std::unique_ptr<TBackgroundCommit> TakePreviewCommit();

    static constexpr int UploadChunk = 1500;
    static constexpr int UploadBufferSize = 64 * 1024; // what curl is handed per read
    static constexpr int UnsentBodyBytes = 128 * 1024; // the most the kernel holds unsent
    static constexpr int DownloadChunk = 8192;
    // Repeats after a 407 before it counts as a protocol error.
    static constexpr int MaxProxyAttempts = 3;

private:
    struct TState;
    struct TCurlHandle;
    bool SendOnce();
    // The whole body in the file, read from its start.
    void RewindBody();
    // Everything curl is told before the exchange starts.
    void SetUpExchange(TCurlHandle& handle, TState& state) const;
    void SetRequest(TCurlHandle& handle) const;
    void SetProxyCredentials(TCurlHandle& handle) const;
    static TExchangeEnd PerformExchange(TCurlHandle& handle, TState& state);
    // What the judged end means: another attempt (true) or the answer's last events.
    bool FinishExchange(TExchangeOutcome outcome, TState& state);
    // After a 407: the proxy's credentials for the next attempt (true), or the
    // protocol error when none are given or the attempts are used up.
    bool AskProxyCredentials();
    void WritePreview();
    bool BodyOpen() const;
    void CreateBodyFile();
    void DeleteBodyFile();
    void FlushBody();
    void WipeBodyBuffer();

    static constexpr qsizetype BodyBufferSize = 64 * 1024;

    TTransferSettings FSettings;
    QString FContentType;
    TFileDescriptor FBodyFd;
    std::unique_ptr<TReplacingFile> FPreviewOut; // a preview's file, instead of the body file
    std::unique_ptr<TBackgroundCommit> FPreviewCommit;
    qint64 FBodySize = 0;
    QByteArray FBodyBuffer; // written to the body file when full and before sending
    int FProxyAttempts = 0;
    QByteArray FProxyUser;
    QByteArray FProxyPassword;
};

// What a preview that cannot be written says, by the reason the file gave.
QString PreviewWriteFailure(const QString& path, const EReplaceFileError& e);
