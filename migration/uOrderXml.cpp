#include "migration/uOrderXml.h"
#include "documents/uToolsFormat.h"
#include "documents/uToolsXml.h"
#include "documents/uXmlReader.h"
#include "platform/uCodePage.h"
#include <vector>

namespace {

// An element's name as it is written again: in Windows-1252, not escaped.
void AppendElementName(QByteArray& out, const char* name)
{
    for (const char* p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return AppendBytes(out, ToAnsi(QString::fromUtf8(name)));
    AppendBytes(out, name);
}

// An element's text, escaped: an order's values are elements whose one child
// is their text, which is taken as the parser holds it; anything else is
// gathered first.
void AppendEscapedText(QByteArray& out, const pugi::xml_node& element)
{
    const pugi::xml_node only = element.first_child();
    if (!only)
        return;
    if (!only.next_sibling() && (only.type() == pugi::node_pcdata || only.type() == pugi::node_cdata))
        return AppendXmlEscapedUtf8(out, only.value());
    AppendXmlEscapedUtf8(out, XmlTextUtf8(element));
}

} // namespace

void AppendOrderSetHead(QByteArray& out, QByteArrayView key, QByteArrayView quantity)
{
    AppendBytes(out, "      <orderset key=\"");
    AppendXmlEscapedUtf8Attribute(out, key);
    AppendBytes(out, "\" quantity=\"");
    AppendXmlEscapedUtf8Attribute(out, quantity);
    AppendBytes(out, "\"");
}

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
        AppendOrderSetHead(out, key, orderSet.attribute("quantity").value());
        AppendBytes(out, foreign ? " foreign=\"true\">\r\n" : " foreign=\"false\">\r\n");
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
            AppendBytes(out, "        <");
            AppendElementName(out, child.name());
            AppendBytes(out, ">");
            AppendEscapedText(out, child);
            AppendBytes(out, "</");
            AppendElementName(out, child.name());
            AppendBytes(out, ">\r\n");
        }
        AppendBytes(out, "      </orderset>\r\n");
    }
    AppendBytes(out, "    </order>\r\n");
    return written;
}
