#include "migration/uJobInventory.h"
#include "net/uJobInternetData.h"
#include "platform/database/uDatabase.h"
#include "platform/uCodePage.h"
#include "tests/migration/uDbJobTest.h"
#include "tests/support/uDbTestFiles.h"
#include "tests/support/uJobRun.h"
#include "tests/support/uTestSupport.h"
#include <gtest/gtest.h>

namespace {

const char* const InventoryTables =
    "create table inventories (id integer, name varchar(40), dstmp timestamp, invlocked boolean);"
    "create table inventoryRecord2 (inventory integer, inv_vendor integer, inv_ownart integer, inv_custart varchar(20),"
    " artnrh varchar(20), inv_quant float, name varchar(40), \"group\" varchar(20), inv_lookupnr varchar(20),"
    " cstr varchar(20), unit_b varchar(20), location integer, inv_rating integer, price float);";

// One article line of an inventory; what a row leaves out is empty or 0.
struct TSet {
    bool Foreign = false;
    const char *Number = "", *Quantity = "", *Name = "", *Group = "", *Vendname = "", *Lookup = "", *Agroup = "",
               *Contents = "";
    int Vendor = 0, Location = 0, Rating = 0;
    const char* Price = "";
};

QString Set(const TSet& s)
{
    return QStringLiteral(
               "        <set>\r\n          <foreign>%1</foreign>\r\n          <extartnr>%2</extartnr>\r\n"
               "          <quantity>%3</quantity>\r\n          <name>%4</name>\r\n          <group>%5</group>\r\n"
               "          <vendname>%6</vendname>\r\n          <lookup>%7</lookup>\r\n          <agroup>%8</agroup>\r\n"
               "          <contents>%9</contents>\r\n")
               .arg(s.Foreign ? QStringLiteral("true") : QStringLiteral("false"), QString::fromUtf8(s.Number),
                    QString::fromUtf8(s.Quantity), QString::fromUtf8(s.Name), QString::fromUtf8(s.Group),
                    QString::fromUtf8(s.Vendname), QString::fromUtf8(s.Lookup), QString::fromUtf8(s.Agroup),
                    QString::fromUtf8(s.Contents)) +
           QStringLiteral(
               "          <vendor>%1</vendor>\r\n          <location>%2</location>\r\n          <rating>%3</rating>\r\n"
               "          <price>%4</price>\r\n        </set>\r\n")
               .arg(s.Vendor)
               .arg(s.Location)
               .arg(s.Rating)
               .arg(QString::fromUtf8(s.Price));
}

// One inventory with its article lines (Sets, made by Set).
struct TRecord {
    int Id = 0;
    QString Cid{}, Name{}, Stamp{};
    bool Locked = false;
    QString Sets{};
};

QString Record(const TRecord& r)
{
    return QStringLiteral("    <record id=\"%1\" cid=\"%2\">\r\n      <name>%3</name>\r\n      <stamp>%4</stamp>\r\n"
                          "      <locked>%5</locked>\r\n      <sets>\r\n")
               .arg(QString::number(r.Id), r.Cid, r.Name, r.Stamp,
                    r.Locked ? QStringLiteral("true") : QStringLiteral("false")) +
           r.Sets + QStringLiteral("      </sets>\r\n    </record>\r\n");
}

QString Document(const TRunContext& context, const QString& storlocs, const QString& records)
{
    return ExpectedEnvelopeText(context, QStringLiteral("inventory")) + QStringLiteral("  <storlocs>\r\n") + storlocs +
           QStringLiteral("  </storlocs>\r\n  <inventory_records>\r\n") + records +
           QStringLiteral("  </inventory_records>\r\n</inventory>\r\n");
}

class InventoryJob : public TDbJobTest {
protected:
    // The customer's database: the inventory tables, then the statements.
    void CreateInventories(const QString& cid, const QString& statements)
    {
        CreateDatabase(Customer(cid), QString::fromUtf8(InventoryTables) + statements);
    }

