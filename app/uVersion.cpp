#include "app/uVersion.h"
#include "config/uVersionInfo.h"

QString ProgramVersion()
{
    return QStringLiteral(NV_VERSION_TEXT);
}
