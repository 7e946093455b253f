#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>

class TJob;

// The summary of a batch or preview run that --report writes as JSON, for the
// scripts that roll a migration out over many machines: per job that ended its
// module key, customers, the counts of what its document held, the bytes sent,
// result code and message; the data kinds never run; the run's exit code.
class TBatchReport {
public:
    explicit TBatchReport(bool preview) : FPreview(preview) {}

    // The data kinds the run queued, in order.
    void Queued(const QStringList& moduleKeys) { FQueued = moduleKeys; }
    // Data that the running job leaves out.
    void Warning(const QString& text);
    // moduleKey: the job's data kind, empty for the connection and login jobs.
    void JobEnded(const TJob& job, const QString& moduleKey);

    QByteArray Json(int exitCode, const QString& message) const;
    // Writes the report atomically: a temporary file beside path, renamed over
    // it. Throws Exception when that fails; an earlier report stays as it was.
    void Write(const QString& path, int exitCode, const QString& message) const;

private:
    bool FPreview;
    QStringList FQueued;
    QStringList FRan;
    QStringList FWarnings; // of the job that runs
    QJsonArray FJobs;
};