    void CreateVendors()
    {
        CreateDatabase(CommonData(), QStringLiteral("create table extvend (ID integer, Name varchar(40));"
                                                    "insert into extvend values (7, 'Lieferant & Co');"
                                                    "insert into extvend values (8, 'Zweiter');"));
    }

    // Three customers: "100" with everything, "C" without storage locations,
    // "A&B" whose number needs escaping.
    void CreateCustomers()
    {
        CreateInventories(
            QStringLiteral("100"),
            QString::fromUtf8(
                "create table storageLocation (id integer, name varchar(40));"
                "insert into storageLocation values (1, 'Lager <Nord>');"
                "insert into storageLocation values (2, null);"
                "insert into inventories values (10, 'Fr\xc3\xbchjahr', '2008-03-09 14:05:03', 1);"
                "insert into inventories values (11, 'Leer', null, null);"
                "insert into inventoryRecord2 values (10, 7, -1, 'F-1', 'H-1', 2, 'Fremd & Teuer', 'G1', '4711', 'AG', '6 St', 1, 3, 12.5);"
                "insert into inventoryRecord2 values (99, 7, -1, 'X-1', 'X-1', 1, 'Anderes Inventar', '', '', '', '', 1, 1, 1);"
                "insert into inventoryRecord2 values (10, 0, 5, 'F-2', 'H-2', 1.005, 'Eigen', null, null, null, null, null, null, 0.125);"
                "insert into inventoryRecord2 values (10, 8, 0, 'F-3', 'H-3', 1, 'Kaputt', '', '', '', '', 'x', 1, 1);"));
        CreateInventories(
            QStringLiteral("C"),
            QString::fromUtf8(
                "insert into inventories values (30, 'Nur Inventar', '2010-12-31T23:59:59', 0);"
                "insert into inventoryRecord2 values (30, 8, 1, '', 'H-30', 0.5, 'Halb', 'G', 'L', 'A', 'U', 2, 4, 2.675);"));
        CreateInventories(
            QStringLiteral("A&B"),
            QString::fromUtf8(
                "create table storageLocation (id integer, name varchar(40));"
                "insert into storageLocation values (5, 'S\xc3\xbc"
                "d');"
                "insert into inventories values (20, 'Zweites', '2009-01-02 03:04:05', 'true');"
                "insert into inventoryRecord2 values (20, 7, -1, 'F&9', 'H-9', 3, 'Neun', '', '', '', '', 0, 0, 9.99);"));
    }

    QString ExpectedRecords() const
    {
        const QString r100 =
            Record({.Id = 10,
                    .Cid = QStringLiteral("100"),
                    .Name = QStringLiteral("Fr\u00fchjahr"),
                    .Stamp = QStringLiteral("2008-03-09 14:05:03"),
                    .Locked = true,
                    .Sets = Set({.Foreign = true,
                                 .Number = "F-1",
                                 .Quantity = "2.00",
                                 .Name = "Fremd &amp; Teuer",
                                 .Group = "G1",
                                 .Vendname = "Lieferant &amp; Co",
                                 .Lookup = "4711",
                                 .Agroup = "AG",
                                 .Contents = "6 St",
                                 .Vendor = 7,
                                 .Location = 1,
                                 .Rating = 3,
                                 .Price = "12.50"}) +
                            Set({.Number = "H-2", .Quantity = "1.00", .Name = "Eigen", .Price = "0.13"})}) +
            Record({.Id = 11,
                    .Cid = QStringLiteral("100"),
                    .Name = QStringLiteral("Leer"),
                    .Stamp = QStringLiteral("1899-12-30 00:00:00")});
        const QString rC = Record({.Id = 30,
                                   .Cid = QStringLiteral("C"),
                                   .Name = QStringLiteral("Nur Inventar"),
                                   .Stamp = QStringLiteral("2010-12-31 23:59:59"),
                                   .Sets = Set({.Number = "H-30",
                                                .Quantity = "0.50",
                                                .Name = "Halb",
                                                .Group = "G",
                                                .Vendname = "Zweiter",
                                                .Lookup = "L",
                                                .Agroup = "A",
                                                .Contents = "U",
                                                .Vendor = 8,
                                                .Location = 2,
                                                .Rating = 4,
                                                .Price = "2.67"})});
        const QString rAB = Record({.Id = 20,
                                    .Cid = QStringLiteral("A&amp;B"),
                                    .Name = QStringLiteral("Zweites"),
                                    .Stamp = QStringLiteral("2009-01-02 03:04:05"),
                                    .Locked = true,
                                    .Sets = Set({.Foreign = true,
                                                 .Number = "F&amp;9",
                                                 .Quantity = "3.00",
                                                 .Name = "Neun",
                                                 .Vendname = "Lieferant &amp; Co",
                                                 .Vendor = 7,
                                                 .Price = "9.99"})});
        return r100 + rC + rAB;
    }

