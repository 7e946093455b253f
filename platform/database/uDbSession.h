#pragma once
#include <QString>

// The frame of one job's database work: its names and the folder for the
// engine's temporary files. A session and everything opened in it belong to
// the thread that made them; each job thread makes its own.
class TDbSession {
public:
    TDbSession(const QString& componentName, const QString& sessionName, const QString& privateDir);
    TDbSession(const TDbSession&) = delete;
    TDbSession& operator=(const TDbSession&) = delete;

    const QString& ComponentName() const { return FComponentName; }
    const QString& SessionName() const { return FSessionName; }
    const QString& PrivateDir() const { return FPrivateDir; }

private:
    QString FComponentName;
    QString FSessionName;
    QString FPrivateDir;
};
