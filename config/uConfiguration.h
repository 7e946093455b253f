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
    // Throws ENoConfigurationResource ("Configuration resource not found: " + cause).
    // resourcePath: the Qt resource to read; tests may name another one.
    explicit TConfiguration(const QString& resourcePath = QStringLiteral(":/CONFIG"));

    const QString& ModName() const { return FModName; }
    const QString& Url() const { return FUrl; }
    const QString& PublicUrl() const { return FPublicUrl; }
    const QString& Modules() const { return FModules; }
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

// The process-wide configuration, created on first call (from any thread);
// while a TScopedConfiguration lives, the one it holds.
TConfiguration& Configuration();
// Frees the created one, if it exists: at the very end, once nothing reads it
// any more.
void FreeConfiguration();

// Makes a configuration the one Configuration() answers with until the end of
// the scope, then restores the one before; for tests, which choose their
// settings this way. Install it before a job thread starts and end it after
// the last one has ended.
class TScopedConfiguration {
public:
    explicit TScopedConfiguration(TConfiguration configuration);
    ~TScopedConfiguration();
    TScopedConfiguration(const TScopedConfiguration&) = delete;
    TScopedConfiguration& operator=(const TScopedConfiguration&) = delete;

private:
    TConfiguration FConfiguration;
    TConfiguration* FPrevious;
};
