#include "migration/uJobExtart.h"
#include "net/uJobInternetData.h"
#include "platform/database/uDatabase.h"
#include "platform/uCodePage.h"
#include "tests/migration/uDbJobTest.h"
#include "tests/support/uDbTestFiles.h"
#include "tests/support/uJobRun.h"
#include "tests/support/uTestSupport.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {

const char* const VendorsScript =
    "create table extvend (ID integer, Name varchar(40), addr1 varchar(40), addr2 varchar(40), plz integer,"
    " loc varchar(40), fax varchar(20), tel varchar(20));"
    "insert into extvend values (1, 'M\xc3\xbcller & S\xc3\xb6hne', 'Hauptstr. 1', '', 50667, 'K\xc3\xb6ln', '0221 1', '0221 2');"
    "insert into extvend values (2, 'Leer \"<GmbH>\"', null, null, null, null, null, null);"
    "insert into extvend values (3, 'Falsche PLZ', 'Weg 3', '', 'abc', 'Bonn', '', '');"
    "insert into extvend values (4, null, null, null, null, null, null, null);";

// Every kind of column: those of the type table and those that are never sent.
const char* const ProductsScript =
    "create table extart (vendor integer, custart varchar(20), lookupnr varchar(20), cls varchar(10), bez nvarchar(40),"
    " preis money, gewicht float, menge smallint, stk word, aktiv boolean, datum date, notiz memo, code char(5),"
    " seit timestamp, nr autoinc, gross bigint, betrag decimal(10,2));"
    "insert into extart values (1, 'A-1', 'L&1', 'K1', 'Schraube \xe2\x82\xac', 12.5, 0.125, 3, 7, 1, '2008-01-01', 'memo',"
    " 'abc', '2008-01-01 00:00:00', 1, 5, 1.5);"
    "insert into extart values (1, 'A-2', '0042', null, null, null, null, null, null, null, null, null, null, null, 2, null, null);"
    "insert into extart values (1, 'A-3', 'bad', 'K3', 'x', 1, 1, 'viel', 1, 0, null, null, null, null, 3, null, null);"
    "insert into extart values (4, 'D-1', 'L4', 'K4', 'y', 2, 2.675, -5, 65535, 0, null, null, null, null, 4, null, null);"
    "insert into extart values (9, 'Z-1', 'L9', 'K9', 'z', 2, 2, 1, 1, 0, null, null, null, null, 5, null, null);";

QString VendorLines(int id, const QString& name, const QString& addr1, const QString& addr2, int plz,
                    const QString& loc, const QString& fax, const QString& tel)
{
    return QStringLiteral("    <vendor id=\"%1\">\r\n      <name>%2</name>\r\n      <addr1>%3</addr1>\r\n"
                          "      <addr2>%4</addr2>\r\n      <plz>%5</plz>\r\n      <loc>%6</loc>\r\n"
                          "      <fax>%7</fax>\r\n      <tel>%8</tel>\r\n      <products>\r\n")
        .arg(QString::number(id), name, addr1, addr2, QString::number(plz), loc, fax, tel);
}

const QString VendorEnd = QStringLiteral("      </products>\r\n    </vendor>\r\n");

