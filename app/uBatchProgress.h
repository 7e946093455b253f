#pragma once
#include "jobs/uJob.h"
#include <QSet>
#include <QString>
#include <QStringList>

// The program's messages end their lines with CR LF; the terminal and the
// scripts that read batch mode's output expect LF.
QString LfLines(QString text);

// How much batch mode tells on stderr besides warnings and errors.
enum class TVerbosity { Quiet, Normal, Verbose };

// What batch mode tells on stderr: job names, task texts, upload progress,
// warnings and failures. On a terminal the progress is one line, rewritten in
// place and fitted to the terminal's width; elsewhere it is lines: in Normal
// mode at most one per customer, in Verbose mode every text and percentage.
// Quiet tells warnings and errors only.
class TBatchProgress {
public:
    explicit TBatchProgress(TVerbosity verbosity = TVerbosity::Normal);

    // The customers of the run: the texts that name one are the lines Normal mode keeps.
    void SetCustomers(const QStringList& customers);

    void JobStarted(const QString& name);
    void Progress(const TTaskEventInfo& info);
    void Warning(const QString& message);
    void Failure(const QString& jobName, const QString& message);
    void Error(const QString& message);
    // hint: a line after the message, if not empty.
    void UsageError(const QString& message, const QString& hint);
    void Unexpected(const QString& className, const QString& message);
    // Ends a line left open on the terminal.
    void Finish() { EndLine(); }

    // The last failure or error told, without the hint; empty when none.
    const QString& LastError() const { return FLastError; }

private:
    bool NamesCustomer(const QString& text) const;
    void ShowOnLine(const QString& text);
    void EndLine();
    void Write(const QString& text);

    TVerbosity FVerbosity;
    bool FTerminal;
    int FWidth;
    bool FLineOpen = false; // the terminal's progress line holds text
    int FLastPercent = -1;
    QString FLastText;
    QString FLastError;
    QSet<QString> FCustomers;
    qsizetype FLongestCustomer = 0;
};
