#pragma once
#include "uJobRun.h"
#include <QByteArray>
#include <QString>
#include <memory>

class TTestServer;

// Logs in at the server and runs job after it, posting to the same server.
TJobOutcome RunAfterLogin(TTestServer& server, std::unique_ptr<TJobInternetData> job);

// The envelope's head of a data document of kind (declaration, root, client_info),
// for the current session.
inline QString EnvelopeOf(const QString& kind)
{
    return ExpectedEnvelopeText(kind);
}

// The data document of kind the server received in the current session.
QByteArray ReceivedDocument(const TTestServer& server, const QString& kind);
