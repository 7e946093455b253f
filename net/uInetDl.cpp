#include "net/uInetDl.h"
#include "net/uCurlLibrary.h"
#include "net/uInetPrompts.h"
#include "net/uInternetDial.h"
#include "platform/uBackgroundCommit.h"
#include "platform/uCodePage.h"
#include "platform/uReplacingFile.h"
#include "platform/uSharedLibrary.h"
#include "platform/uTempFile.h"
#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsConnectionCode(quint32 code)
{
    using namespace WinInetError;
    return code == NameNotResolved || code == CannotConnect || code == ConnectionAborted || code == ConnectionReset ||
           code == Disconnected;
}

// The WinInet code for a curl failure; curl's own code where none fits.
quint32 WinInetCodeOf(CURLcode rc)
{
    using namespace WinInetError;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return NameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return Timeout;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return ConnectionAborted;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return ConnectionReset;
    default:
        return quint32(rc);
    }
}

[[noreturn]] void RaiseSystemError(quint32 code, const QString& fallbackText)
{
    QString text = WinInetErrorText(code);
    if (text.isEmpty())
        text = fallbackText;
    if (IsConnectionCode(code))
        throw EWinInetConnectionError(code, text);
    throw EWinInetUnknownError(code, text);
}

QString ProxySetting(bool secure)
{
    const char* names[] = {secure ? "https_proxy" : "http_proxy", secure ? "HTTPS_PROXY" : "HTTP_PROXY", "all_proxy",
                           "ALL_PROXY"};
    for (const char* name : names) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// The limits that end an exchange which cannot connect or barely moves; the stall
// time is watched by the progress callback.
void SetTimeouts(CURL* curl, const TTransferTimeouts& timeouts)
{
    CurlLibrary().EasySetopt(curl, CURLOPT_CONNECTTIMEOUT, long(timeouts.ConnectSeconds));
    CurlLibrary().EasySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, long(timeouts.SlowBytesPerSecond));
    CurlLibrary().EasySetopt(curl, CURLOPT_LOW_SPEED_TIME, long(timeouts.SlowSeconds));
}

} // namespace

QString WinInetErrorText(quint32 code)
{
    using namespace WinInetError;
    switch (code) {
    case 0:
        return {};
    case Timeout:
        return QCoreApplication::translate("TWinInetTransfer",
                                           "Die Zeit f\u00fcr die Verbindung zum Server ist abgelaufen");
    case NameNotResolved:
        return QCoreApplication::translate("TWinInetTransfer",
                                           "Der Name des Servers konnte nicht aufgel\u00f6st werden");
    case CannotConnect:
        return QCoreApplication::translate("TWinInetTransfer",
                                           "Es konnte keine Verbindung mit dem Server hergestellt werden");
    case ConnectionAborted:
        return QCoreApplication::translate("TWinInetTransfer", "Die Verbindung mit dem Server wurde abgebrochen");
    case ConnectionReset:
        return QCoreApplication::translate("TWinInetTransfer", "Die Verbindung mit dem Server wurde zur\u00fc"
                                                               "ckgesetzt");
    case Disconnected:
        return QCoreApplication::translate("TWinInetTransfer", "Die Verbindung mit dem Internet wurde getrennt");
    default:
        return {};
    }
}

// What one Send shares with the curl callbacks.
struct TWinInetTransfer::TState {
    TState(TWinInetTransfer* self, CURL* curl) : Self(self), Curl(curl), Total(self->FBodySize) {}

    TWinInetTransfer* Self;
    CURL* Curl;
    qint64 Total;
    qint64 Sent = 0;
    quint32 Received = 0;
    qint64 AllReceived = 0; // body bytes of every answer, 200 or not
    bool HeaderBlockDone = false;
    bool HeadersFired = false;
    bool Started = false;
    bool Stalled = false;
    std::exception_ptr Failure;
    curl_off_t LastUp = -1;
    curl_off_t LastDown = -1;
    std::chrono::steady_clock::time_point LastMove = std::chrono::steady_clock::now();

