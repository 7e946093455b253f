// The products table and element names come from the configuration: here a
// table name with a blank, field keys in other case, an empty and an unusable
// element name, and a column name the document's code page cannot hold. The
// product id comes from EAID; CUSTART supplies artnr and, as the exclusion of
// the read columns minds case, is sent as an element too.
#include "migration/uJobExtart.h"
#include "platform/uCodePage.h"
#include "tests/migration/uDbJobTest.h"
#include "tests/support/uDbTestFiles.h"
#include "tests/support/uJobRun.h"
#include "tests/support/uTestSupport.h"
#include <gtest/gtest.h>

namespace {

class ExtartConfiguredTable : public TDbJobTest {
protected:
    ExtartConfiguredTable() : TDbJobTest(QStringLiteral("migration/config-tabname.ini")) {}
};

} // namespace

TEST_F(ExtartConfiguredTable, ProductIdsFromEaidAndElementNamesFromTheConfiguration)
{
    TScopedEnv lcAll("LC_ALL", QByteArray("de_AT.UTF-8"));
    CreateDatabase(
        CommonData(),
        QStringLiteral(
            "create table extvend (ID integer, Name varchar(40), addr1 varchar(40), addr2 varchar(40), plz integer,"
            " loc varchar(40), fax varchar(20), tel varchar(20));"
            "insert into extvend values (1, 'Eins', '', '', 1010, 'Wien', '', '');"
            "create table extart (vendor integer, custart varchar(20), lookupnr varchar(20));"
            "insert into extart values (1, 'not', 'this');"
            "create table \"fremd artikel\" (vendor integer, EAID integer, CUSTART varchar(20), lookupnr varchar(20),"
            " cls varchar(10), bez varchar(10), leer integer, space varchar(5), \"unit price\" money, preis money,"
            " \"gr\u00f6\u00dfe\" integer, \"\u0446\u0435\u043d\u0430\" integer);"
            "insert into \"fremd artikel\" values (1, 4711, 'A-1', 'L1', 'K', 'B', 5, 's', 1, 12.5, 8, 9);"
            "insert into \"fremd artikel\" values (1, null, 'A-2', 'L&2', null, null, null, null, null, null, null, null);"));

    const TJobOutcome outcome = RunAfterLogin(Server, std::make_unique<TJobExtart>(Context));
    ASSERT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    const QString product = QStringLiteral("        <product id=\"%1\">\r\n"
                                           "          <artnr>%2</artnr>\r\n"
                                           "          <lookup>%3</lookup>\r\n"
                                           "          <vendor>1</vendor>\r\n"
                                           "          <EAID>%1</EAID>\r\n"
                                           "          <CUSTART>%2</CUSTART>\r\n"
                                           "          <class>%4</class>\r\n"
                                           "          <bezeichnung>%5</bezeichnung>\r\n"
                                           "          <leer>%6</leer>\r\n"
                                           "          <preis>%7</preis>\r\n"
                                           "          <gr\u00f6\u00dfe>%8</gr\u00f6\u00dfe>\r\n"
                                           "        </product>\r\n");
    const QString expected =
        ExpectedEnvelopeText(Context, QStringLiteral("extart")) +
        QStringLiteral(
            "  <entries>\r\n    <vendor id=\"1\">\r\n      <name>Eins</name>\r\n      <addr1></addr1>\r\n"
            "      <addr2></addr2>\r\n      <plz>1010</plz>\r\n      <loc>Wien</loc>\r\n      <fax></fax>\r\n"
            "      <tel></tel>\r\n      <products>\r\n") +
        product.arg(QStringLiteral("4711"), QStringLiteral("A-1"), QStringLiteral("L1"), QStringLiteral("K"),
                    QStringLiteral("B"), QStringLiteral("5"), QStringLiteral("12,50"), QStringLiteral("8")) +
        product.arg(QStringLiteral("0"), QStringLiteral("A-2"), QStringLiteral("L&amp;2"), QString(), QString(),
                    QStringLiteral("0"), QStringLiteral("0,00"), QStringLiteral("0")) +
        QStringLiteral("      </products>\r\n    </vendor>\r\n  </entries>\r\n</extart>");
    EXPECT_EQ(ReceivedDocument(Server, Context, QStringLiteral("extart")), ToAnsi(expected));
}
