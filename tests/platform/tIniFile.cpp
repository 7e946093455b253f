#include "uIniFile.h"
#include "uTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray Sample =
    "; comment before everything\r\n"
    "orphan=ignored\r\n"
    "[Config]\r\n"
    "ModName = custom_aw \r\n"
    "\turl\t=\thttp://host/x = y\t\r\n"
    "; note=not a key\r\n"
    "modname=second wins not\r\n"
    "empty=\r\n"
    "no equals sign\r\n"
    "\r\n"
    "[strings]\n"
    "appname=M\xfcller \x80 Stra\xdf" "e\n"
    "quoted=\"kept\"\n"
    "[CONFIG]\n"
    "extra=from a repeated section\n"
    "[last] trailing words\n"
    "[broken\n"
    "k=belongs to last\n";

} // namespace

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase)
{
    const TIniFile ini = TIniFile::FromAnsiText(Sample);
    EXPECT_EQ(ini.ReadSections(), QStringList({"Config", "strings", "last"}));
    EXPECT_TRUE(ini.SectionExists("config"));
    EXPECT_TRUE(ini.SectionExists("LAST"));
    EXPECT_FALSE(ini.SectionExists("orphan"));
    EXPECT_EQ(ini.ReadString("CONFIG", "modname"), "custom_aw");
    EXPECT_EQ(ini.ReadString("config", "URL"), "http://host/x = y");
    EXPECT_EQ(ini.ReadSection("config"), QStringList({"ModName", "url", "empty"}));
    EXPECT_TRUE(ini.ValueExists("config", "EMPTY"));
    EXPECT_EQ(ini.ReadString("config", "empty", "default"), "");
    EXPECT_EQ(ini.ReadString("Strings", "appname"), QString::fromUtf16(u"Müller € Straße"));
    EXPECT_EQ(ini.ReadString("strings", "quoted"), "\"kept\"");
}

TEST(IniFile, MissingKeysAndSectionsGiveTheDefault)
{
    const TIniFile ini = TIniFile::FromAnsiText(Sample);
    EXPECT_EQ(ini.ReadString("config", "note", "d"), "d");
    EXPECT_EQ(ini.ReadString("config", "orphan", "d"), "d");
    EXPECT_EQ(ini.ReadString("config", "extra", "d"), "d");
    EXPECT_EQ(ini.ReadString("nosuch", "modname", "d"), "d");
    EXPECT_FALSE(ini.ValueExists("config", "no equals sign"));
    EXPECT_TRUE(ini.ReadSection("nosuch").isEmpty());
    EXPECT_EQ(ini.ReadSection("last"), QStringList({"k"}));
    EXPECT_TRUE(TIniFile().ReadSections().isEmpty());
}

TEST(IniFile, FromFileReadsBytesAndFailsOnMissingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cinfo.ini");
    WriteFileBytes(path, "[Info]\r\nName=Gr\xfc\xdf" "e\r\n");
    EXPECT_EQ(TIniFile::FromFile(path).ReadString("info", "name"), QString::fromUtf16(u"Grüße"));
    EXPECT_THROW(TIniFile::FromFile(dir.filePath("missing.ini")), Exception);
    EXPECT_THROW(TIniFile::FromFile(dir.path()), Exception);
}

TEST(IniFile, CopiesAndMovesKeepTheirContent)
{
    TIniFile a = TIniFile::FromAnsiText("[s]\nk=v\n");
    TIniFile b(a);
    TIniFile c(std::move(a));
    EXPECT_EQ(b.ReadString("s", "k"), "v");
    EXPECT_EQ(c.ReadString("s", "k"), "v");
    a = c;
    EXPECT_EQ(a.ReadString("s", "k"), "v");
}
