#pragma once
#include "uConfiguration.h"
#include "uTestServer.h"
#include "uTestSupport.h"
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A test of a database job: the installation of module custom_aw in a
// temporary APPDATA under a configuration of tests/data, and the reference
// server to log in at and send to (RunAfterLogin, ReceivedDocument).
class TDbJobTest : public ::testing::Test {
protected:
    explicit TDbJobTest(const QString& configFile = QStringLiteral("migration/config-db.ini"));
    void SetUp() override;

    // Below APPDATA, so that a test may point it elsewhere.
    static QString Installation();
    static QString CommonData();
    static QString Customer(const QString& cid);

    TScopedConfiguration Config;
    QTemporaryDir AppData;
    TScopedEnv AppDataEnv;
    TTestServer Server;
};
