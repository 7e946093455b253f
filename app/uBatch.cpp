#include "app/uBatch.h"
#include "app/uBatchOptions.h"
#include "app/uBatchProgress.h"
#include "app/uBatchReport.h"
#include "app/uBatchScanner.h"
#include "app/uGuard.h"
#include "app/uMigrationRun.h"
#include "app/uProcessObjects.h"
#include "app/uPublicPage.h"
#include "config/uConfiguration.h"
#include "jobs/uJobRegistration.h"
#include "jobs/uJobWorker.h"
#include "migration/uCidEnumerator.h"
#include "migration/uDataJobKinds.h"
#include "net/uCredManager.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The customers to migrate, in the order of the installation's list.
QStringList SelectCustomers(const TBatchOptions& options, const QString& modname)
{
    // Batch mode shows no descriptions: only the numbers are read.
    const QStringList installed = CustomerNumbers(modname);
    if (!options.Customers)
        return installed;
    for (const QString& cid : *options.Customers)
        if (!installed.contains(cid))
            throw EUsageError(QStringLiteral("Die Kundennummer %1 ist nicht in der Installation").arg(cid));
    QStringList selected;
    for (const QString& cid : installed)
        if (options.Customers->contains(cid))
            selected << cid;
    return selected;
}

// The data kinds to migrate, in the registry's order.
QList<const TJobRegistration*> SelectKinds(const TBatchOptions& options, TJobRepository& repository)
{
    QList<TJobKindItem> items;
    repository.FillList(items);
    if (options.Kinds) {
        for (const QString& key : *options.Kinds) {
            const bool enabled = std::any_of(items.begin(), items.end(), [&](const TJobKindItem& item) {
                return item.Registration->ModuleKey.compare(key, Qt::CaseInsensitive) == 0;
            });
            if (!enabled)
                throw EUsageError(QStringLiteral("Die Datenart %1 wird in dieser Ausgabe nicht angeboten").arg(key));
        }
    }
    QList<const TJobRegistration*> selected;
    for (const TJobKindItem& item : items) {
        const bool wanted =
            !options.Kinds || std::any_of(options.Kinds->begin(), options.Kinds->end(), [&](const QString& key) {
                return item.Registration->ModuleKey.compare(key, Qt::CaseInsensitive) == 0;
            });
        if (wanted)
            selected << item.Registration;
    }
    return selected;
}

// Runs the queue of a run and reports on stderr what the main window would show.
class TBatchRun {
public:
    TBatchRun(TBatchProgress& progress, TBatchReport& report, TJobWorker& worker, const TRunContext& context)
        : FProgress(progress), FReport(report), FWorker(worker), FRun(worker, context)
    {
    }

    int Run(const TRunSelection& selection)
    {
        TJobWorker& worker = FWorker;
        FRun.Queue(selection);
        QStringList kinds;
        for (const TJobRegistration* kind : selection.Kinds)
            kinds << kind->ModuleKey;
        FReport.Queued(kinds);

        QEventLoop loop;
        worker.OnJobStart = [this](TJobWorker&, TJob& job) { FProgress.JobStarted(job.Name()); };
        worker.OnProgress = [this](TJobWorker&, const TTaskEventInfo& info) {
            FProgress.Progress(info);
            if (info.Kind == TaskEventWarning)
                FReport.Warning(info.Text);
        };
        worker.OnJobEnd = [this](TJobWorker&, TJob& job) { JobEnded(job); };
        worker.OnAllDone = [this, &loop](TJobWorker&) {
            JudgeEndedJobs(); // the jobs are freed after this call
            loop.quit();
        };
        worker.Run();
        if (worker.Running())
            loop.exec();
        worker.OnJobStart = nullptr;
        worker.OnProgress = nullptr;
        worker.OnJobEnd = nullptr;
        worker.OnAllDone = nullptr;
        return FRun.Failed() ? BatchJobFailed : BatchOk;
    }

    bool EndedWithServerJob() const { return FRun.EndedWithServerJob(); }
    QString PublicPageUrl() const { return FRun.PublicPageUrl(); }

private:
    // A job whose preview is still being put in place is judged later, so that
    // the next job runs meanwhile; every job in the order the jobs ended.
    void JobEnded(TJob& job)
    {
        FEnded.push_back({.Job = &job, .Warnings = FReport.TakeWarnings()});
        if (!TMigrationRun::WaitsForDocument(job))
            JudgeEndedJobs();
    }

    void JudgeEndedJobs()
    {
        for (const TEndedJob& ended : std::exchange(FEnded, {}))
            Judge(*ended.Job, ended.Warnings);
    }

    void Judge(TJob& job, const QStringList& warnings)
    {
        const TJobVerdict verdict = FRun.JobEnded(job);
        FReport.JobEnded(job, FRun.ModuleKey(job), warnings);
        if (verdict.Kind == TJobVerdict::TKind::LocalWarning)
            FProgress.Warning(verdict.Message);
        else if (verdict.Kind == TJobVerdict::TKind::Failed)
            FProgress.Failure(job.Name(), verdict.Message);
    }

    TBatchProgress& FProgress;
    TBatchReport& FReport;
    TJobWorker& FWorker;
    TMigrationRun FRun;
    // Ended and not judged yet, with the warnings each left.
    struct TEndedJob {
        TJob* Job;
        QStringList Warnings;
    };
    std::vector<TEndedJob> FEnded;
};

// False (and told) when the browser could not be given the page.
bool OpenPublicPage(TBatchProgress& progress, const TBatchRun& run, const TConfiguration& configuration)
{
    const QString url = run.PublicPageUrl();
    if (url.isEmpty())
        return true;
    try {
        OpenInBrowser(url);
    } catch (const EPublicPageError&) {
        progress.Error(PublicPageFailureMessage(configuration.PublicUrl()));
        return false;
    }
    return true;
}

} // namespace

