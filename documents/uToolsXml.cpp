#include "documents/uToolsXml.h"
#include "documents/uToolsFormat.h"
#include "platform/uCodePage.h"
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

// The entity written for c; nullptr when c is no markup character.
const char* EntityOf(char16_t c)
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
    default:
        return nullptr;
    }
}

// Walks text as XmlEscape writes it: each entity or kept character once, a
// character XML cannot hold (also a lone surrogate) as "?".
template <typename TEntity, typename TChar, typename TPair>
void EscapeEach(QStringView text, TEntity&& entity, TChar&& keep, TPair&& pair)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (const char* markup = EntityOf(c)) {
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

bool NeedsEscaping(QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (EntityOf(c) || !IsXmlChar(c))
            return true;
    }
    return false;
}

} // namespace

QString XmlEscape(const QString& text)
{
    if (!NeedsEscaping(text))
        return text;
    QString result;
    result.reserve(text.size() + 16);
    EscapeEach(
        text, [&](const char* entity) { result.append(QLatin1String(entity)); },
        [&](char16_t c) { result.append(QChar(c)); },
        [&](char16_t high, char16_t low) {
            result.append(QChar(high));
            result.append(QChar(low));
        });
    return result;
}

void AppendXmlEscapedAnsi(QByteArray& out, QStringView text)
{
    // Collected in a small buffer: appending byte by byte costs more than the escaping.
    char buffer[512];
    size_t used = 0;
    auto put = [&](const char* bytes, size_t count) {
        if (used + count > sizeof buffer) {
            AppendBytes(out, QByteArrayView(buffer, qsizetype(used)));
            used = 0;
        }
        std::memcpy(buffer + used, bytes, count);
        used += count;
    };
    EscapeEach(
        text, [&](const char* entity) { put(entity, std::strlen(entity)); },
        [&](char16_t c) {
            const char byte = c < 0x80 ? char(c) : EncodeChar(c, TCodePage::Windows1252);
            put(&byte, 1);
        },
        [&](char16_t, char16_t) { put("?", 1); }); // no code page of ours holds a character outside the BMP
    AppendBytes(out, QByteArrayView(buffer, qsizetype(used)));
}

void AppendXmlEscapedUtf8(QByteArray& out, QByteArrayView utf8)
{
    for (const char byte : utf8)
        if (static_cast<unsigned char>(byte) >= 0x80)
            return AppendXmlEscapedAnsi(out, QString::fromUtf8(utf8));
    // ASCII: each byte is its own character in UTF-16 and in Windows-1252.
    qsizetype plain = 0; // bytes not yet copied
    const char* start = utf8.data();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char16_t c = char16_t(utf8[i]);
        const char* entity = EntityOf(c);
        if (!entity && !IsXmlChar(c))
            entity = "?";
        if (!entity)
            continue;
        AppendBytes(out, QByteArrayView(start + plain, i - plain));
        AppendBytes(out, entity);
        plain = i + 1;
    }
    AppendBytes(out, QByteArrayView(start + plain, utf8.size() - plain));
}
