#include "tools/sample/uSampleCatalogue.h"
#include <QDateTime>
#include <QStringList>
#include <array>
#include <cmath>

namespace {

struct TFixedCustomer {
    const char* Name;
    const char* Plz;
    const char* Loc;
    const char* Street;
};

// The first customers are written out; later ones are put together from the lists below.
constexpr std::array<TFixedCustomer, 4> FixedCustomers = {{
    {"Bäckerei Hölzl & Söhne", "83022", "Rosenheim", "Münchener Straße 14"},
    {"Gärtnerei Sonnenhügel", "", "Überlingen", "Seeweg 3"},
    {"Café Morgenröte", "79098", "Freiburg im Breisgau", "Gerberau 22"},
    {"Metzgerei Krüger", "01099", "Dresden", "Königsbrücker Straße 61"},
}};

constexpr std::array<const char*, 10> Trades = {
    "Bäckerei",   "Metzgerei", "Feinkost",  "Getränkemarkt", "Hofladen",
    "Konditorei", "Gasthof",   "Weinstube", "Reformhaus",    "Dorfladen",
};
constexpr std::array<const char*, 11> Surnames = {
    "Maier",  "Schönberger", "Weiß",     "Öztürk", "Brandstätter", "Jäger",
    "Kößler", "Lindner",     "Fröhlich", "Hübner", "Amsel",
};
struct TTown {
    const char* Plz;
    const char* Loc;
};
constexpr std::array<TTown, 10> Towns = {{
    {"88212", "Ravensburg"},
    {"97070", "Würzburg"},
    {"93047", "Regensburg"},
    {"87435", "Kempten (Allgäu)"},
    {"49074", "Osnabrück"},
    {"24103", "Kiel"},
    {"66111", "Saarbrücken"},
    {"36037", "Fulda"},
    {"78462", "Konstanz"},
    {"94032", "Passau"},
}};
constexpr std::array<const char*, 8> Streets = {
    "Hauptstraße", "Marktplatz", "Lindenallee", "Am Mühlbach", "Bahnhofstraße", "Kirchgasse", "Schloßberg", "Jägerweg",
};

struct TFixedVendor {
    qint32 Id;
    const char* Name;
    const char* Addr1;
    const char* Addr2;
    qint32 Plz;
    const char* Loc;
    const char* Fax; // nullptr: none stored
    const char* Tel;
    const char* Code;
    const char* Cls;
    std::array<const char*, 5> Products;
    std::array<double, 5> Prices;
    std::array<int, 5> Packs;
};

constexpr std::array<TFixedVendor, 8> FixedVendors = {{
    {1001,
     "Molkerei Alpenblick eG",
     "Talstraße 12",
     "",
     87509,
     "Immenstadt",
     "08323 9610-99",
     "08323 9610-0",
     "MA",
     "K",
     {"Heumilch 3,8 % 1 l", "Süßrahmbutter 250 g", "Bergkäse am Stück", "Speisequark 20 % 500 g", "Joghurt mild 150 g"},
     {1.29, 2.49, 18.9, 1.79, 0.59},
     {12, 20, 1, 12, 24}},
    {1002,
     "Mühle Ährenfeld GmbH & Co. KG",
     "Mühlweg 3",
     "Postfach 11 40",
     74523,
     "Schwäbisch Hall",
     "0791 40 33-19",
     "0791 40 33-0",
     "MU",
     "T",
     {"Dinkelmehl Type 630, 25 kg", "Roggenschrot grob, 10 kg", "Weizenmehl Type 1050, 25 kg",
      "Haferflocken kernig, 5 kg", "Hartweizengrieß, 12,5 kg"},
     {27.5, 9.8, 19.4, 7.25, 16.1},
     {1, 1, 1, 2, 1}},
    {1003,
     "Brauerei Kaltenbrunn",
     "Am Brauhaus 1",
     "",
     95444,
     "Bayreuth",
     nullptr,
     "0921 7 58 20",
     "BK",
     "G",
     {"Helles Vollbier 20 × 0,5 l", "Weißbier hefetrüb 20 × 0,5 l", "Radler naturtrüb 24 × 0,33 l",
      "Bockbier dunkel 20 × 0,5 l", "Malzbier 24 × 0,33 l"},
     {16.9, 17.5, 15.6, 19.9, 14.4},
     {20, 20, 24, 20, 24}},
    {1004,
     "Obst- & Gemüsehof Lindner",
     "Elbufer 7",
     "",
     1067,
     "Dresden",
     "0351 8 02 11 12",
     "0351 8 02 11 10",
     "OL",
     "F",
     {"Kartoffeln festkochend, 12,5 kg", "Zwiebeln gelb, 5 kg", "Äpfel Elstar, 6 kg", "Möhren gewaschen, 10 kg",
      "Kürbis Hokkaido, Stück"},
     {11.25, 4.5, 9.9, 8.75, 2.2},
     {1, 1, 1, 1, 6}},
    {1005,
     "Kaffeerösterei Bohnenglück",
     "Röstereigasse 2",
     "Hinterhaus",
     28195,
     "Bremen",
     "0421 33 66 01",
     "0421 33 66 00",
     "KB",
     "T",
     {"Espressobohnen 1 kg", "Filterkaffee gemahlen 500 g", "Crema ganze Bohne 1 kg", "Entkoffeiniert 250 g",
      "Kakaopulver 1 kg"},
     {21.9, 7.4, 19.5, 5.6, 12.8},
     {6, 12, 6, 12, 6}},
    {1006,
     "Imkerei Summ & Söhne",
     "Heideweg 40",
     "",
     29614,
     "Soltau",
     "05191 1 23 45",
     "05191 1 23 40",
     "IS",
     "T",
     {"Blütenhonig 500 g", "Waldhonig 500 g", "Rapshonig cremig 250 g", "Bienenwachskerze", "Met 0,75 l"},
     {6.5, 7.9, 3.95, 4.2, 9.5},
     {12, 12, 12, 10, 6}},
    {1007,
     "Weingut Rebenhang",
     "Weinbergstraße 9",
     "",
     67098,
     "Bad Dürkheim",
     "06322 98 76-5",
     "06322 98 76-0",
     "WR",
     "G",
     {"Riesling trocken 0,75 l", "Weißburgunder 0,75 l", "Dornfelder halbtrocken 0,75 l", "Traubensaft rot 1 l",
      "Sekt brut 0,75 l"},
     {6.8, 7.6, 5.9, 3.1, 8.9},
     {6, 6, 6, 6, 6}},
    {1008,
     "Fischräucherei Möwenblick",
     "Hafenkante 5",
     "",
     25761,
     "Büsum",
     "04834 60 70 9",
     "04834 60 70 0",
     "FM",
     "K",
     {"Räucherlachs geschnitten 200 g", "Matjesfilet 500 g", "Bückling geräuchert", "Krabbensalat 150 g",
      "Forelle geräuchert"},
     {5.95, 7.2, 2.1, 3.4, 4.6},
     {10, 6, 20, 12, 10}},
}};

struct TFixedArticle {
    const char* ArtNrH;
    const char* Name;
    const char* Group;
    const char* Unit;
    double Price;
};

constexpr std::array<TFixedArticle, 20> FixedArticles = {{
    {"100234", "Weizenmehl Type 550, 25 kg", "Mehl & Getreide", "Sack", 18.9},
    {"100235", "Roggenmehl Type 1150, 25 kg", "Mehl & Getreide", "Sack", 21.4},
    {"100310", "Zucker fein, 10 kg", "Backzutaten", "Sack", 11.2},
    {"100311", "Puderzucker, 1 kg", "Backzutaten", "Beutel", 1.85},
    {"100402", "Hefe frisch, 1 kg", "Backzutaten", "Block", 2.6},
    {"100517", "Salz jodiert, 25 kg", "Gewürze", "Sack", 7.95},
    {"100520", "Pfeffer schwarz gemahlen, 1 kg", "Gewürze", "Dose", 24.5},
    {"100633", "Sonnenblumenöl, 10 l", "Öle & Fette", "Kanister", 27.8},
    {"100634", "Backmargarine, 10 kg", "Öle & Fette", "Karton", 19.6},
    {"100712", "Eier Freiland Größe M, 180 Stück", "Frischware", "Palette", 41.4},
    {"100801", "Vollmilch 3,5 %, 12 × 1 l", "Molkereiprodukte", "Kiste", 13.08},
    {"100802", "Schlagsahne 30 %, 10 × 1 l", "Molkereiprodukte", "Kiste", 32.9},
    {"100915", "Mineralwasser still, 12 × 1 l", "Getränke", "Kiste", 5.4},
    {"100916", "Apfelschorle, 12 × 1 l", "Getränke", "Kiste", 9.6},
    {"101020", "Brötchentüten, 1000 Stück", "Verpackung", "Karton", 14.75},
    {"101021", "Tortenkartons 32 × 32 cm, 50 Stück", "Verpackung", "Bund", 22.3},
    {"101130", "Spülmittel, 5 l", "Reinigung", "Kanister", 8.45},
    {"101131", "Händedesinfektion, 1 l", "Reinigung", "Flasche", 6.9},
    {"101240", "Kassenrollen 57 mm, 50 Stück", "Bürobedarf", "Karton", 17.5},
    {"101241", "Preisetiketten weiß, 10 Rollen", "Bürobedarf", "Pack", 9.95},
}};

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

double Cents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// An EAN-13 from its first twelve digits, with the check digit.
QString Ean13(const QString& twelve)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return twelve + QString::number((10 - sum % 10) % 10);
}

