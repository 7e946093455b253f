#include "documents/uXmlReader.h"
#include "tests/support/uTestSupport.h"
#include <gtest/gtest.h>

TEST(XmlReader, OneEncodingRuleForEveryDocument)
{
    struct TCase {
        const char* Why;
        QByteArray Bytes;
        QString Text; // of the root element
    };
    // "\xe4\x80" is "ä€" in Windows-1252; "\xc3\xa4" is "ä" in UTF-8.
    const TCase cases[] = {
        {"ISO-8859-1 is read as Windows-1252", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<r>\xe4\x80</r>",
         QStringLiteral("\u00e4\u20ac")},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xe4\x80</r>",
         QStringLiteral("\u00e4\u20ac")},
        {"cp1252, blanks around =", "<?xml version='1.0' encoding = 'cp1252'?><r>\xe4\x80</r>",
         QStringLiteral("\u00e4\u20ac")},
        {"blanks inside the quotes, capitals", "<?xml version=\"1.0\" encoding=\" WINDOWS-1252\t\"?><r>\xe4\x80</r>",
         QStringLiteral("\u00e4\u20ac")},
        {"a longer name is another one", "<?xml version=\"1.0\" encoding=\"latin10\"?><r>\xc3\xa4</r>",
         QStringLiteral("\u00e4")},
        {"x-cp1252", "<?xml version=\"1.0\" encoding=\"x-cp1252\"?><r>\xe4\x80</r>", QStringLiteral("\u00e4\u20ac")},
        {"iso8859-1", "<?xml version=\"1.0\" encoding=\"iso8859-1\"?><r>\xe4\x80</r>", QStringLiteral("\u00e4\u20ac")},
        {"latin1", "<?xml version=\"1.0\" encoding=\"latin1\"?><r>\xe4\x80</r>", QStringLiteral("\u00e4\u20ac")},
        {"Latin-1", "<?xml version=\"1.0\" encoding=\"Latin-1\"?><r>\xe4\x80</r>", QStringLiteral("\u00e4\u20ac")},
        {"l1, after blank lines", "\r\n  <?xml version=\"1.0\" encoding=\"L1\"?><r>\xe4\x80</r>",
         QStringLiteral("\u00e4\u20ac")},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xc3\xa4</r>", QStringLiteral("\u00e4")},
        {"no declaration: UTF-8", "<r>\xc3\xa4</r>", QStringLiteral("\u00e4")},
        {"a declaration without encoding: UTF-8", "<?xml version=\"1.0\"?><r>\xc3\xa4</r>", QStringLiteral("\u00e4")},
        {"a byte order mark wins over the declaration",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xc3\xa4</r>", QStringLiteral("\u00e4")},
        {"UTF-16 with its byte order mark", QByteArray("\xff\xfe<\0r\0>\0\xe4\0<\0/\0r\0>\0", 18),
         QStringLiteral("\u00e4")},
        {"encoding named outside the declaration", "<r encoding=\"ISO-8859-1\">\xc3\xa4</r>", QStringLiteral("\u00e4")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        pugi::xml_document document;
        const TXmlReading reading = LoadXmlDocument(document, c.Bytes);
        EXPECT_TRUE(reading.WellFormed) << reading.Problem.toStdString();
        EXPECT_EQ(XmlText(document.document_element()), c.Text);
    }
}

TEST(XmlReader, WellFormedMeansOneRootAndNoTextBesideIt)
{
    struct TCase {
        QByteArray Bytes;
        QString Problem; // empty: well-formed
    };
    const TCase cases[] = {
        {"<r/>", QString()},
        {"<?xml version=\"1.0\"?>\r\n<!-- before --><r/>\r\n<!-- after -->\r\n", QString()},
        {"", QStringLiteral("kein Dokumentelement")},
        {"kein xml", QStringLiteral("kein Dokumentelement")},
        {"<?xml version=\"1.0\"?>", QStringLiteral("kein Dokumentelement")},
        {"<a><b></a>", QStringLiteral("End-Tag und Start-Tag passen nicht zusammen bei Byte 8")},
        {"<r a=1/>", QStringLiteral("fehlerhaftes Attribut bei Byte 5")},
        {"<r><!-- offen</r>", QStringLiteral("fehlerhafter Kommentar bei Byte 16")},
        {"<r/><r/>", QStringLiteral("mehr als ein Dokumentelement")},
        {"<r/>danach", QStringLiteral("Text au\u00dferhalb des Dokumentelements")},
        {"davor<r/>", QStringLiteral("Text au\u00dferhalb des Dokumentelements")},
        {"<a/>x<b/>", QStringLiteral("Text au\u00dferhalb des Dokumentelements")},
        {"<![CDATA[x]]><r/>", QStringLiteral("Text au\u00dferhalb des Dokumentelements")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bytes.toStdString());
        pugi::xml_document document;
        const TXmlReading reading = LoadXmlDocument(document, c.Bytes);
        EXPECT_EQ(reading.WellFormed, c.Problem.isEmpty());
        EXPECT_EQ(bool(reading), reading.WellFormed);
        EXPECT_EQ(reading.Problem, c.Problem);
    }
}

TEST(XmlReader, DamagedDocumentKeepsWhatParsedBeforeTheDamage)
{
    pugi::xml_document document;
    EXPECT_FALSE(LoadXmlDocument(document, "<t><orderset key=\"a\"/><orderset key=\"b\"/><orderset"));
    const pugi::xml_node root = document.first_child();
    EXPECT_STREQ(root.name(), "t");
    EXPECT_EQ(QString::fromUtf8(FirstDescendant(root, "orderset").attribute("key").value()), QStringLiteral("a"));
    EXPECT_EQ(QString::fromUtf8(FirstDescendant(root, "orderset").next_sibling().attribute("key").value()),
              QStringLiteral("b"));
}

TEST(XmlReader, DamagedDocumentInEitherEncodingKeepsItsTextAsParsed)
{
    struct TCase {
        QByteArray Bytes;
        const char* Key; // of the first orderset, in UTF-8
    };
    const std::vector<TCase> cases = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t><orderset key=\"\xc4\x80\"/><orderset",
         "\xc3\x84\xe2\x82\xac"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><t><orderset key=\"\xc3\x84\"/><orderset", "\xc3\x84"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bytes.toStdString());
        pugi::xml_document document;
        EXPECT_FALSE(LoadXmlDocument(document, c.Bytes));
        EXPECT_STREQ(FirstDescendant(document, "orderset").attribute("key").value(), c.Key);
    }
}

