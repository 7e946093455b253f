#include "documents/uXmlReader.h"
#include "documents/uZipArchive.h"
#include "migration/uJobArchive.h"
#include "migration/uOrderXml.h"
#include "net/uCredManager.h"
#include "net/uJobInternetData.h"
#include "platform/uCodePage.h"
#include "platform/uDirListing.h"
#include "tests/migration/uCapturedRun.h"
#include "tests/migration/uTestInstallation.h"
#include "tests/support/uJobRun.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uTestServer.h"
#include "tests/support/uZipTestSupport.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>

namespace {

class ArchiveJobTest : public ::testing::Test {
protected:
    TTestRunContext Context{TestConfiguration(QStringLiteral("migration/config.ini"))};

    TInstallation Install;

    QString Archive(const QString& cid, const char* language) const
    {
        return Install.Customer(cid) + u'/' + QString::fromLatin1(language) + QStringLiteral("_orders.hs2");
    }
    QString Unpack(const QString& cid, const char* language) const
    {
        return Install.Customer(cid) + u'/' + QString::fromLatin1(language) + QStringLiteral("_orders._un");
    }
    void MakeArchive(const QString& cid, const char* language, const std::vector<TZipEntrySpec>& entries) const
    {
        ASSERT_TRUE(QDir().mkpath(Install.Customer(cid)));
        WriteZip(Archive(cid, language), entries);
    }
    // The order version written out independently: MD5 over the path in
    // Windows-1252 and then the file.
    QByteArray Version(const QString& cid, const char* language, const QString& name, const QByteArray& content) const
    {
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(ToAnsi(Unpack(cid, language) + u'/' + name));
        md5.addData(content);
        return md5.result().toHex();
    }
};

const QByteArray Order17 =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<order custid=\"100\">\r\n"
    "  <orderset key=\"K1\" quantity=\"2\">\r\n"
    "    <lookupcode>L1</lookupcode>\r\n"
    "    text between <!-- a comment --><name lang=\"de\">\xc4pfel &amp; &lt;Birnen&gt;</name>\r\n"
    "    <info><deep>x</deep>y</info>\r\n"
    "  </orderset>\r\n"
    "  <orderset key=\"K1\" quantity=\"3\"><lookupcode></lookupcode></orderset>\r\n"
    "  <orderset quantity=\"4\"><lookupcode/><name>no key</name></orderset>\r\n"
    "  <group><orderset key=\"K&lt;&amp;\" quantity=\"1,5\"><wrap><lookupcode>L9</lookupcode></wrap></orderset></group>\r\n"
    "</order>\r\n";
const QByteArray Order2 = "<order><orderset key=\"A\" quantity=\"1\"/></order>";
const QByteArray Broken = "<order custid=\"1\"><orderset key=\"X\" quantity=\"1\"/>";
const QByteArray NotXml = "hello";
const QByteArray Commande1 =
    "<order custid=\"fr1\"><orderset key=\"F1\" quantity=\"1\"><ean>1</ean></orderset></order>";
const QByteArray Commande9 = "<order custid=\"20\"></order>";
const QByteArray Left = "<order custid=\"20\"><orderset key=\"LEFT\" quantity=\"9\"/></order>";

} // namespace

TEST(OrderVersion, IsMd5OfPathAndContent)
{
    const QByteArray content(20000, 'o');
    const QByteArray folder = ToAnsi(QStringLiteral("/home/M\u00fcller/de_orders._un/"));
    const QString name = QStringLiteral("\u00c4nderung.xml");
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(QByteArray("/home/M\xfcller/de_orders._un/\xc4nderung.xml"));
    md5.addData(content);
    EXPECT_EQ(OrderVersionHash(folder, name, content), md5.result().toHex());
    EXPECT_NE(OrderVersionHash("/other/de_orders._un/", name, content), OrderVersionHash(folder, name, content));
}

