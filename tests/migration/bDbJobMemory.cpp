// Peak memory of the two database jobs over generated databases of growing
// size. The document goes into the transfer's body file, as in a real run;
// nothing is sent. Each measurement runs in a process of its own, so that
// its peak is the job's alone.
//
//   nv_dbjob_memory_bench [--scale N] [--factor F] [--no-index]
//     sizes N and N*F (default 1000 and 20000): vendors with 20 products each,
//     and inventories with 50 article lines each. The tables have indexes on
//     the looked-up columns (products.vendor, extvend.ID, records.inventory),
//     as the offline application's keyed tables do; --no-index leaves them
//     out, and each query then scans its whole table.
#include "migration/uJobExtart.h"
#include "migration/uJobInventory.h"
#include "net/uInetDl.h"
#include "tests/support/uTestRunContext.h"
#include "tests/support/uTestSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int ProductsPerVendor = 20;
constexpr int LinesPerInventory = 50;

class TBenchExtart : public TJobExtart {
public:
    using TJobExtart::TJobExtart;
    using TJobExtart::WriteRequest;
};

class TBenchInventory : public TJobInventory {
public:
    using TJobInventory::TJobInventory;
    using TJobInventory::WriteRequest;
};

// Peak resident set size of this process in KiB (VmHWM).
long PeakRssKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
        std::exit(2);
    }
}

sqlite3* OpenForWriting(const QString& folder)
{
    QDir().mkpath(folder);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(folder + QStringLiteral("/nivora.db")).constData(), &db) != SQLITE_OK)
        std::exit(2);
    Exec(db, "pragma journal_mode = off; pragma synchronous = off; begin");
    return db;
}

void Generate(const QString& installation, int size, bool indexes)
{
    sqlite3* common = OpenForWriting(installation + QStringLiteral("/CommonData"));
    Exec(common,
         "create table extvend (ID integer, Name varchar(40), addr1 varchar(40), addr2 varchar(40), plz integer,"
         " loc varchar(40), fax varchar(20), tel varchar(20));"
         "create table extart (vendor integer, custart varchar(20), lookupnr varchar(20), cls varchar(10),"
         " bez nvarchar(60), preis money, gewicht float, menge smallint)");
    if (indexes)
        Exec(common, "create index extart_vendor on extart (vendor); create index extvend_id on extvend (ID)");
    Exec(common,
         QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                        " insert into extvend select i, 'Lieferant ' || i, 'Strasse ' || i, '', 10000 + i % 90000,"
                        " 'Ort', '0221 ' || i, '0221 ' || i from n")
             .arg(size)
             .toUtf8()
             .constData());
    Exec(common,
         QStringLiteral(
             "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1)"
             " insert into extart select i / %2 + 1, 'A-' || i, 'L' || i, 'K', 'Artikel mit einer etwas laengeren"
             " Bezeichnung ' || i, i * 0.01, 1.5, i % 100 from n")
             .arg(size * ProductsPerVendor - 1)
             .arg(ProductsPerVendor)
             .toUtf8()
             .constData());
    Exec(common, "commit");
    sqlite3_close(common);

    sqlite3* customer = OpenForWriting(installation + QStringLiteral("/CID/100"));
    Exec(customer,
         "create table storageLocation (id integer, name varchar(40));"
         "create table inventories (id integer, name varchar(40), dstmp timestamp, invlocked boolean);"
         "create table inventoryRecord2 (inventory integer, inv_vendor integer, inv_ownart integer,"
         " inv_custart varchar(20), artnrh varchar(20), inv_quant float, name varchar(40), \"group\" varchar(20),"
         " inv_lookupnr varchar(20), cstr varchar(20), unit_b varchar(20), location integer, inv_rating integer,"
         " price float)");
    if (indexes)
        Exec(customer, "create index rec_inventory on inventoryRecord2 (inventory)");
    Exec(customer, QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                                  " insert into storageLocation select i, 'Lager ' || i from n")
                       .arg(size)
                       .toUtf8()
                       .constData());
    Exec(customer,
         QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                        " insert into inventories select i, 'Inventur ' || i, '2008-03-09 14:05:03', i % 2 from n")
             .arg(size)
             .toUtf8()
             .constData());
    Exec(customer,
         QStringLiteral(
             "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1)"
             " insert into inventoryRecord2 select i / %2 + 1, i % 50 + 1, case when i % 3 = 0 then -1 else 0 end,"
             " 'F-' || i, 'H-' || i, i % 7, 'Artikel ' || i, 'G', 'L' || i, 'AG', '6 St', 1, 2, 9.99 from n")
             .arg(size * LinesPerInventory - 1)
             .arg(LinesPerInventory)
             .toUtf8()
             .constData());
    Exec(customer, "commit");
    sqlite3_close(customer);
}

// In a child process: builds one document and prints "<body bytes> <peak KiB>".
int Measure(const QString& kind, const TRunContext& context)
{
    std::unique_ptr<TJobDataUpload> job;
    TWinInetTransfer transfer(nullptr, context.Transfer);
    transfer.Open(QStringLiteral("text/xml"));
    const long before = PeakRssKib();
    QElapsedTimer clock;
    clock.start();
    if (kind == u"extart") {
        TBenchExtart extart(context);
        extart.WriteRequest(transfer);
    } else {
        TBenchInventory inventory(context);
        inventory.AddCustomer(QStringLiteral("100"));
        inventory.WriteRequest(transfer);
    }
    const qint64 elapsed = clock.elapsed();
    std::printf("%lld %ld %ld %lld\n", static_cast<long long>(transfer.BodySize()), before, PeakRssKib(),
                static_cast<long long>(elapsed));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const TTestRunContext run(TestConfiguration(QStringLiteral("migration/config-db.ini")));
    if (args.value(1) == u"--measure")
        return Measure(args.value(2), run);

    int scale = 1000;
    int factor = 20;
    bool indexes = true;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--no-index")
            indexes = false;
        else if (args[i] == u"--scale" && i + 1 < args.size())
            scale = args[++i].toInt();
        else if (args[i] == u"--factor" && i + 1 < args.size())
            factor = args[++i].toInt();
    }
    std::printf("%-10s %10s %12s %14s %16s %10s\n", "job", "rows", "body bytes", "RSS before KiB", "peak RSS KiB",
                "ms");
    for (const int size : {scale, scale * factor}) {
        QTemporaryDir appData;
        Generate(appData.path() + QStringLiteral("/Nivora/custom_aw"), size, indexes);
        for (const QString& kind : {QStringLiteral("extart"), QStringLiteral("inventory")}) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("APPDATA"), appData.path());
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), kind});
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                std::fprintf(stderr, "measuring %s failed: %s\n", qPrintable(kind),
                             child.readAllStandardError().constData());
                return 1;
            }
            const QList<QByteArray> numbers = child.readAllStandardOutput().trimmed().split(' ');
            const int rows = size * (kind == u"extart" ? ProductsPerVendor : LinesPerInventory);
            std::printf("%-10s %10d %12s %14s %16s %10s\n", qPrintable(kind), rows, numbers.value(0).constData(),
                        numbers.value(1).constData(), numbers.value(2).constData(), numbers.value(3).constData());
        }
    }
    return 0;
}
