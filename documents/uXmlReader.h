#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <pugixml.hpp>
#include <vector>

// The one way XML is read here: the server's answers and the offline
// application's files (templates, orders).

// How a reading went: well-formed, or why not.
struct TXmlReading {
    bool WellFormed = false;
    QString Problem; // the parser's description, or what is wrong beside the root
    explicit operator bool() const { return WellFormed; }
};

// Parses the bytes into doc. A byte order mark decides the encoding; without
// one, a declaration naming Windows-1252 or ISO-8859-1 (under any of their
// usual names) is read as Windows-1252, the code page
// the offline application and the server write under either name; any other
// document is left to the parser's detection (UTF-8 when nothing says
// otherwise). Well-formed means: it parsed, and it has exactly one root
// element and no text beside it. On failure doc keeps what was parsed before
// the error.
TXmlReading LoadXmlDocument(pugi::xml_document& doc, QByteArrayView bytes);

// The whole text content of a node: the text of all its descendants.
QString XmlText(const pugi::xml_node& node);
// The same as the parser holds it, in UTF-8.
QByteArray XmlTextUtf8(const pugi::xml_node& node);

// The first element named name below node, in document order (null if none).
pugi::xml_node FirstDescendant(const pugi::xml_node& node, const char* name);
// Every element named name below root, at any depth, in document order.
std::vector<pugi::xml_node> ElementsNamed(const pugi::xml_node& root, const char* name);
