#pragma once
#include "app/uProcessObjects.h"
#include "tests/support/uCs1504Simulator.h"
#include "tests/support/uModalAnswers.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uTestSupport.h"
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class QWidget;
class TfrmProgressReport;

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
    // The wizard's objects and its progress dialog, for the main windows the tests make.
    const TProcessObjects& Objects() const { return *FObjects; }
    TfrmProgressReport& ProgressReport() const { return *FProgressReport; }

private:
    QTemporaryDir FHome;
    TTestServer FServer;
    TCs1504Simulator FScanner;
    QString FAppData;
    std::vector<std::unique_ptr<TScopedEnv>> FEnv;
    // Last, so that they go first, as the wizard's do; made once the
    // environment names the configuration.
    std::unique_ptr<TProcessObjects> FObjects;
    std::unique_ptr<TfrmProgressReport> FProgressReport;
};

// Makes the world before a test program's first test and frees it after the last.
class TWizardWorldEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};
// The world of the running test program (while its environment is set up).
extern TWizardWorld* World;

// What a login prompt showed when it came.
struct TPrompted {
    QString UserName;
    QString Password;
    QString Description;
};
// What a message box showed.
struct TShownBox {
    QString Caption;
    QString Text;
};

// Steps for TModalAnswers: answer the login prompt (OK with the entries, or
// Escape), or press a message box's standard button; each records what it saw.
// With a screenshot name, the window is saved first (see SaveScreenshot).
TModalAnswers::TStep LoginStep(const QString& user, const QString& password, bool ok, TPrompted* shown = nullptr,
                               const QString& screenshot = QString());
TModalAnswers::TStep BoxStep(int standardButton, TShownBox* shown = nullptr, const QString& screenshot = QString());

// An installation of its own with count customers whose names are long and hold
// capital umlauts ("Gärtnerei Sonnenhügel ..., 88662 Überlingen", numbers from
// 12400 on); APPDATA points at it while the object lives.
class TLongNamesInstallation {
public:
    explicit TLongNamesInstallation(int count);
    ~TLongNamesInstallation();
    QString AppData() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TScopedEnv> FAppData;
};

// What the summary at the end of a run showed.
struct TShownSummary {
    QString Headline;
    QStringList Kinds; // "<module key>: <text>" per data kind, in order
    bool RetryOffered = false;
    QStringList Notes; // what it named as left out, one a line
};
// A step for the summary: records it, saves the report to savePath first when
// one is given (through "Bericht speichern..." and its file dialog), then presses
// "Erneut versuchen" (retry) or "Schließen".
TModalAnswers::TStep SummaryStep(bool retry, TShownSummary* shown = nullptr, const QString& savePath = QString(),
                                 const QString& screenshot = QString());
