#include "server/uRawFaultServer.h"
#include "platform/uFileDescriptor.h"
#include <QByteArray>
#include <QList>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reads the header block and then up to bodyLimit bytes of the body.
void ReadRequest(int fd, qint64 bodyLimit)
{
    QByteArray data;
    char buffer[4096];
    qsizetype headerEnd = -1;
    while (headerEnd < 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        data.append(buffer, n);
        headerEnd = data.indexOf("\r\n\r\n");
        if (data.size() > 65536)
            return;
    }
    qint64 length = 0;
    for (const QByteArray& line : data.left(headerEnd).split('\n')) {
        const QByteArray l = line.trimmed().toLower();
        if (l.startsWith("content-length:"))
            length = l.mid(15).trimmed().toLongLong();
    }
    const qint64 wanted = qMin(length, bodyLimit);
    qint64 have = data.size() - (headerEnd + 4);
    while (have < wanted) {
        const ssize_t n = ::recv(fd, buffer, size_t(qMin<qint64>(sizeof buffer, wanted - have)), 0);
        if (n <= 0)
            return;
        have += n;
    }
}

void Serve(int fd, const QString& mode)
{
    const QByteArray xmlStart = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<login>\r\n  <session-id>";
    if (mode == QLatin1String("reset-during-upload")) {
        ReadRequest(fd, 1000);
        linger hard{1, 0}; // close with RST
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        return;
    }
    ReadRequest(fd, INT64_MAX);
    if (mode == QLatin1String("close-before-answer"))
        return;
    if (mode == QLatin1String("reset-in-answer")) {
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 1000\r\n\r\n" + xmlStart);
        linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        return;
    }
    if (mode == QLatin1String("endless-chunked") || mode == QLatin1String("endless-eof")) {
        // An answer without end, until the client gives up.
        const bool chunked = mode == QLatin1String("endless-chunked");
        SendAll(fd, chunked ? "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n"
                            : "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n");
        const QByteArray piece(64 * 1024, 'x');
        const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        while (SendAll(fd, chunked ? chunk : piece)) {}
        return;
    }
    if (mode == QLatin1String("huge-header"))
        SendAll(fd, "HTTP/1.1 200 OK\r\nX-Huge: " + QByteArray(300 * 1024, 'h') +
                        "\r\nContent-Type: text/xml\r\nContent-Length: 0\r\n\r\n");
    else if (mode == QLatin1String("close-in-headers"))
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n");
    else if (mode == QLatin1String("cut-answer"))
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 1000\r\n\r\n" + xmlStart);
    else if (mode == QLatin1String("cut-answer-eof"))
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + xmlStart + "abc");
    else if (mode == QLatin1String("refuse-proxy-auth"))
        SendAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"nivora-test\"\r\n"
                    "Content-Length: 0\r\nConnection: close\r\n\r\n");
    else if (mode == QLatin1String("bad-status-line"))
        SendAll(fd, "HTTP/1.1 abc Komisch\r\nContent-Type: text/xml\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    ::shutdown(fd, SHUT_WR);
    char drain[256];
    while (::recv(fd, drain, sizeof drain, 0) > 0) {}
}

} // namespace

int RunRawFaultServer(const QString& host, int port, const QString& mode)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1) {
        std::fprintf(stderr, "nivora-migration-server: --fault needs an IPv4 address as --host\n");
        return 2;
    }
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
        std::perror("nivora-migration-server: bind");
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("%d\n", int(ntohs(address.sin_port)));
    std::fflush(stdout);
    for (;;) {
        const TFileDescriptor fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd.IsOpen())
            continue;
        Serve(fd.Get(), mode);
    }
}
