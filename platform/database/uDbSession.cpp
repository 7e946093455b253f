#include "platform/database/uDbSession.h"

TDbSession::TDbSession(const QString& componentName, const QString& sessionName, const QString& privateDir)
    : FComponentName(componentName), FSessionName(sessionName), FPrivateDir(privateDir)
{
}
