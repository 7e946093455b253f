#include "platform/uCodePage.h"
#include <gtest/gtest.h>

TEST(CodePage, Windows1252EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromAnsi(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(ToAnsi(text), all);
}

TEST(CodePage, Windows1252KnownCharacters)
{
    EXPECT_EQ(FromAnsi("\x80"), QString::fromUtf16(u"€"));
    EXPECT_EQ(FromAnsi("\xe4\xf6\xfc\xc4\xd6\xdc\xdf"), QString::fromUtf16(u"äöüÄÖÜß"));
    EXPECT_EQ(FromAnsi("\x84\x93\x94\x96"), QString::fromUtf16(u"„“”–"));
    EXPECT_EQ(FromAnsi("\x81\x8d\x8f\x90\x9d"), QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d"));
    EXPECT_EQ(ToAnsi(u"Zürich 5 €"), QByteArray("Z\xfcrich 5 \x80"));
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks)
{
    // U+0080 is no 1252 character (0x80 is the euro sign); one '?' per character,
    // also for a character outside the BMP.
    EXPECT_EQ(ToAnsi(u"a\u0080b\u0142c\u4e2dd😀e"), QByteArray("a?b?c?d?e"));
    EXPECT_EQ(EncodeText(u"€", TCodePage::Dos850), QByteArray("?"));
}

TEST(CodePage, Dos850UmlautsAndBoxDrawing)
{
    EXPECT_EQ(DecodeText("\x84\x94\x81\x8e\x99\x9a\xe1", TCodePage::Dos850), QString::fromUtf16(u"äöüÄÖÜß"));
    EXPECT_EQ(DecodeText("\xc9\xcd\xbb\xb3\xc4\xdb\xb0\xff", TCodePage::Dos850), QString::fromUtf16(u"╔═╗│─█░\u00a0"));
    EXPECT_EQ(EncodeText(u"Größe ┼", TCodePage::Dos850), QByteArray("Gr\x94\xe1"
                                                                    "e \xc5"));

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(EncodeText(DecodeText(all, TCodePage::Dos850), TCodePage::Dos850), all);
}

TEST(CodePage, StraightToUtf8IsTheDecodedTextInUtf8ForEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    for (const TCodePage codePage : {TCodePage::Windows1252, TCodePage::Dos850}) {
        EXPECT_EQ(DecodeTextToUtf8(all, codePage), DecodeText(all, codePage).toUtf8());
        EXPECT_EQ(DecodeTextToUtf8(all.repeated(3), codePage), DecodeText(all.repeated(3), codePage).toUtf8());
    }
    // ASCII runs around the word the conversion copies at once, an umlaut at every place in it.
    for (qsizetype before = 0; before <= 17; ++before)
        for (qsizetype after = 0; after <= 9; ++after) {
            const QByteArray text = QByteArray(before, 'a') + "\xfc" + QByteArray(after, 'b') + "\x80";
            EXPECT_EQ(DecodeTextToUtf8(text, TCodePage::Windows1252), DecodeText(text, TCodePage::Windows1252).toUtf8())
                << before << " " << after;
        }
    EXPECT_EQ(DecodeTextToUtf8("", TCodePage::Windows1252), QByteArray());
    EXPECT_EQ(DecodeTextToUtf8("Gr\xfc\xdf \x80", TCodePage::Windows1252),
              QByteArray("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac"));
}
