#pragma once
#include "jobs/uJob.h"
#include <QString>

// The program's messages end their lines with CR LF; the terminal and the
// scripts that read batch mode's output expect LF.
QString LfLines(QString text);

// What batch mode tells on stderr: job names, task texts, upload progress (a
// bar on a terminal, percentage lines otherwise), warnings and failures.
class TBatchProgress {
public:
    TBatchProgress();

    void JobStarted(const QString& name);
    void Progress(const TTaskEventInfo& info);
    void Warning(const QString& message);
    void Failure(const QString& jobName, const QString& message);
    void Error(const QString& message);
    // hint: a line after the message, if not empty.
    void UsageError(const QString& message, const QString& hint);
    void Unexpected(const QString& className, const QString& message);

    // The last failure or error told, without the hint; empty when none.
    const QString& LastError() const { return FLastError; }

private:
    void EndBar();
    void Write(const QString& text);

    bool FTerminal;
    bool FBarShown = false;
    int FLastPercent = -1;
    QString FLastText;
    QString FLastError;
};