TEST(OrderLines, AnArticlesKeyIsTheFirstLookupcodeBelowItInDocumentOrderElseItsKey)
{
    struct TCase {
        const char* Why;
        QByteArray Order;
        QStringList Heads; // the article lines' first lines
    };
    const auto head = [](const char* key, const char* foreign) {
        return QStringLiteral("      <orderset key=\"%1\" quantity=\"1\" foreign=\"%2\">").arg(key, foreign);
    };
    const std::vector<TCase> cases = {
        {"one in an earlier child comes before a later direct one",
         "<order><orderset key=\"K\" quantity=\"1\"><info><lookupcode>DEEP</lookupcode></info>"
         "<lookupcode>DIRECT</lookupcode></orderset></order>",
         {head("DEEP", "true")}},
        {"an outer article without one of its own takes that of an article inside it",
         "<order><orderset key=\"O\" quantity=\"1\"><orderset key=\"I\" quantity=\"1\"><lookupcode>L</lookupcode>"
         "</orderset></orderset></order>",
         {head("L", "true"), head("L", "true")}},
        {"an outer one's own does not reach an article after it",
         "<order><orderset key=\"O\" quantity=\"1\"><lookupcode>LO</lookupcode><orderset key=\"I\" quantity=\"1\"/>"
         "</orderset></order>",
         {head("LO", "true"), head("I", "false")}},
        {"one after an article has ended is not its own",
         "<order><g><orderset key=\"A\" quantity=\"1\"><x/></orderset></g><lookupcode>X</lookupcode>"
         "<orderset key=\"B\" quantity=\"1\"><lookupcode>LB</lookupcode></orderset></order>",
         {head("A", "false"), head("LB", "true")}},
        {"an empty first one leaves the key, a later one does not count",
         "<order><orderset key=\"K\" quantity=\"1\"><lookupcode/><x><lookupcode>LATE</lookupcode></x></orderset></order>",
         {head("K", "false")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        pugi::xml_document document;
        ASSERT_TRUE(LoadXmlDocument(document, c.Order));
        QByteArray lines;
        const TOrderWritten written = AppendOrderLines(lines, QStringLiteral("a.xml"), "v", document);
        QStringList heads;
        for (const QString& line : QString::fromLatin1(lines).split(QStringLiteral("\r\n")))
            if (line.startsWith(QStringLiteral("      <orderset key=")))
                heads << line;
        EXPECT_EQ(heads, c.Heads);
        EXPECT_EQ(written.ArticleLines, c.Heads.size());
    }
}

TEST_F(ArchiveJobTest, DocumentReachesTheServerAndTheArchivesAreRebuilt)
{
    const std::vector<TZipEntrySpec> de100 = {
        {"auftrag_17.xml", Order17}, {"auftrag_2.xml", Order2},           {"kaputt.xml", Broken},
        {"notxml.txt", NotXml},      {.Name = "sub/", .Directory = true}, {"sub/inner.xml", Order2},
    };
    MakeArchive(QStringLiteral("100"), "de", de100);
    MakeArchive(QStringLiteral("100"), "fr", {{"commande_1.xml", Commande1}});
    MakeArchive(QStringLiteral("20"), "fr", {{"commande_9.xml", Commande9}});
    // Left behind by an earlier run that failed: read and packed in as well.
    WriteFileBytes(Unpack(QStringLiteral("20"), "fr") + QStringLiteral("/left.xml"), Left);
    // A file that an interrupted unpack left under its temporary name is no order.
    WriteFileBytes(Unpack(QStringLiteral("20"), "fr") + QStringLiteral("/.nvunzip-Ab12Cd"), Commande9);
    ASSERT_TRUE(QDir().mkpath(Install.Customer(QStringLiteral("empty"))));
    WriteEmptyZip(Archive(QStringLiteral("empty"), "de"));

    TTestServer server;
    auto job = std::make_unique<TJobArchive>(Context);
    for (const char* cid : {"100", "20", "empty", "nobody"})
        job->AddCustomer(QString::fromUtf8(cid));
    const TJobOutcome outcome = RunAfterLogin(server, std::move(job));
    ASSERT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();

    const QString c100 = QStringLiteral("100");
    const QString c20 = QStringLiteral("20");
    const QByteArray expected = ExpectedEnvelope(Context, QStringLiteral("archive")) +
                                "  <entries>\r\n"
                                "    <order name=\"auftrag_17.xml\" customer=\"100\" ver=\"" +
                                Version(c100, "de", QStringLiteral("auftrag_17.xml"), Order17) +
                                "\">\r\n"
                                "      <orderset key=\"L1\" quantity=\"2\" foreign=\"true\">\r\n"
                                "        <lookupcode>L1</lookupcode>\r\n"
                                "        <name>\xc4pfel &amp; &lt;Birnen&gt;</name>\r\n"
                                "        <info>xy</info>\r\n"
                                "      </orderset>\r\n"
                                "      <orderset key=\"K1\" quantity=\"3\" foreign=\"false\">\r\n"
                                "        <lookupcode></lookupcode>\r\n"
                                "      </orderset>\r\n"
                                "      <orderset key=\"L9\" quantity=\"1,5\" foreign=\"true\">\r\n"
                                "        <wrap>L9</wrap>\r\n"
                                "      </orderset>\r\n"
                                "    </order>\r\n"
                                "    <order name=\"auftrag_2.xml\" customer=\"\" ver=\"" +
                                Version(c100, "de", QStringLiteral("auftrag_2.xml"), Order2) +
                                "\">\r\n"
                                "      <orderset key=\"A\" quantity=\"1\" foreign=\"false\">\r\n"
                                "      </orderset>\r\n"
                                "    </order>\r\n"
                                "    <order name=\"commande_1.xml\" customer=\"fr1\" ver=\"" +
                                Version(c100, "fr", QStringLiteral("commande_1.xml"), Commande1) +
                                "\">\r\n"
                                "      <orderset key=\"F1\" quantity=\"1\" foreign=\"false\">\r\n"
                                "        <ean>1</ean>\r\n"
                                "      </orderset>\r\n"
                                "    </order>\r\n"
                                "    <order name=\"commande_9.xml\" customer=\"20\" ver=\"" +
                                Version(c20, "fr", QStringLiteral("commande_9.xml"), Commande9) +
                                "\">\r\n"
                                "    </order>\r\n"
                                "    <order name=\"left.xml\" customer=\"20\" ver=\"" +
                                Version(c20, "fr", QStringLiteral("left.xml"), Left) +
                                "\">\r\n"
                                "      <orderset key=\"LEFT\" quantity=\"9\" foreign=\"false\">\r\n"
                                "      </orderset>\r\n"
                                "    </order>\r\n"
                                "  </entries>\r\n"
                                "</archive>";
    EXPECT_EQ(ReceivedDocument(server, Context, QStringLiteral("archive")), expected);

    // Every archive holds again what it held, plus what the earlier run left;
    // the archive without entries is gone; no unpack folder stays.
    std::map<QByteArray, QByteArray> de100Contents;
    for (const TZipEntrySpec& e : de100)
        de100Contents[e.Name] = e.Data;
    EXPECT_EQ(ZipContents(Archive(c100, "de")), de100Contents);
    EXPECT_EQ(ZipContents(Archive(c100, "fr")), (std::map<QByteArray, QByteArray>{{"commande_1.xml", Commande1}}));
    EXPECT_EQ(ZipContents(Archive(c20, "fr")),
              (std::map<QByteArray, QByteArray>{{"commande_9.xml", Commande9}, {"left.xml", Left}}));
    EXPECT_FALSE(QFileInfo::exists(Archive(QStringLiteral("empty"), "de")));
    for (const QString& cid : {c100, c20, QStringLiteral("empty")})
        for (const char* language : {"de", "fr"})
            EXPECT_FALSE(QFileInfo::exists(Unpack(cid, language))) << cid.toStdString() << language;

    EXPECT_EQ(outcome.Tasks, (QStringList{
                                 QStringLiteral("Lese Archiv von Kunde: 100"),
                                 QStringLiteral("auftrag_17.xml"),
                                 QStringLiteral("auftrag_2.xml"),
                                 QStringLiteral("kaputt.xml"),
                                 QStringLiteral("notxml.txt"),
                                 QStringLiteral("sub"),
                                 QStringLiteral("commande_1.xml"),
                                 QStringLiteral("Lese Archiv von Kunde: 20"),
                                 QStringLiteral("commande_9.xml"),
                                 QStringLiteral("left.xml"),
                                 QStringLiteral("Lese Archiv von Kunde: empty"),
                                 QStringLiteral("Lese Archiv von Kunde: nobody"),
                             }));
    // The dialog's "Kunde 3 von 4" and the bytes of the whole document, as the server received them.
    EXPECT_EQ(outcome.Customers, (QStringList{QStringLiteral("1/4 100"), QStringLiteral("2/4 20"),
                                              QStringLiteral("3/4 empty"), QStringLiteral("4/4 nobody")}));
    EXPECT_EQ(outcome.BytesTotal, expected.size());
    EXPECT_EQ(outcome.BytesSent, outcome.BytesTotal);
}

TEST_F(ArchiveJobTest, EveryValueFromTheOrderIsEscaped)
{
    // Unescaped, the quantity would close its attribute and add one of its own.
    const QByteArray order =
        "<order custid=\"a&amp;&lt;&quot;\"><orderset key=\"K&lt;&amp;\" quantity=\"1&quot; injected=&quot;yes\">"
        "<note>&lt;&amp;</note></orderset><orderset quantity=\"2\"><lookupcode>&gt;L</lookupcode></orderset></order>";
    MakeArchive(QStringLiteral("1"), "de", {{"o&<.xml", order}, {"plain.xml", Order2}});
    auto job = std::make_unique<TJobArchive>(Context);
    job->AddCustomer(QStringLiteral("1"));
    const TCapturedRun run = RunCaptured(std::move(job));
    EXPECT_EQ(run.Document,
              ExpectedEnvelope(Context, QStringLiteral("archive")) +
                  "  <entries>\r\n"
                  "    <order name=\"o&amp;&lt;.xml\" customer=\"a&amp;&lt;&quot;\" ver=\"" +
                  Version(QStringLiteral("1"), "de", QStringLiteral("o&<.xml"), order) +
                  "\">\r\n"
                  "      <orderset key=\"K&lt;&amp;\" quantity=\"1&quot; injected=&quot;yes\" foreign=\"false\">\r\n"
                  "        <note>&lt;&amp;</note>\r\n"
                  "      </orderset>\r\n"
                  "      <orderset key=\"&gt;L\" quantity=\"2\" foreign=\"true\">\r\n"
                  "        <lookupcode>&gt;L</lookupcode>\r\n"
                  "      </orderset>\r\n"
                  "    </order>\r\n"
                  "    <order name=\"plain.xml\" customer=\"\" ver=\"" +
                  Version(QStringLiteral("1"), "de", QStringLiteral("plain.xml"), Order2) +
                  "\">\r\n"
                  "      <orderset key=\"A\" quantity=\"1\" foreign=\"false\">\r\n"
                  "      </orderset>\r\n"
                  "    </order>\r\n"
                  "  </entries>\r\n"
                  "</archive>");
}

// Children whose names cannot stand in the document (not XML names, or not
// in its code page) are left out with a warning naming the order file and the
// element; the rest of the order goes as it is.
TEST_F(ArchiveJobTest, OrderChildrenWhoseNamesAreNoXmlNamesAreLeftOutWithAWarning)
{
    const QByteArray ansi = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
                            "<order custid=\"12&#9;34\"><orderset key=\"K1\" quantity=\"1\">"
                            "<ma\xdf"
                            "e\xd7>3</ma\xdf"
                            "e\xd7><ma\xdf"
                            "e>4</ma\xdf"
                            "e></orderset></order>";
    const QByteArray utf8 = "<order custid=\"7\"><orderset key=\"K2\" quantity=\"2\">"
                            "<\xe4\xb8\xad\xe6\x96\x87>x</\xe4\xb8\xad\xe6\x96\x87><note>a&#13;b</note>"
                            "</orderset></order>";
    MakeArchive(QStringLiteral("1"), "de", {{"a.xml", ansi}, {"b.xml", utf8}});
    auto job = std::make_unique<TJobArchive>(Context);
    job->AddCustomer(QStringLiteral("1"));
    const TCapturedRun run = RunCaptured(std::move(job));
    EXPECT_EQ(run.Document, ExpectedEnvelope(Context, QStringLiteral("archive")) +
                                "  <entries>\r\n"
                                "    <order name=\"a.xml\" customer=\"12&#9;34\" ver=\"" +
                                Version(QStringLiteral("1"), "de", QStringLiteral("a.xml"), ansi) +
                                "\">\r\n"
                                "      <orderset key=\"K1\" quantity=\"1\" foreign=\"false\">\r\n"
                                "        <ma\xdf"
                                "e>4</ma\xdf"
                                "e>\r\n"
                                "      </orderset>\r\n"
                                "    </order>\r\n"
                                "    <order name=\"b.xml\" customer=\"7\" ver=\"" +
                                Version(QStringLiteral("1"), "de", QStringLiteral("b.xml"), utf8) +
                                "\">\r\n"
                                "      <orderset key=\"K2\" quantity=\"2\" foreign=\"false\">\r\n"
                                "        <note>a&#13;b</note>\r\n"
                                "      </orderset>\r\n"
                                "    </order>\r\n"
                                "  </entries>\r\n"
                                "</archive>");
    const QString folder = Unpack(QStringLiteral("1"), "de");
    EXPECT_EQ(run.Outcome.Warnings,
              QStringList({QStringLiteral("Auftrag %1/a.xml: Element <ma\u00dfe\u00d7> ausgelassen, weil sein Name in "
                                          "XML nicht erlaubt ist.")
                               .arg(folder),
                           QStringLiteral("Auftrag %1/b.xml: Element <\u4e2d\u6587> ausgelassen, weil sein Name in "
                                          "XML nicht erlaubt ist.")
                               .arg(folder)}));
}

// A file an earlier run left whose name is no valid UTF-8 (as unzip writes a
// Latin-1 name) is sent and packed by its bytes, not lost with the folder.
TEST_F(ArchiveJobTest, ALeftOverWhoseNameIsNoValidUtf8IsSentAndPacked)
{
    MakeArchive(QStringLiteral("3"), "de", {{"a.xml", Order2}});
    const QString unpack = Unpack(QStringLiteral("3"), "de");
    ASSERT_TRUE(QDir().mkpath(unpack + QStringLiteral("/sub")));
    const QByteArray latin1 = QFile::encodeName(unpack) + "/Bestellung_M\xe4rz.xml";
    const QByteArray nested = QFile::encodeName(unpack) + "/sub/\xe9t\xe9.xml";
    for (const QByteArray& path : {latin1, nested}) {
        FILE* out = std::fopen(path.constData(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs(Left.constData(), out);
        std::fclose(out);
    }

    auto job = std::make_unique<TJobArchive>(Context);
    job->AddCustomer(QStringLiteral("3"));
    const TCapturedRun run = RunCaptured(std::move(job));
    // The name as Windows-1252 reads its bytes, the version over those bytes.
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(latin1);
    md5.addData(Left);
    const QByteArray order =
        "    <order name=\"Bestellung_M\xe4rz.xml\" customer=\"20\" ver=\"" + md5.result().toHex() + "\">";
    EXPECT_TRUE(run.Document.contains(order)) << run.Document.toStdString();
    EXPECT_TRUE(run.Outcome.Warnings.isEmpty()) << run.Outcome.Warnings.join(u'\n').toStdString();
    // Packed under the code page 850 name Windows tools write; the folder is gone.
    const std::map<QByteArray, QByteArray> expected = {{"a.xml", Order2},
                                                       {"Bestellung_M\x84rz.xml", Left},
                                                       {"sub/", ""},
                                                       {"sub/\x82t\x82.xml", Left}};
    EXPECT_EQ(ZipContents(Archive(QStringLiteral("3"), "de")), expected);
    EXPECT_FALSE(QFileInfo::exists(unpack));
}

TEST_F(ArchiveJobTest, DangerousOrDamagedArchivesEndTheRunAndStayAsTheyWere)
{
    struct TCase {
        const char* Why;
        std::vector<TZipEntrySpec> Entries;
        QByteArray Damage;                             // replaces the archive's bytes when set
        mode_t Mode = 0;                               // the archive's permissions when set
        std::pair<QByteArray, QByteArray> Rename = {}; // an entry name replaced in the written bytes
    };
    const TCase cases[] = {
        {"entry leading out", {{"a.xml", Order2}, {"../../evil.xml", "evil"}}, {}},
        {"symbolic link", {{"a.xml", Order2}, {.Name = "link", .Data = "/etc/passwd", .Symlink = true}}, {}},
        {"damaged", {}, "PK\x03\x04 this is no archive"},
        {"read-only", {{"a.xml", Order2}}, {}, 0444},
        // Entries that name one file, or the folder itself: only one order would survive.
        {"one name twice", {{"a.xml", Order2}, {"b.xml", Left}}, {}, 0, {"b.xml", "a.xml"}},
        {"a.xml and ./a.xml", {{"a.xml", Order2}, {"./a.xml", Left}}, {}},
        {"sub/b.xml and sub//b.xml", {{"sub/b.xml", Order2}, {"sub//b.xml", Left}}, {}},
        {"an entry named .", {{"a.xml", Order2}, {".", Left}}, {}},
        {"the unpacker's temporary name", {{"a.xml", Order2}, {".nvunzip-Ab12Cd", Left}}, {}},
        {"above the limit for one order",
         {{"a.xml", Order2}, {"big.xml", QByteArray(int(MaxOrderFileSize) + 1, ' ')}},
         {}},
        {"encrypted", {{"a.xml", Order2}, {.Name = "secret.xml", .Data = Left, .Encrypted = true}}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        TInstallation install;
        const QString customer = install.Customer(QStringLiteral("7"));
        ASSERT_TRUE(QDir().mkpath(customer));
        const QString archive = customer + QStringLiteral("/de_orders.hs2");
        if (c.Damage.isEmpty())
            WriteZip(archive, c.Entries);
        else
            WriteFileBytes(archive, c.Damage);
        if (!c.Rename.first.isEmpty())
            WriteFileBytes(archive, ReadFileBytes(archive).replace(c.Rename.first, c.Rename.second));
        if (c.Mode) {
            ASSERT_EQ(::chmod(QFile::encodeName(archive).constData(), c.Mode), 0);
        }
        const QByteArray before = ReadFileBytes(archive);

        TTestServer server;
        auto job = std::make_unique<TJobArchive>(Context);
        job->AddCustomer(QStringLiteral("7"));
        const TJobOutcome outcome = RunAfterLogin(server, std::move(job));
        ASSERT_TRUE(outcome.Ended);
        EXPECT_EQ(outcome.ResultCode, TJobInternetData::ResultTransferFailed);
        EXPECT_TRUE(outcome.ErrorMessage.startsWith(LocalDataFailurePrefix)) << outcome.ErrorMessage.toStdString();
        EXPECT_FALSE(QFileInfo::exists(server.StoreFolder() + u'/' + Context.Credentials.SessionId() +
                                       QStringLiteral("/archive-1.xml")));
        ExpectNothingSent(server, 1);
        EXPECT_EQ(ReadFileBytes(archive), before);
        EXPECT_FALSE(QFileInfo::exists(install.Customer(QStringLiteral("evil.xml"))));
        EXPECT_FALSE(QFileInfo::exists(install.AppData() + QStringLiteral("/Nivora/custom_aw/evil.xml")));
        EXPECT_FALSE(QFileInfo::exists(customer + QStringLiteral("/de_orders._un"))); // checked before it is made
    }
}

// What one archive expands to is limited as a whole, not only per entry: a
// small archive of large entries does not fill the document.
TEST_F(ArchiveJobTest, OrdersAboveTheArchivesTotalLimitEndTheRunBeforeAnythingIsSent)
{
    const QByteArray large = "<order custid=\"7\"><note>" + QByteArray(400 * 1024, 'x') + "</note></order>";
    MakeArchive(QStringLiteral("7"), "de", {{"a.xml", large}, {"b.xml", large}, {"c.xml", large}});
    const QByteArray before = ReadFileBytes(Archive(QStringLiteral("7"), "de"));
    {
        TScopedEnv limit("NIVORA_ARCHIVE_MAX_MIB", QByteArray("1"));
        TTestServer server;
        auto job = std::make_unique<TJobArchive>(Context);
        job->AddCustomer(QStringLiteral("7"));
        const TJobOutcome outcome = RunAfterLogin(server, std::move(job));
        ASSERT_TRUE(outcome.Ended);
        EXPECT_EQ(outcome.ResultCode, 9);
        EXPECT_TRUE(outcome.ErrorMessage.startsWith(LocalDataFailurePrefix)) << outcome.ErrorMessage.toStdString();
        EXPECT_TRUE(outcome.ErrorMessage.contains(QStringLiteral("NIVORA_ARCHIVE_MAX_MIB")))
            << outcome.ErrorMessage.toStdString();
        ExpectNothingSent(server, 1);
        EXPECT_EQ(ReadFileBytes(Archive(QStringLiteral("7"), "de")), before);
    }
    // Under the default limit the same archive goes.
    TTestServer server;
    auto job = std::make_unique<TJobArchive>(Context);
    job->AddCustomer(QStringLiteral("7"));
    const TJobOutcome outcome = RunAfterLogin(server, std::move(job));
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
}

TEST_F(ArchiveJobTest, ArchiveSurvivesWhenItsRebuildFails)
{
    // Order files of 16 KiB unpack under a 32 KiB file size limit; the rebuilt
    // archive of 64 KiB cannot be written.
    std::vector<TZipEntrySpec> entries = {{"a.xml", Order2}};
    for (int i = 0; i < 4; ++i)
        entries.push_back({QByteArray("blob_") + QByteArray::number(i), Incompressible(16 * 1024, unsigned(i))});
    MakeArchive(QStringLiteral("5"), "de", entries);
    const QByteArray before = ReadFileBytes(Archive(QStringLiteral("5"), "de"));
    // Left by an earlier run: the archive has to be rebuilt to take it in.
    WriteFileBytes(Unpack(QStringLiteral("5"), "de") + QStringLiteral("/left.xml"), Left);

    TTestServer server;
    auto job = std::make_unique<TJobArchive>(Context);
    job->AddCustomer(QStringLiteral("5"));
    TJobOutcome outcome;
    {
        const TFileSizeLimit limit(32 * 1024);
        ASSERT_TRUE(limit.IsSet());
        outcome = RunAfterLogin(server, std::move(job));
    }

    ASSERT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.ResultCode, TJobInternetData::ResultTransferFailed);
    EXPECT_TRUE(outcome.ErrorMessage.startsWith(LocalDataFailurePrefix)) << outcome.ErrorMessage.toStdString();
    EXPECT_EQ(ReadFileBytes(Archive(QStringLiteral("5"), "de")), before);
    EXPECT_EQ(ListFolderNames(Unpack(QStringLiteral("5"), "de"), QStringLiteral("*.*")),
              QStringList{QStringLiteral("left.xml")});
    EXPECT_EQ(ListFolderNames(Install.Customer(QStringLiteral("5")), QStringLiteral("*.*")),
              (QStringList{QStringLiteral("de_orders.hs2"), QStringLiteral("de_orders._un")}));
}

namespace {

// Every file and folder below root with its inode, modification time and
// bytes: what "left as it was found" means.
QStringList Snapshot(const QString& root)
{
    QStringList lines;
    std::function<void(const QString&)> walk = [&](const QString& folder) {
        for (const TDirEntry& e : ListFolderOrEmpty(folder, QStringLiteral("*.*"))) {
            const QString path = folder + u'/' + e.Name;
            struct stat info {};
            ::lstat(QFile::encodeName(path).constData(), &info);
            QString line = path.mid(root.size()) + QStringLiteral(" %1 %2.%3 %4")
                                                       .arg(info.st_ino)
                                                       .arg(info.st_mtim.tv_sec)
                                                       .arg(info.st_mtim.tv_nsec)
                                                       .arg(info.st_mode, 0, 8);
            if (S_ISREG(info.st_mode))
                line += u' ' + QString::fromLatin1(
                                   QCryptographicHash::hash(ReadFileBytes(path), QCryptographicHash::Md5).toHex());
            lines.append(line);
            if (S_ISDIR(info.st_mode))
                walk(path);
        }
    };
    walk(root);
    return lines;
}

// The document from its entries on: what a preview and a real run share.
QByteArray Entries(const QByteArray& document)
{
    return document.mid(document.indexOf("  <entries>"));
}

} // namespace

TEST_F(ArchiveJobTest, ArchivesThatHoldEverythingAlreadyAreLeftAsTheyAre)
{
    MakeArchive(QStringLiteral("100"), "de",
                {{"auftrag_17.xml", Order17}, {"auftrag_2.xml", Order2}, {"sub/inner.xml", Order2}});
    MakeArchive(QStringLiteral("100"), "fr", {{"commande_1.xml", Commande1}});
    const QStringList before = Snapshot(Install.AppData());

    TTestServer server;
    auto job = std::make_unique<TJobArchive>(Context);
    job->AddCustomer(QStringLiteral("100"));
    const TJobOutcome outcome = RunAfterLogin(server, std::move(job));
    ASSERT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    EXPECT_TRUE(ReceivedDocument(server, Context, QStringLiteral("archive")).contains("auftrag_17.xml"));
    EXPECT_EQ(Snapshot(Install.AppData()), before);
}

TEST_F(ArchiveJobTest, PreviewLeavesTheInstallationAsItFoundItAndShowsWhatARunSends)
{
    MakeArchive(QStringLiteral("20"), "fr", {{"commande_9.xml", Commande9}});
    WriteFileBytes(Unpack(QStringLiteral("20"), "fr") + QStringLiteral("/left.xml"), Left);
    WriteFileBytes(Unpack(QStringLiteral("20"), "fr") + QStringLiteral("/.nvunzip-Ab12Cd"), Commande9);
    ASSERT_TRUE(QDir().mkpath(Install.Customer(QStringLiteral("empty"))));
    WriteEmptyZip(Archive(QStringLiteral("empty"), "de"));
    const QStringList before = Snapshot(Install.AppData());

    const QString previewFile = Install.Root() + QStringLiteral("/archive.xml");
    auto preview = std::make_unique<TJobArchive>(Context);
    preview->SetPreviewFile(previewFile);
    for (const char* cid : {"20", "empty"})
        preview->AddCustomer(QString::fromUtf8(cid));
    const TJobOutcome previewed = RunJob(std::move(preview), QStringLiteral("http://127.0.0.1:9/migration"), nullptr);
    ASSERT_TRUE(previewed.Ended);
    EXPECT_EQ(previewed.ResultCode, 0) << previewed.ErrorMessage.toStdString();
    EXPECT_EQ(Snapshot(Install.AppData()), before);

    // The real run sends the same orders with the same versions, and then packs.
    TTestServer server;
    auto job = std::make_unique<TJobArchive>(Context);
    for (const char* cid : {"20", "empty"})
        job->AddCustomer(QString::fromUtf8(cid));
    const TJobOutcome outcome = RunAfterLogin(server, std::move(job));
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    const QByteArray sent = ReceivedDocument(server, Context, QStringLiteral("archive"));
    EXPECT_TRUE(sent.contains("left.xml"));
    EXPECT_EQ(Entries(ReadFileBytes(previewFile)), Entries(sent));
    EXPECT_EQ(ZipContents(Archive(QStringLiteral("20"), "fr")),
              (std::map<QByteArray, QByteArray>{{"commande_9.xml", Commande9}, {"left.xml", Left}}));
    EXPECT_FALSE(QFileInfo::exists(Archive(QStringLiteral("empty"), "de")));
}

TEST_F(ArchiveJobTest, RebuildTakesOverTheEntriesAsStoredAndSweepsWhatAKilledRebuildLeft)
{
    const QByteArray plain = QByteArray("<order custid=\"7\">") + QByteArray(2000, ' ') + "</order>";
    // "\x81" is "\u00fc" in code page 850; "\xe1\x81\x84" is valid UTF-8 as well but stored without the flag.
    MakeArchive(QStringLiteral("7"), "de",
                {{.Name = "plain.xml", .Data = plain, .Uncompressed = true},
                 {"auftrag_2.xml", Order2},
                 {"M\x81ller.xml", Order2},
                 {"\xe1\x81\x84.xml", Order2},
                 {.Name = "flagged.xml", .Data = Order2, .Utf8Flag = true}});
    ASSERT_EQ(::chmod(QFile::encodeName(Archive(QStringLiteral("7"), "de")).constData(), 0640), 0);
    WriteFileBytes(Unpack(QStringLiteral("7"), "de") + QStringLiteral("/left.xml"), Left);
    const QString killed = Install.Customer(QStringLiteral("7")) + QStringLiteral("/.de_orders.hs2.new-Ab12Cd");
    WriteFileBytes(killed, "a new archive cut off by a kill");
    WriteFileBytes(killed + QStringLiteral(".x9Y8z7"), "cut off while libzip wrote it");

    TTestServer server;
    auto job = std::make_unique<TJobArchive>(Context);
    job->AddCustomer(QStringLiteral("7"));
    const TJobOutcome outcome = RunAfterLogin(server, std::move(job));
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    EXPECT_EQ(ZipContents(Archive(QStringLiteral("7"), "de")),
              (std::map<QByteArray, QByteArray>{{"plain.xml", plain},
                                                {"auftrag_2.xml", Order2},
                                                {"M\x81ller.xml", Order2},
                                                {"\xe1\x81\x84.xml", Order2},
                                                {"flagged.xml", Order2},
                                                {"left.xml", Left}}));
    std::map<QByteArray, bool> flags;
    for (const TCentralEntry& e : CentralDirectory(ReadFileBytes(Archive(QStringLiteral("7"), "de"))))
        flags[e.Name] = e.Utf8Flag;
    EXPECT_EQ(flags, (std::map<QByteArray, bool>{{"plain.xml", false},
                                                 {"auftrag_2.xml", false},
                                                 {"M\x81ller.xml", false},
                                                 {"\xe1\x81\x84.xml", false},
                                                 {"flagged.xml", true},
                                                 {"left.xml", false}}));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(Archive(QStringLiteral("7"), "de")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0640));
    // Inflated and deflated again, the stored entry would come back deflated.
    EXPECT_EQ(CompressionMethods(Archive(QStringLiteral("7"), "de")).at("plain.xml"), ZIP_CM_STORE);
    EXPECT_EQ(ListFolderNames(Install.Customer(QStringLiteral("7")), QStringLiteral("*.*")),
              QStringList{QStringLiteral("de_orders.hs2")});
}

TEST_F(ArchiveJobTest, ALeftOverThatWouldTakeAnEntrysStoredNameGoesInUnderAFreeOne)
{
    // The bytes of "\u20ac.xml" in UTF-8 are the code page 850 name "\u0393\u00e9\u00bc.xml":
    // the folder's "\u20ac.xml" would be stored under the name the archive already holds.
    // The entry stays as it is stored, and the left-over goes in numbered, with a warning.
    MakeArchive(QStringLiteral("8"), "de", {{"\xe2\x82\xac.xml", Order2}});
    WriteFileBytes(Unpack(QStringLiteral("8"), "de") + QStringLiteral("/\u20ac.xml"), Left);

    TTestServer server;
    auto job = std::make_unique<TJobArchive>(Context);
    job->AddCustomer(QStringLiteral("8"));
    const TJobOutcome outcome = RunAfterLogin(server, std::move(job));
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();
    const std::map<QByteArray, QByteArray> expected = {{"\xe2\x82\xac.xml", Order2},
                                                       {QStringLiteral("\u20ac (2).xml").toUtf8(), Left}};
    EXPECT_EQ(ZipContents(Archive(QStringLiteral("8"), "de")), expected);
    EXPECT_EQ(outcome.Warnings,
              QStringList{QStringLiteral("Die Datei %1/\u20ac.xml wurde als \u20ac (2).xml ins Archiv %2 gepackt, weil "
                                         "es schon einen Eintrag dieses Namens hat.")
                              .arg(Unpack(QStringLiteral("8"), "de"), Archive(QStringLiteral("8"), "de"))});
    EXPECT_EQ(ListFolderNames(Install.Customer(QStringLiteral("8")), QStringLiteral("*.*")),
              QStringList{QStringLiteral("de_orders.hs2")});
}
