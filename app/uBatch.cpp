#include "uBatch.h"
#include "uAnswerLog.h"
#include "uBatchOptions.h"
#include "uBatchProgress.h"
#include "uBatchScanner.h"
#include "uCidEnumerator.h"
#include "uCommandLine.h"
#include "uConfiguration.h"
#include "uCredManager.h"
#include "uDataJobKinds.h"
#include "uGuard.h"
#include "uInternetDial.h"
#include "uJobGoOffline.h"
#include "uJobGoOnline.h"
#include "uJobInternetData.h"
#include "uJobLogin.h"
#include "uJobRegistration.h"
#include "uJobWorker.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QSet>
#include <algorithm>

namespace {

// The customers to migrate, in the order of the installation's list.
QStringList SelectCustomers(const TBatchOptions& options)
{
    TCidEnumerator enumerator(Configuration().ModName());
    enumerator.Refresh();
    QStringList installed;
    for (auto cursor = enumerator.GetEnumerator(); cursor->MoveNext();)
        installed << cursor->Current().Cid();
    if (!options.Customers)
        return installed;
    for (const QString& cid : *options.Customers)
        if (!installed.contains(cid))
            throw EUsageError(QStringLiteral("customer number %1 is not in the installation").arg(cid));
    QStringList selected;
    for (const QString& cid : installed)
        if (options.Customers->contains(cid))
            selected << cid;
    return selected;
}

// The data kinds to migrate, in the registry's order.
QList<const TJobRegistration*> SelectKinds(const TBatchOptions& options)
{
    QList<TJobKindItem> items;
    JobRepository().FillList(items);
    if (options.Kinds) {
        for (const QString& key : *options.Kinds) {
            const bool enabled = std::any_of(items.begin(), items.end(), [&](const TJobKindItem& item) {
                return item.Registration->ModuleKey.compare(key, Qt::CaseInsensitive) == 0;
            });
            if (!enabled)
                throw EUsageError(QStringLiteral("data kind %1 is not offered by this edition").arg(key));
        }
    }
    QList<const TJobRegistration*> selected;
    for (const TJobKindItem& item : items) {
        const bool wanted = !options.Kinds || std::any_of(options.Kinds->begin(), options.Kinds->end(), [&](const QString& key) {
                                return item.Registration->ModuleKey.compare(key, Qt::CaseInsensitive) == 0;
                            });
        if (wanted)
            selected << item.Registration;
    }
    return selected;
}

class TBatchRun {
public:
    TBatchRun(const TBatchOptions& options, TBatchProgress& progress) : FOptions(options), FProgress(progress) {}

    // Queues the jobs as the main window's send button does and runs them.
    int Run(const QStringList& customers, const QList<const TJobRegistration*>& kinds)
    {
        TJobWorker& worker = JobWorker();
        const bool preview = FOptions.Mode == TBatchOptions::TMode::Preview;
        if (!preview) {
            if (!InternetConnected())
                worker.AddJob(std::make_unique<TJobGoOnline>());
            worker.AddJob(std::make_unique<TJobLogin>(FOptions.ScannerSerial));
        }
        for (const TJobRegistration* kind : kinds) {
            std::unique_ptr<TJob> job = kind->JobClass();
            for (const QString& cid : customers)
                job->AddCustomer(cid);
            if (preview) {
                auto serverJob = dynamic_cast<TJobInternetData*>(job.get());
                if (serverJob)
                    serverJob->SetPreviewFile(QDir(FOptions.PreviewFolder).filePath(kind->ModuleKey + QStringLiteral(".xml")));
            }
            worker.AddJob(std::move(job));
        }
        if (!preview && !InternetConnected())
            worker.AddJob(std::make_unique<TJobGoOffline>());

        QEventLoop loop;
        worker.OnJobStart = [this](TJobWorker&, TJob& job) { FProgress.JobStarted(job.Name()); };
        worker.OnProgress = [this](TJobWorker&, const TTaskEventInfo& info) { FProgress.Progress(info); };
        worker.OnJobEnd = [this](TJobWorker& w, TJob& job) { JobDone(w, job); };
        worker.OnAllDone = [&loop](TJobWorker&) { loop.quit(); };
        worker.Run();
        if (worker.Running())
            loop.exec();
        worker.OnJobStart = nullptr;
        worker.OnProgress = nullptr;
        worker.OnJobEnd = nullptr;
        worker.OnAllDone = nullptr;
        return FFailed ? BatchJobFailed : BatchOk;
    }

