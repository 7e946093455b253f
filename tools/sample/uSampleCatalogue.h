#pragma once
#include <QString>
#include <optional>
#include <vector>

// How much the sample holds; the defaults make a small installation for the
// demo, larger values one for benchmarks.
struct TSampleSize {
    int Customers = 4;
    int Orders = 5;      // orders in each customer's German archive
    int Vendors = 3;     // foreign-article vendors
    int Products = 4;    // products per vendor
    int Inventories = 2; // inventories with article lines per customer
};

// A foreign-article vendor (row of extvend). Empty optionals are NULL.
struct TSampleVendor {
    qint32 Id = 0;
    QString Name;
    QString Addr1;
    QString Addr2;
    std::optional<qint32> Plz;
    QString Loc;
    std::optional<QString> Fax;
    QString Tel;
};

// A product of a vendor (row of extart).
struct TSampleProduct {
    qint32 Eaid = 0;
    qint32 Vendor = 0;
    QString Description; // column descr, also shown in orders and inventories
    QString LookupNr;
    QString CustArt;
    QString Cls;
    double Price = 0;
    std::optional<double> Weight;
    int Pack = 1;
    bool Organic = false;
    std::optional<QString> Note;
    QString Created;
};

// An article of the trade firm's own assortment.
struct TSampleArticle {
    QString ArtNrH;
    QString Name;
    QString Group;
    QString Unit;
    QString Ean;
    double Price = 0;
};

struct TSampleCustomer {
    int Index = 0;
    QString Cid;
    QString Name;
    QString Plz; // empty: cinfo.ini has no PLZ
    QString Loc;
    QString Street;
    bool HasCustomerInfo = true; // false: known only from the registry value CName
    QString RegistryName;        // CName; set only when HasCustomerInfo is false
    bool HasTemplates = true;
    bool HasGermanOrders = true;
    bool HasFrenchOrders = false;
};

// Every invented record of the sample, made from the size alone: the same
// size gives the same catalogue on every machine.
class TSampleCatalogue {
public:
    explicit TSampleCatalogue(const TSampleSize& size);

    const TSampleSize& Size() const { return FSize; }
    const std::vector<TSampleCustomer>& Customers() const { return FCustomers; }
    const std::vector<TSampleVendor>& Vendors() const { return FVendors; }
    const std::vector<TSampleProduct>& Products() const { return FProducts; }
    const std::vector<TSampleArticle>& Articles() const { return FArticles; }

    // Orders in a customer's French archive (none when it has no such archive).
    int FrenchOrders(const TSampleCustomer& customer) const;

    // The customer number of the customer at index: five digits, all different.
    static QString CidOf(int index);
    static constexpr int MaxCustomers = 90000;

private:
    void MakeArticles();
    void MakeCustomers();
    void MakeVendors();
    void MakeProducts();

    TSampleSize FSize;
    std::vector<TSampleCustomer> FCustomers;
    std::vector<TSampleVendor> FVendors;
    std::vector<TSampleProduct> FProducts;
    std::vector<TSampleArticle> FArticles;
};
