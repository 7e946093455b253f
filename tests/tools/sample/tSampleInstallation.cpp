// The sample installation as the migration's own readers see it: the customer
// list, the scanner port and the four upload jobs through a real worker
// against the reference server.
#include "migration/uCidEnumerator.h"
#include "migration/uJobArchive.h"
#include "migration/uJobExtart.h"
#include "migration/uJobInventory.h"
#include "migration/uJobTemplates.h"
#include "platform/uCodePage.h"
#include "scanner/uScannerManager.h"
#include "tests/support/uJobRun.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uTestSupport.h"
#include "tests/support/uZipTestSupport.h"
#include "tools/sample/uSampleArchives.h"
#include "tools/sample/uSampleCustomerFiles.h"
#include "tools/sample/uSampleDatabases.h"
#include "tools/sample/uSampleInstallation.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A sample made in a temporary folder, with the program pointed at it.
class TSample {
public:
    explicit TSample(const TSampleSize& size, int comPort = 0) : Catalogue(size)
    {
        TSampleOptions options;
        options.Folder = FDir.path();
        options.Size = size;
        options.ComPort = comPort;
        const TSampleResult result = MakeSampleInstallation(options);
        FAppData.emplace("APPDATA", QFile::encodeName(result.AppData));
        FRegistry.emplace("NIVORA_REGISTRY", QFile::encodeName(result.Registry));
        Installation = result.AppData + QStringLiteral("/Nivora/custom_aw");
    }

    QStringList Cids() const
    {
        QStringList cids;
        TCidEnumerator enumerator(QStringLiteral("custom_aw"));
        enumerator.Refresh();
        for (auto cursor = enumerator.GetEnumerator(); cursor->MoveNext();)
            cids << cursor->Current().Cid();
        return cids;
    }

    const TSampleCatalogue Catalogue;
    QString Installation;
    TTestRunContext Context{TestConfiguration(QStringLiteral("migration/config-db.ini"))};

private:
    QTemporaryDir FDir;
    std::optional<TScopedEnv> FAppData;
    std::optional<TScopedEnv> FRegistry;
};

// Every match of the pattern's first group in the document, in order.
QStringList Captures(const QByteArray& document, const char* pattern)
{
    QStringList found;
    const QString text = DecodeText(document, TCodePage::Windows1252);
    for (const QRegularExpressionMatch& m : QRegularExpression(QString::fromLatin1(pattern)).globalMatch(text))
        found << m.captured(1);
    return found;
}

QByteArray RunJob(TTestServer& server, std::unique_ptr<TJobInternetData> job, const QString& kind)
{
    const TRunContext context = job->Context();
    const TJobOutcome outcome = RunAfterLogin(server, std::move(job));
    EXPECT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    return ReceivedDocument(server, context, kind);
}

template <typename TJobClass>
std::unique_ptr<TJobInternetData> JobFor(const TRunContext& context, const QStringList& cids)
{
    auto job = std::make_unique<TJobClass>(context);
    for (const QString& cid : cids)
        job->AddCustomer(cid);
    return job;
}

QStringList EntryNames(const QString& archive)
{
    QStringList names;
    for (const auto& entry : ZipContents(archive))
        names << DecodeText(entry.first, TCodePage::Dos850);
    names.sort();
    return names;
}

} // namespace

TEST(SampleInstallation, CustomersAsTheWizardListsThem)
{
    const TSample sample(TSampleSize{});
    TCidEnumerator enumerator(QStringLiteral("custom_aw"));
    ASSERT_EQ(enumerator.Refresh(), 4);
    QStringList rows;
    for (auto cursor = enumerator.GetEnumerator(); cursor->MoveNext();)
        rows << cursor->Current().Description() + QStringLiteral(" [") + cursor->Current().Cid() + QStringLiteral("]");
    // The second without postal code, the third known only from the registry.
    EXPECT_EQ(rows, QStringList({QStringLiteral("B\u00e4ckerei H\u00f6lzl & S\u00f6hne, 83022 Rosenheim [12411]"),
                                 QStringLiteral("G\u00e4rtnerei Sonnenh\u00fcgel, \u00dcberlingen [20330]"),
                                 QStringLiteral("Caf\u00e9 Morgenr\u00f6te, 79098 Freiburg im Breisgau [28249]"),
                                 QStringLiteral("Metzgerei Kr\u00fcger, 01099 Dresden [36168]")}));
    EXPECT_FALSE(QFile::exists(sample.Installation + QStringLiteral("/CID/28249/cinfo.ini")));
}

TEST(SampleInstallation, ScannerPortFromTheRegistry)
{
    for (const auto& [comPort, text] : {std::pair{0, "COM1"}, std::pair{2, "COM3"}}) {
        const TSample sample(TSampleSize{1, 0, 0, 0}, comPort);
        EXPECT_EQ(TScannerManager(QStringLiteral("custom_aw")).PortText(), QString::fromLatin1(text));
    }
}