    void Status(quint32 status)
    {
        if (Self->OnStatus)
            Self->OnStatus(Self->Context, status);
    }

    // Runs an owner's event inside a curl callback: nothing may unwind through curl.
    template <typename F>
    bool Guard(F&& fn)
    {
        if (Failure)
            return false;
        try {
            fn();
            return true;
        } catch (...) {
            Failure = std::current_exception();
            return false;
        }
    }

    long ResponseCode() const
    {
        long code = 0;
        CurlLibrary().EasyGetinfo(Curl, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    void FireHeaders()
    {
        HeadersFired = true;
        if (!Self->OnHeaders)
            return;
        curl_off_t length = -1;
        CurlLibrary().EasyGetinfo(Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        const char* type = nullptr;
        CurlLibrary().EasyGetinfo(Curl, CURLINFO_CONTENT_TYPE, &type);
        const qint32 contentLength = (length < 0 || length > INT32_MAX) ? 0 : qint32(length);
        Self->OnHeaders(contentLength, type ? QString::fromLatin1(type) : QString(), QString::number(ResponseCode()));
    }

    // The body comes from the body file, its size announced.
    void AttachBodySource()
    {
        CurlLibrary().EasySetopt(Curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Total));
        CurlLibrary().EasySetopt(Curl, CURLOPT_UPLOAD_BUFFERSIZE, long(UploadBufferSize));
        CurlLibrary().EasySetopt(Curl, CURLOPT_READFUNCTION, &TState::Read);
        CurlLibrary().EasySetopt(Curl, CURLOPT_READDATA, this);
    }

    // The header block is watched for its end, a 200 answer's body goes to the owner.
    void AttachAnswerCapture()
    {
        CurlLibrary().EasySetopt(Curl, CURLOPT_HEADERFUNCTION, &TState::Header);
        CurlLibrary().EasySetopt(Curl, CURLOPT_HEADERDATA, this);
        CurlLibrary().EasySetopt(Curl, CURLOPT_WRITEFUNCTION, &TState::Write);
        CurlLibrary().EasySetopt(Curl, CURLOPT_WRITEDATA, this);
    }

    // Resolving, connecting and sending reach OnStatus.
    void AttachStatusEvents()
    {
        CurlLibrary().EasySetopt(Curl, CURLOPT_RESOLVER_START_FUNCTION, &TState::ResolverStart);
        CurlLibrary().EasySetopt(Curl, CURLOPT_RESOLVER_START_DATA, this);
        CurlLibrary().EasySetopt(Curl, CURLOPT_OPENSOCKETFUNCTION, &TState::OpenSocket);
        CurlLibrary().EasySetopt(Curl, CURLOPT_OPENSOCKETDATA, this);
        CurlLibrary().EasySetopt(Curl, CURLOPT_PREREQFUNCTION, &TState::PreRequest);
        CurlLibrary().EasySetopt(Curl, CURLOPT_PREREQDATA, this);
    }

    void AttachStallWatch()
    {
        CurlLibrary().EasySetopt(Curl, CURLOPT_NOPROGRESS, 0L);
        CurlLibrary().EasySetopt(Curl, CURLOPT_XFERINFOFUNCTION, &TState::Progress);
        CurlLibrary().EasySetopt(Curl, CURLOPT_XFERINFODATA, this);
    }

    // What the answer left behind; curl's result is the caller's to add.
    TExchangeEnd End() const
    {
        TExchangeEnd end;
        end.Status = ResponseCode();
        CurlLibrary().EasyGetinfo(Curl, CURLINFO_HTTP_CONNECTCODE, &end.ConnectStatus);
        end.HeaderBlockDone = HeaderBlockDone;
        end.Stalled = Stalled;
        curl_off_t length = -1;
        CurlLibrary().EasyGetinfo(Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        end.DeclaredLength = length;
        end.Received = qint64(Received);
        return end;
    }

    // Fills curl's whole upload buffer (few large socket writes), while the owner
    // still hears of every UploadChunk boundary the body passes, and of its end.
    static size_t Read(char* buffer, size_t size, size_t count, void* user)
    {
        auto* s = static_cast<TState*>(user);
        const qint64 wanted = qMin(qint64(size * count), s->Total - s->Sent);
        if (wanted <= 0)
            return 0;
        const qint64 got = s->Self->FBodyFd.ReadFull(buffer, wanted);
        if (got != wanted) {
            const QString reason =
                got < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("file is shorter than before");
            s->Failure = std::make_exception_ptr(Exception(QStringLiteral("Cannot read the request body: ") + reason));
            return CURL_READFUNC_ABORT;
        }
        const qint64 before = s->Sent;
        s->Sent += got;
        const bool ok = s->Guard([&] {
            if (s->Self->OnSendProgress) {
                for (qint64 at = (before / UploadChunk + 1) * UploadChunk; at < s->Sent; at += UploadChunk)
                    s->Self->OnSendProgress(quint64(at), quint64(s->Total));
                if (s->Sent % UploadChunk == 0 || s->Sent == s->Total)
                    s->Self->OnSendProgress(quint64(s->Sent), quint64(s->Total));
            }
            if (s->Sent == s->Total)
                s->Status(InternetStatus::RequestSent);
        });
        return ok ? size_t(got) : CURL_READFUNC_ABORT;
    }

    static size_t Header(char* buffer, size_t size, size_t count, void* user)
    {
        auto* s = static_cast<TState*>(user);
        const size_t bytes = size * count;
        const QByteArrayView line(buffer, qsizetype(bytes));
        if (line.startsWith("HTTP/"))
            s->HeaderBlockDone = false;
        else if (line == "\r\n" || line == "\n")
            s->HeaderBlockDone = true;
        return bytes;
    }

    static size_t Write(char* buffer, size_t size, size_t count, void* user)
    {
        auto* s = static_cast<TState*>(user);
        const size_t bytes = size * count;
        // An endless answer, or a huge one, ends here, whatever its status.
        s->AllReceived += qint64(bytes);
        if (s->AllReceived > MaxAnswerBytes) {
            s->Failure = std::make_exception_ptr(EWinInetUnknownError(
                WinInetError::InvalidServerResponse,
                QCoreApplication::translate("TWinInetTransfer",
                                            "Die Antwort des Servers ist l\u00e4nger als %1 MiB; die \u00dc"
                                            "bertragung wurde beendet")
                    .arg(MaxAnswerBytes / (1024 * 1024))));
            return 0;
        }
        if (s->ResponseCode() != 200)
            return bytes; // only a 200 answer reaches the owner
        const bool ok = s->Guard([&] {
            if (!s->HeadersFired)
                s->FireHeaders();
            size_t done = 0;
            while (done < bytes) {
                const qint32 piece = qint32(qMin<size_t>(bytes - done, size_t(DownloadChunk)));
                s->Received += quint32(piece);
                if (s->Self->OnData)
                    s->Self->OnData(buffer + done, piece, false);
                if (s->Self->OnReceiveProgress)
                    s->Self->OnReceiveProgress(s->Received);
                done += size_t(piece);
            }
        });
        return ok ? bytes : 0;
    }

    static int ResolverStart(void*, void*, void* user)
    {
        auto* s = static_cast<TState*>(user);
        return s->Guard([&] { s->Status(InternetStatus::ResolvingName); }) ? 0 : 1;
    }

    static curl_socket_t OpenSocket(void* user, curlsocktype, struct curl_sockaddr* address)
    {
        auto* s = static_cast<TState*>(user);
        if (!s->Guard([&] { s->Status(InternetStatus::ConnectingToServer); }))
            return CURL_SOCKET_BAD;
        const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        // Little of the body waits unsent in the kernel, so that the upload's
        // progress is what went out on the line rather than what was queued (a
        // send buffer grows to megabytes); what is in flight is not limited.
        if (fd != CURL_SOCKET_BAD && address->socktype == SOCK_STREAM) {
            const int unsentBytes = UnsentBodyBytes;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsentBytes, sizeof unsentBytes);
        }
        return fd;
    }

    static int PreRequest(void* user, char*, char*, int, int)
    {
        auto* s = static_cast<TState*>(user);
        s->Started = true;
        s->LastMove = std::chrono::steady_clock::now();
        const bool ok = s->Guard([&] {
            s->Status(InternetStatus::SendingRequest);
            if (s->Total == 0)
                s->Status(InternetStatus::RequestSent);
        });
        return ok ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
    }

    // Aborts when no byte moved for the stall time (counted from the request's start).
    static int Progress(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow)
    {
        auto* s = static_cast<TState*>(user);
        if (s->Failure)
            return 1;
        const auto now = std::chrono::steady_clock::now();
        if (!s->Started || downNow != s->LastDown || upNow != s->LastUp) {
            s->LastDown = downNow;
            s->LastUp = upNow;
            s->LastMove = now;
            return 0;
        }
        if (now - s->LastMove >= std::chrono::seconds(s->Self->FSettings.Timeouts.StallSeconds)) {
            s->Stalled = true;
            return 1;
        }
        return 0;
    }
};

// The curl handle of one exchange, with the header list and error buffer it points to.
struct TWinInetTransfer::TCurlHandle {
    CURL* Curl = nullptr;
    curl_slist* Headers = nullptr;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};

    TCurlHandle()
    {
        const QString failed = QStringLiteral("Die \u00dcbertragung konnte nicht vorbereitet werden");
        try {
            Curl = CurlLibrary().EasyInit(); // the first handle loads libcurl
        } catch (const ESharedLibraryError& e) {
            throw EWinInetUnknownError(quint32(CURLE_FAILED_INIT), failed + QStringLiteral(" (%1)").arg(e.Message()));
        }
        if (!Curl)
            throw EWinInetUnknownError(quint32(CURLE_FAILED_INIT), failed);
        CurlLibrary().EasySetopt(Curl, CURLOPT_ERRORBUFFER, ErrorBuffer);
    }
    ~TCurlHandle()
    {
        CurlLibrary().EasyCleanup(Curl);
        CurlLibrary().SlistFreeAll(Headers);
    }
    TCurlHandle(const TCurlHandle&) = delete;
    TCurlHandle& operator=(const TCurlHandle&) = delete;
};

QString PreviewWriteFailure(const QString& path, const EReplaceFileError& e)
{
    switch (e.Reason()) {
    case EReplaceFileError::TReason::Link:
        return QCoreApplication::translate("TWinInetTransfer", "Die Vorschau %1 ist eine symbolische Verkn\u00fc"
                                                               "pfung; sie wird nicht \u00fc"
                                                               "berschrieben")
            .arg(path);
    case EReplaceFileError::TReason::NotRegular:
        return QCoreApplication::translate("TWinInetTransfer", "Die Vorschau %1 ist keine gew\u00f6"
                                                               "hnliche Datei; sie wird nicht \u00fc"
                                                               "berschrieben")
            .arg(path);
    case EReplaceFileError::TReason::NotWritable:
        return QCoreApplication::translate("TWinInetTransfer", "Die Vorschau %1 ist schreibgesch\u00fctzt").arg(path);
    case EReplaceFileError::TReason::System:
        break;
    }
    return QCoreApplication::translate("TWinInetTransfer", "Die Vorschau %1 kann nicht geschrieben werden: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(e.Error())));
}

// libcurl is loaded by the first exchange (CurlLibrary), not here: a preview never needs it.
TWinInetTransfer::TWinInetTransfer(void* context, const TTransferSettings& settings)
    : Context(context), FSettings(settings)
{
}

TWinInetTransfer::~TWinInetTransfer()
{
    CloseHandles();
    DeleteBodyFile();
    FProxyPassword.fill('\0');
}

void TWinInetTransfer::Open(const QString& contentType)
{
    if (PreviewFile.isEmpty() && FSettings.Connectivity->WorkingOffline()) {
        const QString url = (Secure ? QStringLiteral("https://") : QStringLiteral("http://")) + Host + Path;
        if (!AskGoOnlineOnGuiThread(*FSettings.OfflinePrompt, url) || !FSettings.Connectivity->GoOnline())
            throw EOfflineException();
    }
    FContentType = contentType;
    FProxyAttempts = 0;
    CreateBodyFile();
}

void TWinInetTransfer::CreateBodyFile()
{
    DeleteBodyFile();
    if (!PreviewFile.isEmpty()) {
        // A preview goes straight into its file (beside the target, renamed when
        // whole): the document is written once, not copied from a body file.
        try {
            FPreviewOut = std::make_unique<TReplacingFile>(PreviewFile);
        } catch (const EReplaceFileError& e) {
            throw Exception(PreviewWriteFailure(PreviewFile, e));
        }
        return;
    }
    // The login body holds the password: owner-only, and no name left to find.
    TTempFile file = CreateTempFile(QStringLiteral("nvul"));
    ::unlink(QFile::encodeName(file.Path).constData());
    FBodyFd = std::move(file.Fd);
    FBodySize = 0;
}

void TWinInetTransfer::DeleteBodyFile()
{
    FBodyFd.Close();
    FPreviewOut.reset(); // an unfinished preview leaves the earlier one as it was
    FBodySize = 0;
    WipeBodyBuffer();
}

void TWinInetTransfer::WriteText(const QString& text)
{
    WriteAnsi(ToAnsi(text));
}

void TWinInetTransfer::WriteAnsi(QByteArrayView bytes)
{
    if (!BodyOpen())
        throw Exception(QStringLiteral("The request body is not open"));
    // Documents arrive a line at a time: collected, so that the file sees few large writes.
    FBodyBuffer.append(bytes);
    FBodySize += bytes.size();
    if (FBodyBuffer.size() >= BodyBufferSize)
        FlushBody();
}

bool TWinInetTransfer::BodyOpen() const
{
    return FBodyFd.IsOpen() || FPreviewOut != nullptr;
}

void TWinInetTransfer::FlushBody()
{
    if (FPreviewOut) {
        try {
            FPreviewOut->Write(FBodyBuffer.constData(), FBodyBuffer.size());
        } catch (const EReplaceFileError& e) {
            throw Exception(PreviewWriteFailure(PreviewFile, e));
        }
        FBodyBuffer.resize(0);
        return;
    }
    if (!FBodyFd.WriteAll(FBodyBuffer.constData(), FBodyBuffer.size()))
        throw Exception(QStringLiteral("Cannot write the request body: ") +
                        QString::fromLocal8Bit(std::strerror(errno)));
    WipeBodyBuffer();
}

void TWinInetTransfer::WipeBodyBuffer()
{
    // The login body holds the password.
    std::fill(FBodyBuffer.begin(), FBodyBuffer.end(), '\0');
    FBodyBuffer.resize(0);
}

void TWinInetTransfer::WritePreview()
{
    if (OnSendProgress)
        OnSendProgress(0, quint64(FBodySize));
    FlushBody();
    try {
        if (CommitPreviewInBackground)
            FPreviewCommit = std::make_unique<TBackgroundCommit>(std::move(FPreviewOut));
        else
            FPreviewOut->Commit();
    } catch (const EReplaceFileError& e) {
        throw Exception(PreviewWriteFailure(PreviewFile, e));
    }
    if (OnSendProgress)
        OnSendProgress(quint64(FBodySize), quint64(FBodySize));
}

std::unique_ptr<TBackgroundCommit> TWinInetTransfer::TakePreviewCommit()
{
    return std::move(FPreviewCommit);
}

void TWinInetTransfer::CloseHandles()
{
    // curl handles live only inside Send; nothing stays open between calls.
}

bool TWinInetTransfer::Send()
{
    const bool again = SendOnce();
    if (again)
        CreateBodyFile(); // the owner writes the whole document again
    return again;
}

TExchangeOutcome JudgeExchange(const TExchangeEnd& end)
{
    long status = end.Status;
    // A proxy that refused the tunnel (https): its answer is the one that counts.
    if (status == 0 && end.ConnectStatus != 0 && end.ConnectStatus / 100 != 2)
        status = end.ConnectStatus;
    if (end.HeaderBlockDone && status != 0 && status != 200) {
        if (status == EWinInetProtocolError::ProxyAuthenticationRequired)
            return TExchangeOutcome::ProxyAuthenticationRequired;
        throw EWinInetProtocolError(qint32(status));
    }
    if (end.Stalled)
        RaiseSystemError(WinInetError::Timeout, QString());
    // A status line curl could not read (not a number, no HTTP version it knows):
    // the address is always http or https, so the protocol complaint is about the reply.
    const auto rc = CURLcode(end.CurlResult);
    if ((rc == CURLE_UNSUPPORTED_PROTOCOL && status == 0) || rc == CURLE_WEIRD_SERVER_REPLY)
        throw EWinInetProtocolError(EWinInetProtocolError::UnreadableStatus);
    // curl tells a header line above its limit as "out of memory".
    if (rc == CURLE_OUT_OF_MEMORY && !end.HeaderBlockDone)
        throw EWinInetUnknownError(
            WinInetError::InvalidServerResponse,
            QCoreApplication::translate("TWinInetTransfer", "Die Antwort des Servers hat eine zu lange Kopfzeile"));
    if (rc != CURLE_OK)
        RaiseSystemError(WinInetCodeOf(rc), QStringLiteral("\u00dcbertragungsfehler (%1)").arg(end.CurlErrorText));
    if (!end.HeaderBlockDone)
        RaiseSystemError(WinInetError::ConnectionAborted, QString()); // cut inside the header block
    if (end.DeclaredLength >= 0 && end.Received != end.DeclaredLength)
        return TExchangeOutcome::AnswerCut;
    return TExchangeOutcome::Answered;
}

bool TWinInetTransfer::AskProxyCredentials()
{
    if (FProxyAttempts >= MaxProxyAttempts)
        throw EWinInetProtocolError(EWinInetProtocolError::ProxyAuthenticationRequired);
    ++FProxyAttempts;
    const auto credentials =
        AskProxyCredentialsOnGuiThread(*FSettings.ProxyPrompt, ProxySetting(Secure), FProxyAttempts);
    if (!credentials)
        throw EProxyLoginCancelled();
    FProxyUser = credentials->User.toUtf8();
    FProxyPassword.fill('\0');
    FProxyPassword = credentials->Password.toUtf8();
    return true;
}

bool TWinInetTransfer::SendOnce()
{
    if (!BodyOpen())
        throw Exception(QStringLiteral("The request body is not open"));

    // The body file goes away whatever happens below.
    struct TBodyGuard {
        TWinInetTransfer* Self;
        ~TBodyGuard() { Self->DeleteBodyFile(); }
    } bodyGuard{this};

    if (FPreviewOut) {
        WritePreview();
        return false;
    }
    RewindBody();
    if (OnSendProgress)
        OnSendProgress(0, quint64(FBodySize));

    TCurlHandle handle;
    TState state(this, handle.Curl);
    SetUpExchange(handle, state);
    const TExchangeEnd end = PerformExchange(handle, state);
    return FinishExchange(JudgeExchange(end), state);
}

void TWinInetTransfer::RewindBody()
{
    FlushBody();
    if (::lseek(FBodyFd.Get(), 0, SEEK_SET) < 0)
        throw Exception(QStringLiteral("Cannot rewind the request body: ") +
                        QString::fromLocal8Bit(std::strerror(errno)));
}

void TWinInetTransfer::SetUpExchange(TCurlHandle& handle, TState& state) const
{
    SetRequest(handle);
    state.AttachBodySource();
    state.AttachAnswerCapture();
    state.AttachStatusEvents();
    state.AttachStallWatch();
    SetTimeouts(handle.Curl, FSettings.Timeouts);
    SetProxyCredentials(handle);
}

// The POST to the server's address with the request's headers.
void TWinInetTransfer::SetRequest(TCurlHandle& handle) const
{
    CURL* curl = handle.Curl;
    // curl copies text options; the header list it only points to.
    const QByteArray url =
        (Secure ? QByteArrayLiteral("https://") : QByteArrayLiteral("http://")) + ToAnsi(Host) + ToAnsi(Path);
    CurlLibrary().EasySetopt(curl, CURLOPT_URL, url.constData());
    CurlLibrary().EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    CurlLibrary().EasySetopt(curl, CURLOPT_PATH_AS_IS, 1L);
    CurlLibrary().EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    CurlLibrary().EasySetopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    CurlLibrary().EasySetopt(curl, CURLOPT_USERAGENT, "NivoraMigration");
    const QByteArray contentType = "Content-Type: " + ToAnsi(FContentType);
    handle.Headers = CurlLibrary().SlistAppend(handle.Headers, contentType.constData());
    handle.Headers = CurlLibrary().SlistAppend(handle.Headers, "Expect:");
    handle.Headers = CurlLibrary().SlistAppend(handle.Headers, "Accept:");
    handle.Headers = CurlLibrary().SlistAppend(handle.Headers, "Pragma: no-cache");
    CurlLibrary().EasySetopt(curl, CURLOPT_HTTPHEADER, handle.Headers);
    CurlLibrary().EasySetopt(curl, CURLOPT_POST, 1L);
}

// After a 407: the credentials the user gave for the proxy.
void TWinInetTransfer::SetProxyCredentials(TCurlHandle& handle) const
{
    CURL* curl = handle.Curl;
    if (FProxyUser.isEmpty() && FProxyPassword.isEmpty())
        return;
    // A user name or password written into the proxy setting would win over the answer.
    QUrl proxy = QUrl::fromUserInput(ProxySetting(Secure));
    if (proxy.isValid() && !proxy.userInfo().isEmpty()) {
        proxy.setUserInfo(QString());
        CurlLibrary().EasySetopt(curl, CURLOPT_PROXY, proxy.toEncoded().constData());
    }
    CurlLibrary().EasySetopt(curl, CURLOPT_PROXYUSERNAME, FProxyUser.constData());
    CurlLibrary().EasySetopt(curl, CURLOPT_PROXYPASSWORD, FProxyPassword.constData());
    CurlLibrary().EasySetopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
}

// Runs the exchange; an owner's event that failed inside curl fails here.
TExchangeEnd TWinInetTransfer::PerformExchange(TCurlHandle& handle, TState& state)
{
    const CURLcode rc = CurlLibrary().EasyPerform(handle.Curl);
    if (state.Failure)
        std::rethrow_exception(state.Failure);
    TExchangeEnd end = state.End();
    end.CurlResult = int(rc);
    end.CurlErrorText =
        QString::fromLocal8Bit(handle.ErrorBuffer[0] ? handle.ErrorBuffer : CurlLibrary().EasyStrerror(rc));
    return end;
}

bool TWinInetTransfer::FinishExchange(TExchangeOutcome outcome, TState& state)
{
    if (outcome == TExchangeOutcome::ProxyAuthenticationRequired)
        return AskProxyCredentials();
    if (!state.HeadersFired)
        state.FireHeaders();
    if (outcome == TExchangeOutcome::AnswerCut)
        RaiseSystemError(WinInetError::ConnectionAborted, QString());
    if (OnData)
        OnData("", 0, true);
    if (OnReceiveProgress)
        OnReceiveProgress(state.Received);
    return false;
}
