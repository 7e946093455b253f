#include "documents/uToolsXml.h"
#include "documents/uByteWriter.h"
#include "platform/uCodePage.h"
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// What XML 1.0 allows besides the surrogate pairs: tab, line feed, carriage
// return and everything from the blank up, except U+FFFE and U+FFFF.
bool IsXmlChar(char16_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c < 0xD800 || (c >= 0xE000 && c < 0xFFFE);
}

// The name characters of XML 1.0 in both its fourth and its fifth edition
// that Windows-1252 holds: readers of either accept them. The colon is left
// out: it would ask for a namespace prefix. ("\u20ac" or "\u2122" are name
// characters of the fifth edition only.)
bool IsNameStartChar(char16_t c)
{
    switch (c) {
    case 0x152: // OE and oe, S and Z with caron, Y with diaeresis, f with hook
    case 0x153:
    case 0x160:
    case 0x161:
    case 0x178:
    case 0x17D:
    case 0x17E:
    case 0x192:
        return true;
    default:
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || (c >= 0xC0 && c <= 0xD6) ||
               (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
    }
}

bool IsNameChar(char16_t c)
{
    return IsNameStartChar(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7;
}

// What a value is written as: in an attribute a reader turns a raw tab or line
// end into a blank, and in text a raw CR into LF, so these go as references.
enum class TXmlPlace { Text, Attribute };

// The entity or reference written for c; nullptr when c is written as it is.
const char* EntityOf(char16_t c, TXmlPlace place)
{
    switch (c) {
    case u'&':
        return "&amp;";
    case u'<':
        return "&lt;";
    case u'>':
        return "&gt;";
    case u'"':
        return "&quot;";
    case u'\r':
        return "&#13;";
    case u'\t':
        return place == TXmlPlace::Attribute ? "&#9;" : nullptr;
    case u'\n':
        return place == TXmlPlace::Attribute ? "&#10;" : nullptr;
    default:
        return nullptr;
    }
}

// Walks text as XmlEscape writes it: each entity or kept character once, a
// character XML cannot hold (also a lone surrogate) as "?".
template <typename TEntity, typename TChar, typename TPair>
void EscapeEach(QStringView text, TXmlPlace place, TEntity&& entity, TChar&& keep, TPair&& pair)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (const char* markup = EntityOf(c, place)) {
            entity(markup);
            continue;
        }
        if (IsXmlChar(c)) {
            keep(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            pair(c, text[i + 1].unicode());
            ++i;
        } else {
            keep(u'?');
        }
    }
}

bool NeedsEscaping(QStringView text, TXmlPlace place)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (EntityOf(c, place) || !IsXmlChar(c))
            return true;
    }
    return false;
}

QString Escaped(const QString& text, TXmlPlace place)
{
    if (!NeedsEscaping(text, place))
        return text;
    QString result;
    result.reserve(text.size() + 16);
    EscapeEach(
        text, place, [&](const char* entity) { result.append(QLatin1String(entity)); },
        [&](char16_t c) { result.append(QChar(c)); },
        [&](char16_t high, char16_t low) {
            result.append(QChar(high));
            result.append(QChar(low));
        });
    return result;
}

