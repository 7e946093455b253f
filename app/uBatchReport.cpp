#include "app/uBatchReport.h"
#include "app/uBatchProgress.h"
#include "app/uVersion.h"
#include "migration/uJobDataUpload.h"
#include "platform/uException.h"
#include "platform/uReplacingFile.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

namespace {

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

QJsonObject Counts(const TJobInternetData& job)
{
    QJsonObject counts;
    const QMap<QString, qint64>& taken = job.DocumentCounts();
    for (auto it = taken.begin(); it != taken.end(); ++it)
        counts.insert(it.key(), it.value());
    return counts;
}

} // namespace

void TBatchReport::Warning(const QString& text)
{
    FWarnings << LfLines(text);
}

void TBatchReport::JobEnded(const TJob& job, const QString& moduleKey)
{
    QJsonObject entry;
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
    entry.insert(QStringLiteral("message"), LfLines(job.ErrorMessage()));
    entry.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(FWarnings));
    FWarnings.clear();
    FJobs.append(entry);
}

QByteArray TBatchReport::Json(int exitCode, const QString& message) const
{
    QStringList skipped;
    for (const QString& key : FQueued)
        if (!FRan.contains(key))
            skipped << key;
    QJsonObject report;
    report.insert(QStringLiteral("version"), ProgramVersion());
    report.insert(QStringLiteral("mode"), ModeName(FMode));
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
