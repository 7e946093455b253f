#pragma once
#include "platform/uException.h"
#include "platform/uIniFile.h"
#include <QHash>
#include <QString>
#include <optional>

class ENoConfigurationResource : public Exception {
public:
    using Exception::Exception;
};

// The edition's settings, read once from the embedded resource "CONFIG"
// (or from the file NIVORA_MIGRATION_CONFIG names, for testing and staging).
class TConfiguration {
public:
    // Throws ENoConfigurationResource with the cause in the user's language.
    // resourcePath: the Qt resource to read; tests may name another one.
    explicit TConfiguration(const QString& resourcePath = QStringLiteral(":/CONFIG"));

    const QString& ModName() const { return FModName; }
    const QString& Url() const { return FUrl; }
    const QString& PublicUrl() const { return FPublicUrl; }
    const TIniFile& Ini() const { return FIni; }

    QString GetString(const QString& key) const;
    bool IsModuleEnabled(const QString& key) const;

private:
    TIniFile FIni;
    QString FModName;
    QString FUrl;
    QString FPublicUrl;
    QString FModules;
    std::optional<QHash<QString, QString>> FStrings;
};
