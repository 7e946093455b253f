#include "documents/uToolsXml.h"
#include "platform/uCodePage.h"
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <vector>

TEST(XmlEscape, ReplacesTheFourCharactersAndKeepsTheApostrophe)
{
    EXPECT_EQ(XmlEscape(QStringLiteral("a&b<c>d\"e'f")), QStringLiteral("a&amp;b&lt;c&gt;d&quot;e'f"));
    EXPECT_EQ(XmlEscape(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
    EXPECT_EQ(XmlEscape(QString()), QString());
}

TEST(XmlEscape, CharactersXmlCannotHoldBecomeQuestionMarks)
{
    struct TCase {
        QString Text;
        QString Escaped;
    };
    const TCase cases[] = {
        {QStringLiteral("a\u0001b\u0008c\u000bd\u000ce\u001ff\u0000g"), QStringLiteral("a?b?c?d?e?f?g")},
        {QStringLiteral("tab\tline\ncr\r"), QStringLiteral("tab\tline\ncr&#13;")}, // a raw CR would read as LF
        {QString(QChar(0xFFFE)) + QChar(0xFFFF) + QChar(0xFFFD), QStringLiteral("??\uFFFD")},
        {QString::fromUtf16(u"\U0001F600"),
         QString::fromUtf16(u"\U0001F600")}, // a pair is a character; the code page decides
        {QString(QChar(0xD800)) + u'x' + QChar(0xDC00), QStringLiteral("?x?")}, // lone surrogates
        {QStringLiteral("\u00e4\u20ac\u0081 ok"), QStringLiteral("\u00e4\u20ac\u0081 ok")},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(XmlEscape(c.Text), c.Escaped) << c.Text.toStdString();
}

TEST(XmlEscape, OnePassToWindows1252GivesWhatEscapingThenConvertingGives)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("M\u00fcller & S\u00f6hne <\"GmbH\"> \u20ac 5 \u0142 \u4e2d"),
        QString::fromUtf16(u"a\u0001b\U0001F600c") + QChar(0xDBFF) + QStringLiteral("&amp;"),
        QStringLiteral("\u0081\u008d\u008f\u0090\u009d\u0080\u00ff\u0100"),
    };
    for (const QString& text : texts) {
        QByteArray out("x");
        AppendXmlEscapedAnsi(out, text);
        EXPECT_EQ(out, "x" + ToAnsi(XmlEscape(text))) << text.toStdString();
    }
}

TEST(XmlEscape, FromUtf8GivesWhatDecodingFirstGives)
{
    const QByteArray texts[] = {
        QByteArray(),
        QByteArray("plain ascii 0123"),
        QByteArray("a&b<c>d\"e'f \x01\x1f\x7f\t\r\n"),
        QByteArray("M\xc3\xbcller \xe2\x82\xac & \xf0\x9f\x98\x80"),
        QByteArray("broken \xc3 \xff\xfe end"),
        // Only two-byte sequences beside ASCII: the common case, read without decoding.
        QByteArray("M\xc3\xbcller & S\xc3\xb6hne <\"\xc3\x84\">\t\r\n\xc3\x9f"),
        QByteArray("\xc2\x80\xc2\x81\xc2\x9d\xc2\xa0\xc3\xbf\xc5\x92\xdf\xbf"),
        // Near misses of a two-byte sequence.
        QByteArray("overlong \xc0\xaf \xc1\xbf"),
        QByteArray("lead at the end \xc3"),
        QByteArray("lead before ASCII \xc3( and before a lead \xc3\xc3\xa4"),
        QByteArray("\xe2\x82\xac between \xc3\xa4"),
    };
    std::vector<QByteArray> all(std::begin(texts), std::end(texts));
    // Each kind of byte at every place around the words that plain text is copied in.
    for (const QByteArray special :
         {"&", "<", ">", "\"", "'", "\t", "\r", "\n", "\x01", "\x1f", " ", "\x7f", "\xc3\xa4", "\xe2\x82\xac", "\xc3"})
        for (qsizetype before = 0; before <= 17; ++before)
            all.push_back(QByteArray(before, 'a') + special + QByteArray(17 - before, 'b'));
    for (const QByteArray& text : all) {
        QByteArray out("x");
        AppendXmlEscapedUtf8(out, text);
        QByteArray expected("x");
        AppendXmlEscapedAnsi(expected, QString::fromUtf8(text));
        EXPECT_EQ(out, expected) << text.toStdString();
        QByteArray attribute("x");
        AppendXmlEscapedUtf8Attribute(attribute, text);
        QByteArray expectedAttribute("x");
        AppendXmlEscapedAnsiAttribute(expectedAttribute, QString::fromUtf8(text));
        EXPECT_EQ(attribute, expectedAttribute) << text.toStdString();
    }
}

// What a conforming reader gives back of an escaped value, in an attribute and
// as text: the value itself, tabs and line ends too.
TEST(XmlEscape, AReaderGetsTabsAndLineEndsBackInAttributesAndText)
{
    const QString texts[] = {
        QStringLiteral("12\t34"),
        QStringLiteral("line\nnext"),
        QStringLiteral("cr\rlf\r\nend"),
        QStringLiteral(" \t\r\n lead and trail \n"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QByteArray ansi;
        AppendXmlEscapedAnsiAttribute(ansi, text);
        EXPECT_EQ(ansi, ToAnsi(XmlEscapeAttribute(text)));
        QByteArray ansiText;
        AppendXmlEscapedAnsi(ansiText, text);
        EXPECT_EQ(ansiText, ToAnsi(XmlEscape(text)));
        const QByteArray document =
            "<r cid=\"" + XmlEscapeAttribute(text).toUtf8() + "\">" + XmlEscape(text).toUtf8() + "</r>";
        pugi::xml_document doc;
        ASSERT_TRUE(
            doc.load_buffer(document.constData(), size_t(document.size()),
                            pugi::parse_default | pugi::parse_wconv_attribute | pugi::parse_eol | pugi::parse_ws_pcdata,
                            pugi::encoding_utf8));
        const pugi::xml_node root = doc.child("r");
        EXPECT_EQ(QString::fromUtf8(root.attribute("cid").value()), text) << document.toStdString();
        EXPECT_EQ(QString::fromUtf8(root.text().get()), text) << document.toStdString();
    }
    EXPECT_EQ(XmlEscapeAttribute(QStringLiteral("12\t34\n\r")), QStringLiteral("12&#9;34&#10;&#13;"));
    EXPECT_EQ(XmlEscape(QStringLiteral("12\t34\n\r")), QStringLiteral("12\t34\n&#13;"));
}

// Element names that every XML reader takes, in a Windows-1252 document.
TEST(XmlEscape, ElementNamesAreThoseEveryReaderTakesInTheCodePage)
{
    struct TCase {
        QString Name;
        bool Taken;
    };
    const TCase cases[] = {
        {.Name = QStringLiteral("ma\u00dfe"), .Taken = true},
        {.Name = QStringLiteral("_a-b.c\u00b7d9"), .Taken = true},
        {.Name = QStringLiteral("\u0152uvre\u0161\u017e\u0192"), .Taken = true},
        {.Name = QStringLiteral("ma\u00dfe\u00d7"), .Taken = false}, // a sign, not a letter
        {.Name = QStringLiteral("\u4e2d\u6587"), .Taken = false},    // not in the code page
        {.Name = QStringLiteral("preis\u20ac"), .Taken = false},     // a name character of one edition only
        {.Name = QStringLiteral("\u00aaa"), .Taken = false},         // a letter outside both
        {.Name = QStringLiteral("9lives"), .Taken = false},
        {.Name = QStringLiteral("unit price"), .Taken = false},
        {.Name = QStringLiteral("a:b"), .Taken = false},
        {.Name = QString(), .Taken = false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsAnsiElementName(c.Name), c.Taken) << c.Name.toStdString();
        EXPECT_EQ(IsAnsiElementNameUtf8(c.Name.toUtf8()), c.Taken) << c.Name.toStdString();
    }
}
