#pragma once
#include "tests/support/uTestSupport.h"
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A real installation of module custom_aw in a temporary APPDATA.
class TInstallation {
public:
    TInstallation()
        : FAppData("APPDATA", QFile::encodeName(FDir.path() + QStringLiteral("/Roaming"))),
          FRegistry("NIVORA_REGISTRY", QFile::encodeName(FDir.path() + QStringLiteral("/user.reg")))
    {
    }
    QString Root() const { return FDir.path(); }
    QString AppData() const { return FDir.path() + QStringLiteral("/Roaming"); }
    QString Customer(const QString& cid) const { return AppData() + QStringLiteral("/Nivora/custom_aw/CID/") + cid; }

private:
    QTemporaryDir FDir;
    TScopedEnv FAppData;
    TScopedEnv FRegistry;
};