namespace {

// Every step of a batch run up to its exit code; RunBatch frees what it used.
int RunBatchSteps(const TBatchOptions& options, const std::optional<QString>& environmentPassword,
                  TBatchProgress& progress, TBatchReport& report, const TProcessObjects& objects)
{
    const TConfiguration& configuration = objects.Configuration();
    RegisterDataJobKinds(objects.JobRepository());
    if (RunningOfflineInstances() > 0) {
        progress.Error(GuardMessage(configuration).Text);
        return BatchOfflineApplicationRuns;
    }

    const bool preview = options.Mode == TBatchOptions::TMode::Preview;
    TRunSelection selection;
    try {
        selection.Customers = SelectCustomers(options, configuration.ModName());
        for (const QString& folder : CustomerFoldersLeftOut(configuration.ModName())) {
            const QString text = QCoreApplication::translate("TBatch", "Der Kundenordner %1 wurde ausgelassen, weil "
                                                                       "sein Name kein g\u00fcltiges UTF-8 ist.")
                                     .arg(folder);
            progress.Warning(text);
            report.Warning(text);
        }
        selection.Kinds = SelectKinds(options, objects.JobRepository());
        TMigrationRun::CheckCustomers(selection, configuration.ModName());
        if (!preview)
            objects.CredManager().SetCredentials(options.User, ReadBatchPassword(options, environmentPassword));
        if (preview && !QDir().mkpath(options.PreviewFolder))
            throw EUsageError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden").arg(options.PreviewFolder));
    } catch (const Exception& e) {
        if (!dynamic_cast<const EUsageError*>(&e) && !dynamic_cast<const ENoCustomers*>(&e))
            throw;
        progress.UsageError(e.Message(), QString());
        return BatchUsageError;
    }
    if (preview)
        selection.PreviewFolder = options.PreviewFolder;
    progress.SetCustomers(selection.Customers);

    selection.ScannerSerial = options.ScannerSerial;
    if (options.ReadScanner) {
        try {
            selection.ScannerSerial = ReadConfiguredScannerSerial(configuration.ModName());
        } catch (const std::exception& e) {
            progress.Failure(QStringLiteral("Scanner"), ExceptionMessage(e));
            return BatchJobFailed;
        }
    }

    TBatchRun run(progress, report, objects.JobWorker(), objects.RunContext());
    const int exitCode = run.Run(selection);
    if (exitCode == BatchOk && options.OpenBrowser && !preview && run.EndedWithServerJob() &&
        !OpenPublicPage(progress, run, configuration))
        return BatchJobFailed;
    return exitCode;
}

void WriteToStdout(const QByteArray& bytes)
{
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        throw Exception(QStringLiteral("Der Bericht konnte nicht auf die Standardausgabe geschrieben werden: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

// Writes the run's report when one was asked for ("-": on standard output). One that cannot be written
// fails a run that had succeeded.
int WriteReport(const TBatchReport& report, const QString& path, int exitCode, TBatchProgress& progress)
{
    if (path.isEmpty())
        return exitCode;
    try {
        if (path == QLatin1String("-"))
            WriteToStdout(report.Json(exitCode, progress.LastError()));
        else
            report.Write(path, exitCode, progress.LastError());
    } catch (const Exception& e) {
        progress.Error(e.Message());
        return exitCode == BatchOk ? BatchUnexpectedError : exitCode;
    }
    return exitCode;
}

} // namespace

int BatchUsageFailure(const QStringList& arguments, const QString& message)
{
    TBatchProgress progress;
    progress.UsageError(message, MoreHelpHint());
    const bool preview = std::any_of(arguments.begin(), arguments.end(), [](const QString& argument) {
        return argument == QLatin1String("--preview") || argument.startsWith(QLatin1String("--preview="));
    });
    TBatchReport report(preview ? TRunMode::Preview : TRunMode::Batch);
    report.Ended();
    return WriteReport(report, ReportFileArgument(arguments), BatchUsageError, progress);
}

int RunBatch(const TBatchOptions& options)
{
    const std::optional<QString> environmentPassword = TakeEnvironmentPassword();
    TBatchProgress progress(options.Quiet     ? TVerbosity::Quiet
                            : options.Verbose ? TVerbosity::Verbose
                                              : TVerbosity::Normal);
    // Found out before anything is sent; such a report is not tried again.
    if (!options.ReportFile.isEmpty() && options.ReportFile != QLatin1String("-")) {
        try {
            CheckReportFile(options.ReportFile);
        } catch (const Exception& e) {
            progress.UsageError(QStringLiteral("--report: ") + e.Message(), MoreHelpHint());
            return BatchUsageError;
        }
    }

    TBatchReport report(options.Mode == TBatchOptions::TMode::Preview ? TRunMode::Preview : TRunMode::Batch);
    int exitCode = BatchUnexpectedError;
    {
        try {
            // Gone before the report is written: no job outlives the run.
            const TProcessObjects processObjects({.AnswerLog = options.Log});
            exitCode = RunBatchSteps(options, environmentPassword, progress, report, processObjects);
        } catch (const ENoConfigurationResource& e) {
            progress.Error(QStringLiteral("Die Konfiguration kann nicht gelesen werden: %1").arg(e.Message()));
            exitCode = BatchNoConfiguration;
        } catch (const std::exception& e) {
            progress.Unexpected(ExceptionClassName(e), ExceptionMessage(e));
        } catch (...) {
            progress.Unexpected(QStringLiteral("(unbekannt)"), QString());
        }
    }
    progress.Finish();
    report.Ended();
    return WriteReport(report, options.ReportFile, exitCode, progress);
}
