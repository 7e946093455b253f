#include "net/uInetPrompts.h"
#include "platform/uGuiThread.h"
#include <QUrl>
#include <atomic>

namespace {

// Batch mode has no one to ask: the user:password of the proxy setting, once.
class TSettingsProxyPrompt : public TProxyCredentialsPrompt {
public:
    std::optional<TProxyCredentials> AskProxyCredentials(const QString& proxy, int attempt) override
    {
        if (attempt != 1 || proxy.isEmpty())
            return std::nullopt;
        const QUrl url = QUrl::fromUserInput(proxy);
        if (!url.isValid() || (url.userName().isEmpty() && url.password().isEmpty()))
            return std::nullopt;
        return TProxyCredentials{url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded)};
    }
};

class TRefusingOfflinePrompt : public TOfflinePrompt {
public:
    bool AskGoOnline(const QString&) override { return false; }
};

TSettingsProxyPrompt GDefaultProxyPrompt;
TRefusingOfflinePrompt GDefaultOfflinePrompt;
std::atomic<TProxyCredentialsPrompt*> GProxyPrompt{nullptr};
std::atomic<TOfflinePrompt*> GOfflinePrompt{nullptr};

} // namespace

TProxyCredentialsPrompt& ProxyCredentialsPrompt()
{
    TProxyCredentialsPrompt* prompt = GProxyPrompt.load();
    return prompt ? *prompt : GDefaultProxyPrompt;
}

TOfflinePrompt& OfflinePrompt()
{
    TOfflinePrompt* prompt = GOfflinePrompt.load();
    return prompt ? *prompt : GDefaultOfflinePrompt;
}

void SetProxyCredentialsPrompt(TProxyCredentialsPrompt* prompt)
{
    GProxyPrompt.store(prompt);
}

void SetOfflinePrompt(TOfflinePrompt* prompt)
{
    GOfflinePrompt.store(prompt);
}

std::optional<TProxyCredentials> AskProxyCredentialsOnGuiThread(const QString& proxy, int attempt)
{
    std::optional<TProxyCredentials> answer;
    RunOnGuiThread([&] { answer = ProxyCredentialsPrompt().AskProxyCredentials(proxy, attempt); });
    return answer;
}

bool AskGoOnlineOnGuiThread(const QString& url)
{
    bool answer = false;
    RunOnGuiThread([&] { answer = OfflinePrompt().AskGoOnline(url); });
    return answer;
}
