#include "tools/sample/uSampleCustomerFiles.h"
#include "platform/uCodePage.h"
#include "tools/sample/uSampleFiles.h"
#include <QDateTime>
#include <array>

void WriteCustomerInfo(const QString& customerFolder, const TSampleCustomer& customer)
{
    QStringList lines = {QStringLiteral("[CustomerInfo]"), QStringLiteral("CidExt=") + customer.Name};
    if (!customer.Plz.isEmpty())
        lines << QStringLiteral("PLZ=") + customer.Plz;
    lines << QStringLiteral("Loc=") + customer.Loc << QStringLiteral("Street=") + customer.Street << QString()
          << QStringLiteral("[Display]") << QStringLiteral("ShowPrices=1")
          << QStringLiteral("LastTemplate=Wochenbestellung");
    WriteSampleFile(customerFolder + QStringLiteral("/cinfo.ini"), ToAnsi(JoinCrLf(lines)));
}

QStringList TemplateNames(const TSampleCustomer& customer)
{
    if (!customer.HasTemplates)
        return {};
    QStringList names = {QStringLiteral("Wochenbestellung"), QStringLiteral("Grundbedarf Küche")};
    if (customer.Index % 2 == 0)
        names << QStringLiteral("Saison & Aktion");
    return names;
}

namespace {

constexpr std::array<const char*, 6> Quantities = {"4", "2.5", "10", "1", "0.5", "24"};

// One orderset of a template; variant picks how the article is named.
QStringList OrdersetLines(int variant, int item, const TSampleCustomer& customer, const TSampleCatalogue& catalogue)
{
    const auto& articles = catalogue.Articles();
    const auto& products = catalogue.Products();
    const TSampleArticle& article = articles[size_t((customer.Index * 7 + item * 3) % int(articles.size()))];
    const TSampleProduct* product =
        products.empty() ? nullptr : &products[size_t((customer.Index * 5 + item * 2) % int(products.size()))];
    if (!product && (variant == 0 || variant == 2))
        variant = 1; // no foreign articles in this installation
    const QString quantity = QString::fromLatin1(Quantities[size_t((item + customer.Index) % int(Quantities.size()))]);
    const QString q = QStringLiteral(" quantity=\"") + quantity + QLatin1Char('"');
    const QString in = QStringLiteral("      ");
    switch (variant) {
    case 0: // foreign article by its lookup code
        return {QStringLiteral("    <orderset") + q + QLatin1Char('>'),
                in + QStringLiteral("<lookupcode>") + product->LookupNr + QStringLiteral("</lookupcode>"),
                in + QStringLiteral("<artnrh>") + product->CustArt + QStringLiteral("</artnrh>"),
                in + QStringLiteral("<descr>") + XmlText(product->Description) + QStringLiteral("</descr>"),
                QStringLiteral("    </orderset>")};
    case 1: // own article; the lookup code is empty
        return {QStringLiteral("    <orderset") + q + QLatin1Char('>'),
                in + QStringLiteral("<lookupcode></lookupcode>"),
                in + QStringLiteral("<artnrh>") + article.ArtNrH + QStringLiteral("</artnrh>"),
                in + QStringLiteral("<descr>") + XmlText(article.Name) + QStringLiteral("</descr>"),
                QStringLiteral("    </orderset>")};
    case 2: // foreign article by vendor and EAN
        return {QStringLiteral("    <orderset") + q + QLatin1Char('>'),
                in + QStringLiteral("<vendor>") + QString::number(product->Vendor) + QStringLiteral("</vendor>"),
                in + QStringLiteral("<ean1>") + product->LookupNr + QStringLiteral("</ean1>"),
                in + QStringLiteral("<descr>") + XmlText(product->Description) + QStringLiteral("</descr>"),
                QStringLiteral("    </orderset>")};
    case 3: // only the key attribute; the vendor is empty
        return {QStringLiteral("    <orderset key=\"") + article.ArtNrH + QLatin1Char('"') + q + QLatin1Char('>'),
                in + QStringLiteral("<vendor></vendor>"),
                in + QStringLiteral("<descr>") + XmlText(article.Name) + QStringLiteral("</descr>"),
                QStringLiteral("    </orderset>")};
    case 4: // own article without a quantity
        return {QStringLiteral("    <orderset>"),
                in + QStringLiteral("<artnrh>") + article.ArtNrH + QStringLiteral("</artnrh>"),
                QStringLiteral("    </orderset>")};
    default: // an article taken off the list: its article number was emptied
        return {QStringLiteral("    <orderset key=\"") + article.ArtNrH + QLatin1Char('"') + q + QLatin1Char('>'),
                in + QStringLiteral("<artnrh></artnrh>"),
                in + QStringLiteral("<descr>(ausgelistet) ") + XmlText(article.Name) + QStringLiteral("</descr>"),
                QStringLiteral("    </orderset>")};
    }
}

} // namespace

void WriteTemplates(const QString& customerFolder, const TSampleCustomer& customer, const TSampleCatalogue& catalogue)
{
    const QStringList names = TemplateNames(customer);
    const QDateTime firstChange(QDate(2024, 2, 12), QTime(16, 40, 0));
    for (int t = 0; t < names.size(); ++t) {
        QStringList lines = {
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
            QStringLiteral("<nvtemplate version=\"3\" customer=\"") + XmlText(customer.Cid) + QStringLiteral("\">"),
            QStringLiteral("  <title>") + XmlText(names[t]) + QStringLiteral("</title>"),
            QStringLiteral("  <changed>") +
                firstChange.addDays(customer.Index % 30 + 9 * t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                QStringLiteral("</changed>"),
            QStringLiteral("  <items>"),
        };
        const int items = 5 + (t + customer.Index) % 3;
        for (int item = 0; item < items; ++item) {
            int variant = (item + t) % 6;
            if (variant == 5 && t != 1)
                variant = 3; // only the second template holds a delisted article
            lines << OrdersetLines(variant, item + 11 * t, customer, catalogue);
        }
        lines << QStringLiteral("  </items>") << QStringLiteral("</nvtemplate>");
        WriteSampleFile(customerFolder + QStringLiteral("/templates/") + names[t] + QStringLiteral(".nvtmpl"),
                        JoinCrLf(lines).toUtf8());
    }
}
