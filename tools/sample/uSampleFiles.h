#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes the bytes to path, making the parent folders; throws std::runtime_error on failure.
void WriteSampleFile(const QString& path, const QByteArray& bytes);
// Makes the folder and its parents; throws std::runtime_error on failure.
void MakeSampleFolder(const QString& path);

// The lines joined with CR LF, as the offline application, a Windows program, writes them.
QString JoinCrLf(const QStringList& lines);

// Latin-1 bytes of text, for files declared ISO-8859-1; throws for a character outside it.
QByteArray Latin1Bytes(const QString& text);

// Text for an XML element or attribute value: "&" "<" ">" and the double quote as
// entities, the apostrophe as it is. The sample's own, so that a fault in the
// program's escaping shows against it; throws for a control character XML cannot hold.
QString XmlText(const QString& text);

// A number with two decimals and a dot ("18.90").
QString Decimal2(double value);
