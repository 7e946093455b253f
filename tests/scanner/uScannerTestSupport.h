#pragma once
#include "platform/uException.h"
#include "tests/support/uTestSupport.h"
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <sys/types.h>

class TCs1504Simulator;

// A Wine prefix of its own (WINEPREFIX set while it lives) whose dosdevices
// links com1..com256 lead nowhere, so that the machine's own serial ports
// play no part; Attach makes one of them lead to a simulator.
class TSimulatedPrefix {
public:
    TSimulatedPrefix();
    ~TSimulatedPrefix();
    QString Path() const { return FDir.path(); }
    // Port index (0 is COM1).
    void Attach(int index, const TCs1504Simulator& simulator);
    void Attach(int index, const QString& device);

private:
    QString Link(int index) const;
    QTemporaryDir FDir;
    std::unique_ptr<TScopedEnv> FWinePrefix;
};

// Another process that holds a device open and locked while this object
// lives, as another program using the port would.
class TPortHolder {
public:
    explicit TPortHolder(const QString& device);
    ~TPortHolder();
    TPortHolder(const TPortHolder&) = delete;
    TPortHolder& operator=(const TPortHolder&) = delete;
    bool Holds() const { return FHolds; }

private:
    pid_t FChild = -1;
    int FRelease = -1; // closing it ends the child
    bool FHolds = false;
};

// True when the device can be taken now (nobody holds it).
bool PortIsFree(const QString& device);

// The built scanner library and its test builds.
QString Csp2LibraryPath();
QString Csp2WithoutInitLibraryPath();
