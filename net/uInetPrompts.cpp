#include "net/uInetPrompts.h"
#include "platform/uGuiThread.h"
#include <QUrl>

std::optional<TProxyCredentials> TSettingsProxyPrompt::AskProxyCredentials(const QString& proxy, int attempt)
{
    if (attempt != 1 || proxy.isEmpty())
        return std::nullopt;
    const QUrl url = QUrl::fromUserInput(proxy);
    if (!url.isValid() || (url.userName().isEmpty() && url.password().isEmpty()))
        return std::nullopt;
    return TProxyCredentials{url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded)};
}

std::optional<TProxyCredentials> AskProxyCredentialsOnGuiThread(TProxyCredentialsPrompt& prompt, const QString& proxy,
                                                                int attempt)
{
    std::optional<TProxyCredentials> answer;
    RunOnGuiThread([&] { answer = prompt.AskProxyCredentials(proxy, attempt); });
    return answer;
}

bool AskGoOnlineOnGuiThread(TOfflinePrompt& prompt, const QString& url)
{
    bool answer = false;
    RunOnGuiThread([&] { answer = prompt.AskGoOnline(url); });
    return answer;
}