    TJobOutcome Run(const QStringList& cids)
    {
        auto job = std::make_unique<TJobInventory>(Context);
        for (const QString& cid : cids)
            job->AddCustomer(cid);
        return RunAfterLogin(Server, std::move(job));
    }
};

} // namespace

TEST_F(InventoryJob, StorageLocationsOfAllCustomersThenTheirInventories)
{
    CreateVendors();
    CreateCustomers();
    const QString storlocs = QStringLiteral("    <storloc id=\"1\" cid=\"100\">Lager &lt;Nord&gt;</storloc>\r\n"
                                            "    <storloc id=\"2\" cid=\"100\"></storloc>\r\n"
                                            "    <storloc id=\"5\" cid=\"A&amp;B\">S\u00fcd</storloc>\r\n");
    for (const char* locale : {"de_DE.UTF-8", "en_GB.UTF-8"}) {
        TScopedEnv lcAll("LC_ALL", QByteArray(locale));
        const TJobOutcome outcome = Run({QStringLiteral("100"), QStringLiteral("C"), QStringLiteral("A&B")});
        ASSERT_TRUE(outcome.Ended);
        EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
        EXPECT_EQ(ReceivedDocument(Server, Context, QStringLiteral("inventory")),
                  ToAnsi(Document(Context, storlocs, ExpectedRecords())))
            << locale;
        EXPECT_EQ(outcome.Warnings,
                  QStringList{QStringLiteral("Kunde 100: 1 Zeile der Tabelle \"inventoryRecord2\" "
                                             "ausgelassen, weil ein Wert nicht gelesen werden kann.")});
        EXPECT_EQ(outcome.Tasks,
                  (QStringList{
                      QStringLiteral("Lagerorte f\u00fcr Kunde: 100"), QStringLiteral("Lagerorte f\u00fcr Kunde: C"),
                      QStringLiteral("Lagerorte f\u00fcr Kunde: A&B"), QStringLiteral("Inventare f\u00fcr Kunde: 100"),
                      QStringLiteral("Inventare f\u00fcr Kunde: C"), QStringLiteral("Inventare f\u00fcr Kunde: A&B")}));
        // Both passes go over the customers, each in its place.
        EXPECT_EQ(outcome.Customers,
                  (QStringList{QStringLiteral("1/3 100"), QStringLiteral("2/3 C"), QStringLiteral("3/3 A&B"),
                               QStringLiteral("1/3 100"), QStringLiteral("2/3 C"), QStringLiteral("3/3 A&B")}));
    }
}

TEST_F(InventoryJob, WithoutCustomersTheFrameIsSent)
{
    const TJobOutcome outcome = Run({});
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    EXPECT_EQ(ReceivedDocument(Server, Context, QStringLiteral("inventory")), ToAnsi(Document(Context, {}, {})));
}

