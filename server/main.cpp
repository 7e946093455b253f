// nivora-migration-server: a small reference migration server over plain HTTP.
#include "uAccounts.h"
#include "uMigrationServer.h"
#include "uRawFaultServer.h"
#include "uServerOptions.h"
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <httplib.h>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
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

    httplib::Server server;
    server.set_payload_max_length(size_t(options.MaxBody));
    server.set_read_timeout(30, 0);
    server.set_write_timeout(30, 0);

    auto send = [](httplib::Response& res, const TMigrationService::TReply& reply) {
        res.status = reply.Status;
        res.set_content(reply.Body.constData(), size_t(reply.Body.size()), reply.ContentType.constData());
    };

    server.Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
        if (!proxyCredentials.empty() && req.get_header_value("Proxy-Authorization") != proxyCredentials) {
            res.status = 407;
            res.set_header("Proxy-Authenticate", "Basic realm=\"nivora-test\"");
            res.set_content("proxy authentication required\n", "text/plain");
            service.Journal("POST", QByteArray::fromStdString(req.target), res.status, qsizetype(req.body.size()));
            return;
        }
        if (options.DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options.DelayMs));
        if (options.Status != 0) {
            res.status = options.Status;
            res.set_content("status set by --status\n", "text/plain");
            service.Journal("POST", QByteArray::fromStdString(req.target), res.status, qsizetype(req.body.size()));
            return;
        }
        if (!options.AnswerFile.isEmpty()) {
            res.set_content(cannedAnswer.constData(), size_t(cannedAnswer.size()), "text/xml");
            service.Journal("POST", QByteArray::fromStdString(req.target), res.status, qsizetype(req.body.size()));
            return;
        }
        send(res, service.HandlePost(QByteArray::fromStdString(req.target), QByteArray::fromStdString(req.body)));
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
    return server.listen_after_bind() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const TServerOptions options = TServerOptions::Parse(app.arguments());
        if (options.Help) {
            std::fputs(TServerOptions::Usage(), stdout);
            return 0;
        }
        if (!options.AddAccountFile.isEmpty())
            return AddAccount(options);
        if (!options.Fault.isEmpty())
            return RunRawFaultServer(options.Host, options.Port, options.Fault);
        return Serve(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nivora-migration-server: %s\n%s", e.what(), TServerOptions::Usage());
        return 2;
    }
}
