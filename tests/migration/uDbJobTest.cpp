#include "tests/migration/uDbJobTest.h"
#include "tests/support/uJobRun.h"

TDbJobTest::TDbJobTest(const QString& configFile) : Context(TestConfiguration(configFile)) {}

void TDbJobTest::SetUp()
{
    ASSERT_FALSE(Install.Root().isEmpty()) << "no temporary folder";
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