void AppendEscapedAnsi(TByteWriter& out, QStringView text, TXmlPlace place)
{
    // At most six bytes ("&quot;") for each UTF-16 unit.
    char* const start = out.Room(text.size() * 6);
    char* at = start;
    EscapeEach(
        text, place,
        [&](const char* entity) {
            const size_t count = std::strlen(entity);
            std::memcpy(at, entity, count);
            at += count;
        },
        [&](char16_t c) { *at++ = c < 0x80 ? char(c) : EncodeChar(c, TCodePage::Windows1252); },
        [&](char16_t, char16_t) { *at++ = '?'; }); // no code page of ours holds a character outside the BMP
    out.Advance(at - start);
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// What each ASCII byte is written as in each place: nullptr when as it is.
struct TAsciiEntities {
    std::array<const char*, 0x80> Text{};
    std::array<const char*, 0x80> Attribute{};
    TAsciiEntities()
    {
        for (char16_t c = 0; c < 0x80; ++c) {
            Text[c] = IsXmlChar(c) ? EntityOf(c, TXmlPlace::Text) : "?";
            Attribute[c] = IsXmlChar(c) ? EntityOf(c, TXmlPlace::Attribute) : "?";
        }
    }
};

// Whether a word of text has a byte that is more than a copy in either place:
// one above ASCII, a control character or one of & < > ".
bool NeedsCare(std::uint64_t word)
{
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    constexpr std::uint64_t Highs = 0x8080808080808080u;
    const auto hasZero = [](std::uint64_t v) { return (v - Ones) & ~v & Highs; };
    const std::uint64_t below20 = (word - Ones * 0x20) & ~word & Highs;
    return ((word & Highs) | below20 | hasZero(word ^ (Ones * '&')) | hasZero(word ^ (Ones * '<')) |
            hasZero(word ^ (Ones * '>')) | hasZero(word ^ (Ones * '"'))) != 0;
}

void AppendEscapedUtf8(TByteWriter& out, QByteArrayView utf8, TXmlPlace place)
{
    static const TAsciiEntities entities;
    const std::array<const char*, 0x80>& entityOf = place == TXmlPlace::Attribute ? entities.Attribute : entities.Text;
    // Each ASCII byte is its own character in UTF-16 and in Windows-1252; a
    // well-formed two-byte sequence (U+0080 to U+07FF: umlauts, accents, what
    // product and order texts hold) is one character that needs no entity.
    // Anything else goes the way of UTF-16, the bytes written so far dropped.
    const qsizetype size = utf8.size();
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    char* const start = out.Room(size * 6); // at most "&quot;" for each byte
    char* at = start;
    qsizetype i = 0;
    while (i < size) {
        // Plain ASCII, most of a value, is copied a word at a time; a word
        // with anything else in it, and the last bytes, byte by byte.
        qsizetype stop = size;
        std::uint64_t word;
        if (size - i >= qsizetype(sizeof word)) {
            std::memcpy(&word, in + i, sizeof word);
            if (!NeedsCare(word)) {
                std::memcpy(at, &word, sizeof word);
                at += sizeof word;
                i += qsizetype(sizeof word);
                continue;
            }
            stop = i + qsizetype(sizeof word);
        }
        for (; i < stop; ++i) {
            const unsigned char byte = in[i];
            if (byte < 0x80) {
                if (const char* entity = entityOf[byte]) {
                    const size_t count = std::strlen(entity);
                    std::memcpy(at, entity, count);
                    at += count;
                } else {
                    *at++ = char(byte);
                }
                continue;
            }
            if (byte < 0xC2 || byte > 0xDF || i + 1 == size || !IsContinuation(in[i + 1]))
                return AppendEscapedAnsi(out, QString::fromUtf8(utf8), place);
            *at++ = EncodeChar(char16_t(((byte & 0x1F) << 6) | (in[i + 1] & 0x3F)), TCodePage::Windows1252);
            ++i;
        }
    }
    out.Advance(at - start);
}

} // namespace

QString XmlEscape(const QString& text)
{
    return Escaped(text, TXmlPlace::Text);
}

QString XmlEscapeAttribute(const QString& text)
{
    return Escaped(text, TXmlPlace::Attribute);
}

void AppendXmlEscapedAnsi(TByteWriter& out, QStringView text)
{
    AppendEscapedAnsi(out, text, TXmlPlace::Text);
}

void AppendXmlEscapedAnsiAttribute(TByteWriter& out, QStringView text)
{
    AppendEscapedAnsi(out, text, TXmlPlace::Attribute);
}

void AppendXmlEscapedUtf8(TByteWriter& out, QByteArrayView utf8)
{
    AppendEscapedUtf8(out, utf8, TXmlPlace::Text);
}

void AppendXmlEscapedUtf8Attribute(TByteWriter& out, QByteArrayView utf8)
{
    AppendEscapedUtf8(out, utf8, TXmlPlace::Attribute);
}

void AppendXmlEscapedAnsi(QByteArray& out, QStringView text)
{
    TByteWriter writer(out);
    AppendXmlEscapedAnsi(writer, text);
}

void AppendXmlEscapedAnsiAttribute(QByteArray& out, QStringView text)
{
    TByteWriter writer(out);
    AppendXmlEscapedAnsiAttribute(writer, text);
}

void AppendXmlEscapedUtf8(QByteArray& out, QByteArrayView utf8)
{
    TByteWriter writer(out);
    AppendXmlEscapedUtf8(writer, utf8);
}

void AppendXmlEscapedUtf8Attribute(QByteArray& out, QByteArrayView utf8)
{
    TByteWriter writer(out);
    AppendXmlEscapedUtf8Attribute(writer, utf8);
}

bool IsAnsiElementName(const QString& name)
{
    if (name.isEmpty() || FromAnsi(ToAnsi(name)) != name)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (!(i == 0 ? IsNameStartChar(name[i].unicode()) : IsNameChar(name[i].unicode())))
            return false;
    return true;
}

bool IsAnsiElementNameUtf8(QByteArrayView utf8)
{
    // Most names are ASCII: told without a conversion.
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80)
            return IsAnsiElementName(QString::fromUtf8(utf8));
        if (!(i == 0 ? IsNameStartChar(c) : IsNameChar(c)))
            return false;
    }
    return !utf8.isEmpty();
}
