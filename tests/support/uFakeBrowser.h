#pragma once
#include <QByteArray>
#include <QString>

// An xdg-open of the tests' own in folder/bin: it records the address it was
// handed and its environment, and ends with exitCode. The program finds it
// first when PathValue() is its PATH.
class TFakeBrowser {
public:
    TFakeBrowser(const QString& folder, int exitCode = 0);
    QString PathValue() const;
    // Waits until the fake was run (whole records only).
    bool WaitOpened(int timeoutMs = 10000) const;
    QString HandedAddress() const;
    QByteArray Environment() const; // "NAME=value" lines
    // The address the handed local page forwards to; empty when it is none.
    QString ForwardedTo() const;

private:
    QString FFolder;
};
