#include "tools/sample/uSampleDatabases.h"
#include "tools/sample/uSampleFiles.h"
#include <QFile>
#include <array>
#include <initializer_list>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <variant>

namespace {

using TSqlValue = std::variant<std::nullptr_t, qint64, double, QString>;

template <typename T>
TSqlValue OrNull(const std::optional<T>& value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return *value;
    else if constexpr (std::is_floating_point_v<T>)
        return double(*value);
    else
        return qint64(*value);
}

// A new SQLite file, written in one transaction.
class TSqliteFile {
public:
    explicit TSqliteFile(const QString& path) : FPath(path)
    {
        QFile::remove(path);
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            Fail("cannot create");
        Exec("BEGIN");
    }
    ~TSqliteFile()
    {
        sqlite3_finalize(FInsert);
        sqlite3_close(FDb);
    }
    TSqliteFile(const TSqliteFile&) = delete;
    TSqliteFile& operator=(const TSqliteFile&) = delete;

    void Exec(const char* sql)
    {
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail("cannot change");
    }

    // The statement that Row inserts with.
    void Insert(const char* sql)
    {
        sqlite3_finalize(FInsert);
        FInsert = nullptr;
        if (sqlite3_prepare_v2(FDb, sql, -1, &FInsert, nullptr) != SQLITE_OK)
            Fail("cannot prepare an insert into");
    }