// The sizes of the default, of one beyond the written-out records, and of an
// almost empty installation, and of many inventories for each customer.
class SampleSizes : public ::testing::TestWithParam<TSampleSize> {
protected:
    TTestServer Server;
};

TEST_P(SampleSizes, EveryJobFindsAndSendsTheSampleData)
{
    const TSample sample(GetParam());
    const TSampleCatalogue& catalogue = sample.Catalogue;
    const QStringList cids = sample.Cids();
    ASSERT_EQ(cids.size(), GetParam().Customers);

    int storageLocations = 0, inventories = 0;
    QStringList templates, germanOrders, frenchOrders;
    for (const QString& cid : cids) {
        const auto c = std::find_if(catalogue.Customers().begin(), catalogue.Customers().end(),
                                    [&](const TSampleCustomer& x) { return x.Cid == cid; });
        ASSERT_NE(c, catalogue.Customers().end()) << cid.toStdString();
        templates << TemplateNames(*c);
        storageLocations += StorageLocationCount(*c);
        inventories += InventoryCount(*c, catalogue);
        germanOrders << OrderEntryNames(*c, catalogue, QStringLiteral("de"));
        frenchOrders << OrderEntryNames(*c, catalogue, QStringLiteral("fr"));
    }

    const QByteArray extart = RunJob(Server, JobFor<TJobExtart>(sample.Context, cids), QStringLiteral("extart"));
    const qsizetype products = GetParam().Vendors * GetParam().Products;
    EXPECT_EQ(Captures(extart, "<vendor id=\"(\\d+)\">").size(), GetParam().Vendors);
    EXPECT_EQ(Captures(extart, "<product id=\"(\\d+)\">").size(), products);
    for (const char* sent : {"<class>(\\w+)</class>", "<descr>([^<]+)</descr>", "<price>([\\d.,]+)</price>",
                             "<weight>([\\d.,]+)</weight>", "<pack>(\\d+)</pack>", "<minorder>(\\d+)</minorder>"})
        EXPECT_EQ(Captures(extart, sent).size(), products) << sent;
    for (const char* left : {"(<note>)", "(<created>)", "(<organic>)"})
        EXPECT_EQ(Captures(extart, left).size(), 0) << left;

    const QByteArray tmpl = RunJob(Server, JobFor<TJobTemplates>(sample.Context, cids), QStringLiteral("templates"));
    QStringList sent = Captures(tmpl, "<template name=\"([^\"]*)\">");
    for (QString& name : sent)
        name.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // Within a customer the order is the file system's.
    sent.sort();
    templates.sort();
    EXPECT_EQ(sent, templates);
    EXPECT_EQ(Captures(tmpl, "<orderset key=\"\" ").size(), 0);

    const QByteArray inventory =
        RunJob(Server, JobFor<TJobInventory>(sample.Context, cids), QStringLiteral("inventory"));
    EXPECT_EQ(Captures(inventory, "<storloc id=\"(\\d+)\"").size(), storageLocations);
    EXPECT_EQ(Captures(inventory, "<record id=\"(\\d+)\"").size(), inventories);
    EXPECT_EQ(Captures(inventory, "(<set>)").size(),
              GetParam().Inventories * cids.size() * ArticleLinesPerInventory(catalogue));
    if (GetParam().Vendors > 0) {
        EXPECT_GT(Captures(inventory, "<vendname>([^<]+)</vendname>").size(), 0);
    }

    const QByteArray archive = RunJob(Server, JobFor<TJobArchive>(sample.Context, cids), QStringLiteral("archive"));
    QStringList orders = Captures(archive, "<order name=\"([^\"]*)\"");
    QStringList expectedOrders = germanOrders + frenchOrders;
    orders.sort();
    expectedOrders.sort();
    EXPECT_EQ(orders, expectedOrders);
    if (GetParam().Vendors > 0 && GetParam().Orders > 0) {
        EXPECT_GT(Captures(archive, "foreign=\"(true)\"").size(), 0);
    }

    // The archive job packed every archive again, with all its orders.
    for (const TSampleCustomer& c : catalogue.Customers())
        for (const QString& language : {QStringLiteral("de"), QStringLiteral("fr")}) {
            const QString path = sample.Installation + QStringLiteral("/CID/") + c.Cid + QLatin1Char('/') + language;
            QStringList names = OrderEntryNames(c, catalogue, language);
            names.sort();
            EXPECT_EQ(QFile::exists(path + QStringLiteral("_orders.hs2")), !names.isEmpty());
            if (!names.isEmpty()) {
                EXPECT_EQ(EntryNames(path + QStringLiteral("_orders.hs2")), names);
            }
            EXPECT_FALSE(QFile::exists(path + QStringLiteral("_orders._un")));
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SampleSizes,
                         ::testing::Values(TSampleSize{}, TSampleSize{13, 9, 10, 7}, TSampleSize{1, 0, 0, 0},
                                           TSampleSize{2, 1, 1, 1, 14}));
