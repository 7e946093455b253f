#include "server/uHttpServer.h"
#include "platform/uFileDescriptor.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// More connections than this wait in the accept queue; it keeps descriptors
// below the select() limit that cpp-httplib checks for.
constexpr int MaxConnections = 512;
// How long the unread rest of a refused request is read away after the
// answer, so that closing does not reset the connection before the client
// has read the answer.
constexpr milliseconds DrainTime{1000};
// A request's header block may hold this much, in at most this many lines.
constexpr size_t MaxHeaderBytes = 64 * 1024;
constexpr size_t MaxHeaderLines = 100;

// Whether each Content-Length of a header block is a plain decimal number.
bool LengthsAreNumbers(const std::string& block)
{
    size_t at = 0;
    while (at < block.size()) {
        size_t end = block.find('\n', at);
        if (end == std::string::npos)
            end = block.size();
        std::string line = block.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (name != "content-length")
            continue;
        std::string value = line.substr(colon + 1);
        const size_t first = value.find_first_not_of(" \t");
        const size_t last = value.find_last_not_of(" \t\r");
        value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        if (value.empty() || value.size() > 18 ||
            !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
    }
    return true;
}

// A pool that starts another thread whenever a connection would otherwise
// wait for one, up to MaxConnections; threads are kept for later connections.
class TGrowingPool : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override
    {
        std::lock_guard lock(FMutex);
        FJobs.push_back(std::move(fn));
        if (FJobs.size() > FIdle && FWorkers.size() < size_t(MaxConnections))
            FWorkers.emplace_back([this] { Work(); });
        else
            FChanged.notify_one();
    }
    void shutdown() override
    {
        {
            std::lock_guard lock(FMutex);
            FShutdown = true;
        }
        FChanged.notify_all();
        for (std::thread& worker : FWorkers)
            worker.join();
    }

private:
    void Work()
    {
        std::unique_lock lock(FMutex);
        for (;;) {
            ++FIdle;
            FChanged.wait(lock, [this] { return !FJobs.empty() || FShutdown; });
            --FIdle;
            if (FJobs.empty())
                return;
            std::function<void()> job = std::move(FJobs.front());
            FJobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::function<void()>> FJobs;
    std::vector<std::thread> FWorkers;
    size_t FIdle = 0;
    bool FShutdown = false;
};

std::string AddressText(const sockaddr_storage& address, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    return text;
}

// A connection's socket with a read buffer; every wait ends at the deadline
// of the request in progress.
class TSocketStream final : public httplib::Stream {
public:
    TSocketStream(int fd, milliseconds readTimeout, milliseconds writeTimeout)
        : FFd(fd), FReadTimeout(readTimeout), FWriteTimeout(writeTimeout)
    {
    }

    bool CloseAfterAnswer = false;
    bool Cut = false;
    bool Wrote = false;             // something of an answer to the request in progress went out
    bool PeerGone = false;          // the client closed or reset the connection
    mutable bool OutOfTime = false; // the deadline of the request passed

    enum class THeader { Read, Gone, Refused };
    // Reads the next request's header block ahead and keeps it for the parser.
    // Refused: more than MaxHeaderBytes or MaxHeaderLines, or a Content-Length
    // that is no plain number (the parser would wait for a body that never comes).
    THeader ReadAheadHeader()
    {
        size_t searched = 0;
        for (;;) {
            const size_t end = FAhead.find("\r\n\r\n", searched > 3 ? searched - 3 : 0);
            if (end != std::string::npos) {
                const std::string block = FAhead.substr(0, end + 2);
                if (size_t(std::count(block.begin(), block.end(), '\n')) > MaxHeaderLines)
                    return THeader::Refused;
                return LengthsAreNumbers(block) ? THeader::Read : THeader::Refused;
            }
            searched = FAhead.size();
            if (FAhead.size() > MaxHeaderBytes ||
                size_t(std::count(FAhead.begin(), FAhead.end(), '\n')) > MaxHeaderLines)
                return THeader::Refused;
            char piece[4096];
            const ssize_t n = ReadBuffered(piece, sizeof piece);
            if (n <= 0)
                return THeader::Gone;
            FAhead.append(piece, size_t(n));
        }
    }

    void AnswerBadRequest()
    {
        static const char answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        write(answer, sizeof answer - 1);
        CloseAfterAnswer = true;
    }

    // Waits up to idle for the next request; false when none comes.
    bool WaitForRequest(milliseconds idle, const httplib::Server& server)
    {
        if (FBegin < FEnd || FAheadAt < FAhead.size())
            return true;
        const auto end = TClock::now() + idle;
        while (server.is_running()) {
            const auto left = std::chrono::duration_cast<milliseconds>(end - TClock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{FFd, POLLIN, 0};
            const int n = ::poll(&p, 1, int(std::min<milliseconds::rep>(left.count(), 100)));
            if (n != 0)
                return n > 0;
        }
        return false;
    }

    void StartRequest(TClock::time_point deadline)
    {
        FDeadline = deadline;
        OutOfTime = false;
        Wrote = false;
    }

    bool is_readable() const override
    {
        return FAheadAt < FAhead.size() || FBegin < FEnd || Wait(POLLIN, FReadTimeout);
    }
    bool is_writable() const override { return Wait(POLLOUT, FWriteTimeout); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (FAheadAt < FAhead.size()) {
            const size_t n = std::min(size, FAhead.size() - FAheadAt);
            std::copy_n(FAhead.data() + FAheadAt, n, ptr);
            FAheadAt += n;
            if (FAheadAt == FAhead.size()) {
                FAhead.clear();
                FAheadAt = 0;
            }
            return ssize_t(n);
        }
        return ReadBuffered(ptr, size);
    }

    // What read() gives after the header block read ahead: the socket, through FBuffer.
    ssize_t ReadBuffered(char* ptr, size_t size)
    {
        if (FBegin == FEnd) {
            if (!Wait(POLLIN, FReadTimeout))
                return -1;
            if (size >= sizeof FBuffer)
                return Receive(ptr, size);
            const ssize_t n = Receive(FBuffer, sizeof FBuffer);
            if (n <= 0)
                return n;
            FBegin = 0;
            FEnd = size_t(n);
        }
        const size_t n = std::min(size, FEnd - FBegin);
        std::copy_n(FBuffer + FBegin, n, ptr);
        FBegin += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (Cut || !Wait(POLLOUT, FWriteTimeout))
            return -1;
        ssize_t n;
        do
            n = ::send(FFd, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        if (n > 0)
            Wrote = true;
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(FFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = AddressText(address, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = AddressText(address, port);
    }
    socket_t socket() const override { return FFd; }

    // Reads away what the client still sends, for a short while.
    void Drain()
    {
        const auto end = TClock::now() + DrainTime;
        char scratch[65536];
        for (;;) {
            const auto left = std::chrono::duration_cast<milliseconds>(end - TClock::now());
            pollfd p{FFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0 ||
                ::recv(FFd, scratch, sizeof scratch, 0) <= 0)
                return;
        }
    }

private:
    // Waits for events, at most timeout and never past the deadline.
    bool Wait(short events, milliseconds timeout) const
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<milliseconds>(FDeadline - TClock::now());
            if (left.count() <= 0) {
                OutOfTime = true;
                return false;
            }
            pollfd p{FFd, events, 0};
            const int n = ::poll(&p, 1, int(std::min(left, timeout).count()));
            if (n > 0)
                return true;
            if (n == 0 && timeout < left)
                return false;
            if (n < 0 && errno != EINTR)
                return false;
        }
    }

    ssize_t Receive(char* ptr, size_t size)
    {
        ssize_t n;
        do
            n = ::recv(FFd, ptr, size, 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            PeerGone = true;
        return n;
    }

    int FFd;
    milliseconds FReadTimeout;
    milliseconds FWriteTimeout;
    TClock::time_point FDeadline = TClock::now();
    char FBuffer[16384];
    size_t FBegin = 0;
    size_t FEnd = 0;
    std::string FAhead; // a header block read ahead, from FAheadAt on not yet handed to the parser
    size_t FAheadAt = 0;
};

thread_local TSocketStream* CurrentStream = nullptr;

milliseconds Duration(time_t sec, time_t usec)
{
    return milliseconds(sec * 1000 + usec / 1000);
}

} // namespace

THttpServer::THttpServer(std::chrono::milliseconds deadline) : FDeadline(deadline)
{
    new_task_queue = [] { return new TGrowingPool; };
}

void THttpServer::CloseAfterAnswer()
{
    if (CurrentStream)
        CurrentStream->CloseAfterAnswer = true;
}

bool THttpServer::ListenAfterBind()
{
    ::listen(svr_sock_, SOMAXCONN);
    return listen_after_bind();
}

bool THttpServer::ClientStillThere()
{
    return CurrentStream && !CurrentStream->PeerGone && !CurrentStream->OutOfTime;
}

void THttpServer::Cut()
{
    if (CurrentStream)
        CurrentStream->Cut = true;
}

bool THttpServer::process_and_close_socket(socket_t sock)
{
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    TSocketStream stream(sock, Duration(read_timeout_sec_, read_timeout_usec_),
                         Duration(write_timeout_sec_, write_timeout_usec_));
    CurrentStream = &stream;
    bool ok = true;
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
        if (!stream.WaitForRequest(std::chrono::seconds(keep_alive_timeout_sec_), *this))
            break;
        stream.StartRequest(TClock::now() + FDeadline);
        const TSocketStream::THeader header = stream.ReadAheadHeader();
        if (header == TSocketStream::THeader::Gone)
            break;
        if (header == TSocketStream::THeader::Refused) {
            stream.AnswerBadRequest();
            break;
        }
        bool closed = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        // A request the parser gave up on (a bad chunk size) still gets a status line.
        if (!ok && !stream.Wrote && !stream.Cut && !stream.OutOfTime)
            stream.AnswerBadRequest();
        if (!ok || closed || stream.CloseAfterAnswer || stream.Cut || stream.OutOfTime)
            break;
    }
    CurrentStream = nullptr;
    ::shutdown(sock, SHUT_WR);
    if (stream.CloseAfterAnswer && !stream.Cut)
        stream.Drain();
    TFileDescriptor(sock).Close();
    return ok;
}
