#pragma once
#include <QString>
#include <optional>

// Questions the transport asks the user. They run on the GUI thread (the job
// thread blocks meanwhile); the wizard's windows bring their own, batch mode
// and tests the defaults below or their own.

struct TProxyCredentials {
    QString User;
    QString Password;
};

class TProxyCredentialsPrompt {
public:
    virtual ~TProxyCredentialsPrompt() = default;
    // attempt: 1 for the first 407 of a transfer. No value: the user cancelled.
    virtual std::optional<TProxyCredentials> AskProxyCredentials(const QString& proxy, int attempt) = 0;
};

class TOfflinePrompt {
public:
    virtual ~TOfflinePrompt() = default;
    // The system works offline: true when the user agrees to go online for url.
    virtual bool AskGoOnline(const QString& url) = 0;
};

// Without anyone to ask: the user:password of the proxy setting (http_proxy /
// HTTP_PROXY / https_proxy), offered once per transfer, else none.
class TSettingsProxyPrompt : public TProxyCredentialsPrompt {
public:
    std::optional<TProxyCredentials> AskProxyCredentials(const QString& proxy, int attempt) override;
};

// Without anyone to ask: the offline question is answered with no.
class TRefusingOfflinePrompt : public TOfflinePrompt {
public:
    bool AskGoOnline(const QString&) override { return false; }
};

// Both ask on the GUI thread and return there the answer.
std::optional<TProxyCredentials> AskProxyCredentialsOnGuiThread(TProxyCredentialsPrompt& prompt, const QString& proxy,
                                                                int attempt);
bool AskGoOnlineOnGuiThread(TOfflinePrompt& prompt, const QString& url);
