#pragma once
#include "config/uConfiguration.h"
#include "tests/migration/uTestInstallation.h"
#include "tests/support/uTestServer.h"
#include <QString>
#include <gtest/gtest.h>

// A test of a database job: an installation under a configuration of
// tests/data, and the reference server to log in at and send to
// (RunAfterLogin, ReceivedDocument).
class TDbJobTest : public ::testing::Test {
protected:
    explicit TDbJobTest(const QString& configFile = QStringLiteral("migration/config-db.ini"));
    void SetUp() override;

    // Below APPDATA, so that a test may point it elsewhere.
    static QString Installation();
    static QString CommonData();
    static QString Customer(const QString& cid);

    TScopedConfiguration Config;
    TInstallation Install;
    TTestServer Server;
};
