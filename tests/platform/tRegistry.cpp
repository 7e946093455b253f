#include "platform/uRegistry.h"
#include "tests/support/uTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Nivora = QStringLiteral("Software\\Corvent\\Nivora");
// REG_QWORD: the product reads no such value, so the view keeps it as raw bytes.
constexpr quint32 RegQWordType = 11;

QByteArray BlobBytes()
{
    QByteArray blob;
    for (int b = 0; b < 32; ++b)
        blob.append(char(b));
    return blob + QByteArray("\x7f\x80\xfe\xff", 4);
}

// The fixtures were written by Wine and hold the same values.
class RegistryFixture : public ::testing::TestWithParam<const char*> {
protected:
    TRegistryView View = TRegistryView::LoadFile(TestDataPath(QStringLiteral("platform/") + GetParam()));
};

} // namespace

TEST_P(RegistryFixture, StringsKeepTheirTypeAndText)
{
    const auto name = View.Value(Nivora + "\\custom_aw\\CID\\1234", "CName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->Type, TRegDataType::String);
    EXPECT_EQ(name->RawType, RegSzType);
    EXPECT_EQ(name->Text, QString::fromUtf16(u"Muster AG, 8000 Zürich"));

    const auto expand = View.Value(Nivora + "\\custom_aw\\CID\\20", "CName");
    ASSERT_TRUE(expand);
    EXPECT_EQ(expand->Type, TRegDataType::ExpandString);
    EXPECT_EQ(expand->RawType, RegExpandSzType);
    EXPECT_EQ(expand->Text, "%USERPROFILE%\\Kunde 20");
    EXPECT_EQ(View.ReadString(Nivora + "\\custom_aw\\CID\\20", "CName"), "%USERPROFILE%\\Kunde 20");

    EXPECT_EQ(View.ReadString(Nivora + "\\custom_aw\\CID\\Quote", "CName"), "Say \"hi\" \\ back");
}

TEST_P(RegistryFixture, NumbersBinaryAndMultiStrings)
{
    EXPECT_EQ(View.ReadInteger(Nivora + "\\custom_aw\\Prefs", "ComPort"), 2);
    EXPECT_EQ(View.ReadInteger(Nivora + "\\other_mod\\Prefs", "ComPort"), -1);
    const auto port = View.Value(Nivora + "\\other_mod\\Prefs", "ComPort");
    ASSERT_TRUE(port);
    EXPECT_EQ(port->Type, TRegDataType::DWord);
    EXPECT_EQ(port->DWord, 0xffffffffu);

    const auto blob = View.Value(Nivora + "\\custom_aw\\Misc", "Blob");
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->Type, TRegDataType::Binary);
    EXPECT_EQ(blob->RawType, RegBinaryType);
    EXPECT_EQ(blob->Data, BlobBytes());

    const auto lines = View.Value(Nivora + "\\custom_aw\\Misc", "Lines");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->Type, TRegDataType::MultiString);
    EXPECT_EQ(lines->RawType, RegMultiSzType);
    EXPECT_EQ(lines->Strings, QStringList({"Erste Zeile", "Zweite Zeile", QString::fromUtf16(u"Grüße")}));
}

TEST_P(RegistryFixture, WrongTypesAndMissingValuesReadAsNone)
{
    const QString abc = Nivora + "\\custom_aw\\CID\\Abc";
    EXPECT_FALSE(View.ReadString(abc, "CName"));
    EXPECT_EQ(View.ReadInteger(abc, "CName"), 7);
    EXPECT_FALSE(View.ReadInteger(Nivora + "\\custom_aw\\CID\\1234", "CName"));
    EXPECT_FALSE(View.ReadInteger(Nivora + "\\custom_aw\\Misc", "Blob"));
    EXPECT_FALSE(View.Value(abc, "Other"));
    EXPECT_FALSE(View.Value(Nivora + "\\custom_aw\\CID\\999", "CName"));
    EXPECT_FALSE(View.Value(Nivora + "\\custom_aw\\CID\\1234", ""));
}

