#include "net/uJobGoOffline.h"
#include "net/uInternetDial.h"
#include <QCoreApplication>

TJobGoOffline::TJobGoOffline(const TRunContext& context)
    : TJob(QStringLiteral("TJobGoOffline")), FConnectivity(*context.Transfer.Connectivity)
{
    SetName(QCoreApplication::translate("TJob", "Verbindung trennen"));
    SetCancelable(true);
}

void TJobGoOffline::Execute()
{
    DoTaskEvent(TaskEventStep, QCoreApplication::translate("TJob", "Trennen"), -1, -1);
    if (!Cancelled())
        FConnectivity.HangUp();
}