TEST(XmlReader, ElementsNamedAreEveryDepthsInDocumentOrderWithoutTheRoot)
{
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlDocument(document, "<a k=\"0\"><a k=\"1\"><a k=\"2\"/><b><c/><a k=\"3\">t</a></b></a>x<a "
                                          "k=\"4\"/><b><b><a k=\"5\"/></b></b></a>"));
    QStringList keys;
    for (const pugi::xml_node& element : ElementsNamed(document.document_element(), "a"))
        keys << QString::fromUtf8(element.attribute("k").value());
    EXPECT_EQ(keys.join(u' '), QStringLiteral("1 2 3 4 5"));
    EXPECT_TRUE(ElementsNamed(document.document_element(), "z").empty());
    EXPECT_TRUE(ElementsNamed(FirstDescendant(document, "c"), "a").empty());
    EXPECT_STREQ(FirstDescendant(FirstDescendant(document, "b"), "a").attribute("k").value(), "3");
}

TEST(XmlReader, TextIsEveryDescendantsTextAndTheFirstDescendantIsInDocumentOrder)
{
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlDocument(document, "<r>a<!-- c --><x>b<y>c</y></x><![CDATA[<d>]]><y>second</y></r>"));
    EXPECT_EQ(XmlText(document.document_element()), QStringLiteral("abc<d>second"));
    EXPECT_EQ(XmlText(FirstDescendant(document, "y")), QStringLiteral("c"));
    EXPECT_FALSE(FirstDescendant(document, "z"));
}
