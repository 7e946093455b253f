#pragma once
#include <QHash>
#include <QString>

// A database file as it was when it was found whole.
struct TDbFileState {
    qint64 Size = -1;
    qint64 ModifiedNs = -1;
    bool operator==(const TDbFileState&) const = default;
};

// The frame of one job's database work: its names, the folder for the
// engine's temporary files, and the files it has found whole. A session and
// everything opened in it belong to the thread that made them; each job
// thread makes its own.
class TDbSession {
public:
    TDbSession(const QString& componentName, const QString& sessionName, const QString& privateDir);
    TDbSession(const TDbSession&) = delete;
    TDbSession& operator=(const TDbSession&) = delete;

    const QString& ComponentName() const { return FComponentName; }
    const QString& SessionName() const { return FSessionName; }
    const QString& PrivateDir() const { return FPrivateDir; }

    // A file found whole in this session with the same size and modification
    // time is not read through again.
    bool FoundWhole(const QString& file, const TDbFileState& state) const;
    void RememberWhole(const QString& file, const TDbFileState& state);

private:
    QString FComponentName;
    QString FSessionName;
    QString FPrivateDir;
    QHash<QString, TDbFileState> FWholeFiles;
};
