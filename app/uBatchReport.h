#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QString>
#include <QStringList>

class EReplaceFileError;
class TJob;

// Which part of the program ran: the report says so in its "mode".
enum class TRunMode { Batch, Preview, Wizard };

// The summary of a run that --report writes as JSON (docs/report.schema.json),
// for the scripts that roll a migration out over many machines: the run's times
// and exit code; per job that ended its kind, module key, customers, the counts
// of what its document held, the bytes sent, duration, result and message; the
// data kinds never run.
class TBatchReport {
public:
    // Raised when a reader of the report has to change; fields may be added
    // without it.
    static constexpr int FormatVersion = 1;
    // The run starts now.
    explicit TBatchReport(TRunMode mode);

    // The data kinds the run queued, in order.
    void Queued(const QStringList& moduleKeys) { FQueued = moduleKeys; }
    // Data that the running job leaves out.
    void Warning(const QString& text);
    // moduleKey: the job's data kind, empty for the connection and login jobs.
    // The run counts as ended with the job, until Ended. The job left the
    // warnings told since the job before it ended.
    void JobEnded(const TJob& job, const QString& moduleKey) { JobEnded(job, moduleKey, TakeWarnings()); }
    // The same for a job judged after the next one began: warnings are those
    // TakeWarnings gave when it ended.
    void JobEnded(const TJob& job, const QString& moduleKey, const QStringList& warnings);
    QStringList TakeWarnings();
    // The run has ended now.
    void Ended();

    QByteArray Json(int exitCode, const QString& message) const;
    // Writes the report atomically: a new file beside path, renamed over it
    // once written and flushed. Throws Exception when that fails or path is a
    // link or no regular file; an earlier report stays as it was.
    void Write(const QString& path, int exitCode, const QString& message) const;

private:
    TRunMode FMode;
    QDateTime FStartedAt;
    QElapsedTimer FClock;
    qint64 FDurationMs = 0;
    QStringList FQueued;
    QStringList FRan;
    QStringList FWarnings; // of the job that runs
    QJsonArray FJobs;
};

// The German message for a report file that cannot be written.
QString ReportFileMessage(const QString& path, const EReplaceFileError& e);
// Throws Exception with that message unless a report can be written to path.
void CheckReportFile(const QString& path);
