#include "config/uConfiguration.h"
#include "migration/uJobTemplates.h"
#include "platform/uCodePage.h"
#include "tests/migration/uCapturedRun.h"
#include "tests/migration/uTestInstallation.h"
#include "tests/support/uJobRun.h"
#include "tests/support/uNetTestSupport.h"
#include "tests/support/uTestServer.h"
#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TemplatesJobTest : public ::testing::Test {
protected:
    TTestRunContext Context{TestConfiguration(QStringLiteral("migration/config.ini"))};

    TInstallation Install;

    void WriteTemplate(const QString& cid, const QString& name, const QByteArray& bytes) const
    {
        WriteFileBytes(Install.Customer(cid) + QStringLiteral("/templates/") + name, bytes);
    }
};

QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

} // namespace

TEST(TemplatesJob, NameIsCutAtTheFirstOccurrenceOfTheExtension)
{
    EXPECT_EQ(TJobTemplates::TemplateName(QStringLiteral("Wochenbestellung.nvtmpl")),
              QStringLiteral("Wochenbestellung"));
    EXPECT_EQ(TJobTemplates::TemplateName(QStringLiteral("a.nvtmpl.nvtmpl")), QStringLiteral("a"));
    EXPECT_EQ(TJobTemplates::TemplateName(QStringLiteral("x.NVTMPL")), QStringLiteral("x"));
}

TEST(TemplatesJob, CustomerListKeepsOrderAndDuplicatesAndRemovesTheFirstMatch)
{
    const TTestRunContext run(TestConfiguration(QStringLiteral("migration/config.ini")));
    TJobTemplates job(run);
    EXPECT_EQ(job.Name(), QStringLiteral("Vorlagen \u00fcbertragen..."));
    EXPECT_EQ(job.ResultCode(), 0);
    for (const char* cid : {"b", "A", "b", "a"})
        job.AddCustomer(QString::fromUtf8(cid));
    job.RemoveCustomer(QStringLiteral("a")); // the first match, without regard to case
    job.RemoveCustomer(QStringLiteral("zz"));
    EXPECT_EQ(job.Customers(), (QStringList{QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("a")}));
}