// The document of VendorsScript and ProductsScript; point (for ~) is the user's decimal separator.
QString ExpectedDocument(const TRunContext& context, const QString& point)
{
    QString d = ExpectedEnvelopeText(context, QStringLiteral("extart")) + QStringLiteral("  <entries>\r\n");
    d += VendorLines(1, QStringLiteral("M\u00fcller &amp; S\u00f6hne"), QStringLiteral("Hauptstr. 1"), QString(), 50667,
                     QStringLiteral("K\u00f6ln"), QStringLiteral("0221 1"), QStringLiteral("0221 2"));
    d += QStringLiteral("        <product id=\"L&amp;1\">\r\n"
                        "          <artnr>A-1</artnr>\r\n"
                        "          <lookup>L&amp;1</lookup>\r\n"
                        "          <vendor>1</vendor>\r\n"
                        "          <class>K1</class>\r\n"
                        "          <bez>Schraube \u20ac</bez>\r\n"
                        "          <preis>12~50</preis>\r\n"
                        "          <gewicht>0~13</gewicht>\r\n"
                        "          <menge>3</menge>\r\n"
                        "          <stk>7</stk>\r\n"
                        "        </product>\r\n"
                        "        <product id=\"0042\">\r\n"
                        "          <artnr>A-2</artnr>\r\n"
                        "          <lookup>0042</lookup>\r\n"
                        "          <vendor>1</vendor>\r\n"
                        "          <class></class>\r\n"
                        "          <bez></bez>\r\n"
                        "          <preis>0~00</preis>\r\n"
                        "          <gewicht>0~00</gewicht>\r\n"
                        "          <menge>0</menge>\r\n"
                        "          <stk>0</stk>\r\n"
                        "        </product>\r\n");
    d += VendorEnd;
    d += VendorLines(2, QStringLiteral("Leer &quot;&lt;GmbH&gt;&quot;"), {}, {}, 0, {}, {}, {}) + VendorEnd;
    // Vendor 3's postcode "abc" cannot be read: it is left out whole.
    d += VendorLines(4, {}, {}, {}, 0, {}, {}, {});
    d += QStringLiteral("        <product id=\"L4\">\r\n"
                        "          <artnr>D-1</artnr>\r\n"
                        "          <lookup>L4</lookup>\r\n"
                        "          <vendor>4</vendor>\r\n"
                        "          <class>K4</class>\r\n"
                        "          <bez>y</bez>\r\n"
                        "          <preis>2~00</preis>\r\n"
                        "          <gewicht>2~67</gewicht>\r\n"
                        "          <menge>-5</menge>\r\n"
                        "          <stk>65535</stk>\r\n"
                        "        </product>\r\n");
    d += VendorEnd;
    d += QStringLiteral("  </entries>\r\n</extart>");
    d.replace(QLatin1Char('~'), point);
    return d;
}

class ExtartJob : public TDbJobTest {
protected:
    TJobOutcome Run()
    {
        auto job = std::make_unique<TJobExtart>(Context);
        job->AddCustomer(QStringLiteral("100")); // changes nothing
        return RunAfterLogin(Server, std::move(job));
    }
};

} // namespace

TEST_F(ExtartJob, SendsVendorsWithTheirProductsInTheUsersNumberFormat)
{
    CreateDatabase(CommonData(), QString::fromUtf8(VendorsScript) + QString::fromUtf8(ProductsScript));
    const struct {
        const char* Locale;
        const char* Point;
    } locales[] = {{"de_DE.UTF-8", ","}, {"en_US.UTF-8", "."}};
    for (const auto& locale : locales) {
        TScopedEnv lcAll("LC_ALL", QByteArray(locale.Locale));
        const TJobOutcome outcome = Run();
        ASSERT_TRUE(outcome.Ended);
        EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
        EXPECT_EQ(outcome.ErrorMessage, QString());
        EXPECT_EQ(ReceivedDocument(Server, Context, QStringLiteral("extart")),
                  ToAnsi(ExpectedDocument(Context, QString::fromLatin1(locale.Point))))
            << locale.Locale;
        EXPECT_EQ(outcome.Tasks,
                  (QStringList{QStringLiteral("Lese Lieferant: M\u00fcller & S\u00f6hne"),
                               QStringLiteral("Lese Lieferant: Leer \"<GmbH>\""),
                               QStringLiteral("Lese Lieferant: Falsche PLZ"), QStringLiteral("Lese Lieferant: ")}));
    }
}

