#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

// The build's programs, run as real processes.
QString BinaryDir(); // NV_TEST_BINARY_DIR, set by the test's CTest entry

struct TRunResult {
    int ExitCode = -1;
    QString Out;
    QString Err;
};
// Waits for the process and collects its exit code and output.
TRunResult FinishProcess(QProcess& process, int timeoutMs = 120000);

// nv_instance_holder playing the running offline application: returns once it
// holds its lock in folder. The lock goes when its standard input is closed.
std::unique_ptr<QProcess>
StartInstanceHolder(const QString& folder, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// nv_instance_holder playing the running offline application: returns once it
// holds its lock in the instance folder that env's XDG_RUNTIME_DIR gives. The
// lock goes when the holder's standard input is closed.
std::unique_ptr<QProcess> StartOfflineApplication(const QProcessEnvironment& env);
