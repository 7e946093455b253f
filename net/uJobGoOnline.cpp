#include "net/uJobGoOnline.h"
#include "config/uConfiguration.h"
#include "net/uInetPrompts.h"
#include "net/uInternetDial.h"
#include <QCoreApplication>

TJobGoOnline::TJobGoOnline(const TRunContext& context)
    : TJob(QStringLiteral("TJobGoOnline")), FTransfer(context.Transfer), FUrl(context.Configuration->Url())
{
    SetName(QCoreApplication::translate("TJob", "Verbindung herstellen"));
    SetCancelable(true);
}

void TJobGoOnline::Execute()
{
    DoTaskEvent(TaskEventStep, QCoreApplication::translate("TJob", "Einwahl"), -1, -1);
    if (Cancelled())
        return;
    TConnectivity& connectivity = *FTransfer.Connectivity;
    if (connectivity.WorkingOffline()) {
        if (!AskGoOnlineOnGuiThread(*FTransfer.OfflinePrompt, FUrl) || !connectivity.GoOnline()) {
            SetErrorMessage(QCoreApplication::translate("TJob", "Das Wechseln in den Online-Modus ist fehlgeschlagen"));
            return;
        }
    }
    connectivity.DialUp(); // a failed dial shows at the login
}
