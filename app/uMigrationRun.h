#pragma once
#include "net/uRunContext.h"
#include "platform/uException.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TJob;
struct TJobRegistration;
class TJobWorker;

// Sending data kinds with no customer to send them for.
class ENoCustomers : public Exception {
public:
    using Exception::Exception;
};

// What the user chose for one run.
struct TRunSelection {
    QStringList Customers;                // in the installation's order
    QList<const TJobRegistration*> Kinds; // in the registry's order
    QString ScannerSerial;                // empty when none was read
    QString PreviewFolder;                // not empty: write the documents there, connect to nothing
};

// How one job's end bears on the run.
struct TJobVerdict {
    enum class TKind {
        Continue,     // the run goes on; nothing to tell
        LocalWarning, // a job that does not talk to the server left a message
        Failed,       // a server job failed: the rest of the queue is skipped
        Completed,    // the last job was a server job and succeeded
    };
    TKind Kind = TKind::Continue;
    QString Message;
};

// The rules of a migration run, shared by the main window and batch mode: which
// jobs are queued, what a job's end means for the rest, and when the run counts
// as a success that may open the public page. GUI-free.
class TMigrationRun {
public:
    // Every job queued is made with context.
    TMigrationRun(TJobWorker& worker, const TRunContext& context);

    // Whether "send" makes sense: a customer is chosen, and a data kind or a
    // scanner serial (a login alone binds the scanner to the account).
    static bool CanSend(int customers, int kinds, const QString& scannerSerial);

    // Throws ENoCustomers when data kinds are chosen for no customer; the message
    // says why the installation offers none when its folders are read-only.
    static void CheckCustomers(const TRunSelection& selection, const QString& modname);

    // A warning for each customer folder the installation offers no customer
    // number for (its name is no valid UTF-8), for the run's report.
    static QStringList LeftOutCustomerWarnings(const QString& modname);

    // Queues the run: the connection job when the machine is offline, the login
    // with the serial, one job per kind told every customer, and the hang-up when
    // the machine was offline. A preview queues only the data jobs.
    void Queue(const TRunSelection& selection);

    // Called on the GUI thread after each job has ended. A failed server job
    // stops the queue; a refused login clears the password for the next prompt.
    // A preview's document is put in place while the next job runs: this waits
    // until it is (WaitsForDocument tells whether it would) and judges it too.
    TJobVerdict JobEnded(TJob& job);
    static bool WaitsForDocument(const TJob& job);

    // The data kind a queued job carries over; empty for the other jobs.
    QString ModuleKey(const TJob& job) const { return FModuleKeys.value(&job); }

    bool Failed() const { return FFailed; }
    bool EndedWithServerJob() const { return FEndedWithServerJob; }

    // The public page with the session, or empty when the edition has none.
    QString PublicPageUrl() const;

private:
    TJobWorker& FWorker;
    TRunContext FContext;
    QHash<const TJob*, QString> FModuleKeys;
    bool FFailed = false;
    bool FEndedWithServerJob = false;
};
