#pragma once
#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

// Local XML files of the offline application (templates, orders).

// Parses the bytes into doc. A byte order mark or the declaration decides the
// encoding; "windows-1252" and "ISO-8859-1" are read as Windows-1252, the
// code page the offline application writes under either name. Answers whether
// the document is well-formed: it parsed, and it has exactly one root element
// and no text beside it. On failure doc keeps what was parsed before the error.
bool LoadXmlDocument(pugi::xml_document& doc, const QByteArray& bytes);

// The whole text content of a node: the text of all its descendants.
QString XmlText(const pugi::xml_node& node);

// The first element named name below node, in document order (null if none).
pugi::xml_node FirstDescendant(const pugi::xml_node& node, const char* name);

inline QString XmlString(const pugi::char_t* text)
{
    return QString::fromUtf8(text);
}
