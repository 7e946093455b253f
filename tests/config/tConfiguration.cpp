#include "config/uConfiguration.h"
#include "tests/support/uTestSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A configuration read from an INI text through NIVORA_MIGRATION_CONFIG, with
// its own temporary folder, so that left-over copies can be seen.
class ConfigurationTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString TempDir = Dir.filePath("tmp");
    std::optional<TScopedEnv> Tmp;
    std::optional<TScopedEnv> Override;

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir().mkpath(TempDir));
        Tmp.emplace("TMPDIR", TempDir.toLocal8Bit());
    }

    TConfiguration FromText(const QByteArray& ini)
    {
        const QString path = Dir.filePath("config.ini");
        WriteFileBytes(path, ini);
        Override.emplace("NIVORA_MIGRATION_CONFIG", path.toLocal8Bit());
        return TConfiguration();
    }
};

} // namespace

TEST_F(ConfigurationTest, EmbeddedResourceOfThisEdition)
{
    Override.emplace("NIVORA_MIGRATION_CONFIG", std::nullopt);
    const TConfiguration config;
    EXPECT_EQ(config.ModName(), "custom_aw");
    EXPECT_TRUE(config.Url().startsWith("http://")) << config.Url().toStdString();
    EXPECT_TRUE(config.Url().endsWith("/index.php/migration"));
    EXPECT_TRUE(config.PublicUrl().startsWith("http://"));
    EXPECT_TRUE(config.PublicUrl().endsWith("/index.php"));
    const QString host = config.Url().mid(7).section('/', 0, 0);
    EXPECT_EQ(config.PublicUrl(), "http://" + host + "/index.php");
#ifdef NV_DEFAULT_SERVER_HOST
    EXPECT_TRUE(host.endsWith(".invalid")) << host.toStdString();
#endif
    for (const char* key : {"extart", "archive"})
        EXPECT_TRUE(config.IsModuleEnabled(key)) << key;
    for (const char* key : {"templates", "inventory"})
        EXPECT_FALSE(config.IsModuleEnabled(key)) << key;
    EXPECT_EQ(config.GetString("appname"), "Ardenwald Brisko");
    EXPECT_EQ(config.GetString("shortappname"), "Brisko");
    EXPECT_EQ(config.GetString("appnameonline"), "Brisko Online");
    for (const char* section : {"config", "strings", "mod.extart.fields"})
        EXPECT_TRUE(config.Ini().SectionExists(section)) << section;
    EXPECT_FALSE(config.Ini().SectionExists("mod.extart.config"));
    EXPECT_EQ(config.Ini().ReadString("mod.extart.fields", "cls"), "class");
    EXPECT_TRUE(FilesWithPrefix(TempDir, "").isEmpty());

    QFile resource(":/CONFIG");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray bytes = resource.readAll();
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    EXPECT_EQ(bytes.count('\r'), bytes.count('\n'));
    EXPECT_TRUE(bytes.startsWith("[config]\r\nmodname=custom_aw\r\n"));
}

TEST_F(ConfigurationTest, ModuleFilterOfThisEdition)
{
    struct TCase {
        QByteArray Modules;
        std::vector<const char*> Enabled;
        std::vector<const char*> Disabled;
    };
    const std::vector<TCase> cases = {
        {"modules=extart,archive", {"extart", "archive", "EXTART"}, {"templates", "inventory", "", "ext"}},
        {"modules=extart, archive", {"extart", "archive"}, {"templates", "inventory", ""}},
        {"modules=EXTART,Archive", {"extart", "archive"}, {"templates", "inventory"}},
        {"modules=", {"extart", "archive", "templates", "inventory"}, {}},
        {"nomodules=x", {"extart", "archive", "templates", "inventory"}, {}},
        {"modules=extart archive\x01templates", {"extart", "archive", "templates"}, {"inventory"}},
        {"modules=\"my mod\",\"a,b\",\"q\"\"x\"", {"my mod", "a,b", "q\"x"}, {"my", "mod", "a", "b"}},
        {"modules=extart,,archive", {"extart", "archive", ""}, {"templates"}},
        {"modules=extart,", {"extart", ""}, {"archive"}},
        {"modules=, extart", {"extart", ""}, {"archive"}},
        {"modules=extart", {"extart"}, {""}},
    };
    for (const TCase& c : cases) {
        const TConfiguration config = FromText("[config]\r\n" + c.Modules + "\r\n");
        for (const char* key : c.Enabled)
            EXPECT_TRUE(config.IsModuleEnabled(key)) << c.Modules.constData() << " / " << key;
        for (const char* key : c.Disabled)
            EXPECT_FALSE(config.IsModuleEnabled(key)) << c.Modules.constData() << " / " << key;
    }
}

TEST_F(ConfigurationTest, MissingKeysAndSections)
{
    const TConfiguration config = FromText("[config]\r\nmodname=x\r\n");
    EXPECT_EQ(config.ModName(), "x");
    EXPECT_EQ(config.Url(), "");
    EXPECT_EQ(config.PublicUrl(), "");
    for (const char* key : {"extart", "archive", "templates", "inventory"})
        EXPECT_TRUE(config.IsModuleEnabled(key)) << key;
    for (const char* key : {"appname", "shortappname", "appnameonline"})
        EXPECT_EQ(config.GetString(key), "") << key;

    const TConfiguration withStrings = FromText("[Strings]\r\nAppName=Gr\xfc\xdf"
                                                "e\r\nshortappname=\r\n");
    EXPECT_EQ(withStrings.GetString("appname"), QString::fromUtf16(u"Grüße"));
    EXPECT_EQ(withStrings.GetString("shortappname"), "");
    EXPECT_EQ(withStrings.GetString("appnameonline"), "");
    EXPECT_TRUE(FilesWithPrefix(TempDir, "").isEmpty());
}

TEST_F(ConfigurationTest, UnreadableOverrideFailsAsAMissingResource)
{
    Override.emplace("NIVORA_MIGRATION_CONFIG", Dir.filePath("missing.ini").toLocal8Bit());
    const QString message = MessageOf<ENoConfigurationResource>([] { TConfiguration config; });
    EXPECT_EQ(message, QStringLiteral("Die Datei %1 aus NIVORA_MIGRATION_CONFIG kann nicht gelesen werden: %2")
                           .arg(Dir.filePath("missing.ini"), QString::fromLocal8Bit(std::strerror(ENOENT))));
    EXPECT_TRUE(FilesWithPrefix(TempDir, "").isEmpty());

    Override.emplace("NIVORA_MIGRATION_CONFIG", std::nullopt);
    EXPECT_EQ(MessageOf<ENoConfigurationResource>([] { TConfiguration config(":/NO_SUCH"); }),
              "Die eingebettete Konfiguration NO_SUCH fehlt.");
}

TEST_F(ConfigurationTest, AnUnusableTemporaryFolderDoesNotHideTheConfiguration)
{
    Tmp.emplace("TMPDIR", Dir.filePath("missing-tmp").toLocal8Bit());
    Override.emplace("NIVORA_MIGRATION_CONFIG", std::nullopt);
    const TConfiguration config;
    EXPECT_EQ(config.ModName(), "custom_aw");
    EXPECT_EQ(config.GetString("appname"), "Ardenwald Brisko");
}