TEST_P(RegistryFixture, KeysAndNamesWithoutRegardToCase)
{
    EXPECT_EQ(View.ReadString("\\SOFTWARE\\corvent\\NIVORA\\Custom_AW\\cid\\1234", "cname"),
              QString::fromUtf16(u"Muster AG, 8000 Zürich"));
    EXPECT_EQ(View.ReadInteger("software\\corvent\\nivora\\custom_aw\\prefs", "COMPORT"), 2);
    // The hive's name is no part of a key path, and every component counts.
    EXPECT_FALSE(View.Value("HKEY_CURRENT_USER\\" + Nivora + "\\custom_aw\\Prefs", "ComPort"));
    EXPECT_FALSE(View.Value("Software\\Nivora\\custom_aw\\Prefs", "ComPort"));
}

INSTANTIATE_TEST_SUITE_P(Formats, RegistryFixture,
                         ::testing::Values("wine-user.reg", "regedit5-export.reg", "regedit4-export.reg"));

TEST(Registry, VersionFiveInUtf8AndDefaultValues)
{
    const TRegistryView view = TRegistryView::FromBytes("Windows Registry Editor Version 5.00\n\n"
                                                        "[HKEY_CURRENT_USER\\Software\\A]\n"
                                                        "@=\"Gr\xc3\xbc\xc3\x9f"
                                                        "e\"\n"
                                                        "\"Path\"=hex(2):43,00,3a,00,5c,00,00,00\n"
                                                        "\"Q\"=hex(b):01,00,00,00,00,00,00,00\n"
                                                        "\"Empty\"=hex:\n"
                                                        "\"Gone\"=dword:1\n"
                                                        "\"Gone\"=-\n"
                                                        "\"Twice\"=dword:1\n"
                                                        "\"TWICE\"=dword:2\n");
    EXPECT_EQ(view.ReadString("Software\\A", ""), QString::fromUtf16(u"Grüße"));
    EXPECT_EQ(view.ReadString("Software\\A", "path"), "C:\\");
    const auto q = view.Value("Software\\A", "Q");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Type, TRegDataType::Other);
    EXPECT_EQ(q->RawType, RegQWordType);
    EXPECT_EQ(q->Data, QByteArray("\x01\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(view.Value("Software\\A", "Empty")->Data, QByteArray());
    EXPECT_EQ(view.ReadInteger("Software\\A", "twice"), 2);
    EXPECT_FALSE(view.Value("Software\\A", "Gone"));
}

TEST(Registry, ManyValuesInOneKeyKeepTheLookupRules)
{
    for (const int count : {8, 9, 30000}) {
        SCOPED_TRACE(count);
        QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Many]\r\n";
        for (int i = 0; i < count; ++i)
            text += "\"V" + QByteArray::number(i) + "\"=dword:" + QByteArray::number(i, 16) + "\r\n";
        text += "\"v1\"=dword:99\r\n";            // the later line wins, the first spelling stays
        text += "\"V5\"=-\r\n\"v5\"=dword:7\r\n"; // deleted, then new at the end
        const TRegistryView view = TRegistryView::FromBytes(text);
        EXPECT_EQ(view.ReadInteger("software\\many", "v0"), 0);
        EXPECT_EQ(view.ReadInteger("Software\\Many", "V" + QString::number(count - 1)), count - 1);
        EXPECT_EQ(view.ReadInteger("Software\\Many", "V1"), 0x99);
        EXPECT_EQ(view.ReadInteger("Software\\Many", "V5"), 7);
        EXPECT_FALSE(view.Value("Software\\Many", "V" + QString::number(count)));
        int found = 0;
        for (int i = 0; i < count; ++i)
            found += view.Value("Software\\Many", "v" + QString::number(i)).has_value();
        EXPECT_EQ(found, count);
    }
}

