#include "net/uJobGoOnline.h"
#include "config/uConfiguration.h"
#include "net/uInetDl.h"
#include "net/uInetPrompts.h"
#include "net/uInternetDial.h"
#include <QCoreApplication>

TJobGoOnline::TJobGoOnline(const TRunContext& context)
    : TJob(QStringLiteral("TJobGoOnline")), FUrl(context.Configuration->Url())
{
    SetName(QCoreApplication::translate("TJob", "Verbindung herstellen"));
    SetCancelable(true);
}

void TJobGoOnline::Execute()
{
    DoTaskEvent(TaskEventStep, QCoreApplication::translate("TJob", "Einwahl"), -1, -1);
    if (Cancelled())
        return;
    if (WorkingOffline()) {
        if (!AskGoOnlineOnGuiThread(FUrl) || !Connectivity().GoOnline()) {
            SetErrorMessage(QCoreApplication::translate("TJob", "Das Wechseln in den Online-Modus ist fehlgeschlagen"));
            return;
        }
    }
    DialUp(); // a failed dial shows at the login
}
