#pragma once
#include "net/uJobInternetData.h"
#include "tests/support/uTestRunContext.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class TTestServer;

// What a server job left after its run through a real worker.
struct TJobOutcome {
    bool Ended = false;
    quint8 ResultCode = 255;
    QString ErrorMessage;
    QStringList Tasks;     // texts of the job's build events (kind 2, position 0, maximum -1), in order
    QStringList Customers; // "<place>/<count> <cid>" of those that name a customer, in order
    qint64 BytesSent = -1; // as the last event that told the upload's bytes told them
    qint64 BytesTotal = -1;
    QStringList Warnings; // texts of its warnings about data left out, in order
};

// Logs in at loginServer (when given) and runs job after it, both on a real
// worker, processing Qt events until the queue is done; the login is made with
// the job's context and the test account. url: where the job posts.
TJobOutcome RunJob(std::unique_ptr<TJobInternetData> job, const QString& url, TTestServer* loginServer);

// Logs in at the server and runs job after it, posting to the same server.
TJobOutcome RunAfterLogin(TTestServer& server, std::unique_ptr<TJobInternetData> job);

// The data document of kind the server received in the context's current session.
QByteArray ReceivedDocument(const TTestServer& server, const TRunContext& context, const QString& kind);

// Only the logins of that many runs reached the server: nothing was sent.
void ExpectNothingSent(const TTestServer& server, int logins);

// The envelope's head of a data document of kind (declaration, root, client_info)
// for the context's current session, written out from the protocol.
QString ExpectedEnvelopeText(const TRunContext& context, const QString& kind);
QByteArray ExpectedEnvelope(const TRunContext& context, const QString& kind); // in Windows-1252
