#pragma once
#include <QByteArray>
#include <QString>

// "&" "<" ">" and the double quote as entities, ampersand first; the apostrophe
// stays. A character that XML 1.0 does not allow (a control character, a lone
// surrogate) becomes "?", as a character the document's code page cannot hold does.
QString XmlEscape(const QString& text);
// XmlEscape and the conversion to Windows-1252 in one pass, appended to out.
void AppendXmlEscapedAnsi(QByteArray& out, QStringView text);
// The same for UTF-8 text, as if it were decoded by QString::fromUtf8 first.
void AppendXmlEscapedUtf8(QByteArray& out, QByteArrayView utf8);
