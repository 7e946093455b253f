#pragma once
#include <QString>
#include <optional>

// Questions the transport asks the user. They run on the GUI thread (the job
// thread blocks meanwhile); the windows install their own, batch mode and tests
// keep the defaults or install their own.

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

// The installed prompts (never null: the defaults when none is installed).
// Defaults: proxy credentials from the user:password of the proxy setting
// (http_proxy / HTTP_PROXY / https_proxy), offered once per transfer, else none;
// the offline question is answered with no.
TProxyCredentialsPrompt& ProxyCredentialsPrompt();
TOfflinePrompt& OfflinePrompt();
// Not owned; nullptr restores the default. Install before jobs run.
void SetProxyCredentialsPrompt(TProxyCredentialsPrompt* prompt);
void SetOfflinePrompt(TOfflinePrompt* prompt);

// Both ask on the GUI thread and return there the answer.
std::optional<TProxyCredentials> AskProxyCredentialsOnGuiThread(const QString& proxy, int attempt);
bool AskGoOnlineOnGuiThread(const QString& url);
