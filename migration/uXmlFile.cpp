#include "migration/uXmlFile.h"
#include "platform/uCodePage.h"
#include <QRegularExpression>
#include <cstring>

namespace {

bool HasByteOrderMark(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// The encoding named in the XML declaration, lower case; empty without one.
QString DeclaredEncoding(const QByteArray& bytes)
{
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*?encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(bytes.left(512)));
    return match.hasMatch() ? match.captured(1).trimmed().toLower() : QString();
}

bool IsWindows1252(const QString& encoding)
{
    return encoding == u"windows-1252" || encoding == u"cp1252" || encoding == u"x-cp1252" ||
           encoding == u"iso-8859-1" || encoding == u"iso8859-1" || encoding == u"latin1" || encoding == u"latin-1" ||
           encoding == u"l1";
}

} // namespace

bool LoadXmlDocument(pugi::xml_document& doc, const QByteArray& bytes)
{
    // Fragment mode keeps text beside the root, so that it can be refused.
    const unsigned options = pugi::parse_default | pugi::parse_fragment;
    pugi::xml_parse_result result;
    if (!HasByteOrderMark(bytes) && IsWindows1252(DeclaredEncoding(bytes))) {
        const QByteArray utf8 = FromAnsi(bytes).toUtf8();
        result = doc.load_buffer(utf8.constData(), size_t(utf8.size()), options, pugi::encoding_utf8);
    } else {
        result = doc.load_buffer(bytes.constData(), size_t(bytes.size()), options, pugi::encoding_auto);
    }
    if (!result)
        return false;
    int roots = 0;
    for (const pugi::xml_node& child : doc.children()) {
        if (child.type() == pugi::node_element)
            ++roots;
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return false;
    }
    return roots == 1;
}

QString XmlText(const pugi::xml_node& node)
{
    QByteArray text;
    struct TCollector : pugi::xml_tree_walker {
        QByteArray* Text = nullptr;
        bool for_each(pugi::xml_node& n) override
        {
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                Text->append(n.value());
            return true;
        }
    } collector;
    collector.Text = &text;
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        text.append(node.value());
    pugi::xml_node copy = node;
    copy.traverse(collector);
    return QString::fromUtf8(text);
}

pugi::xml_node FirstDescendant(const pugi::xml_node& node, const char* name)
{
    return node.find_node(
        [name](const pugi::xml_node& n) { return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0; });
}
