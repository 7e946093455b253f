#pragma once
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// The offline application's preferences (a REGEDIT4 file named by
// NIVORA_REGISTRY) and a temporary folder of its own (TMPDIR), so that the
// files a read leaves behind can be counted.
class TManagerEnvironment {
public:
    static constexpr const char* Module = "custom_aw";

    TManagerEnvironment()
    {
        QDir().mkpath(Temp());
        Registry = std::make_unique<TScopedEnv>("NIVORA_REGISTRY", QFile::encodeName(FDir.filePath("user.reg")));
        TempDir = std::make_unique<TScopedEnv>("TMPDIR", QFile::encodeName(Temp()));
        SetPrefs({});
    }
    // Lines of the Prefs key, e.g. "\"ComPort\"=dword:00000002".
    void SetPrefs(const QByteArray& lines, const QByteArray& module = Module)
    {
        WriteFileBytes(FDir.filePath("user.reg"), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvent\\Nivora\\" +
                                                      module + "\\Prefs]\r\n" + lines + "\r\n");
    }
    void SetComPort(int index)
    {
        SetPrefs("\"ComPort\"=dword:" + QByteArray::number(index, 16).rightJustified(8, '0'));
    }
    QString Temp() const { return FDir.filePath("tmp"); }
    QStringList LibraryFiles() const { return FilesWithPrefix(Temp(), QStringLiteral("cspdll")); }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TScopedEnv> Registry;
    std::unique_ptr<TScopedEnv> TempDir;
};
