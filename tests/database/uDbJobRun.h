#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class TJobInternetData;
class TTestServer;

// What a data job left after its run.
struct TJobOutcome {
    bool Ended = false;
    quint8 ResultCode = 255;
    QString ErrorMessage;
    QStringList Tasks; // texts of the job's progress events (kind 2), in order
};

// Points the process's configuration at the file before its first use.
void UseTestConfiguration(const QString& testDataFile);

// Runs a login job and then job through a real job worker against the server,
// processing events until the queue is done.
TJobOutcome RunAfterLogin(TTestServer& server, std::unique_ptr<TJobInternetData> job);

// The envelope lines 1 to 6 of a data document of kind, for the current session.
QString EnvelopeOf(const QString& kind);

// The data document of kind the server received in the current session.
QByteArray ReceivedDocument(const TTestServer& server, const QString& kind);
