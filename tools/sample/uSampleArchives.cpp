#include "tools/sample/uSampleArchives.h"
#include "platform/uCodePage.h"
#include "tools/sample/uSampleFiles.h"
#include <QDateTime>
#include <QFile>
#include <array>
#include <list>
#include <stdexcept>
#include <zip.h>

namespace {

constexpr std::array<const char*, 12> GermanMonths = {"Januar",    "Februar", "März",     "April",
                                                      "Mai",       "Juni",    "Juli",     "August",
                                                      "September", "Oktober", "November", "Dezember"};
constexpr std::array<const char*, 12> FrenchMonths = {"janvier",   "février", "mars",     "avril",
                                                      "mai",       "juin",    "juillet",  "août",
                                                      "septembre", "octobre", "novembre", "décembre"};

int OrderCount(const TSampleCustomer& customer, const TSampleCatalogue& catalogue, bool german)
{
    if (german)
        return customer.HasGermanOrders ? catalogue.Size().Orders : 0;
    return catalogue.FrenchOrders(customer);
}

// When order n was sent; kept within ten years so that zip's DOS dates hold it.
QDateTime OrderTime(int n, bool german)
{
    const QDateTime first(QDate(2024, 1, german ? 8 : 10), QTime(7, 15, 0));
    return first.addDays((german ? 7 : 14) * qint64(n) % 3650).addSecs(60 * (n % 45));
}

QString Element(const QString& indent, const QString& tag, const QString& text)
{
    return indent + QLatin1Char('<') + tag + QLatin1Char('>') + XmlText(text) + QStringLiteral("</") + tag +
           QLatin1Char('>');
}

// One order file: ordersets with direct children, a foreign article marked by
// its lookup code, and now and then a free-text line without key.
QByteArray OrderXml(const TSampleCustomer& customer, const TSampleCatalogue& catalogue, int n, bool german)
{
    const QString in3 = QStringLiteral("      ");
    QStringList lines = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
        QStringLiteral("<order custid=\"%1\" number=\"%1-%2%3\" date=\"%4\" lang=\"%5\">")
            .arg(XmlText(customer.Cid), german ? QStringLiteral("D") : QStringLiteral("F"))
            .arg(n + 1, 4, 10, QLatin1Char('0'))
            .arg(OrderTime(n, german).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 german ? QStringLiteral("de") : QStringLiteral("fr")),
        QStringLiteral("  <header>"),
        Element(QStringLiteral("    "), QStringLiteral("delivery"),
                OrderTime(n, german).addDays(1).toString(QStringLiteral("yyyy-MM-dd"))),
        Element(QStringLiteral("    "), QStringLiteral("remark"),
                german ? (n % 2 == 0 ? QStringLiteral("Bitte über den Hof anliefern")
                                     : QStringLiteral("Lieferung vor 7 Uhr"))
                       : QStringLiteral("Livraison le matin, s'il vous plaît")),
        QStringLiteral("  </header>"),
        QStringLiteral("  <positions>"),
    };
    const auto& articles = catalogue.Articles();
    const auto& products = catalogue.Products();
    const int positions = 3 + n % 4;
    for (int p = 0; p < positions; ++p) {
        const int seed = customer.Index * 13 + n * 5 + p * 7 + (german ? 0 : 3);
        const QString quantity = QString::number(1 + seed % 12) + (p % 3 == 2 ? QStringLiteral(".5") : QString());
        if (p % 3 == 1 && !products.empty()) {
            const TSampleProduct& product = products[size_t(seed % int(products.size()))];
            QString vendorName;
            for (const TSampleVendor& v : catalogue.Vendors())
                if (v.Id == product.Vendor)
                    vendorName = v.Name;
            lines << QStringLiteral("    <orderset key=\"") + product.CustArt + QStringLiteral("\" quantity=\"") +
                         quantity + QStringLiteral("\">")
                  << Element(in3, QStringLiteral("lookupcode"), product.LookupNr)
                  << Element(in3, QStringLiteral("descr"), product.Description)
                  << Element(in3, QStringLiteral("vendor"), vendorName)
                  << Element(in3, QStringLiteral("price"), Decimal2(product.Price)) << in3 + QStringLiteral("<info>")
                  << Element(in3 + QStringLiteral("  "), QStringLiteral("pack"), QString::number(product.Pack))
                  << Element(in3 + QStringLiteral("  "), QStringLiteral("class"), product.Cls)
                  << in3 + QStringLiteral("</info>") << QStringLiteral("    </orderset>");
        } else {
            const TSampleArticle& article = articles[size_t(seed % int(articles.size()))];
            lines << QStringLiteral("    <orderset key=\"") + article.ArtNrH + QStringLiteral("\" quantity=\"") +
                         quantity + QStringLiteral("\">")
                  << Element(in3, QStringLiteral("artnrh"), article.ArtNrH)
                  << Element(in3, QStringLiteral("descr"), article.Name)
                  << Element(in3, QStringLiteral("unit"), article.Unit)
                  << Element(in3, QStringLiteral("price"), Decimal2(article.Price))
                  << QStringLiteral("    </orderset>");
        }
    }
    if (n % 4 == 3)
        lines << QStringLiteral("    <orderset quantity=\"1\">")
              << Element(in3, QStringLiteral("descr"),
                         german ? QStringLiteral("Freitext: Leergut & Kisten zurück")
                                : QStringLiteral("Texte libre : reprise des caisses vides"))
              << QStringLiteral("    </orderset>");
    lines << QStringLiteral("  </positions>") << QStringLiteral("</order>");
    return Latin1Bytes(JoinCrLf(lines));
}

