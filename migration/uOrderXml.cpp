#include "migration/uOrderXml.h"
#include "documents/uByteWriter.h"
#include "documents/uToolsXml.h"
#include "documents/uXmlReader.h"
#include "platform/uCodePage.h"
#include <vector>

namespace {

// An element's name as it is written again: in Windows-1252, not escaped.
QByteArray AnsiElementName(QByteArrayView utf8)
{
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80)
            return ToAnsi(QString::fromUtf8(utf8));
    return QByteArray::fromRawData(utf8.data(), utf8.size());
}

// An element's text: an order's values are elements whose one child is their
// text, which is taken as the parser holds it; anything else is gathered into store.
QByteArrayView ElementText(const pugi::xml_node& element, QByteArray& store)
{
    const pugi::xml_node only = element.first_child();
    if (!only)
        return {};
    if (!only.next_sibling() && (only.type() == pugi::node_pcdata || only.type() == pugi::node_cdata))
        return only.value();
    store = XmlTextUtf8(element);
    return store;
}

} // namespace

void AppendOrderSetHead(TByteWriter& out, QByteArrayView key, QByteArrayView quantity)
{
    out.Append("      <orderset key=\"");
    AppendXmlEscapedUtf8Attribute(out, key);
    out.Append("\" quantity=\"");
    AppendXmlEscapedUtf8Attribute(out, quantity);
    out.Append('"');
}

void AppendOrderSetHead(QByteArray& out, QByteArrayView key, QByteArrayView quantity)
{
    TByteWriter writer(out);
    AppendOrderSetHead(writer, key, quantity);
}

TOrderWritten AppendOrderLines(QByteArray& lines, const QString& name, QByteArrayView version,
                               const pugi::xml_document& order)
{
    TOrderWritten written;
    TByteWriter out(lines);
    QByteArray gathered; // the text of a value that is more than one text node
    const pugi::xml_node root = order.document_element();
    out.Append("    <order name=\"");
    AppendXmlEscapedAnsiAttribute(out, name);
    out.Append("\" customer=\"");
    AppendXmlEscapedUtf8Attribute(out, root.attribute("custid").value());
    out.Append("\" ver=\"");
    out.Append(version);
    out.Append("\">\r\n");
    for (const pugi::xml_node& orderSet : ElementsNamed(order, "orderset")) {
        QByteArrayView key;
        if (const pugi::xml_node lookup = FirstDescendant(orderSet, "lookupcode"))
            key = ElementText(lookup, gathered);
        const bool foreign = !key.isEmpty();
        if (!foreign)
            key = orderSet.attribute("key").value();
        if (key.isEmpty())
            continue;
        AppendOrderSetHead(out, key, orderSet.attribute("quantity").value());
        out.Append(foreign ? QByteArrayView(" foreign=\"true\">\r\n") : QByteArrayView(" foreign=\"false\">\r\n"));
        ++written.ArticleLines;
        for (const pugi::xml_node& child : orderSet.children()) {
            if (child.type() != pugi::node_element)
                continue;
            const QByteArrayView childName(child.name());
            if (!IsAnsiElementNameUtf8(childName)) {
                const QString leftOut = QString::fromUtf8(childName);
                if (!written.LeftOut.contains(leftOut))
                    written.LeftOut << leftOut;
                continue;
            }
            const QByteArray elementName = AnsiElementName(childName);
            out.Append("        <");
            out.Append(elementName);
            out.Append('>');
            AppendXmlEscapedUtf8(out, ElementText(child, gathered));
            out.Append("</");
            out.Append(elementName);
            out.Append(">\r\n");
        }
        out.Append("      </orderset>\r\n");
    }
    out.Append("    </order>\r\n");
    return written;
}
