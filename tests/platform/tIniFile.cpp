#include "platform/uIniFile.h"
#include "tests/support/uTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray Sample = "; comment before everything\r\n"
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
                          "appname=M\xfcller \x80 Stra\xdf"
                          "e\n"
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
    EXPECT_TRUE(ini.SectionExists("config"));
    EXPECT_TRUE(ini.SectionExists("STRINGS"));
    EXPECT_TRUE(ini.SectionExists("LAST"));
    EXPECT_FALSE(ini.SectionExists("orphan"));
    EXPECT_FALSE(ini.SectionExists("broken"));
    EXPECT_FALSE(ini.SectionExists("last] trailing words"));
    EXPECT_EQ(ini.ReadString("CONFIG", "modname"), "custom_aw");
    EXPECT_EQ(ini.ReadString("config", "URL"), "http://host/x = y");
    EXPECT_EQ(ini.ReadSection("config"), QStringList({"ModName", "url", "empty"}));
    EXPECT_EQ(ini.ReadString("config", "EMPTY", "default"), "");
    EXPECT_EQ(ini.ReadString("config", "empty", "default"), "");
    EXPECT_EQ(ini.ReadString("Strings", "appname"), QString::fromUtf16(u"Müller € Straße"));
    EXPECT_EQ(ini.ReadString("strings", "quoted"), "\"kept\"");
}

TEST(IniFile, ManySectionsKeepTheFirstOfEachName)
{
    const int count = 20000;
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "[S" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\nK=second\r\n";
    text += "[s7]\r\nk=repeated\r\nnew=repeated\r\n[CustomerInfo]\r\nCidExt=Name\r\n";
    for (int i = 0; i < 20; ++i)
        text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    text += "KEY3=second\r\ncidext=second\r\n";
    const TIniFile ini = TIniFile::FromAnsiText(text);
    EXPECT_EQ(ini.ReadString("s0", "K"), "0");
    EXPECT_EQ(ini.ReadString("S19999", "k"), "19999");
    EXPECT_EQ(ini.ReadString("S7", "k"), "7");
    EXPECT_EQ(ini.ReadString("S7", "new", "d"), "d");
    EXPECT_EQ(ini.ReadSection("S3"), QStringList({"k"}));
    EXPECT_EQ(ini.ReadString("customerinfo", "cidext"), "Name");
    EXPECT_EQ(ini.ReadString("CustomerInfo", "key3"), "3");
    EXPECT_EQ(ini.ReadString("CustomerInfo", "Key19"), "19");
    EXPECT_EQ(ini.ReadSection("CustomerInfo").size(), 21);
    int sections = 0;
    for (int i = 0; i < count; ++i)
        sections += ini.SectionExists("s" + QString::number(i));
    EXPECT_EQ(sections, count);
    EXPECT_FALSE(ini.SectionExists("S" + QString::number(count)));
    EXPECT_TRUE(ini.SectionExists("customerinfo"));
}

TEST(IniFile, MissingKeysAndSectionsGiveTheDefault)
{
    const TIniFile ini = TIniFile::FromAnsiText(Sample);
    EXPECT_EQ(ini.ReadString("config", "note", "d"), "d");
    EXPECT_EQ(ini.ReadString("config", "orphan", "d"), "d");
    EXPECT_EQ(ini.ReadString("config", "extra", "d"), "d");
    EXPECT_EQ(ini.ReadString("nosuch", "modname", "d"), "d");
    EXPECT_EQ(ini.ReadString("config", "no equals sign", "d"), "d");
    EXPECT_TRUE(ini.ReadSection("nosuch").isEmpty());
    EXPECT_EQ(ini.ReadSection("last"), QStringList({"k"}));
    EXPECT_FALSE(TIniFile().SectionExists(""));
    EXPECT_EQ(TIniFile().ReadString("config", "modname", "d"), "d");
}

TEST(IniFile, FromFileReadsBytesAndFailsOnMissingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cinfo.ini");
    WriteFileBytes(path, "[Info]\r\nName=Gr\xfc\xdf"
                         "e\r\n");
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