TEST_F(ExtartJob, EachVendorRowGetsItsProductsInTheProductTablesOrder)
{
    // Vendor rows out of ID order, one ID twice, an empty ID (read as 0) and
    // one that cannot be read; products of several vendors interleaved.
    const QString script = QStringLiteral(
        "create table extvend (ID integer, Name varchar(40), addr1 varchar(40), addr2 varchar(40), plz integer,"
        " loc varchar(40), fax varchar(20), tel varchar(20));"
        "insert into extvend (ID, Name) values (3, 'C');"
        "insert into extvend (ID, Name) values (1, 'A');"
        "insert into extvend (ID, Name) values (3, 'C2');"
        "insert into extvend (ID, Name) values (null, 'N');"
        "insert into extvend (ID, Name) values ('x', 'Bad');"
        "insert into extvend (ID, Name) values (2, 'B');"
        "create table extart (vendor integer, custart varchar(20), lookupnr varchar(20));"
        "insert into extart values (1, 'a', 'a1');"
        "insert into extart values (3, 'c', 'c1');"
        "insert into extart values (0, 'z', 'z1');"
        "insert into extart values (2, 'b', 'b1');"
        "insert into extart values (3, 'c', 'c2');"
        "insert into extart values (1, 'a', 'a2');"
        "insert into extart values (7, 'q', 'q1');");
    auto vendor = [](int id, const char* name, QStringList products) {
        QString text = VendorLines(id, QString::fromLatin1(name), {}, {}, 0, {}, {}, {});
        for (const QString& p : products)
            text +=
                QStringLiteral(
                    "        <product id=\"%1\">\r\n          <artnr>%2</artnr>\r\n          <lookup>%1</lookup>\r\n"
                    "          <vendor>%3</vendor>\r\n        </product>\r\n")
                    .arg(p, p.left(1))
                    .arg(id);
        return text + VendorEnd;
    };
    const QString entries = vendor(3, "C", {QStringLiteral("c1"), QStringLiteral("c2")}) +
                            vendor(1, "A", {QStringLiteral("a1"), QStringLiteral("a2")}) +
                            vendor(3, "C2", {QStringLiteral("c1"), QStringLiteral("c2")}) +
                            vendor(0, "N", {QStringLiteral("z1")}) + vendor(2, "B", {QStringLiteral("b1")});
    // The same with an index on the products' vendor column.
    for (const char* index : {"", "create index byvendor on extart (vendor);"}) {
        QDir(CommonData()).removeRecursively();
        CreateDatabase(CommonData(), script + QString::fromLatin1(index));
        const TJobOutcome outcome = Run();
        EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
        EXPECT_EQ(ReceivedDocument(Server, Context, QStringLiteral("extart")),
                  ToAnsi(ExpectedEnvelopeText(Context, QStringLiteral("extart")) + QStringLiteral("  <entries>\r\n") +
                         entries + QStringLiteral("  </entries>\r\n</extart>")))
            << index;
    }
}

TEST_F(ExtartJob, EmptyVendorsTableGivesEmptyEntries)
{
    CreateDatabase(
        CommonData(),
        QStringLiteral(
            "create table extvend (ID integer, Name varchar(40), addr1 varchar(40), addr2 varchar(40), plz integer,"
            " loc varchar(40), fax varchar(20), tel varchar(20));"));
    const TJobOutcome outcome = Run();
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    EXPECT_EQ(ReceivedDocument(Server, Context, QStringLiteral("extart")),
              ToAnsi(ExpectedEnvelopeText(Context, QStringLiteral("extart")) +
                     QStringLiteral("  <entries>\r\n  </entries>\r\n</extart>")));
}

