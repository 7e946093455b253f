#pragma once
#include "tests/migration/uTestInstallation.h"
#include "tests/support/uJobRun.h"
#include "tests/support/uTestRunContext.h"
#include "tests/support/uTestServer.h"
#include <QString>
#include <gtest/gtest.h>

// A test of a database job: a run context with a configuration of tests/data,
// an installation, and the reference server to log in at and send to
// (RunAfterLogin, ReceivedDocument).
class TDbJobTest : public ::testing::Test {
protected:
    explicit TDbJobTest(const QString& configFile = QStringLiteral("migration/config-db.ini"));
    void SetUp() override;

    // Below APPDATA, so that a test may point it elsewhere.
    static QString Installation();
    static QString CommonData();
    static QString Customer(const QString& cid);

    // The run ended on the damage the check of the common data's database found,
    // and nothing was sent after the one login.
    void ExpectEndedByDamagedCommonData(const TJobOutcome& outcome);

    TTestRunContext Context;
    TInstallation Install;
    TTestServer Server;
};
