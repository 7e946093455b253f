#include "tests/migration/uDbJobTest.h"
#include "net/uJobInternetData.h"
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

void TDbJobTest::ExpectEndedByDamagedCommonData(const TJobOutcome& outcome)
{
    ASSERT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.ResultCode, TJobInternetData::ResultTransferFailed);
    EXPECT_TRUE(outcome.ErrorMessage.startsWith(LocalDataFailurePrefix + QStringLiteral("Die Datenbank ") +
                                                CommonData() +
                                                QStringLiteral("/nivora.db ist besch\u00e4digt (SQLite-Pr\u00fc"
                                                               "fung: ")))
        << outcome.ErrorMessage.toStdString();
    ExpectNothingSent(Server, 1);
}