TEST(Registry, WineEscapes)
{
    const TRegistryView view =
        TRegistryView::FromBytes("WINE REGISTRY Version 2\n"
                                 ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
                                 "\n"
                                 "[Software\\\\Caf\\xe9\\\\[x\\]] 1798076870\n"
                                 "#time=1dd9348c89fc7ba\n"
                                 "\"T\\x20ac\"=\"a\\tb\\nc\\x20acd\\x00dfe\\101\"\n"
                                 "@=str(1):\"x\"\n");
    EXPECT_EQ(view.ReadString(QString::fromUtf16(u"software\\CAFÉ\\[X]"), QString::fromUtf16(u"T€")),
              QString::fromUtf16(u"a\tb\nc€dßeA"));
    EXPECT_EQ(view.ReadString(QString::fromUtf16(u"Software\\Café\\[x]"), ""), "x");
}

TEST(Registry, TruncatedAndMalformedFilesKeepWhatCanBeRead)
{
    QByteArray whole = ReadFileBytes(TestDataPath("platform/wine-user.reg"));
    // Cut inside the continuation of the binary value: the value is absent, the rest stays.
    const QByteArray cut = whole.left(whole.indexOf("15,\\\n") + 5);
    const TRegistryView truncated = TRegistryView::FromBytes(cut);
    EXPECT_EQ(truncated.ReadInteger(Nivora + "\\custom_aw\\CID\\Abc", "CName"), 7);
    EXPECT_FALSE(truncated.Value(Nivora + "\\custom_aw\\Misc", "Blob"));
    EXPECT_FALSE(truncated.Value(Nivora + "\\custom_aw\\Misc", "Lines"));
    EXPECT_FALSE(truncated.Value(Nivora + "\\custom_aw\\Prefs", "ComPort"));

    // Cut inside a string.
    const QByteArray cutString = whole.left(whole.indexOf("8000 Z"));
    EXPECT_FALSE(TRegistryView::FromBytes(cutString).Value(Nivora + "\\custom_aw\\CID\\1234", "CName"));

    // A UTF-16 file cut at an odd byte still reads up to there.
    const QByteArray wide = ReadFileBytes(TestDataPath("platform/regedit5-export.reg"));
    const TRegistryView oddCut = TRegistryView::FromBytes(wide.left(wide.indexOf(QByteArray("A\0b\0c\0", 6)) + 1));
    EXPECT_EQ(oddCut.ReadString(Nivora + "\\custom_aw\\CID\\20", "CName"), "%USERPROFILE%\\Kunde 20");
    EXPECT_FALSE(oddCut.Value(Nivora + "\\custom_aw\\CID\\Abc", "CName"));

    const TRegistryView malformed = TRegistryView::FromBytes("REGEDIT4\r\n"
                                                             "\"Orphan\"=\"before any key\"\r\n"
                                                             "[HKEY_CURRENT_USER\\Software\\M]\r\n"
                                                             "\"NoEquals\" \"x\"\r\n"
                                                             "\"BadDword\"=dword:12345678z\r\n"
                                                             "\"LongDword\"=dword:123456789\r\n"
                                                             "\"BadHex\"=hex:0g,01\r\n"
                                                             "\"WideHex\"=hex:100\r\n"
                                                             "\"Tail\"=\"text\" junk\r\n"
                                                             "\"Unknown\"=qword:1\r\n"
                                                             "\"Good\"=\"M\xfcller\"\r\n"
                                                             "[HKEY_CURRENT_USER\\Software\\Broken\r\n"
                                                             "\"Lost\"=dword:1\r\n"
                                                             "[HKEY_LOCAL_MACHINE\\Software\\M]\r\n"
                                                             "\"Machine\"=dword:1\r\n"
                                                             "[-HKEY_CURRENT_USER\\Software\\Deleted]\r\n"
                                                             "\"AfterDelete\"=dword:1\r\n");
    EXPECT_EQ(malformed.ReadString("Software\\M", "good"), QString::fromUtf16(u"Müller"));
    for (const char* name :
         {"Orphan", "NoEquals", "BadDword", "LongDword", "BadHex", "WideHex", "Tail", "Unknown", "Machine"})
        EXPECT_FALSE(malformed.Value("Software\\M", name)) << name;
    EXPECT_FALSE(malformed.Value("", "Orphan"));
    EXPECT_FALSE(malformed.Value("Software\\Broken", "Lost"));
    EXPECT_FALSE(malformed.Value("Software\\Deleted", "AfterDelete"));

    for (const QByteArray& bytes : {QByteArray(), QByteArray("REGEDIT"),
                                    QByteArray("[HKEY_CURRENT_USER\\A]\n\"x\"=dword:1\n"), QByteArray("\xff\xfe", 2),
                                    QByteArray("\xff\xfe"
                                               "R",
                                               3)})
        EXPECT_FALSE(TRegistryView::FromBytes(bytes).Value("A", "x")) << bytes.toHex().constData();
}

