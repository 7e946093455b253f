#include "platform/database/uDbSession.h"

TDbSession::TDbSession(const QString& componentName, const QString& sessionName, const QString& privateDir)
    : FComponentName(componentName), FSessionName(sessionName), FPrivateDir(privateDir)
{
}

bool TDbSession::FoundWhole(const QString& file, const TDbFileState& state) const
{
    const auto found = FWholeFiles.constFind(file);
    return found != FWholeFiles.constEnd() && *found == state;
}

void TDbSession::RememberWhole(const QString& file, const TDbFileState& state)
{
    FWholeFiles.insert(file, state);
}