    // As in the main window, the public page follows only a run whose last job talked to the server.
    bool EndedWithServerJob() const { return FEndedWithServerJob; }

private:
    // The main window's rules: a failed server job stops the queue; a
    // connection job's own message is only a warning.
    void JobDone(TJobWorker& worker, TJob& job)
    {
        auto serverJob = dynamic_cast<TJobInternetData*>(&job);
        if (!serverJob) {
            if (!job.ErrorMessage().isEmpty())
                FProgress.Warning(job.ErrorMessage());
            return;
        }
        if (serverJob->ResultCode() != TJobInternetData::ResultOk) {
            worker.AbortAll();
            FProgress.Failure(job.Name(), job.ErrorMessage());
            FFailed = true;
        } else if (&job == &worker.LastJob()) {
            FEndedWithServerJob = true;
        }
    }

    const TBatchOptions& FOptions;
    TBatchProgress& FProgress;
    bool FFailed = false;
    bool FEndedWithServerJob = false;
};

void OpenPublicPage(TBatchProgress& progress)
{
    const QString publicUrl = Configuration().PublicUrl();
    if (publicUrl.isEmpty())
        return;
    const QString url = publicUrl + QStringLiteral("/__nvid=") + CredManager().SessionId();
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {url}))
        progress.Warning(QStringLiteral("Der Webbrowser konnte nicht gestartet werden."));
}

} // namespace

int RunBatch(const QStringList& args)
{
    TBatchProgress progress;
    TBatchOptions options;
    try {
        options = ParseBatchOptions(args);
    } catch (const EUsageError& e) {
        progress.UsageError(e.Message(), UsageText());
        return BatchUsageError;
    }
    SetAnswerLogEnabled(options.Log);

    int exitCode = BatchUnexpectedError;
    try {
        try {
            RegisterDataJobKinds();
            Configuration();
        } catch (const ENoConfigurationResouce& e) {
            progress.Error(e.Message());
            return BatchNoConfiguration;
        }
        if (RunningOfflineInstances() > 0) {
            progress.Error(GuardMessage().Text);
            return BatchOfflineApplicationRuns;
        }

        QStringList customers;
        QList<const TJobRegistration*> kinds;
        try {
            customers = SelectCustomers(options);
            kinds = SelectKinds(options);
            if (options.Mode == TBatchOptions::TMode::Batch)
                CredManager().SetCredentials(options.User, ReadBatchPassword(options));
            if (options.Mode == TBatchOptions::TMode::Preview && !QDir().mkpath(options.PreviewFolder))
                throw EUsageError(QStringLiteral("cannot create the folder %1").arg(options.PreviewFolder));
        } catch (const EUsageError& e) {
            progress.UsageError(e.Message(), QString());
            return BatchUsageError;
        }

        if (options.ReadScanner) {
            try {
                options.ScannerSerial = ReadConfiguredScannerSerial(Configuration().ModName());
            } catch (const std::exception& e) {
                progress.Failure(QStringLiteral("Scanner"), ExceptionMessage(e));
                return BatchJobFailed;
            }
        }

        TBatchRun run(options, progress);
        exitCode = run.Run(customers, kinds);
        if (exitCode == BatchOk && options.OpenBrowser && options.Mode == TBatchOptions::TMode::Batch && run.EndedWithServerJob())
            OpenPublicPage(progress);
    } catch (const std::exception& e) {
        progress.Unexpected(ExceptionClassName(e), ExceptionMessage(e));
        exitCode = BatchUnexpectedError;
    } catch (...) {
        progress.Unexpected(QStringLiteral("(unbekannt)"), QString());
        exitCode = BatchUnexpectedError;
    }
    ShutdownJobWorker();
    FreeJobWorker();
    FreeJobRepository();
    return exitCode;
}
