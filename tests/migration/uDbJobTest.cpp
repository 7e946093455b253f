#include "uDbJobTest.h"
#include "uJobRun.h"

TDbJobTest::TDbJobTest(const QString& configFile)
    : Config(TestConfiguration(configFile)), AppDataEnv("APPDATA", AppData.path().toUtf8())
{
}

void TDbJobTest::SetUp()
{
    ASSERT_TRUE(AppData.isValid());
}

QString TDbJobTest::Installation()
{
    return qEnvironmentVariable("APPDATA") + QStringLiteral("/Nivora/custom_aw");
}

QString TDbJobTest::CommonData()
{
    return Installation() + QStringLiteral("/CommonData");
}

QString TDbJobTest::Customer(const QString& cid)
{
    return Installation() + QStringLiteral("/CID/") + cid;
}
