#include "platform/uCodePage.h"
#include <array>
#include <cstdint>
#include <cstring>

namespace {

using TUpperHalf = std::array<char16_t, 128>;

// Bytes 0x80..0xFF. The five bytes Windows leaves undefined in 1252 map to the
// C1 control of the same number, as Windows does, so they survive a round trip.
constexpr TUpperHalf Windows1252Upper = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

constexpr TUpperHalf Dos850Upper = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Every character either code page holds lies below U+2600.
constexpr char16_t ReverseLimit = 0x2600;

struct TCodec {
    const TUpperHalf& Upper;
    std::array<char, ReverseLimit> Reverse{}; // 0: not in the code page

    explicit TCodec(const TUpperHalf& upper) : Upper(upper)
    {
        for (int i = 0; i < 128; ++i) {
            Reverse[i] = char(i);
            Reverse[upper[i]] = char(0x80 + i);
        }
    }

    char Encode(char16_t c) const
    {
        const char byte = c < ReverseLimit ? Reverse[c] : char(0);
        return byte != 0 || c == 0 ? byte : '?';
    }
};

const TCodec& CodecOf(TCodePage codePage)
{
    static const TCodec windows1252(Windows1252Upper);
    static const TCodec dos850(Dos850Upper);
    return codePage == TCodePage::Dos850 ? dos850 : windows1252;
}

} // namespace

QByteArray EncodeText(QStringView text, TCodePage codePage)
{
    if (text.isEmpty())
        return {};
    const TCodec& codec = CodecOf(codePage);
    // One byte at most for each UTF-16 unit, written through a pointer.
    QByteArray result(text.size(), Qt::Uninitialized);
    char* out = result.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        // A character outside the BMP is one character: one '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        *out++ = codec.Encode(c);
    }
    result.truncate(out - result.constData());
    return result;
}

qsizetype DecodeTextToUtf8(QByteArrayView bytes, TCodePage codePage, char* out)
{
    const TCodec& codec = CodecOf(codePage);
    char* const start = out;
    const char* in = bytes.data();
    const char* const end = in + bytes.size();
    while (in < end) {
        // Runs of ASCII, most of a document, are copied a word at a time.
        std::uint64_t word;
        while (end - in >= qsizetype(sizeof word)) {
            std::memcpy(&word, in, sizeof word);
            if (word & 0x8080808080808080u)
                break;
            std::memcpy(out, &word, sizeof word);
            in += sizeof word;
            out += sizeof word;
        }
        if (in == end)
            break;
        const auto b = static_cast<unsigned char>(*in++);
        if (b < 0x80) {
            *out++ = char(b);
            continue;
        }
        // Every character of the upper half lies in the BMP: at most three bytes.
        const char16_t c = codec.Upper[b - 0x80];
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out - start;
}

QByteArray DecodeTextToUtf8(QByteArrayView bytes, TCodePage codePage)
{
    QByteArray result(bytes.size() * 3, Qt::Uninitialized);
    result.truncate(DecodeTextToUtf8(bytes, codePage, result.data()));
    return result;
}

char EncodeChar(char16_t c, TCodePage codePage)
{
    return CodecOf(codePage).Encode(c);
}

QString DecodeText(QByteArrayView bytes, TCodePage codePage)
{
    if (bytes.isEmpty())
        return {};
    const TCodec& codec = CodecOf(codePage);
    QString result(bytes.size(), Qt::Uninitialized);
    QChar* out = result.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b < 0x80 ? char16_t(b) : codec.Upper[b - 0x80]);
    }
    return result;
}
