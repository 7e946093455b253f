#include "uJobGoOffline.h"
#include "uInternetDial.h"

TJobGoOffline::TJobGoOffline() : TJob(QStringLiteral("TJobGoOffline"))
{
    SetName(QStringLiteral("Verbindung trennen"));
    SetCancelable(true);
}

void TJobGoOffline::Execute()
{
    DoTaskEvent(0, QStringLiteral("Trennen"), -1, -1);
    if (!Cancelled())
        HangUp();
}
