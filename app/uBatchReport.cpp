#include "app/uBatchReport.h"
#include "app/uBatchProgress.h"
#include "app/uVersion.h"
#include "migration/uJobDataUpload.h"
#include "platform/uException.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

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
    report.insert(QStringLiteral("mode"), FPreview ? QStringLiteral("preview") : QStringLiteral("batch"));
    report.insert(QStringLiteral("exitCode"), exitCode);
    report.insert(QStringLiteral("message"), LfLines(message));
    report.insert(QStringLiteral("jobs"), FJobs);
    report.insert(QStringLiteral("skipped"), QJsonArray::fromStringList(skipped));
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

void TBatchReport::Write(const QString& path, int exitCode, const QString& message) const
{
    QSaveFile file(path);
    const QByteArray json = Json(exitCode, message);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        throw Exception(
            QStringLiteral("Der Bericht %1 konnte nicht geschrieben werden: %2").arg(path, file.errorString()));
}