class TZipWriter {
public:
    explicit TZipWriter(const QString& path) : FPath(path)
    {
        int error = 0;
        FZip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!FZip) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            const std::string text = zip_error_strerror(&e);
            zip_error_fini(&e);
            throw std::runtime_error("cannot create " + path.toStdString() + ": " + text);
        }
    }
    ~TZipWriter()
    {
        if (FZip)
            zip_discard(FZip);
    }
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // name as stored: code page 850 bytes, without the UTF-8 flag.
    void Add(const QString& name, QByteArray data, const QDateTime& stamp)
    {
        const QByteArray stored = EncodeText(name, TCodePage::Dos850);
        if (DecodeText(stored, TCodePage::Dos850) != name)
            throw std::runtime_error("entry name not in code page 850: " + name.toStdString());
        FData.push_back(std::move(data)); // libzip reads the bytes only when the archive is closed
        const QByteArray& bytes = FData.back();
        zip_source_t* source = zip_source_buffer(FZip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source)
            Fail("cannot add an entry to");
        const zip_int64_t index = zip_file_add(FZip, stored.constData(), source, ZIP_FL_ENC_CP437);
        if (index < 0) {
            zip_source_free(source);
            Fail("cannot add an entry to");
        }
        // A fixed DOS date and time instead of now, so that the archive is the same on every run.
        const QDate d = stamp.date();
        const QTime t = stamp.time();
        const zip_uint16_t dosDate = zip_uint16_t(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
        const zip_uint16_t dosTime = zip_uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
        if (zip_file_set_dostime(FZip, zip_uint64_t(index), dosTime, dosDate, 0) < 0)
            Fail("cannot set the time of an entry of");
    }

    void Close()
    {
        if (zip_close(FZip) < 0)
            Fail("cannot write");
        FZip = nullptr;
    }

private:
    [[noreturn]] void Fail(const char* what) const
    {
        throw std::runtime_error(std::string(what) + " " + FPath.toStdString() + ": " + zip_strerror(FZip));
    }

    QString FPath;
    zip_t* FZip = nullptr;
    std::list<QByteArray> FData;
};

} // namespace

QStringList OrderEntryNames(const TSampleCustomer& customer, const TSampleCatalogue& catalogue, const QString& language)
{
    const bool german = language == QLatin1String("de");
    QStringList names;
    for (int n = 0; n < OrderCount(customer, catalogue, german); ++n) {
        const QString number = QStringLiteral("%1").arg(n + 1, 4, 10, QLatin1Char('0'));
        if (german)
            names << QStringLiteral("Bestellung_") + number + QLatin1Char('_') +
                         QString::fromUtf8(GermanMonths[size_t((n + 2) % 12)]) + QStringLiteral(".xml");
        else
            names << QStringLiteral("commande_") + number + QLatin1Char('_') +
                         QString::fromUtf8(FrenchMonths[size_t((n + 1) % 12)]) + QStringLiteral(".xml");
    }
    return names;
}

void WriteOrderArchives(const QString& customerFolder, const TSampleCustomer& customer,
                        const TSampleCatalogue& catalogue)
{
    for (const bool german : {true, false}) {
        const QString language = german ? QStringLiteral("de") : QStringLiteral("fr");
        const QStringList names = OrderEntryNames(customer, catalogue, language);
        if (names.isEmpty())
            continue; // libzip writes no archive without entries
        MakeSampleFolder(customerFolder);
        TZipWriter zip(customerFolder + QLatin1Char('/') + language + QStringLiteral("_orders.hs2"));
        for (int n = 0; n < names.size(); ++n)
            zip.Add(names[n], OrderXml(customer, catalogue, n, german), OrderTime(n, german));
        zip.Close();
    }
}
