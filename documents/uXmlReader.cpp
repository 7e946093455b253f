#include "documents/uXmlReader.h"
#include "platform/uCodePage.h"
#include <QCoreApplication>
#include <array>
#include <cstring>
#include <new>

namespace {

bool HasByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The declaration is looked for in the document's first bytes only.
constexpr qsizetype DeclarationWindow = 512;

// The encoding named in the XML declaration at the start of bytes, without
// the blanks around it; empty without a declaration or an encoding in it.
QByteArrayView DeclaredEncoding(QByteArrayView bytes)
{
    const QByteArrayView head = bytes.first(qMin(bytes.size(), DeclarationWindow));
    qsizetype i = 0;
    while (i < head.size() && IsXmlSpace(head[i]))
        ++i;
    if (!head.sliced(i).startsWith("<?xml"))
        return {};
    const qsizetype end = head.indexOf("?>", i);
    const QByteArrayView declaration = head.sliced(i, (end < 0 ? head.size() : end) - i);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    qsizetype p = at + qsizetype(std::strlen("encoding"));
    const auto skipSpace = [&] {
        while (p < declaration.size() && IsXmlSpace(declaration[p]))
            ++p;
    };
    skipSpace();
    if (p >= declaration.size() || declaration[p] != '=')
        return {};
    ++p;
    skipSpace();
    if (p >= declaration.size() || (declaration[p] != '"' && declaration[p] != '\''))
        return {};
    const char quote = declaration[p];
    const qsizetype close = declaration.indexOf(quote, p + 1);
    if (close < 0)
        return {};
    return declaration.sliced(p + 1, close - p - 1).trimmed();
}

// Whether an encoding name is read as Windows-1252, in any case.
bool IsWindows1252Name(QByteArrayView encoding)
{
    static constexpr std::array<const char*, 8> Names = {
        "windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "latin1", "latin-1", "l1",
    };
    for (const char* name : Names)
        if (encoding.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString NoRootProblem()
{
    return QCoreApplication::translate("TXmlReader", "kein Dokumentelement");
}

// The parser's own descriptions are English: what went wrong in the user's
// language, and where.
QString ParseProblem(const pugi::xml_parse_result& result)
{
    const char* what = nullptr;
    switch (result.status) {
    case pugi::status_out_of_memory:
        what = QT_TRANSLATE_NOOP("TXmlReader", "zu wenig Speicher");
        break;
    case pugi::status_unrecognized_tag:
        what = QT_TRANSLATE_NOOP("TXmlReader", "unbekannte Markierung");
        break;
    case pugi::status_bad_pi:
        what = QT_TRANSLATE_NOOP("TXmlReader", "fehlerhafte Verarbeitungsanweisung");
        break;
    case pugi::status_bad_comment:
        what = QT_TRANSLATE_NOOP("TXmlReader", "fehlerhafter Kommentar");
        break;
    case pugi::status_bad_cdata:
        what = QT_TRANSLATE_NOOP("TXmlReader", "fehlerhafter CDATA-Abschnitt");
        break;
    case pugi::status_bad_doctype:
        what = QT_TRANSLATE_NOOP("TXmlReader", "fehlerhafte Dokumenttyp-Deklaration");
        break;
    case pugi::status_bad_pcdata:
        what = QT_TRANSLATE_NOOP("TXmlReader", "fehlerhafter Text");
        break;
    case pugi::status_bad_start_element:
        what = QT_TRANSLATE_NOOP("TXmlReader", "fehlerhaftes Start-Tag");
        break;
    case pugi::status_bad_attribute:
        what = QT_TRANSLATE_NOOP("TXmlReader", "fehlerhaftes Attribut");
        break;
    case pugi::status_bad_end_element:
        what = QT_TRANSLATE_NOOP("TXmlReader", "fehlerhaftes End-Tag");
        break;
    case pugi::status_end_element_mismatch:
        what = QT_TRANSLATE_NOOP("TXmlReader", "End-Tag und Start-Tag passen nicht zusammen");
        break;
    case pugi::status_no_document_element:
    case pugi::status_append_invalid_root:
        return NoRootProblem();
    default:
        what = QT_TRANSLATE_NOOP("TXmlReader", "Lesefehler");
        break;
    }
    return QCoreApplication::translate("TXmlReader", "%1 bei Byte %2")
        .arg(QCoreApplication::translate("TXmlReader", what))
        .arg(qint64(result.offset));
}

} // namespace

TXmlReading LoadXmlDocument(pugi::xml_document& doc, QByteArrayView bytes)
{
    // Fragment mode keeps text beside the root, so that it can be refused.
    const unsigned options = pugi::parse_default | pugi::parse_fragment;
    pugi::xml_parse_result result;
    if (!HasByteOrderMark(bytes) && IsWindows1252Name(DeclaredEncoding(bytes))) {
        // Converted straight into a buffer the document takes over and parses
        // in place: the text is not copied once more.
        void* utf8 = pugi::get_memory_allocation_function()(size_t(bytes.size()) * 3 + 1);
        if (!utf8)
            throw std::bad_alloc();
        const qsizetype size = DecodeTextToUtf8(bytes, TCodePage::Windows1252, static_cast<char*>(utf8));
        result = doc.load_buffer_inplace_own(utf8, size_t(size), options, pugi::encoding_utf8);
    } else {
        result = doc.load_buffer(bytes.data(), size_t(bytes.size()), options, pugi::encoding_auto);
    }
    if (!result)
        return {false, ParseProblem(result)};
    int roots = 0;
    bool text = false;
    for (const pugi::xml_node& child : doc.children()) {
        if (child.type() == pugi::node_element)
            ++roots;
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text = true;
    }
    if (roots == 0)
        return {false, NoRootProblem()};
    if (text)
        return {false, QCoreApplication::translate("TXmlReader", "Text au\u00df"
                                                                 "erhalb des Dokumentelements")};
    if (roots > 1)
        return {false, QCoreApplication::translate("TXmlReader", "mehr als ein Dokumentelement")};
    return {true, QString()};
}

QByteArray XmlTextUtf8(const pugi::xml_node& node)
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
    return text;
}

QString XmlText(const pugi::xml_node& node)
{
    return QString::fromUtf8(XmlTextUtf8(node));
}

pugi::xml_node FirstDescendant(const pugi::xml_node& node, const char* name)
{
    return node.find_node(
        [name](const pugi::xml_node& n) { return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0; });
}

std::vector<pugi::xml_node> ElementsNamed(const pugi::xml_node& root, const char* name)
{
    struct TWalker : pugi::xml_tree_walker {
        const char* Name = nullptr;
        std::vector<pugi::xml_node> Found;
        bool for_each(pugi::xml_node& n) override
        {
            if (n.type() == pugi::node_element && std::strcmp(n.name(), Name) == 0)
                Found.push_back(n);
            return true;
        }
    } walker;
    walker.Name = name;
    pugi::xml_node start = root;
    start.traverse(walker);
    return walker.Found;
}
