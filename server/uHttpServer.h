#pragma once
#include <chrono>
#include <httplib.h>

// cpp-httplib's server with connections handled here: each connection on a
// thread of its own (the pool grows), so that a slow client holds only
// itself; without Nagle's delay, so that a kept-alive client does not wait for
// the delayed ACK; and with a deadline per request, from its first byte to the
// end of its answer, after which the client is cut off.
class THttpServer : public httplib::Server {
public:
    explicit THttpServer(std::chrono::milliseconds deadline);

    // Called by a handler: the connection ends after this answer, because the
    // rest of the request stays unread.
    static void CloseAfterAnswer();
    // listen_after_bind with a long queue of connections not yet accepted, so
    // that a burst of connections is not delayed by retried handshakes.
    bool ListenAfterBind();
    // Called by a handler: the connection ends without an answer (the client
    // broke off or ran out of time).
    static void Cut();
    // Called by a handler whose body could not be read: whether the client is
    // still there in time, so that the body itself was broken (a bad chunk size).
    static bool ClientStillThere();

private:
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds FDeadline;
};
