#include "app/uMigrationRun.h"
#include "config/uConfiguration.h"
#include "jobs/uJobRegistration.h"
#include "jobs/uJobWorker.h"
#include "migration/uCidEnumerator.h"
#include "net/uCredManager.h"
#include "net/uInternetDial.h"
#include "net/uJobGoOffline.h"
#include "net/uJobGoOnline.h"
#include "net/uJobInternetData.h"
#include "net/uJobLogin.h"
#include "platform/uCountedText.h"
#include "platform/uDirListing.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TMigrationRun::TMigrationRun(TJobWorker& worker, const TRunContext& context) : FWorker(worker), FContext(context) {}

bool TMigrationRun::CanSend(int customers, int kinds, const QString& scannerSerial)
{
    return customers > 0 && (kinds > 0 || !scannerSerial.isEmpty());
}

void TMigrationRun::CheckCustomers(const TRunSelection& selection, const QString& modname)
{
    if (selection.Kinds.isEmpty() || !selection.Customers.isEmpty())
        return;
    const QString folder = CidFolder(modname);
    QString message = QCoreApplication::translate(
                          "TMigrationRun",
                          "Die Installation enth\u00e4lt keine Kundennummer, mit der das Programm arbeiten kann (%1).")
                          .arg(QDir::toNativeSeparators(folder));
    const QFileInfo info(folder);
    if (info.isDir() && !UserMayWrite(folder))
        message += QCoreApplication::translate("TMigrationRun", " Der Ordner ist schreibgesch\u00fctzt.");
    else if (const int readOnly = ReadOnlyCustomerFolders(modname); readOnly > 0)
        message += CountedText(
            "TMigrationRun",
            QT_TRANSLATE_N_NOOP("TMigrationRun", " %n Kundenordner ist schreibgesch\u00fctzt; das Programm braucht "
                                                 "Schreibrechte, weil es die Auftragsarchive neu packt."),
            QT_TRANSLATE_N_NOOP("TMigrationRun", " %n Kundenordner sind schreibgesch\u00fctzt; das Programm braucht "
                                                 "Schreibrechte, weil es die Auftragsarchive neu packt."),
            readOnly);
    throw ENoCustomers(message);
}

QStringList TMigrationRun::LeftOutCustomerWarnings(const QString& modname)
{
    QStringList warnings;
    for (const QString& folder : CustomerFoldersLeftOut(modname))
        warnings << QCoreApplication::translate(
                        "TMigrationRun",
                        "Der Kundenordner %1 wurde ausgelassen, weil sein Name kein g\u00fcltiges UTF-8 ist.")
                        .arg(folder);
    return warnings;
}

void TMigrationRun::Queue(const TRunSelection& selection)
{
    const bool preview = !selection.PreviewFolder.isEmpty();
    if (!preview) {
        if (!FContext.Transfer.Connectivity->Connected())
            FWorker.AddJob(std::make_unique<TJobGoOnline>(FContext));
        FWorker.AddJob(std::make_unique<TJobLogin>(FContext, selection.ScannerSerial));
    }
    for (const TJobRegistration* kind : selection.Kinds) {
        std::unique_ptr<TJob> job = kind->JobClass(FContext);
        for (const QString& cid : selection.Customers)
            job->AddCustomer(cid);
        if (preview) {
            if (auto serverJob = dynamic_cast<TJobInternetData*>(job.get())) {
                serverJob->SetPreviewFile(
                    QDir(selection.PreviewFolder).filePath(kind->ModuleKey + QStringLiteral(".xml")));
                // The wait for the disk overlaps the next job; JobEnded waits for it.
                serverJob->CommitPreviewInBackground();
            }
        }
        FModuleKeys.insert(job.get(), kind->ModuleKey);
        FWorker.AddJob(std::move(job));
    }
    // Asked again: a line that was dialled is hung up after the last job.
    if (!preview && !FContext.Transfer.Connectivity->Connected())
        FWorker.AddJob(std::make_unique<TJobGoOffline>(FContext));
}

TJobVerdict TMigrationRun::JobEnded(TJob& job)
{
    TJobVerdict verdict;
    auto serverJob = dynamic_cast<TJobInternetData*>(&job);
    if (!serverJob) {
        // A connection job's own message is not the run's failure: the login
        // that follows reports a missing connection.
        if (!job.ErrorMessage().isEmpty()) {
            verdict.Kind = TJobVerdict::TKind::LocalWarning;
            verdict.Message = job.ErrorMessage();
        }
        return verdict;
    }
    serverJob->FinishPreview();
    if (serverJob->ResultCode() != TJobInternetData::ResultOk) {
        FWorker.AbortAll();
        FFailed = true;
        verdict.Kind = TJobVerdict::TKind::Failed;
        verdict.Message = job.ErrorMessage();
        if (serverJob->ResultCode() == TJobInternetData::ResultAuthRefused)
            FContext.CredManager->ClearPassword();
        return verdict;
    }
    if (&job == &FWorker.LastJob()) {
        FEndedWithServerJob = true;
        verdict.Kind = TJobVerdict::TKind::Completed;
    }
    return verdict;
}

bool TMigrationRun::WaitsForDocument(const TJob& job)
{
    auto serverJob = dynamic_cast<const TJobInternetData*>(&job);
    return serverJob && serverJob->PreviewCommitPending();
}

QString TMigrationRun::PublicPageUrl() const
{
    const QString publicUrl = FContext.Configuration->PublicUrl();
    if (publicUrl.isEmpty())
        return QString();
    return publicUrl + QStringLiteral("/__nvid=") + FContext.CredManager->SessionId();
}
