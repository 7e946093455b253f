#pragma once
#include "uCs1504Simulator.h"
#include "uTestServer.h"
#include "uTestSupport.h"
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QWidget;

// One installation, one reference server and one scanner for a whole test
// program: the configuration is made once per process, like the wizard's.
class TWizardWorld {
public:
    TWizardWorld();
    ~TWizardWorld();

    QString Home() const { return FHome.path(); }
    QString AppData() const { return FAppData; }
    TTestServer& Server() { return FServer; }
    TCs1504Simulator& Scanner() { return FScanner; }

private:
    QTemporaryDir FHome;
    TTestServer FServer;
    TCs1504Simulator FScanner;
    QString FAppData;
    std::vector<std::unique_ptr<TScopedEnv>> FEnv;
};

// The modal window shown next (a message box or a dialog), waited for.
QWidget* WaitForModal(int timeoutMs = 20000);
// Its caption and text, for a message box.
struct TShownBox {
    QString Caption;
    QString Text;
};
TShownBox BoxShown(QWidget* modal);
// Answers the next message box with the button of that text ("OK", "Yes"...),
// once it shows; returns what it showed.
TShownBox AnswerBox(int standardButton);
