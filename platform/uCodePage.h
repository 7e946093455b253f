#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The program's one code-page codec. In memory text is Unicode; files of the
// offline application and the server documents are 8-bit text.
enum class TCodePage {
    Windows1252, // the ANSI code page of the design
    Dos850,      // zip entry names without the UTF-8 flag
};

// Characters the code page cannot hold become '?'.
QByteArray EncodeText(QStringView text, TCodePage codePage);
QString DecodeText(QByteArrayView bytes, TCodePage codePage);
// DecodeText then UTF-8, in one pass over the bytes.
QByteArray DecodeTextToUtf8(QByteArrayView bytes, TCodePage codePage);
// The same written to out, which has room for three bytes per input byte;
// gives the number of bytes written.
qsizetype DecodeTextToUtf8(QByteArrayView bytes, TCodePage codePage, char* out);
// One character of the Basic Multilingual Plane (a surrogate gives '?').
char EncodeChar(char16_t c, TCodePage codePage);

inline QByteArray ToAnsi(QStringView text)
{
    return EncodeText(text, TCodePage::Windows1252);
}
inline QString FromAnsi(QByteArrayView bytes)
{
    return DecodeText(bytes, TCodePage::Windows1252);
}
