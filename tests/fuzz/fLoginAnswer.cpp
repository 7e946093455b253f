// The login job on any answer: never a crash, and a session id is taken only
// when it can go unescaped into a path and a document.
#include "config/uConfiguration.h"
#include "net/uCredManager.h"
#include "net/uJobLogin.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class TFuzzLogin : public TJobLogin {
public:
    explicit TFuzzLogin(const TRunContext& context) : TJobLogin(context, QString()) {}
    using TJobLogin::ReceiveAnswer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One context for the whole fuzzing run: the embedded configuration is read once.
    static const TConfiguration configuration;
    static TCredManager credentials(configuration);
    credentials.SetSessionId(QString());
    TFuzzLogin job(TRunContext{&configuration, &credentials});
    // In two pieces, as the transfer hands an answer on.
    const size_t half = size / 2;
    job.ReceiveAnswer(reinterpret_cast<const char*>(data), qint32(half), false);
    job.ReceiveAnswer(reinterpret_cast<const char*>(data) + half, qint32(size - half), true);
    const QString session = credentials.SessionId();
    if (job.ResultCode() == TJobInternetData::ResultOk) {
        if (!TJobLogin::IsUsableSessionId(session))
            std::abort();
    } else if (!session.isEmpty()) {
        std::abort(); // a refused answer left a session behind
    }
    return 0;
}
