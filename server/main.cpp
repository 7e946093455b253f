// nivora-migration-server: a small reference migration server over plain HTTP.
#include "server/uAccounts.h"
#include "server/uHttpServer.h"
#include "server/uMigrationServer.h"
#include "server/uRawFaultServer.h"
#include "server/uServerOptions.h"
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <httplib.h>
#include <iostream>
#include <optional>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <thread>

namespace {

int AddAccount(const TServerOptions& options)
{
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    TAccounts::AddAccount(options.AddAccountFile, options.AddAccountUser, QString::fromStdString(password));
    std::fill(password.begin(), password.end(), '\0');
    return 0;
}

// A declared body above the limit is refused before any of it is read.
bool DeclaredTooLarge(const httplib::Request& req, std::int64_t maxBody)
{
    if (!req.has_header("Content-Length") ||
        strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0)
        return false;
    const std::string text = req.get_header_value("Content-Length");
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    return error == std::errc::result_out_of_range || (error == std::errc() && length > std::uint64_t(maxBody));
}

// --rate-kib: a body is read no faster than the rate, as over a slow link. The
// receive buffer is kept small then, so that little of a body waits unread on
// this side.
class TBodyPace {
public:
    explicit TBodyPace(int rateKib) : FBytesPerSecond(double(rateKib) * 1024) {}

    // Waits until bytes (so far) are due at the rate.
    void Received(qint64 bytes)
    {
        if (FBytesPerSecond <= 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!FStart)
            FStart = now;
        const auto due = *FStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(double(bytes) / FBytesPerSecond));
        if (due > now)
            std::this_thread::sleep_until(due);
    }

    static void KeepReceiveBufferSmall(int sock)
    {
        httplib::default_socket_options(sock);
        const int bytes = 32 * 1024;
        ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }

private:
    double FBytesPerSecond;
    std::optional<std::chrono::steady_clock::time_point> FStart;
};

void TooLarge(const httplib::Request& req, httplib::Response& res)
{
    res.status = 413;
    if (req.get_header_value("Connection") != "close")
        res.set_header("Connection", "close");
    res.set_content("request body too large\n", "text/plain");
    THttpServer::CloseAfterAnswer();
}

int Serve(const TServerOptions& options)
{
    TMigrationService service(options, TAccounts::Load(options.AccountsFile));
    QByteArray cannedAnswer;
    if (!options.AnswerFile.isEmpty()) {
        QFile file(options.AnswerFile);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + options.AnswerFile.toStdString());
        cannedAnswer = file.readAll();
    }
    const std::string proxyCredentials =
        options.ProxyAuth.isEmpty() ? std::string() : "Basic " + options.ProxyAuth.toUtf8().toBase64().toStdString();

    THttpServer server{std::chrono::milliseconds(options.DeadlineMs)};
    server.set_payload_max_length(size_t(options.MaxBody));
    server.set_read_timeout(30, 0);
    server.set_write_timeout(30, 0);
    server.set_keep_alive_max_count(1000);
    if (options.RateKib > 0)
        server.set_socket_options(TBodyPace::KeepReceiveBufferSmall);

    auto send = [](httplib::Response& res, const TMigrationService::TReply& reply) {
        res.status = reply.Status;
        res.set_content(reply.Body.constData(), size_t(reply.Body.size()), reply.ContentType.constData());
    };

    server.set_expect_100_continue_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (!DeclaredTooLarge(req, options.MaxBody))
            return 100;
        TooLarge(req, res);
        return res.status;
    });
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (!DeclaredTooLarge(req, options.MaxBody))
            return httplib::Server::HandlerResponse::Unhandled;
        TooLarge(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });

    server.Post(".*", [&](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
        // The body is counted against the limit as it comes, chunked or not.
        qint64 received = 0;
        bool tooLarge = false;
        TBodyPace pace(options.RateKib);
        const TMigrationService::TBodyReader readBody = [&](const TMigrationService::TBodyPiece& piece) {
            return content([&](const char* data, size_t size) {
                received += qint64(size);
                if (received > options.MaxBody) {
                    tooLarge = true;
                    return false;
                }
                piece(data, size);
                pace.Received(received);
                return true;
            });
        };
        // The client broke off, went over the limit or over the deadline.
        auto abandoned = [&] {
            if (tooLarge)
                return TooLarge(req, res);
            if (THttpServer::ClientStillThere()) {
                res.status = 400; // the body's framing was broken
                res.set_content("bad request body\n", "text/plain");
                THttpServer::CloseAfterAnswer();
                return;
            }
            res.status = 408;
            THttpServer::Cut();
        };
        const QByteArray target = QByteArray::fromStdString(req.target);
        if (!proxyCredentials.empty() && req.get_header_value("Proxy-Authorization") != proxyCredentials) {
            if (!readBody([](const char*, size_t) {}))
                return abandoned();
            res.status = 407;
            res.set_header("Proxy-Authenticate", "Basic realm=\"nivora-test\"");
            res.set_content("proxy authentication required\n", "text/plain");
            service.Journal("POST", target, res.status, received);
            return;
        }
        const bool testAnswer = options.Status != 0 || !options.AnswerFile.isEmpty();
        std::optional<TMigrationService::TReply> reply;
        if (testAnswer ? !readBody([](const char*, size_t) {}) : !(reply = service.HandlePost(target, readBody)))
            return abandoned();
        if (options.DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options.DelayMs));
        if (options.Status != 0) {
            res.status = options.Status;
            res.set_content("status set by --status\n", "text/plain");
            service.Journal("POST", target, res.status, received);
            return;
        }
        if (!options.AnswerFile.isEmpty()) {
            res.set_content(cannedAnswer.constData(), size_t(cannedAnswer.size()), "text/xml");
            service.Journal("POST", target, res.status, received);
            return;
        }
        send(res, *reply);
    });
    server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        send(res, service.HandleGet(QByteArray::fromStdString(req.target)));
    });
    const std::string host = options.Host.toStdString();
    int port = options.Port;
    if (port == 0) {
        port = server.bind_to_any_port(host);
    } else if (!server.bind_to_port(host, port)) {
        port = -1;
    }
    if (port < 0)
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(options.Port));
    std::printf("%d\n", port);
    std::fflush(stdout);
    return server.ListenAfterBind() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TServerOptions options;
    try {
        options = TServerOptions::Parse(app.arguments());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nivora-migration-server: %s\nmore with: nivora-migration-server --help\n", e.what());
        return 2;
    }
    if (options.Help) {
        std::fputs(TServerOptions::Usage().toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    try {
        if (!options.AddAccountFile.isEmpty())
            return AddAccount(options);
        if (!options.Fault.isEmpty())
            return RunRawFaultServer(options.Host, options.Port, options.Fault);
        return Serve(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nivora-migration-server: %s\n", e.what());
        return 1;
    }
}