TEST_F(ExtartJob, WithoutProductsTableEveryVendorHasEmptyProducts)
{
    CreateDatabase(CommonData(), QString::fromUtf8(VendorsScript));
    const TJobOutcome outcome = Run();
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    const QString expected =
        ExpectedEnvelopeText(Context, QStringLiteral("extart")) + QStringLiteral("  <entries>\r\n") +
        VendorLines(1, QStringLiteral("M\u00fcller &amp; S\u00f6hne"), QStringLiteral("Hauptstr. 1"), QString(), 50667,
                    QStringLiteral("K\u00f6ln"), QStringLiteral("0221 1"), QStringLiteral("0221 2")) +
        VendorEnd + VendorLines(2, QStringLiteral("Leer &quot;&lt;GmbH&gt;&quot;"), {}, {}, 0, {}, {}, {}) + VendorEnd +
        VendorLines(4, {}, {}, {}, 0, {}, {}, {}) + VendorEnd + QStringLiteral("  </entries>\r\n</extart>");
    EXPECT_EQ(ReceivedDocument(Server, Context, QStringLiteral("extart")), ToAnsi(expected));
}

TEST_F(ExtartJob, MissingCommonDataEndsTheRunBeforeAnythingIsSent)
{
    const TJobOutcome outcome = Run();
    ASSERT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.ResultCode, TJobInternetData::ResultTransferFailed);
    EXPECT_TRUE(outcome.ErrorMessage.startsWith(LocalDataFailurePrefix)) << outcome.ErrorMessage.toStdString();
    EXPECT_TRUE(outcome.ErrorMessage.contains(CommonData())) << outcome.ErrorMessage.toStdString();
    ExpectNothingSent(Server, 1);
}

TEST_F(ExtartJob, UnreadableVendorsTableIsReportedNotSentEmpty)
{
    // A database without "extvend", and a folder without any database.
    for (const char* script : std::initializer_list<const char*>{"create table other (a integer);", nullptr}) {
        QDir(CommonData()).removeRecursively();
        QDir().mkpath(CommonData());
        if (script)
            CreateDatabase(CommonData(), QString::fromLatin1(script));
        const TJobOutcome outcome = Run();
        ASSERT_TRUE(outcome.Ended);
        EXPECT_EQ(outcome.ResultCode, TJobInternetData::ResultTransferFailed);
        EXPECT_TRUE(outcome.ErrorMessage.startsWith(
            LocalDataFailurePrefix +
            QStringLiteral("Die Tabelle \"extvend\" mit den Lieferanten der Fremdartikel kann nicht gelesen werden.")))
            << outcome.ErrorMessage.toStdString();
    }
    ExpectNothingSent(Server, 2);
}

TEST_F(ExtartJob, BrokenSourcesEndTheRunBeforeAnythingIsSent)
{
    // A vendors table without Name (the progress text needs it), and a file that is no database.
    CreateDatabase(CommonData(), QStringLiteral("create table extvend (ID integer); insert into extvend values (1);"));
    EXPECT_EQ(Run().ResultCode, TJobInternetData::ResultTransferFailed);
    WriteFileBytes(CommonData() + QStringLiteral("/nivora.db"), QByteArray("no database at all\n").repeated(100));
    const TJobOutcome outcome = Run();
    EXPECT_EQ(outcome.ResultCode, TJobInternetData::ResultTransferFailed);
    EXPECT_TRUE(outcome.ErrorMessage.startsWith(LocalDataFailurePrefix));
    ExpectNothingSent(Server, 2);
}

TEST_F(ExtartJob, ALargeCommonDatabaseDamagedWhereNoQueryReadsEndsTheRunBeforeAnythingIsSent)
{
    CreateDatabase(CommonData(), QString::fromUtf8(VendorsScript) + QString::fromUtf8(ProductsScript));
    AddDamagedBulk(CommonData(), BackgroundCheckBytes + 1024 * 1024);
    ExpectEndedByDamagedCommonData(Run());
}

// The products table and element names come from the configuration: here a
// table name with a blank, field keys in other case, an empty and an unusable
// element name, and a column name the document's code page cannot hold. The
// product id comes from EAID; CUSTART supplies artnr and, as the exclusion of
// the read columns minds case, is sent as an element too.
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
