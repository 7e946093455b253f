#pragma once
#include <QString>

class TConfiguration;

// Asks the user for the online user name and password (the login dialog, or
// batch mode's own source). description: the dialog's prompt text.
class TCredentialsPrompt {
public:
    virtual ~TCredentialsPrompt() = default;
    // userName and password come pre-filled; false when the user cancelled.
    virtual bool AskCredentials(const QString& description, QString& userName, QString& password) = 0;
};

// User name, password and session id of this process, in memory only.
class TCredManager {
public:
    // The prompt names the configuration's online service; configuration outlives the holder.
    explicit TCredManager(const TConfiguration& configuration);
    ~TCredManager();
    TCredManager(const TCredManager&) = delete;
    TCredManager& operator=(const TCredManager&) = delete;

    // Runs the prompt on the GUI thread (the caller waits). False (and nothing
    // changed) when cancelled or when no prompt is installed.
    bool AskCredentials();
    void ClearPassword();

    const QString& UserName() const { return FUserName; }
    const QString& Password() const { return FPassword; }
    const QString& SessionId() const { return FSessionId; }
    void SetSessionId(const QString& sessionId) { FSessionId = sessionId; }

    // Not owned.
    void SetPrompt(TCredentialsPrompt* prompt) { FPrompt = prompt; }
    TCredentialsPrompt* Prompt() const { return FPrompt; }
    // For batch mode and tests, which have no dialog: sets both as if confirmed.
    void SetCredentials(const QString& userName, const QString& password);

    // "Der Migrationsassistent benötigt jetzt Ihren %s Benutzernamen und das Kennwort."
    static QString PromptText(const QString& appNameOnline);

private:
    const TConfiguration& FConfiguration;
    TCredentialsPrompt* FPrompt = nullptr;
    QString FUserName;
    QString FPassword;
    QString FSessionId;
};