TEST(Registry, CurrentUserFollowsTheSettingsAndIsReadAnew)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath("prefix");
    TScopedEnv wine("WINEPREFIX", prefix.toLocal8Bit());
    {
        TScopedEnv named("NIVORA_REGISTRY", std::nullopt);
        EXPECT_FALSE(TRegistryView::CurrentUser().Value(Nivora + "\\custom_aw\\Prefs", "ComPort"));
        WriteFileBytes(prefix + "/user.reg", ReadFileBytes(TestDataPath("platform/wine-user.reg")));
        EXPECT_EQ(TRegistryView::CurrentUser().ReadInteger(Nivora + "\\custom_aw\\Prefs", "ComPort"), 2);
        WriteFileBytes(
            prefix + "/user.reg",
            "WINE REGISTRY Version 2\n[Software\\\\Corvent\\\\Nivora\\\\custom_aw\\\\Prefs] 1\n\"ComPort\"=dword:00000005\n");
        EXPECT_EQ(TRegistryView::CurrentUser().ReadInteger(Nivora + "\\custom_aw\\Prefs", "ComPort"), 5);
    }
    {
        TScopedEnv named("NIVORA_REGISTRY", TestDataPath("platform/regedit4-export.reg").toLocal8Bit());
        EXPECT_EQ(TRegistryView::CurrentUser().ReadInteger(Nivora + "\\custom_aw\\Prefs", "ComPort"), 2);
    }
    {
        TScopedEnv named("NIVORA_REGISTRY", dir.filePath("missing.reg").toLocal8Bit());
        EXPECT_FALSE(TRegistryView::CurrentUser().Value(Nivora + "\\custom_aw\\Prefs", "ComPort"));
    }
    {
        TScopedEnv named("NIVORA_REGISTRY", QByteArray(""));
        EXPECT_EQ(TRegistryView::CurrentUser().ReadInteger(Nivora + "\\custom_aw\\Prefs", "ComPort"), 5);
    }
}

TEST(Registry, EveryCutOfTheFixturesReadsWithoutHarm)
{
    // Quoted strings carry their own end: a cut one is absent, never shortened.
    const QString key = Nivora + "\\custom_aw\\CID\\1234";
    const QString expected = QString::fromUtf16(u"Muster AG, 8000 Zürich");
    for (const char* name : {"wine-user.reg", "regedit5-export.reg", "regedit4-export.reg"}) {
        const QByteArray whole = ReadFileBytes(TestDataPath(QStringLiteral("platform/") + name));
        int withName = 0;
        for (qsizetype n = 0; n <= whole.size(); ++n) {
            const std::optional<QString> value = TRegistryView::FromBytes(whole.left(n)).ReadString(key, "CName");
            if (value) {
                EXPECT_EQ(*value, expected) << name << " cut at " << n;
                ++withName;
            }
        }
        EXPECT_GT(withName, 0) << name;
    }
}
