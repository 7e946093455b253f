#include "migration/uOrderXml.h"
#include "documents/uToolsFormat.h"
#include "documents/uToolsXml.h"
#include "documents/uXmlReader.h"
#include "platform/uCodePage.h"
#include <vector>

namespace {

// An element's name as it is written again: in Windows-1252, not escaped.
QByteArray ElementName(const char* name)
{
    for (const char* p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return ToAnsi(QString::fromUtf8(name));
    return QByteArray(name);
}

} // namespace

TOrderWritten AppendOrderLines(QByteArray& out, const QString& name, const QString& version,
                               const pugi::xml_document& order)
{
    TOrderWritten written;
    const pugi::xml_node root = order.document_element();
    AppendBytes(out, "    <order name=\"");
    AppendXmlEscapedAnsiAttribute(out, name);
    AppendBytes(out, "\" customer=\"");
    AppendXmlEscapedUtf8Attribute(out, root.attribute("custid").value());
    AppendBytes(out, "\" ver=\"");
    AppendBytes(out, version.toLatin1());
    AppendBytes(out, "\">\r\n");
    for (const pugi::xml_node& orderSet : ElementsNamed(order, "orderset")) {
        QByteArray key;
        bool foreign = false;
        if (const pugi::xml_node lookup = FirstDescendant(orderSet, "lookupcode"))
            key = XmlTextUtf8(lookup);
        if (!key.isEmpty())
            foreign = true;
        else
            key = orderSet.attribute("key").value();
        if (key.isEmpty())
            continue;
        AppendBytes(out, "      <orderset key=\"");
        AppendXmlEscapedUtf8Attribute(out, key);
        AppendBytes(out, "\" quantity=\"");
        AppendXmlEscapedUtf8Attribute(out, orderSet.attribute("quantity").value());
        AppendBytes(out, foreign ? "\" foreign=\"true\">\r\n" : "\" foreign=\"false\">\r\n");
        ++written.ArticleLines;
        for (const pugi::xml_node& child : orderSet.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (!IsAnsiElementNameUtf8(child.name())) {
                const QString leftOut = QString::fromUtf8(child.name());
                if (!written.LeftOut.contains(leftOut))
                    written.LeftOut << leftOut;
                continue;
            }
            const QByteArray tag = ElementName(child.name());
            AppendBytes(out, "        <");
            AppendBytes(out, tag);
            AppendBytes(out, ">");
            AppendXmlEscapedUtf8(out, XmlTextUtf8(child));
            AppendBytes(out, "</");
            AppendBytes(out, tag);
            AppendBytes(out, ">\r\n");
        }
        AppendBytes(out, "      </orderset>\r\n");
    }
    AppendBytes(out, "    </order>\r\n");
    return written;
}
