#pragma once
#include "platform/uException.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class EJobException : public Exception {
public:
    using Exception::Exception;
};

// Kinds of task events. Only batch mode tells them apart, to print warnings.
// The start of a job and the announcement of a step.
constexpr quint8 TaskEventStep = 0;
// A message about one item, and the upload's progress.
constexpr quint8 TaskEventProgress = 2;
// Data left out rather than a task.
constexpr quint8 TaskEventWarning = 3;

struct TTaskEventInfo {
    quint8 Kind = 0;
    QString Text;
    qint32 Position = -1;
    qint32 Max = -1;
    bool Cancelable = false;
    // An upload's bytes handed over so far and in all; -1 when the event tells none.
    qint64 BytesSent = -1;
    qint64 BytesTotal = -1;
    // The customer the job turns to, and its place (from 1) among the job's
    // CustomerCount; empty and 0 when the event names none.
    QString Customer{};
    qint32 CustomerPlace = 0;
    qint32 CustomerCount = 0;
};

// What Cancel answers: NotCancelable when the job is not cancelable at this
// moment (it is marked cancelled all the same and stops at its next check).
enum class TCancelAnswer : bool { WillStop = false, NotCancelable = true };

class TJob {
public:
    using TTaskEvent = std::function<void(TJob& job, const TTaskEventInfo& info)>;
    using TMainThreadCallback = std::function<void(quint32 arg)>;
    using TRunInMainThread = std::function<void(quint32 arg, const TMainThreadCallback& callback)>;
    using TAbortQueue = std::function<bool()>;

    // className: the literal class name ("TJobLogin"); it is the default Name.
    explicit TJob(const QString& className);
    virtual ~TJob();
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    virtual void Execute() = 0;
    virtual void AddCustomer(const QString& cid);
    virtual void RemoveCustomer(const QString& cid);

    void Run();
    // Sets Cancelled, and says whether the job will heed it.
    TCancelAnswer Cancel();
    void DoTaskEvent(quint8 kind, const QString& text, qint32 position, qint32 max);
    // The same with the record's further fields filled in; Cancelable is the job's own.
    void DoTaskEvent(const TTaskEventInfo& info);

    const QString& ClassName() const { return FClassName; }
    const QString& Name() const { return FName; }
    bool Cancelable() const { return FCancelable.load(); }
    bool Cancelled() const { return FCancelled.load(); }
    const QString& ErrorMessage() const { return FErrorMessage; }
    const TTaskEventInfo* EventInfo() const { return FEventInfo.get(); }
    // How long Run took, in milliseconds; 0 for a job that did not run.
    qint64 DurationMs() const { return FDurationMs; }

    void SetName(const QString& name) { FName = name; }
    void SetCancelable(bool value) { FCancelable.store(value); }
    void SetErrorMessage(const QString& message) { FErrorMessage = message; }

    // Hooks assigned by the worker (OnTaskEvent, RunInMainThread) and at queueing (AbortQueue).
    TTaskEvent OnTaskEvent;
    TRunInMainThread RunInMainThread;
    TAbortQueue AbortQueue;

private:
    QString FClassName;
    QString FName;
    std::atomic<bool> FCancelable{false};
    std::atomic<bool> FCancelled{false};
    QString FErrorMessage;
    std::unique_ptr<TTaskEventInfo> FEventInfo;
    qint64 FDurationMs = 0;
};

// The text that both the worker thread and the server jobs put before the
// message of a local failure: as written here, and in the user's language.
inline const char* const LocalDataFailureSource =
    QT_TRANSLATE_NOOP("TJob", "Beim Lesen der lokalen Daten ist ein Fehler aufgetreten. Es wurden keine Daten \u00fc"
                              "bertragen.\r\n\r\n");
inline const QString LocalDataFailurePrefix = QString::fromUtf8(LocalDataFailureSource);
inline QString LocalDataFailurePrefixShown()
{
    return QCoreApplication::translate("TJob", LocalDataFailureSource);
}
