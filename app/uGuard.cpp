#include "app/uGuard.h"
#include "config/uConfiguration.h"
#include "platform/uAppInstances.h"
#include <QCoreApplication>

int RunningOfflineInstances()
{
    return TAppInstances(QString::fromLatin1(OfflineApplicationId)).InstanceCount();
}

QString ApplicationTitle(const TConfiguration& configuration)
{
    return QStringLiteral("%1 Migration").arg(configuration.GetString(QStringLiteral("shortappname")));
}

TGuardMessage GuardMessage(const TConfiguration& configuration)
{
    const QString appName = configuration.GetString(QStringLiteral("appname"));
    // Both names are filled in at once, so a name holding "%2" stays as it is.
    const QString text =
        QCoreApplication::translate(
            "TGuard", "%1 wird bereits ausgef\u00fchrt. Bitte beenden Sie %2, um die Migration durchzuf\u00fchren")
            .arg(appName, appName);
    return {ApplicationTitle(configuration), text};
}
