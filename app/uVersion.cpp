#include "uVersion.h"
#include "uVersionInfo.h"

QString ProgramVersion()
{
    return QStringLiteral(NV_VERSION_TEXT);
}
