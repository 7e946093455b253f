#pragma once
#include <QByteArray>
#include <QString>

// Element text: "&" "<" ">" and the double quote as entities, ampersand first;
// the apostrophe stays; CR as "&#13;" (a reader would turn it into LF). A
// character that XML 1.0 does not allow (a control character, a lone
// surrogate) becomes "?", as a character the document's code page cannot hold does.
QString XmlEscape(const QString& text);
// An attribute value: as XmlEscape, and also tab and LF as references, which a
// reader would otherwise turn into blanks.
QString XmlEscapeAttribute(const QString& text);
class TByteWriter;

// XmlEscape and the conversion to Windows-1252 in one pass, appended to out.
void AppendXmlEscapedAnsi(QByteArray& out, QStringView text);
// The same for an attribute value.
void AppendXmlEscapedAnsiAttribute(QByteArray& out, QStringView text);
// The same for UTF-8 text, as if it were decoded by QString::fromUtf8 first.
void AppendXmlEscapedUtf8(QByteArray& out, QByteArrayView utf8);
void AppendXmlEscapedUtf8Attribute(QByteArray& out, QByteArrayView utf8);
// The same four through a writer, for a document written piece by piece.
void AppendXmlEscapedAnsi(TByteWriter& out, QStringView text);
void AppendXmlEscapedAnsiAttribute(TByteWriter& out, QStringView text);
void AppendXmlEscapedUtf8(TByteWriter& out, QByteArrayView utf8);
void AppendXmlEscapedUtf8Attribute(TByteWriter& out, QByteArrayView utf8);

// A text that can stand as an element name as it is in a Windows-1252
// document: a name like "unit price", "a<b" or "ma\u00dfe\u00d7" would break the
// document, and so would a letter that the code page turns into "?".
bool IsAnsiElementName(const QString& name);
// The same for a name in UTF-8.
bool IsAnsiElementNameUtf8(QByteArrayView utf8);
