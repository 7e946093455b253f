#pragma once
#include "uJobInternetData.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class TTestServer;

// What a data job left after its run through a real worker.
struct TRunOutcome {
    bool Ended = false;
    quint8 ResultCode = 255;
    QString ErrorMessage;
    QStringList Tasks; // texts of the job's build events (kind 2, position 0, maximum -1)
};

// Points the configuration at tests/data/migration/config.ini before its first use.
void UseMigrationTestConfiguration();

// Logs in at the server (when given) and runs job after it, both on a real
// worker, processing Qt events until the queue is done. url: where the job posts.
TRunOutcome RunJob(std::unique_ptr<TJobInternetData> job, const QString& url, TTestServer* loginServer);

// Envelope lines 1 to 6 of a data document of kind for the current session,
// written out from the protocol.
QByteArray ExpectedEnvelope(const QString& kind);
