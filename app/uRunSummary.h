#pragma once
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class TfrmRunSummary;
}

// What became of one data kind in a run, read from the run's report.
struct TKindOutcome {
    enum class TState { Sent, Failed, NotSent };
    QString ModuleKey;
    QString Name;
    TState State = TState::NotSent;
    // Sent: the report's counts and the bytes; failed: the job's message.
    QString Details;
};

// One data kind the run queued: its module key and its name on screen.
struct TQueuedKind {
    QString ModuleKey;
    QString Name;
};

// The outcome of each queued kind, in queue order, from the JSON of the run
// report (the one --report writes): sent when its job answered OK after
// sending, failed with the job's message, otherwise not sent.
QList<TKindOutcome> KindOutcomes(const QJsonObject& report, const QList<TQueuedKind>& kinds);

// The warnings of every job of the run report, in order: the data left out.
QStringList ReportWarnings(const QJsonObject& report);

// The window at the end of a run: per data kind what was sent, what failed and
// what was not sent; the report can be saved, and a run that did not send
// everything can be tried again.
class TfrmRunSummary : public QDialog {
    Q_OBJECT
public:
    enum class TEnd { Closed, Retry };
    enum class TRun { Completed, Failed, Cancelled };

    // Writes the run report to a path; throws Exception when it cannot.
    using TSaveReport = std::function<void(const QString& path)>;

    // reportJson: the run report as --report writes it; save writes the same.
    TfrmRunSummary(TRun run, const QByteArray& reportJson, const QList<TQueuedKind>& kinds, TSaveReport save,
                   QWidget* owner);
    ~TfrmRunSummary() override;

    // The kinds a retry sends again: every one not sent.
    QStringList KindsNotSent() const;
    TEnd End() const { return FEnd; }
    // How the run ended, in one sentence.
    QString Headline() const;
    // What the run left out (the report's warnings), one a line.
    QStringList Notes() const { return FNotes; }

private:
    void FillKinds();
    void FillNotes();
    void SaveReport();

    std::unique_ptr<Ui::TfrmRunSummary> ui;
    TSaveReport FSave;
    QList<TKindOutcome> FOutcomes;
    QStringList FNotes;
    TEnd FEnd = TEnd::Closed;
};
