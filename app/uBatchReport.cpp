#include "app/uBatchReport.h"
#include "app/uBatchProgress.h"
#include "app/uVersion.h"
#include "migration/uJobDataUpload.h"
#include "net/uJobGoOffline.h"
#include "net/uJobGoOnline.h"
#include "net/uJobLogin.h"
#include "platform/uException.h"
#include "platform/uReplacingFile.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <utility>

namespace {

QJsonObject Counts(const TJobInternetData& job)
{
    QJsonObject counts;
    const QMap<QString, qint64>& taken = job.DocumentCounts();
    for (auto it = taken.begin(); it != taken.end(); ++it)
        counts.insert(it.key(), it.value());
    return counts;
}

// The job's stable name: its data kind, or what the job does for the run.
QString Kind(const TJob& job, const QString& moduleKey)
{
    if (!moduleKey.isEmpty())
        return moduleKey;
    if (dynamic_cast<const TJobLogin*>(&job))
        return QStringLiteral("login");
    if (dynamic_cast<const TJobGoOnline*>(&job))
        return QStringLiteral("connect");
    if (dynamic_cast<const TJobGoOffline*>(&job))
        return QStringLiteral("hangup");
    return QStringLiteral("other");
}

QString Result(const TJob& job)
{
    auto serverJob = dynamic_cast<const TJobInternetData*>(&job);
    if (!serverJob)
        return job.ErrorMessage().isEmpty() ? QStringLiteral("ok") : QStringLiteral("warning");
    switch (serverJob->ResultCode()) {
    case TJobInternetData::ResultOk:
        // Stopped by a cancel before it sent anything.
        if (job.Cancelled() && serverJob->BytesSent() == 0 && !serverJob->Previewing())
            return QStringLiteral("cancelled");
        return QStringLiteral("ok");
    case TJobInternetData::ResultServerError:
        return QStringLiteral("serverError");
    case TJobInternetData::ResultAuthRefused:
        return QStringLiteral("authRefused");
    case TJobInternetData::ResultTransferFailed:
        return QStringLiteral("transferFailed");
    default:
        return QStringLiteral("failed");
    }
}

QString ModeName(TRunMode mode)
{
    switch (mode) {
    case TRunMode::Preview:
        return QStringLiteral("preview");
    case TRunMode::Wizard:
        return QStringLiteral("wizard");
    case TRunMode::Batch:
        break;
    }
    return QStringLiteral("batch");
}

QString Timestamp(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

TBatchReport::TBatchReport(TRunMode mode) : FMode(mode), FStartedAt(QDateTime::currentDateTimeUtc())
{
    FClock.start();
}

void TBatchReport::Ended()
{
    FDurationMs = FClock.elapsed();
}

void TBatchReport::Warning(const QString& text)
{
    FWarnings << LfLines(text);
}

QStringList TBatchReport::TakeWarnings()
{
    return std::exchange(FWarnings, {});
}

void TBatchReport::JobEnded(const TJob& job, const QString& moduleKey, const QStringList& warnings)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("kind"), Kind(job, moduleKey));
    entry.insert(QStringLiteral("job"), job.ClassName());
    entry.insert(QStringLiteral("name"), job.Name());
    if (!moduleKey.isEmpty()) {
        entry.insert(QStringLiteral("moduleKey"), moduleKey);
        FRan << moduleKey;
    }
    if (auto dataJob = dynamic_cast<const TJobDataUpload*>(&job))
        entry.insert(QStringLiteral("customers"), QJsonArray::fromStringList(dataJob->Customers()));
    if (auto serverJob = dynamic_cast<const TJobInternetData*>(&job)) {
        if (!moduleKey.isEmpty()) {
            entry.insert(QStringLiteral("counts"), Counts(*serverJob));
            entry.insert(QStringLiteral("documentBytes"), serverJob->DocumentBytes());
        }
        entry.insert(QStringLiteral("bytesSent"), serverJob->BytesSent());
        entry.insert(QStringLiteral("resultCode"), int(serverJob->ResultCode()));
    }
    entry.insert(QStringLiteral("result"), Result(job));
    entry.insert(QStringLiteral("durationMs"), job.DurationMs());
    entry.insert(QStringLiteral("message"), LfLines(job.ErrorMessage()));
    entry.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(warnings));
    FJobs.append(entry);
    Ended();
}

QByteArray TBatchReport::Json(int exitCode, const QString& message) const
{
    QStringList skipped;
    for (const QString& key : FQueued)
        if (!FRan.contains(key))
            skipped << key;
    QJsonObject report;
    report.insert(QStringLiteral("formatVersion"), FormatVersion);
    report.insert(QStringLiteral("version"), ProgramVersion());
    report.insert(QStringLiteral("mode"), ModeName(FMode));
    report.insert(QStringLiteral("startedAt"), Timestamp(FStartedAt));
    report.insert(QStringLiteral("endedAt"), Timestamp(FStartedAt.addMSecs(FDurationMs)));
    report.insert(QStringLiteral("durationMs"), FDurationMs);
    report.insert(QStringLiteral("exitCode"), exitCode);
    report.insert(QStringLiteral("message"), LfLines(message));
    report.insert(QStringLiteral("jobs"), FJobs);
    report.insert(QStringLiteral("skipped"), QJsonArray::fromStringList(skipped));
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

QString ReportFileMessage(const QString& path, const EReplaceFileError& e)
{
    switch (e.Reason()) {
    case EReplaceFileError::TReason::Link:
        return QStringLiteral("Der Bericht %1 ist eine symbolische Verkn\u00fcpfung; sie wird nicht \u00fcberschrieben")
            .arg(path);
    case EReplaceFileError::TReason::NotRegular:
        return QStringLiteral("Der Bericht %1 ist keine gew\u00f6hnliche Datei; sie wird nicht \u00fcberschrieben")
            .arg(path);
    case EReplaceFileError::TReason::NotWritable:
        return QStringLiteral("Der Bericht %1 ist schreibgesch\u00fctzt").arg(path);
    case EReplaceFileError::TReason::System:
        break;
    }
    return QStringLiteral("Der Bericht %1 konnte nicht geschrieben werden: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(e.Error())));
}

void CheckReportFile(const QString& path)
{
    try {
        CheckReplaceable(path);
    } catch (const EReplaceFileError& e) {
        throw Exception(ReportFileMessage(path, e));
    }
}

void TBatchReport::Write(const QString& path, int exitCode, const QString& message) const
{
    try {
        ReplaceFile(path, Json(exitCode, message));
    } catch (const EReplaceFileError& e) {
        throw Exception(ReportFileMessage(path, e));
    }
}
