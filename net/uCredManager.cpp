#include "net/uCredManager.h"
#include "config/uConfiguration.h"
#include "platform/uGuiThread.h"
#include <QCoreApplication>
#include <sys/prctl.h>

TCredManager::TCredManager(const TConfiguration& configuration) : FConfiguration(configuration) {}

TCredManager::~TCredManager()
{
    ClearPassword();
}

QString TCredManager::PromptText(const QString& appNameOnline)
{
    return QCoreApplication::translate(
               "TCredManager", "Der Migrationsassistent ben\u00f6tigt jetzt Ihren %1 Benutzernamen und das Kennwort.")
        .arg(appNameOnline);
}

bool TCredManager::AskCredentials()
{
    bool confirmed = false;
    // The dialog is a window: it, and the change of the fields, belong to the GUI thread.
    RunOnGuiThread([&] {
        if (!FPrompt)
            return;
        QString userName = FUserName;
        QString password = FPassword;
        confirmed = FPrompt->AskCredentials(PromptText(FConfiguration.GetString(QStringLiteral("appnameonline"))),
                                            userName, password);
        if (confirmed)
            SetCredentials(userName, password);
        password.fill(QChar(0));
    });
    return confirmed;
}

void TCredManager::SetCredentials(const QString& userName, const QString& password)
{
    FUserName = userName;
    ClearPassword();
    FPassword = password;
    // From the first password on (copies of it may linger in freed memory):
    // no core dump, and no other process of the user reads this one's memory
    // (ptrace, /proc/PID/mem and environ).
    if (!FPassword.isEmpty())
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void TCredManager::ClearPassword()
{
    // Wipe the characters when no other copy shares them.
    if (FPassword.isDetached())
        FPassword.fill(QChar(0));
    FPassword.clear();
}
