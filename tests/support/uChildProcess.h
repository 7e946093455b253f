#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// A helper program started with plain fork and exec. Qt's QProcess starts
// children with a vfork-like clone that the race detector cannot follow, which
// makes it report races that are not there in tests that also run threads.
// The child's standard input and output are pipes to this process, its
// standard error is this process's; it is killed when the thread that started
// it ends, so a crashed test leaves no server behind.
class TChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    TChildProcess(const QString& program, const QStringList& arguments);
    ~TChildProcess(); // kills the child when it still runs
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    void Write(const QByteArray& bytes);
    void CloseInput();
    // The next line of standard output without its line end. Throws
    // std::runtime_error when none comes within timeoutMs or the output ends.
    QByteArray ReadLine(int timeoutMs);
    // The exit code once the child ended, -1 when a signal ended it or it
    // still runs after timeoutMs.
    int Wait(int timeoutMs);
    void Kill();
    pid_t Pid() const { return FPid; }

private:
    pid_t FPid = -1;
    int FInput = -1;
    int FOutput = -1;
    QByteArray FPending;
    bool FEnded = false;
    int FExitCode = -1;
};
