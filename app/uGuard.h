#pragma once
#include <QString>

class TConfiguration;

// The start-up guard: the wizard reads the offline application's data, so it
// must not run while that application runs.
struct TGuardMessage {
    QString Caption;
    QString Text;
};

// Number of running offline-application instances (never counts the wizard).
int RunningOfflineInstances();
// Caption and text of the guard's message, from the configuration's names.
TGuardMessage GuardMessage(const TConfiguration& configuration);
// The application title, "%s Migration" with the short name.
QString ApplicationTitle(const TConfiguration& configuration);