TEST_F(InventoryJob, WithoutCommonVendorsTheInventoriesAreLeftOut)
{
    CreateCustomers();
    QDir().mkpath(CommonData()); // a folder without a database
    const TJobOutcome outcome = Run({QStringLiteral("A&B")});
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    EXPECT_EQ(
        ReceivedDocument(Server, Context, QStringLiteral("inventory")),
        ToAnsi(Document(Context, QStringLiteral("    <storloc id=\"5\" cid=\"A&amp;B\">S\u00fcd</storloc>\r\n"), {})));
}

TEST_F(InventoryJob, ACustomerDatabaseThatCannotBeOpenedEndsTheRun)
{
    CreateVendors();
    CreateCustomers();
    // A customer without a folder, and one whose database is not one.
    EXPECT_EQ(Run({QStringLiteral("100"), QStringLiteral("gone")}).ResultCode, TJobInternetData::ResultTransferFailed);
    WriteFileBytes(Customer(QStringLiteral("C")) + QStringLiteral("/nivora.db"), QByteArray("kaputt\n").repeated(300));
    const TJobOutcome outcome = Run({QStringLiteral("100"), QStringLiteral("C")});
    EXPECT_EQ(outcome.ResultCode, TJobInternetData::ResultTransferFailed);
    EXPECT_TRUE(outcome.ErrorMessage.startsWith(LocalDataFailurePrefix)) << outcome.ErrorMessage.toStdString();
    EXPECT_TRUE(outcome.ErrorMessage.contains(Customer(QStringLiteral("C")))) << outcome.ErrorMessage.toStdString();
    ExpectNothingSent(Server, 2);
}

TEST_F(InventoryJob, AnInventoryRowThatCannotBeReadEndsTheRun)
{
    CreateVendors();
    CreateInventories(QStringLiteral("100"),
                      QStringLiteral("insert into inventories values (10, 'Gut', '2008-03-09 14:05:03', 1);"
                                     "insert into inventories values (11, 'Schlecht', 'gestern', 0);"));
    const TJobOutcome outcome = Run({QStringLiteral("100")});
    EXPECT_EQ(outcome.ResultCode, TJobInternetData::ResultTransferFailed);
    // Which value, where, and whose.
    EXPECT_EQ(outcome.ErrorMessage,
              LocalDataFailurePrefix +
                  QStringLiteral("Customer 100: The value 'gestern' of column \"dstmp\" in the database file "
                                 "\"%1/nivora.db\" is not a date and time (YYYY-MM-DD HH:MM:SS)")
                      .arg(Customer(QStringLiteral("100"))));
    ExpectNothingSent(Server, 1);
}