QString Digits(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

TSampleCatalogue::TSampleCatalogue(const TSampleSize& size) : FSize(size)
{
    MakeArticles();
    MakeCustomers();
    MakeVendors();
    MakeProducts();
}

QString TSampleCatalogue::CidOf(int index)
{
    // 7919 is prime to 90000, so the numbers differ for every index below MaxCustomers.
    return QString::number(10000 + (qint64(index) * 7919 + 2411) % MaxCustomers);
}

int TSampleCatalogue::FrenchOrders(const TSampleCustomer& customer) const
{
    return customer.HasFrenchOrders ? (FSize.Orders + 1) / 2 : 0;
}

void TSampleCatalogue::MakeArticles()
{
    for (const TFixedArticle& a : FixedArticles)
        FArticles.push_back({U(a.ArtNrH), U(a.Name), U(a.Group), U(a.Unit),
                             Ean13(QStringLiteral("4012345") + QString::fromLatin1(a.ArtNrH).right(5)), a.Price});
}

void TSampleCatalogue::MakeCustomers()
{
    for (int i = 0; i < FSize.Customers; ++i) {
        TSampleCustomer c;
        c.Index = i;
        c.Cid = CidOf(i);
        if (i < int(FixedCustomers.size())) {
            const TFixedCustomer& f = FixedCustomers[size_t(i)];
            c.Name = U(f.Name);
            c.Plz = U(f.Plz);
            c.Loc = U(f.Loc);
            c.Street = U(f.Street);
        } else {
            const TTown& town = Towns[size_t((i * 7) % Towns.size())];
            c.Name = U(Trades[size_t(i % Trades.size())]) + QLatin1Char(' ') +
                     U(Surnames[size_t((i * 3) % Surnames.size())]);
            c.Plz = U(town.Plz);
            c.Loc = U(town.Loc);
            c.Street =
                U(Streets[size_t((i * 5) % Streets.size())]) + QLatin1Char(' ') + QString::number(1 + (i * 13) % 97);
        }
        // Every fifth customer from the second on has no postal code, every
        // fifth from the third on no cinfo.ini (its name only in the registry).
        if (i % 5 == 1)
            c.Plz.clear();
        if (i % 5 == 2) {
            c.HasCustomerInfo = false;
            c.RegistryName =
                c.Name + QStringLiteral(", ") + (c.Plz.isEmpty() ? QString() : c.Plz + QLatin1Char(' ')) + c.Loc;
            c.HasTemplates = false;
        }
        // Archives: both languages, German only (twice), French only.
        c.HasGermanOrders = i % 4 != 3;
        c.HasFrenchOrders = i % 4 == 0 || i % 4 == 3;
        FCustomers.push_back(c);
    }
}

void TSampleCatalogue::MakeVendors()
{
    for (int v = 0; v < FSize.Vendors; ++v) {
        TSampleVendor vendor;
        if (v < int(FixedVendors.size())) {
            const TFixedVendor& f = FixedVendors[size_t(v)];
            vendor = {f.Id,
                      U(f.Name),
                      U(f.Addr1),
                      U(f.Addr2),
                      f.Plz,
                      U(f.Loc),
                      f.Fax ? std::optional<QString>(U(f.Fax)) : std::nullopt,
                      U(f.Tel)};
        } else {
            const TTown& town = Towns[size_t((v * 3) % Towns.size())];
            vendor.Id = 1001 + v;
            vendor.Name =
                QStringLiteral("Großhandel ") + U(Surnames[size_t(v % Surnames.size())]) + QStringLiteral(" KG");
            vendor.Addr1 = QStringLiteral("Gewerbering ") + QString::number(1 + v % 150);
            vendor.Addr2 = v % 2 == 0 ? QStringLiteral("Tor ") + QString::number(1 + v % 7) : QString();
            vendor.Plz = QString::fromLatin1(town.Plz).toInt();
            vendor.Loc = U(town.Loc);
            vendor.Fax = QStringLiteral("0%1 %2-9").arg(300 + v % 600).arg(Digits(v, 5));
            vendor.Tel = QStringLiteral("0%1 %2-0").arg(300 + v % 600).arg(Digits(v, 5));
        }
        FVendors.push_back(vendor);
    }
}

void TSampleCatalogue::MakeProducts()
{
    const QDateTime firstCreated(QDate(2021, 3, 15), QTime(8, 30, 0));
    qint32 global = 0;
    for (int v = 0; v < FSize.Vendors; ++v) {
        const TFixedVendor& f = FixedVendors[size_t(v % FixedVendors.size())];
        const QString code = v < int(FixedVendors.size()) ? U(f.Code) : QStringLiteral("G") + QString::number(v + 1);
        for (int p = 0; p < FSize.Products; ++p, ++global) {
            const size_t kind = size_t(p % 5);
            TSampleProduct product;
            product.Eaid = 4711 + global;
            product.Vendor = FVendors[size_t(v)].Id;
            product.Description = U(f.Products[kind]);
            const int sort = p / 5; // five products of a kind per sort, each sort 5 % dearer
            if (sort > 0)
                product.Description += QStringLiteral(" (Sorte %1)").arg(sort + 1);
            product.LookupNr = Ean13(QStringLiteral("40") + Digits(v + 1, 5) + Digits(p + 1, 5));
            product.CustArt = code + QLatin1Char('-') + QString::number(1001 + p);
            product.Cls = U(f.Cls);
            product.Price = Cents(f.Prices[kind] * (1.0 + 0.05 * sort));
            if (global % 7 != 6)
                product.Weight = Cents(0.25 + 0.5 * double((global * 3) % 11));
            product.Pack = f.Packs[kind];
            product.Organic = global % 4 == 1;
            if (global % 3 == 0)
                product.Note = QStringLiteral("Kühl lagern (2–7 °C)");
            else if (global % 3 == 1)
                product.Note = QStringLiteral("Mindestabnahme: %1 Gebinde").arg(1 + global % 4);
            product.Created = firstCreated.addDays(3 * global).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            FProducts.push_back(product);
        }
    }
}
