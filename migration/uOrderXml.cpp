#include "migration/uOrderXml.h"
#include "documents/uByteWriter.h"
#include "documents/uToolsXml.h"
#include "documents/uXmlReader.h"
#include "platform/uCodePage.h"
#include <cstring>
#include <utility>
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

// An article line of an order and the first lookupcode element below it (null if none).
struct TOrderSet {
    pugi::xml_node Element;
    pugi::xml_node Lookup;
};

// Every orderset element of the order at any depth, in document order, each
// with its first lookupcode descendant: found in one walk over the document.
std::vector<TOrderSet> OrderSets(const pugi::xml_document& order)
{
    struct TWalker : pugi::xml_tree_walker {
        std::vector<TOrderSet> Found;
        std::vector<std::pair<int, size_t>> Looking; // depth and place of ordersets still without their lookupcode
        bool for_each(pugi::xml_node& node) override
        {
            // Those the walk has left cannot find one any more.
            const int at = depth();
            while (!Looking.empty() && Looking.back().first >= at)
                Looking.pop_back();
            if (node.type() != pugi::node_element)
                return true;
            const char* name = node.name();
            if (std::strcmp(name, "lookupcode") == 0) {
                for (const auto& looking : Looking)
                    Found[looking.second].Lookup = node;
                Looking.clear();
            } else if (std::strcmp(name, "orderset") == 0) {
                Found.push_back({node, {}});
                Looking.emplace_back(at, Found.size() - 1);
            }
            return true;
        }
    } walker;
    pugi::xml_node start = order;
    start.traverse(walker);
    return std::move(walker.Found);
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
    for (const auto& [orderSet, lookup] : OrderSets(order)) {
        QByteArrayView key;
        if (lookup)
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