TEST_F(InventoryJob, LinesThatCannotBeReadAreLeftOutAndCountedPerCustomerAndTable)
{
    CreateVendors();
    // Storage locations end at the first row that cannot be read; article
    // lines are left out one by one.
    CreateInventories(
        QStringLiteral("1"),
        QStringLiteral(
            "create table storageLocation (id integer, name varchar(40));"
            "insert into storageLocation values (1, 'Gut');"
            "insert into storageLocation values ('eins', 'Schlecht');"
            "insert into storageLocation values (3, 'Danach');"
            "insert into inventories values (10, 'A', null, 0);"
            "insert into inventories values (11, 'B', null, 0);"
            "insert into inventoryRecord2 values (10, 7, 1, '', 'H-1', 'viel', 'X', '', '', '', '', 1, 1, 1);"
            "insert into inventoryRecord2 values (10, 7, 1, '', 'H-2', 1, 'Y', '', '', '', '', 1, 1, 1);"
            "insert into inventoryRecord2 values (11, 7, 1, '', 'H-3', 1, 'Z', '', '', '', '', 1, 1, 'teuer');"));
    // Every article line of a table without "price" is left out.
    CreateDatabase(
        Customer(QStringLiteral("2")),
        QStringLiteral(
            "create table inventories (id integer, name varchar(40), dstmp timestamp, invlocked boolean);"
            "create table inventoryRecord2 (inventory integer, inv_vendor integer, inv_ownart integer, inv_custart varchar(20),"
            " artnrh varchar(20), inv_quant float, name varchar(40), \"group\" varchar(20), inv_lookupnr varchar(20),"
            " cstr varchar(20), unit_b varchar(20), location integer, inv_rating integer);"
            "insert into inventories values (20, 'C', null, 0);"
            "insert into inventoryRecord2 values (20, 7, 1, '', 'H-4', 1, 'Q', '', '', '', '', 1, 1);"
            "insert into inventoryRecord2 values (20, 7, 1, '', 'H-5', 1, 'R', '', '', '', '', 1, 1);"));
    const TJobOutcome outcome = Run({QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    const QString stamp = QStringLiteral("1899-12-30 00:00:00");
    EXPECT_EQ(ReceivedDocument(Server, Context, QStringLiteral("inventory")),
              ToAnsi(Document(
                  Context, QStringLiteral("    <storloc id=\"1\" cid=\"1\">Gut</storloc>\r\n"),
                  Record({.Id = 10,
                          .Cid = QStringLiteral("1"),
                          .Name = QStringLiteral("A"),
                          .Stamp = stamp,
                          .Sets = Set({.Number = "H-2",
                                       .Quantity = "1.00",
                                       .Name = "Y",
                                       .Vendname = "Lieferant &amp; Co",
                                       .Vendor = 7,
                                       .Location = 1,
                                       .Rating = 1,
                                       .Price = "1.00"})}) +
                      Record({.Id = 11, .Cid = QStringLiteral("1"), .Name = QStringLiteral("B"), .Stamp = stamp}) +
                      Record({.Id = 20, .Cid = QStringLiteral("2"), .Name = QStringLiteral("C"), .Stamp = stamp}))));
    const QString tail = QStringLiteral(" ausgelassen, weil ein Wert nicht gelesen werden kann.");
    EXPECT_EQ(outcome.Warnings,
              (QStringList{QStringLiteral("Kunde 1: 2 Zeilen der Tabelle \"storageLocation\"") + tail,
                           QStringLiteral("Kunde 1: 2 Zeilen der Tabelle \"inventoryRecord2\"") + tail,
                           QStringLiteral("Kunde 2: 2 Zeilen der Tabelle \"inventoryRecord2\"") + tail}));
}

TEST_F(InventoryJob, PathsWithBlanksAndQuotesReachTheDatabases)
{
    TScopedEnv appData("APPDATA", (Install.Root() + QStringLiteral("/Anwendungs \"Daten\" 'x' & [y]")).toUtf8());
    CreateVendors();
    CreateInventories(
        QStringLiteral("A B"),
        QStringLiteral(
            "create table storageLocation (id integer, name varchar(40));"
            "insert into storageLocation values (3, 'Keller');"
            "insert into inventories values (40, 'Mit Pfad', '2008-03-09 14:05:03', 0);"
            "insert into inventoryRecord2 values (40, 8, -1, 'P-1', 'H-1', 1, 'Pfad', 'G', 'L', 'A', 'U', 1, 2, 3);"));
    const TJobOutcome outcome = Run({QStringLiteral("A B")});
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    EXPECT_EQ(ReceivedDocument(Server, Context, QStringLiteral("inventory")),
              ToAnsi(Document(Context, QStringLiteral("    <storloc id=\"3\" cid=\"A B\">Keller</storloc>\r\n"),
                              Record({.Id = 40,
                                      .Cid = QStringLiteral("A B"),
                                      .Name = QStringLiteral("Mit Pfad"),
                                      .Stamp = QStringLiteral("2008-03-09 14:05:03"),
                                      .Sets = Set({.Foreign = true,
                                                   .Number = "P-1",
                                                   .Quantity = "1.00",
                                                   .Name = "Pfad",
                                                   .Group = "G",
                                                   .Vendname = "Zweiter",
                                                   .Lookup = "L",
                                                   .Agroup = "A",
                                                   .Contents = "U",
                                                   .Vendor = 8,
                                                   .Location = 1,
                                                   .Rating = 2,
                                                   .Price = "3.00"})}))));
}

TEST_F(InventoryJob, ADamagedCommonDatabaseEndsTheRunInsteadOfLeavingInventoriesOut)
{
    CreateCustomers();
    WriteFileBytes(CommonData() + QStringLiteral("/nivora.db"), QByteArray("kaputt\n").repeated(300));
    const TJobOutcome outcome = Run({QStringLiteral("A&B")});
    ASSERT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.ResultCode, TJobInternetData::ResultTransferFailed);
    EXPECT_TRUE(outcome.ErrorMessage.startsWith(LocalDataFailurePrefix)) << outcome.ErrorMessage.toStdString();
    EXPECT_TRUE(outcome.ErrorMessage.contains(CommonData() + QStringLiteral("/nivora.db")))
        << outcome.ErrorMessage.toStdString();
    ExpectNothingSent(Server, 1);
}

TEST_F(InventoryJob, ALargeCommonDatabaseDamagedWhereNoQueryReadsEndsTheRunBeforeAnythingIsSent)
{
    CreateCustomers();
    CreateVendors();
    AddDamagedBulk(CommonData(), BackgroundCheckBytes + 1024 * 1024);
    ExpectEndedByDamagedCommonData(Run({QStringLiteral("100"), QStringLiteral("C")}));
}

TEST_F(InventoryJob, EachInventoryTakesItsOwnLinesInTableOrderWhateverTheOrderOfTheIds)
{
    CreateVendors();
    // Ids that fall, lines of both inventories interleaved, one line of none.
    CreateInventories(
        QStringLiteral("7"),
        QStringLiteral("insert into inventories values (12, 'Zweite', null, 0);"
                       "insert into inventories values (10, 'Erste', null, 1);"
                       "insert into inventories values (11, 'Ohne', null, 0);"
                       "insert into inventoryRecord2 values (10, 7, 0, '', 'E-1', 1, 'a', '', '', '', '', 1, 1, 1);"
                       "insert into inventoryRecord2 values (12, 8, 0, '', 'Z-1', 2, 'b', '', '', '', '', 1, 1, 2);"
                       "insert into inventoryRecord2 values (13, 8, 0, '', 'N-1', 3, 'c', '', '', '', '', 1, 1, 3);"
                       "insert into inventoryRecord2 values (10, 8, 0, '', 'E-2', 4, 'd', '', '', '', '', 1, 1, 4);"
                       "insert into inventoryRecord2 values (12, 7, 0, '', 'Z-2', 5, 'e', '', '', '', '', 1, 1, 5);"));
    const TJobOutcome outcome = Run({QStringLiteral("7")});
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    const QString stamp = QStringLiteral("1899-12-30 00:00:00");
    const auto line = [](const char* number, const char* quantity, const char* name, const char* vendname, int vendor) {
        return Set({.Number = number,
                    .Quantity = quantity,
                    .Name = name,
                    .Vendname = vendname,
                    .Vendor = vendor,
                    .Location = 1,
                    .Rating = 1,
                    .Price = quantity});
    };
    EXPECT_EQ(ReceivedDocument(Server, Context, QStringLiteral("inventory")),
              ToAnsi(Document(
                  Context, {},
                  Record({.Id = 12,
                          .Cid = QStringLiteral("7"),
                          .Name = QStringLiteral("Zweite"),
                          .Stamp = stamp,
                          .Sets = line("Z-1", "2.00", "b", "Zweiter", 8) +
                                  line("Z-2", "5.00", "e", "Lieferant &amp; Co", 7)}) +
                      Record({.Id = 10,
                              .Cid = QStringLiteral("7"),
                              .Name = QStringLiteral("Erste"),
                              .Stamp = stamp,
                              .Locked = true,
                              .Sets = line("E-1", "1.00", "a", "Lieferant &amp; Co", 7) +
                                      line("E-2", "4.00", "d", "Zweiter", 8)}) +
                      Record({.Id = 11, .Cid = QStringLiteral("7"), .Name = QStringLiteral("Ohne"), .Stamp = stamp}))));
}
