// How the end of an exchange turns into the transfer's outcome or exception,
// without a server: every case that a real peer can produce.
#include "net/uInetDl.h"
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

TExchangeEnd Answer(long status, qint64 declared = -1, qint64 received = 0)
{
    TExchangeEnd end;
    end.Status = status;
    end.HeaderBlockDone = true;
    end.DeclaredLength = declared;
    end.Received = received;
    return end;
}

TExchangeEnd Failed(CURLcode rc, bool headerBlockDone = false)
{
    TExchangeEnd end;
    end.CurlResult = int(rc);
    end.CurlErrorText = QString::fromLatin1(curl_easy_strerror(rc));
    end.HeaderBlockDone = headerBlockDone;
    return end;
}

// "protocol 404", "connection 12030", "unknown 12002", or the outcome's name.
std::string Judged(const TExchangeEnd& end)
{
    try {
        switch (JudgeExchange(end)) {
        case TExchangeOutcome::Answered:
            return "answered";
        case TExchangeOutcome::ProxyAuthenticationRequired:
            return "proxy authentication";
        case TExchangeOutcome::AnswerCut:
            return "answer cut";
        }
    } catch (const EWinInetProtocolError& e) {
        return "protocol " + std::to_string(e.StatusCode);
    } catch (const EWinInetConnectionError& e) {
        return "connection " + std::to_string(e.ErrorCode);
    } catch (const EWinInetUnknownError& e) {
        return "unknown " + std::to_string(e.ErrorCode);
    }
    return "nothing";
}

} // namespace

TEST(ExchangeJudge, EveryEndHasItsOutcomeOrException)
{
    TExchangeEnd tunnelRefused;
    tunnelRefused.ConnectStatus = 403;
    tunnelRefused.HeaderBlockDone = true;
    TExchangeEnd tunnelAuth = tunnelRefused;
    tunnelAuth.ConnectStatus = 407;
    TExchangeEnd cutInHeaders; // curl reports success, but no header block ended
    TExchangeEnd stalled = Answer(200);
    stalled.Stalled = true;
    stalled.CurlResult = int(CURLE_OPERATION_TIMEDOUT);

    struct TCase {
        const char* Name;
        TExchangeEnd End;
        std::string Expected;
    };
    const TCase cases[] = {
        {"200 with its whole body", Answer(200, 10, 10), "answered"},
        {"200 without a length", Answer(200), "answered"},
        {"200, body shorter than declared", Answer(200, 10, 4), "answer cut"},
        {"404", Answer(404), "protocol 404"},
        {"407", Answer(407), "proxy authentication"},
        {"a proxy refusing the tunnel", tunnelRefused, "protocol 403"},
        {"a proxy asking a password for the tunnel", tunnelAuth, "proxy authentication"},
        {"a status line without a number", Failed(CURLE_WEIRD_SERVER_REPLY), "protocol 999"},
        {"no HTTP version curl knows", Failed(CURLE_UNSUPPORTED_PROTOCOL), "protocol 999"},
        {"stalled", stalled, "unknown 12002"},
        {"name not resolved", Failed(CURLE_COULDNT_RESOLVE_HOST), "connection 12007"},
        {"cannot connect", Failed(CURLE_COULDNT_CONNECT), "connection 12029"},
        {"closed before the answer", Failed(CURLE_GOT_NOTHING), "connection 12030"},
        {"reset", Failed(CURLE_RECV_ERROR), "connection 12031"},
        {"cut inside the header block", cutInHeaders, "connection 12030"},
        {"another curl failure", Failed(CURLE_SSL_CONNECT_ERROR),
         "unknown " + std::to_string(int(CURLE_SSL_CONNECT_ERROR))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Judged(c.End), c.Expected);
    }
}
