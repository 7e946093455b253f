// The archive's order writer on any order file: never a crash, and the lines
// it writes make a well-formed XML 1.0 document (names and characters as a
// conforming reader checks them) with the one order and its article lines.
#include "documents/uXmlReader.h"
#include "migration/uOrderXml.h"
#include "platform/uCodePage.h"
#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pugi::xml_document document;
    if (!LoadXmlDocument(document, QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    const QString name = QStringLiteral("Bestellung_M\u00e4rz\t1.xml");
    QByteArray lines;
    const TOrderWritten order = AppendOrderLines(lines, name, "0123456789abcdef0123456789abcdef", document);
    // The document is Windows-1252.
    const QString text =
        QStringLiteral("<archive><entries>\r\n") + FromAnsi(lines) + QStringLiteral("</entries></archive>\r\n");

    QXmlStreamReader reader(text);
    qsizetype orders = 0;
    qsizetype sets = 0;
    QString readName;
    int depth = 0; // archive 1, entries 2, order 3, orderset 4
    while (reader.readNext() != QXmlStreamReader::Invalid && !reader.atEnd()) {
        if (reader.isEndElement())
            --depth;
        if (!reader.isStartElement())
            continue;
        ++depth;
        if (depth == 3 && reader.name() == u"order") {
            ++orders;
            readName = reader.attributes().value(QStringLiteral("name")).toString();
        } else if (depth == 4 && reader.name() == u"orderset") {
            ++sets;
        }
    }
    if (reader.hasError() || orders != 1 || sets != order.ArticleLines || readName != name) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(reader.errorString()), text.toUtf8().constData());
        std::abort();
    }
    return 0;
}