TEST_F(TemplatesJobTest, DocumentReachesTheServerByteForByte)
{
    WriteTemplate(QStringLiteral("100"), QStringLiteral("Wochenbestellung.nvtmpl"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                  "<template>\r\n  <items>\r\n"
                  "    <orderset quantity=\"5\"><lookupcode></lookupcode><artnrh>123</artnrh></orderset>\r\n"
                  "    <orderset quantity=\"1\" key=\"K\"><lookupcode>L1</lookupcode><artnrh>A1</artnrh></orderset>\r\n"
                  "    <orderset quantity=\"2\" key=\"K0\"><artnrh></artnrh></orderset>\r\n"
                  "    <orderset quantity=\"3\"><info><vendor>V</vendor></info><ean1>4000</ean1></orderset>\r\n"
                  "    <orderset quantity=\"4\" key=\"K9\"><vendor>V</vendor></orderset>\r\n"
                  "    <orderset key=\"K2\"/>\r\n"
                  "    <orderset quantity=\"6\" key=\"K3\"><vendor></vendor></orderset>\r\n"
                  "    <orderset quantity=\"7\"/>\r\n"
                  "    <orderset quantity=\"8\"><lookupcode><x>AB</x>C<!-- no text --></lookupcode></orderset>\r\n"
                  "    <orderset quantity=\"1,5\" key=\"M&#252;ller&#8364;&#937;'\"/>\r\n"
                  "  </items>\r\n</template>\r\n");
    WriteTemplate(QStringLiteral("100"), QStringLiteral("a.nvtmpl.nvtmpl"), "<template/>");
    WriteTemplate(QStringLiteral("100"), QStringLiteral("Tom & \"Jerry\".nvtmpl"),
                  "<t><orderset key=\"T1\" quantity=\"1\"/></t>");
    WriteTemplate(QStringLiteral("100"), QStringLiteral("broken.nvtmpl"),
                  "<template><orderset key=\"B1\" quantity=\"1\"/><orderset key=\"B2\"");
    WriteTemplate(QStringLiteral("100"), QStringLiteral("empty.nvtmpl"), "");
    WriteTemplate(QStringLiteral("100"), QStringLiteral("latin.nvtmpl"),
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t><orderset key=\"\xe4\x80\" quantity=\"1\"/></t>");
    WriteTemplate(QStringLiteral("100"), QStringLiteral("utf16.nvtmpl"),
                  Utf16Le(QStringLiteral("<t><orderset key=\"Gr\u00fc\u00dfe\" quantity=\"2\"/></t>")));
    ASSERT_TRUE(QDir().mkpath(Install.Customer(QStringLiteral("100")) + QStringLiteral("/templates/folder.nvtmpl")));
    WriteTemplate(QStringLiteral("100"), QStringLiteral("notes.txt"), "<t><orderset key=\"N\"/></t>");
    WriteTemplate(QStringLiteral("100"), QStringLiteral("Zeta.NVTMPL"), "<t><orderset key=\"Z\" quantity=\"1\"/></t>");
    WriteTemplate(QStringLiteral("20"), QStringLiteral("Wochenbestellung.nvtmpl"),
                  "<t><orderset key=\"X20\" quantity=\"1\"/></t>");

    TTestServer server;
    auto job = std::make_unique<TJobTemplates>(Context);
    for (const char* cid : {"20", "100", "nobody"})
        job->AddCustomer(QString::fromUtf8(cid));
    const TJobOutcome outcome = RunAfterLogin(server, std::move(job));
    ASSERT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.ResultCode, 0) << outcome.ErrorMessage.toStdString();

    const QByteArray expected = ExpectedEnvelope(Context, QStringLiteral("templates")) +
                                "  <entries>\r\n"
                                "    <template name=\"Wochenbestellung\">\r\n"
                                "      <orderset key=\"X20\" quantity=\"1\" />\r\n"
                                "    </template>\r\n"
                                "    <template name=\"a\">\r\n"
                                "    </template>\r\n"
                                "    <template name=\"broken\">\r\n"
                                "      <orderset key=\"B1\" quantity=\"1\" />\r\n"
                                "      <orderset key=\"B2\" quantity=\"\" />\r\n"
                                "    </template>\r\n"
                                "    <template name=\"empty\">\r\n"
                                "    </template>\r\n"
                                "    <template name=\"latin\">\r\n"
                                "      <orderset key=\"\xe4\x80\" quantity=\"1\" />\r\n"
                                "    </template>\r\n"
                                "    <template name=\"Tom &amp; &quot;Jerry&quot;\">\r\n"
                                "      <orderset key=\"T1\" quantity=\"1\" />\r\n"
                                "    </template>\r\n"
                                "    <template name=\"utf16\">\r\n"
                                "      <orderset key=\"Gr\xfc\xdf"
                                "e\" quantity=\"2\" />\r\n"
                                "    </template>\r\n"
                                "    <template name=\"Wochenbestellung\">\r\n"
                                "      <orderset key=\"123\" quantity=\"5\" />\r\n"
                                "      <orderset key=\"L1\" quantity=\"1\" />\r\n"
                                "      <orderset key=\"4000\" quantity=\"3\" />\r\n"
                                "      <orderset key=\"K2\" quantity=\"\" />\r\n"
                                "      <orderset key=\"K3\" quantity=\"6\" />\r\n"
                                "      <orderset key=\"ABC\" quantity=\"8\" />\r\n"
                                "      <orderset key=\"M\xfcller\x80?'\" quantity=\"1,5\" />\r\n"
                                "    </template>\r\n"
                                "    <template name=\"Zeta\">\r\n"
                                "      <orderset key=\"Z\" quantity=\"1\" />\r\n"
                                "    </template>\r\n"
                                "  </entries>\r\n"
                                "</templates>";
    EXPECT_EQ(ReceivedDocument(server, Context, QStringLiteral("templates")), expected);
    EXPECT_EQ(outcome.Tasks, (QStringList{
                                 QStringLiteral("Lese Vorlagen von Kunde: 20"),
                                 QStringLiteral("Wochenbestellung"),
                                 QStringLiteral("Lese Vorlagen von Kunde: 100"),
                                 QStringLiteral("a"),
                                 QStringLiteral("broken"),
                                 QStringLiteral("empty"),
                                 QStringLiteral("folder"),
                                 QStringLiteral("latin"),
                                 QStringLiteral("Tom & \"Jerry\""),
                                 QStringLiteral("utf16"),
                                 QStringLiteral("Wochenbestellung"),
                                 QStringLiteral("Zeta"),
                                 QStringLiteral("Lese Vorlagen von Kunde: nobody"),
                             }));
}

