#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>

// What AppendOrderLines wrote of one order.
struct TOrderWritten {
    qint64 ArticleLines = 0; // orderset elements
    QStringList LeftOut;     // names of orderset children that are no element names, each once
};

class TByteWriter;

// Appends the start of an article line, up to the closing quote of its
// quantity: the templates and the archive end it in their own way.
void AppendOrderSetHead(TByteWriter& out, QByteArrayView key, QByteArrayView quantity);
void AppendOrderSetHead(QByteArray& out, QByteArrayView key, QByteArrayView quantity);

// Appends the lines of one order file, as the archive document holds it, to
// out (Windows-1252, CR LF): the order element with name, customer and
// version, one orderset per article line with a key, and each of its child
// elements whose name can stand in the document. Every value is escaped; one
// without special characters comes out as it was read.
TOrderWritten AppendOrderLines(QByteArray& out, const QString& name, QByteArrayView version,
                               const pugi::xml_document& order);
