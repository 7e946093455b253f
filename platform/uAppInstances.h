#pragma once
#include <QString>

// The offline application's running-instance registry, read only.
inline constexpr const char* OfflineApplicationId = "{2994590C-B8BB-4745-9F04-45A44CE4285B}";

class TAppInstances {
public:
    // exeName: the offline application's Windows program as Wine runs it;
    // empty means the setting (NIVORA_OFFLINE_EXE, default "Nivora.exe").
    explicit TAppInstances(const QString& appId, const QString& exeName = {});

    // Folder of the instance files: $XDG_RUNTIME_DIR/nivora-instances/<id>,
    // else <temp folder>/nivora-instances-<uid>/<id>.
    static QString InstancesFolder(const QString& appId);

    // Files there locked by a live process, plus live processes whose first
    // argument ends in the executable name (without regard to case).
    int InstanceCount() const;

private:
    QString FAppId;
    QString FExeName;
};
