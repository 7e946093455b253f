#include "uAppData.h"
#include <QDir>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

namespace {

QString HomeFolder()
{
    return QDir::homePath();
}

// The login name as Wine names the user's profile folder.
QString LoginName()
{
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QString WinePrefix()
{
    const QString fromEnv = qEnvironmentVariable("WINEPREFIX");
    return fromEnv.isEmpty() ? HomeFolder() + QStringLiteral("/.wine") : fromEnv;
}

QString AppDataFolder()
{
    const QString fromEnv = qEnvironmentVariable("APPDATA");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString roaming = WinePrefix() + QStringLiteral("/drive_c/users/") + LoginName() + QStringLiteral("/AppData/Roaming");
    if (QFileInfo(roaming).isDir())
        return roaming;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // XDG: only an absolute XDG_DATA_HOME counts.
    return !dataHome.startsWith(QLatin1Char('/')) ? HomeFolder() + QStringLiteral("/.local/share") : dataHome;
}