TEST_F(TemplatesJobTest, KeysAndQuantitiesAreEscapedSoNoValueCanChangeTheDocument)
{
    struct TCase {
        const char* Template;
        const char* Line;
    };
    const TCase cases[] = {
        // A quantity that would otherwise add an attribute of its own.
        {"<t><orderset key=\"K\" quantity=\"1&quot; injected=&quot;yes\"/></t>",
         "      <orderset key=\"K\" quantity=\"1&quot; injected=&quot;yes\" />\r\n"},
        {"<t><orderset key=\"a&amp;b&lt;c&gt;\" quantity=\"1&amp;\"/></t>",
         "      <orderset key=\"a&amp;b&lt;c&gt;\" quantity=\"1&amp;\" />\r\n"},
        {"<t><orderset quantity=\"2\"><lookupcode>&lt;/orderset&gt;</lookupcode></orderset></t>",
         "      <orderset key=\"&lt;/orderset&gt;\" quantity=\"2\" />\r\n"},
        // Control characters have no place in XML 1.0; tab, line feed and
        // carriage return go as references, which a reader gives back as read.
        {"<t><orderset key=\"a&#1;b&#x1F;c\" quantity=\"&#9;3\"/></t>",
         "      <orderset key=\"a?b?c\" quantity=\"&#9;3\" />\r\n"},
        {"<t><orderset key=\"12&#10;34&#13;\" quantity=\"1\"/></t>",
         "      <orderset key=\"12&#10;34&#13;\" quantity=\"1\" />\r\n"},
    };
    for (const TCase& c : cases) {
        WriteTemplate(QStringLiteral("1"), QStringLiteral("T.nvtmpl"), c.Template);
        auto job = std::make_unique<TJobTemplates>(Context);
        job->AddCustomer(QStringLiteral("1"));
        const TCapturedRun run = RunCaptured(std::move(job));
        EXPECT_EQ(run.Document, ExpectedEnvelope(Context, QStringLiteral("templates")) +
                                    "  <entries>\r\n"
                                    "    <template name=\"T\">\r\n" +
                                    QByteArray(c.Line) +
                                    "    </template>\r\n"
                                    "  </entries>\r\n"
                                    "</templates>")
            << c.Template;
    }
}

TEST_F(TemplatesJobTest, WithoutCustomersTheFrameIsSent)
{
    const TCapturedRun run = RunCaptured(std::make_unique<TJobTemplates>(Context));
    EXPECT_EQ(run.Document,
              ExpectedEnvelope(Context, QStringLiteral("templates")) + "  <entries>\r\n  </entries>\r\n</templates>");
}

// Templates that are no regular file or cannot be read are left out, each
// with a warning naming it; a FIFO does not block the run.
TEST_F(TemplatesJobTest, TemplatesThatCannotBeReadAreLeftOutWithAWarning)
{
    const QString folder = Install.Customer(QStringLiteral("1")) + QStringLiteral("/templates/");
    WriteTemplate(QStringLiteral("1"), QStringLiteral("A.nvtmpl"), "<t><orderset key=\"A\" quantity=\"1\"/></t>");
    WriteTemplate(QStringLiteral("1"), QStringLiteral("E.nvtmpl"), "<t><orderset key=\"E\" quantity=\"2\"/></t>");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("B.nvtmpl")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("gone"), folder + QStringLiteral("C.nvtmpl")));
    WriteTemplate(QStringLiteral("1"), QStringLiteral("D.nvtmpl"), "<t><orderset key=\"D\" quantity=\"3\"/></t>");
    ASSERT_TRUE(QFile::setPermissions(folder + QStringLiteral("D.nvtmpl"), QFileDevice::Permissions()));
    const bool rootReadsAnyway = ::geteuid() == 0;

    auto job = std::make_unique<TJobTemplates>(Context);
    job->AddCustomer(QStringLiteral("1"));
    const TCapturedRun run = RunCaptured(std::move(job));
    const QByteArray body = run.Document;
    EXPECT_TRUE(body.contains("<orderset key=\"A\" quantity=\"1\" />"));
    EXPECT_TRUE(body.contains("<orderset key=\"E\" quantity=\"2\" />"));
    EXPECT_EQ(body.contains("<orderset key=\"D\""), rootReadsAnyway);
    QStringList expected = {
        QStringLiteral("Die Datei %1B.nvtmpl wurde ausgelassen, weil sie keine gew\u00f6hnliche Datei ist.")
            .arg(folder),
        QStringLiteral("Die Datei %1C.nvtmpl wurde ausgelassen, weil sie nicht gelesen werden kann: "
                       "No such file or directory")
            .arg(folder),
    };
    if (!rootReadsAnyway)
        expected << QStringLiteral("Die Datei %1D.nvtmpl wurde ausgelassen, weil sie nicht gelesen werden kann: "
                                   "Permission denied")
                        .arg(folder);
    EXPECT_EQ(run.Outcome.Warnings, expected);
}
