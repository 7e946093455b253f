#pragma once
#include "uTestSupport.h"
#include <QString>
#include <QTemporaryDir>
#include <memory>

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

// Holds a device open and locked, as another program would.
class TPortHolder {
public:
    explicit TPortHolder(const QString& device);
    ~TPortHolder();
    bool Holds() const { return FFd >= 0; }

private:
    int FFd = -1;
};

// True when the device can be taken now (nobody holds it).
bool PortIsFree(const QString& device);

// The built scanner library and its test builds.
QString Csp2LibraryPath();
QString Csp2WithoutInitLibraryPath();
