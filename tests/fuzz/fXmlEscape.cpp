// The escaping and the code page: whatever the text, the document is
// well-formed XML 1.0, and a reader gets the text back, as an attribute and as
// element text, with only what XML or the code page cannot hold as "?".
#include "documents/uToolsXml.h"
#include "platform/uCodePage.h"
#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>

namespace {

bool IsXmlChar(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return (c < 0xD800) || (c >= 0xE000 && c < 0xFFFE) || (c >= 0x10000 && c <= 0x10FFFF);
}

[[noreturn]] void Fail(const char* what, const QByteArray& document)
{
    std::fprintf(stderr, "%s\n%s\n", what, document.constData());
    std::abort();
}

// Every character of the document is one XML 1.0 allows.
void CheckChars(const QString& document, const QByteArray& shown)
{
    for (const uint c : document.toUcs4())
        if (!IsXmlChar(c))
            Fail("a character XML 1.0 does not allow", shown);
}

// The text as a reader gets it back from the document.
void CheckReadBack(const QString& document, const QString& expected)
{
    const QByteArray utf8 = document.toUtf8();
    CheckChars(document, utf8);
    // A conforming reader's checks of names and characters.
    QXmlStreamReader strict(document);
    while (!strict.atEnd())
        strict.readNext();
    if (strict.hasError())
        Fail(qPrintable(strict.errorString()), utf8);
    pugi::xml_document doc;
    const unsigned options =
        pugi::parse_default | pugi::parse_wconv_attribute | pugi::parse_eol | pugi::parse_ws_pcdata;
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), options, pugi::encoding_utf8))
        Fail("not well-formed", utf8);
    const pugi::xml_node root = doc.child("r");
    // Compared as bytes: a decoder would drop a byte order mark at the start.
    const QByteArray wanted = expected.toUtf8();
    if (QByteArray(root.attribute("a").value()) != wanted)
        Fail("the attribute reads back otherwise", utf8);
    if (QByteArray(root.text().get()) != wanted)
        Fail("the text reads back otherwise", utf8);
}

// The text with what XML cannot hold as "?"; with ansi, also each character
// Windows-1252 cannot hold (every one outside the BMP among them).
QString Expected(const QString& text, bool ansi)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            if (ansi)
                out += u'?';
            else
                out += text.mid(i, 2);
            ++i;
        } else if (!IsXmlChar(c)) {
            out += u'?';
        } else {
            out += QChar(c);
        }
    }
    return ansi ? FromAnsi(ToAnsi(out)) : out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as UTF-16 code units: lone surrogates and control characters too.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));

    CheckReadBack(QStringLiteral("<r a=\"") + XmlEscapeAttribute(text) + QStringLiteral("\">") + XmlEscape(text) +
                      QStringLiteral("</r>"),
                  Expected(text, false));

    QByteArray ansi("<r a=\"");
    AppendXmlEscapedAnsiAttribute(ansi, text);
    ansi += "\">";
    AppendXmlEscapedAnsi(ansi, text);
    ansi += "</r>";
    CheckReadBack(FromAnsi(ansi), Expected(text, true));

    // The same bytes as UTF-8: the one-pass path gives what decoding first gives.
    const QByteArrayView utf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray direct;
    AppendXmlEscapedUtf8(direct, utf8);
    QByteArray decoded;
    AppendXmlEscapedAnsi(decoded, QString::fromUtf8(utf8));
    if (direct != decoded)
        Fail("the UTF-8 path differs", direct);
    QByteArray directAttribute;
    AppendXmlEscapedUtf8Attribute(directAttribute, utf8);
    QByteArray decodedAttribute;
    AppendXmlEscapedAnsiAttribute(decodedAttribute, QString::fromUtf8(utf8));
    if (directAttribute != decodedAttribute)
        Fail("the UTF-8 path differs in an attribute", directAttribute);
    return 0;
}
