#include "platform/uAppData.h"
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

// A folder from the environment as the paths below it are built: "/x/" and "/x" alike.
QString FolderFromEnv(const char* name)
{
    QString folder = qEnvironmentVariable(name);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

QString WinePrefix()
{
    const QString fromEnv = FolderFromEnv("WINEPREFIX");
    return fromEnv.isEmpty() ? HomeFolder() + QStringLiteral("/.wine") : fromEnv;
}

QString AppDataFolder()
{
    const QString fromEnv = FolderFromEnv("APPDATA");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString roaming =
        WinePrefix() + QStringLiteral("/drive_c/users/") + LoginName() + QStringLiteral("/AppData/Roaming");
    if (QFileInfo(roaming).isDir())
        return roaming;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // XDG: only an absolute XDG_DATA_HOME counts.
    return !dataHome.startsWith(QLatin1Char('/')) ? HomeFolder() + QStringLiteral("/.local/share") : dataHome;
}