    void Row(std::initializer_list<TSqlValue> values)
    {
        int i = 1;
        for (const TSqlValue& v : values) {
            int rc = SQLITE_OK;
            if (std::holds_alternative<std::nullptr_t>(v))
                rc = sqlite3_bind_null(FInsert, i);
            else if (const qint64* n = std::get_if<qint64>(&v))
                rc = sqlite3_bind_int64(FInsert, i, *n);
            else if (const double* d = std::get_if<double>(&v))
                rc = sqlite3_bind_double(FInsert, i, *d);
            else {
                const QByteArray utf8 = std::get<QString>(v).toUtf8();
                rc = sqlite3_bind_text(FInsert, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                Fail("cannot bind a value for");
            ++i;
        }
        if (sqlite3_step(FInsert) != SQLITE_DONE)
            Fail("cannot insert into");
        sqlite3_reset(FInsert);
    }

    void Commit()
    {
        sqlite3_finalize(FInsert);
        FInsert = nullptr;
        Exec("COMMIT");
        if (sqlite3_close(FDb) != SQLITE_OK)
            Fail("cannot close");
        FDb = nullptr;
    }

private:
    [[noreturn]] void Fail(const char* what) const
    {
        throw std::runtime_error(std::string(what) + " " + FPath.toStdString() + ": " +
                                 (FDb ? sqlite3_errmsg(FDb) : "out of memory"));
    }

    QString FPath;
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FInsert = nullptr;
};

constexpr std::array<const char*, 5> StorageNames = {"Hauptlager", "Kühlraum", "Verkaufsraum", "Keller & Getränke",
                                                     "Tiefkühlzelle"};
constexpr std::array<double, 6> LineQuantities = {2, 12.5, 0.75, 40, 6, 1.5};

bool HasOpenInventory(const TSampleCustomer& customer)
{
    return !customer.HasCustomerInfo;
}

} // namespace

int StorageLocationCount(const TSampleCustomer& customer)
{
    return 3 + customer.Index % 3;
}

int InventoryCount(const TSampleCustomer& customer, const TSampleCatalogue& catalogue)
{
    return catalogue.Size().Inventories + (HasOpenInventory(customer) ? 1 : 0);
}

int ArticleLinesPerInventory(const TSampleCatalogue& catalogue)
{
    return 3 + catalogue.Size().Products;
}

void WriteCommonDatabase(const QString& folder, const TSampleCatalogue& catalogue)
{
    MakeSampleFolder(folder);
    TSqliteFile db(folder + QStringLiteral("/nivora.db"));
    db.Exec("CREATE TABLE extvend (ID INTEGER, Name VARCHAR(40), addr1 VARCHAR(40), addr2 VARCHAR(40), plz INTEGER,"
            " loc VARCHAR(40), fax VARCHAR(20), tel VARCHAR(20))");
    // Column types of every kind the upload tells apart: strings (narrow and
    // wide), integers (signed, 16-bit, unsigned 16-bit), currency, floating
    // point, and types it leaves out (memo, date and time, boolean).
    db.Exec(
        "CREATE TABLE extart (eaid INTEGER, vendor INTEGER, lookupnr VARCHAR(20), custart VARCHAR(20), cls VARCHAR(10),"
        " descr NVARCHAR(60), price MONEY, weight FLOAT, pack SMALLINT, minorder WORD, note MEMO, created TIMESTAMP,"
        " organic BOOLEAN)");
    db.Insert("INSERT INTO extvend VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const TSampleVendor& v : catalogue.Vendors())
        db.Row({qint64(v.Id), v.Name, v.Addr1, v.Addr2, OrNull(v.Plz), v.Loc, OrNull(v.Fax), v.Tel});
    db.Insert("INSERT INTO extart VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const TSampleProduct& p : catalogue.Products())
        db.Row({qint64(p.Eaid), qint64(p.Vendor), p.LookupNr, p.CustArt, p.Cls, p.Description, p.Price,
                OrNull(p.Weight), qint64(p.Pack), qint64(p.Pack > 1 ? 2 : 1), OrNull(p.Note), p.Created,
                qint64(p.Organic ? 1 : 0)});
    db.Commit();
}

void WriteCustomerDatabase(const QString& customerFolder, const TSampleCustomer& customer,
                           const TSampleCatalogue& catalogue)
{
    MakeSampleFolder(customerFolder);
    TSqliteFile db(customerFolder + QStringLiteral("/nivora.db"));
    db.Exec("CREATE TABLE storageLocation (id INTEGER, name VARCHAR(40))");
    db.Exec("CREATE TABLE inventories (id INTEGER, name VARCHAR(40), dstmp TIMESTAMP, invlocked BOOLEAN)");
    db.Exec("CREATE TABLE inventoryRecord2 (id INTEGER, inventory INTEGER, inv_vendor INTEGER, inv_ownart INTEGER,"
            " inv_custart VARCHAR(20), artnrh VARCHAR(20), inv_quant FLOAT, name VARCHAR(60), \"group\" VARCHAR(30),"
            " inv_lookupnr VARCHAR(20), cstr VARCHAR(30), unit_b VARCHAR(20), location INTEGER, inv_rating INTEGER,"
            " price FLOAT)");

    const int locations = StorageLocationCount(customer);
    db.Insert("INSERT INTO storageLocation VALUES (?, ?)");
    for (int l = 0; l < locations; ++l)
        db.Row({qint64(l + 1), QString::fromUtf8(StorageNames[size_t(l)])});

    const int inventories = catalogue.Size().Inventories;
    db.Insert("INSERT INTO inventories VALUES (?, ?, ?, ?)");
    if (inventories >= 1)
        db.Row({qint64(1), QStringLiteral("Jahresinventur 2023"), QStringLiteral("2023-12-30 18:30:00"), qint64(1)});
    if (inventories >= 2)
        db.Row(
            {qint64(2), QStringLiteral("Zwischeninventur Juni 2024"), QStringLiteral("2024-06-28 14:05:03"), nullptr});
    // More of them are monthly counts of the years before.
    for (int n = 3; n <= inventories; ++n)
        db.Row({qint64(n), QStringLiteral("Monatsinventur %1").arg(n - 2),
                QStringLiteral("%1-%2-28 18:00:00")
                    .arg(2022 - (n - 3) / 12)
                    .arg(12 - (n - 3) % 12, 2, 10, QLatin1Char('0')),
                qint64(n % 2)});
    if (HasOpenInventory(customer)) // begun, not yet stamped, no lines
        db.Row({qint64(inventories + 1), QStringLiteral("Inventur Kühlraum (begonnen)"), nullptr, qint64(0)});

    const auto& articles = catalogue.Articles();
    const auto& products = catalogue.Products();
    db.Insert("INSERT INTO inventoryRecord2 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    qint64 id = 0;
    for (int inventory = 1; inventory <= inventories; ++inventory) {
        for (int k = 0; k < ArticleLinesPerInventory(catalogue); ++k) {
            const int seed = customer.Index * 5 + inventory * 3 + k;
            const double quantity = LineQuantities[size_t(k % int(LineQuantities.size()))];
            const qint64 location = 1 + k % locations;
            const qint64 rating = k % 4;
            if (k % 3 == 1 && !products.empty()) {
                const TSampleProduct& p = products[size_t(seed % int(products.size()))];
                db.Row({++id, qint64(inventory), qint64(p.Vendor), qint64(-1), p.CustArt, nullptr, quantity,
                        p.Description, QStringLiteral("Fremdartikel"), p.LookupNr, QStringLiteral("Klasse ") + p.Cls,
                        QStringLiteral("%1 Stück").arg(p.Pack), location, rating, p.Price});
            } else {
                const TSampleArticle& a = articles[size_t(seed % int(articles.size()))];
                // Older lines carry no own-article flag at all.
                const TSqlValue own = k % 5 == 3 ? TSqlValue(nullptr) : TSqlValue(qint64(0));
                db.Row({++id, qint64(inventory), qint64(0), own, nullptr, a.ArtNrH, quantity, a.Name, a.Group, a.Ean,
                        QStringLiteral("Sortiment ") + QChar(u'A' + k % 3), a.Unit, location, rating, a.Price});
            }
        }
    }
    db.Commit();
}
