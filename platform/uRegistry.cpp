#include "platform/uRegistry.h"
#include "platform/uAppData.h"
#include "platform/uCodePage.h"
#include "platform/uNameIndex.h"
#include "platform/uRegularFile.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

namespace {

enum class TFormat { Regedit4, Regedit5, Wine };

struct TNamedValue {
    QString Name;
    TRegValue Value;
    bool Deleted = false; // a later "-" line removed it; its place stays so that Names holds
};

struct TKey {
    QList<TNamedValue> Values; // in file order
    TNameIndex Names;          // of the live values

    const QString* NameAt(qsizetype i) const { return Values[i].Deleted ? nullptr : &Values[i].Name; }

    qsizetype Position(const QString& name) const
    {
        return Names.Find(name, Values.size(), [this](qsizetype i) { return NameAt(i); });
    }

    const TNamedValue* Find(const QString& name) const
    {
        const qsizetype at = Position(name);
        return at < 0 ? nullptr : &Values[at];
    }

    void Add(const QString& name, TRegValue&& value)
    {
        Values.append({name, std::move(value)});
        Names.Added(Values.size(), [this](qsizetype i) { return NameAt(i); });
    }

    void Remove(qsizetype at)
    {
        Values[at].Deleted = true;
        Names.Removed(Values[at].Name, Values.size());
    }

    // As an import would: the later line wins, the first spelling of the name stays.
    void Set(const QString& name, TRegValue&& value)
    {
        const qsizetype at = Position(name);
        if (at >= 0)
            Values[at].Value = std::move(value);
        else
            Add(name, std::move(value));
    }

    void Delete(const QString& name)
    {
        const qsizetype at = Position(name);
        if (at >= 0)
            Remove(at);
    }
};

// Components separated by "\", empty ones (leading, doubled) dropped.
QStringList KeyComponents(QStringView path)
{
    QStringList parts;
    for (QStringView part : path.split(u'\\', Qt::SkipEmptyParts))
        parts.append(part.toString());
    return parts;
}

QString KeyId(const QStringList& components)
{
    return components.join(u'\\').toLower();
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView TrimmedRight(QStringView text)
{
    while (!text.isEmpty() && (IsBlank(text.back()) || text.back() == u'\r'))
        text.chop(1);
    return text;
}

// Without blanks at either end and without the "\r" of a CRLF line end.
QStringView Stripped(QStringView line)
{
    line = TrimmedRight(line);
    while (!line.isEmpty() && IsBlank(line.front()))
        line = line.mid(1);
    return line;
}

qsizetype SkipBlanks(QStringView text, qsizetype pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    return pos;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// After "\x": up to 4 hex digits, a UTF-16 code; a plain "x" without them.
QChar HexEscape(QStringView text, qsizetype& pos)
{
    char16_t code = 0;
    int digits = 0;
    while (digits < 4 && pos < text.size() && HexDigit(text[pos]) >= 0) {
        code = char16_t(code * 16 + HexDigit(text[pos++]));
        ++digits;
    }
    return digits ? QChar(code) : QChar(u'x');
}

bool IsOctalDigit(QChar c)
{
    return c >= u'0' && c <= u'7';
}

// "\" and 1 to 3 octal digits, the first already read.
QChar OctalEscape(QChar first, QStringView text, qsizetype& pos)
{
    char16_t code = char16_t(first.unicode() - u'0');
    for (int digits = 1; digits < 3 && pos < text.size() && IsOctalDigit(text[pos]); ++digits)
        code = char16_t(code * 8 + (text[pos++].unicode() - u'0'));
    return QChar(code);
}

// The character after "\" in a file written by Wine: C escapes, octal, "\x" + hex.
QChar WineEscape(QStringView text, qsizetype& pos)
{
    const QChar e = text[pos++];
    switch (e.unicode()) {
    case u'a':
        return QChar(7);
    case u'b':
        return QChar(8);
    case u't':
        return QChar(9);
    case u'n':
        return QChar(10);
    case u'v':
        return QChar(11);
    case u'f':
        return QChar(12);
    case u'r':
        return QChar(13);
    case u'e':
        return QChar(27);
    case u'x':
        return HexEscape(text, pos);
    default:
        return IsOctalDigit(e) ? OctalEscape(e, text, pos) : e;
    }
}

// The character after "\" in an export; an escape it does not know stays as written.
QString ExportEscape(QChar e)
{
    switch (e.unicode()) {
    case u'\\':
        return QStringLiteral("\\");
    case u'"':
        return QStringLiteral("\"");
    case u'n':
        return QStringLiteral("\n");
    case u'r':
        return QStringLiteral("\r");
    case u'0':
        return QString(QChar(0));
    default:
        return QString(u'\\') + e;
    }
}

// Decodes the text of a quoted string or a Wine key name, starting after the
// opening character, up to the unescaped terminator. Wine writes C escapes,
// octal and "\x" + UTF-16 code in hex; exports only "\\" and "\"".
std::optional<QString> Unescape(QStringView text, qsizetype& pos, QChar terminator, TFormat format)
{
    QString result;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c == terminator)
            return result;
        if (c != u'\\' || pos >= text.size())
            result.append(c);
        else if (format == TFormat::Wine)
            result.append(WineEscape(text, pos));
        else
            result.append(ExportEscape(text[pos++]));
    }
    return std::nullopt; // no terminator: a cut line
}

QString UpToNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

// REG_MULTI_SZ: strings ended by NUL, the list ended by an empty string.
QStringList SplitMulti(const QString& text)
{
    QStringList items;
    for (const QString& item : text.split(QChar(0))) {
        if (item.isEmpty())
            break;
        items.append(item);
    }
    return items;
}

QString TextOfBytes(const QByteArray& bytes, TFormat format)
{
    if (format == TFormat::Regedit4)
        return FromAnsi(bytes);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

QByteArray Utf16Bytes(const QString& text)
{
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    bytes.append('\0').append('\0');
    return bytes;
}

TRegValue MakeValue(quint32 type, const QString& text, const QByteArray& raw)
{
    TRegValue value;
    value.RawType = type;
    switch (type) {
    case RegSzType:
        value.Type = TRegDataType::String;
        value.Text = UpToNul(text);
        break;
    case RegExpandSzType:
        value.Type = TRegDataType::ExpandString;
        value.Text = UpToNul(text);
        break;
    case RegMultiSzType:
        value.Type = TRegDataType::MultiString;
        value.Strings = SplitMulti(text);
        break;
    case RegDWordType:
        if (raw.size() == 4) {
            value.Type = TRegDataType::DWord;
            value.DWord = quint32(quint8(raw[0])) | quint32(quint8(raw[1])) << 8 | quint32(quint8(raw[2])) << 16 |
                          quint32(quint8(raw[3])) << 24;
            break;
        }
        value.Type = TRegDataType::Other;
        value.Data = raw;
        break;
    case RegBinaryType:
        value.Type = TRegDataType::Binary;
        value.Data = raw;
        break;
    default:
        value.Type = TRegDataType::Other;
        value.Data = raw;
    }
    return value;
}

std::optional<QByteArray> ParseHexBytes(QStringView text)
{
    QByteArray bytes;
    QString compact;
    for (QChar c : text)
        if (!IsBlank(c))
            compact.append(c);
    if (compact.isEmpty())
        return bytes;
    const QList<QStringView> items = QStringView(compact).split(u',');
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QStringView item = items[i];
        if (item.isEmpty() && i == items.size() - 1 && i > 0)
            break; // a trailing comma
        if (item.isEmpty() || item.size() > 2)
            return std::nullopt;
        int byte = 0;
        for (QChar c : item) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return std::nullopt;
            byte = byte * 16 + digit;
        }
        bytes.append(char(byte));
    }
    return bytes;
}

// A hexadecimal number of 1 to 8 digits, nothing else.
std::optional<quint32> ParseHexNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    quint32 number = 0;
    for (QChar c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        number = number * 16 + quint32(digit);
    }
    return number;
}

// A quoted string from start to the end of the data, nothing after it.
std::optional<QString> QuotedToEnd(QStringView data, qsizetype start, TFormat format)
{
    if (start >= data.size() || data[start] != u'"')
        return std::nullopt;
    qsizetype pos = start + 1;
    std::optional<QString> text = Unescape(data, pos, u'"', format);
    if (!text || pos != data.size())
        return std::nullopt;
    return text;
}

// The type number n of "str(n):" or "hex(n):", and where the data after it starts.
std::optional<std::pair<quint32, qsizetype>> TypeInParentheses(QStringView data)
{
    const qsizetype close = data.indexOf(u"):");
    const std::optional<quint32> type = close < 0 ? std::nullopt : ParseHexNumber(data.mid(4, close - 4));
    if (!type)
        return std::nullopt;
    return std::pair(*type, close + 2);
}

// "text": REG_SZ.
std::optional<TRegValue> ParseString(QStringView data, TFormat format)
{
    const std::optional<QString> text = QuotedToEnd(data, 0, format);
    if (!text)
        return std::nullopt;
    return MakeValue(RegSzType, *text, {});
}

// str(n):"text", Wine's form of the string types.
std::optional<TRegValue> ParseTypedString(QStringView data, TFormat format)
{
    const auto type = TypeInParentheses(data);
    const std::optional<QString> text = type ? QuotedToEnd(data, type->second, format) : std::nullopt;
    if (!text)
        return std::nullopt;
    return MakeValue(type->first, *text, Utf16Bytes(*text));
}

// dword: and its hexadecimal number.
std::optional<TRegValue> ParseDWord(QStringView data)
{
    const std::optional<quint32> number = ParseHexNumber(data.mid(6));
    if (!number)
        return std::nullopt;
    TRegValue value;
    value.Type = TRegDataType::DWord;
    value.RawType = RegDWordType;
    value.DWord = *number;
    return value;
}

// hex: (REG_BINARY) or hex(n): and the bytes as comma separated hex pairs.
std::optional<TRegValue> ParseHex(QStringView data, TFormat format)
{
    std::optional<std::pair<quint32, qsizetype>> type;
    if (data.startsWith(u"hex:", Qt::CaseInsensitive))
        type = std::pair(RegBinaryType, qsizetype(4));
    else if (data.startsWith(u"hex(", Qt::CaseInsensitive))
        type = TypeInParentheses(data);
    const std::optional<QByteArray> bytes = type ? ParseHexBytes(data.mid(type->second)) : std::nullopt;
    if (!bytes)
        return std::nullopt;
    return MakeValue(type->first, TextOfBytes(*bytes, format), *bytes);
}

// The data after "name=". Empty optional: malformed.
std::optional<TRegValue> ParseData(QStringView data, TFormat format)
{
    data = TrimmedRight(data);
    if (data.startsWith(u'"'))
        return ParseString(data, format);
    if (data.startsWith(u"str(", Qt::CaseInsensitive))
        return ParseTypedString(data, format);
    if (data.startsWith(u"dword:", Qt::CaseInsensitive))
        return ParseDWord(data);
    if (data.startsWith(u"hex", Qt::CaseInsensitive))
        return ParseHex(data, format);
    return std::nullopt;
}

bool IsCurrentUserRoot(const QString& root)
{
    return root.compare(u"HKEY_CURRENT_USER", Qt::CaseInsensitive) == 0 ||
           root.compare(u"HKCU", Qt::CaseInsensitive) == 0;
}

// UTF-16LE or UTF-8 after their byte order mark, Windows-1252 for REGEDIT4;
// without a mark UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xff\xfe"))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    if (bytes.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("REGEDIT4"))
        return FromAnsi(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? FromAnsi(bytes) : text;
}

// The format the first line names; none when it names no format this view reads.
std::optional<TFormat> FormatOfHeader(QStringView text)
{
    const qsizetype end = text.indexOf(u'\n');
    const QStringView header = TrimmedRight(text.left(end < 0 ? text.size() : end));
    if (header == u"REGEDIT4")
        return TFormat::Regedit4;
    if (header == u"Windows Registry Editor Version 5.00")
        return TFormat::Regedit5;
    if (header == u"WINE REGISTRY Version 2")
        return TFormat::Wine;
    return std::nullopt;
}

// The lines after the header, one at a time; a continued value takes the lines it goes on in.
class TLineReader {
public:
    explicit TLineReader(const QString& text) : FLines(QStringView(text).split(u'\n')) {}

    bool AtEnd() const { return FNext >= FLines.size(); }
    QStringView Next() { return Stripped(FLines[FNext++]); }
    // Empty at the end of the file.
    QStringView NextContinuation() { return AtEnd() ? QStringView() : TrimmedRight(FLines[FNext++]).trimmed(); }

private:
    QList<QStringView> FLines;
    qsizetype FNext = 1; // after the header
};

// The path of a "[...]" line; none for a deletion in an export or a cut line.
std::optional<QString> KeyPath(QStringView line, TFormat format)
{
    if (format == TFormat::Wine) {
        qsizetype pos = 1;
        return Unescape(line, pos, u']', format); // a time stamp follows
    }
    if (line.endsWith(u']') && !line.startsWith(u"[-"))
        return line.mid(1, line.size() - 2).toString();
    return std::nullopt;
}

// "name"=data or @=data (the default value, name "").
struct TValueLine {
    QString Name;
    QStringView Data;
};

std::optional<TValueLine> SplitValueLine(QStringView line, TFormat format)
{
    TValueLine value;
    qsizetype pos = 1;
    if (line.startsWith(u'"')) {
        std::optional<QString> name = Unescape(line, pos, u'"', format);
        if (!name)
            return std::nullopt;
        value.Name = std::move(*name);
    }
    pos = SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != u'=')
        return std::nullopt;
    value.Data = line.mid(SkipBlanks(line, pos + 1));
    return value;
}

// Hex data ending in "\" goes on in the next line; none when the file ends inside it.
std::optional<QString> JoinContinuations(QStringView first, TLineReader& lines)
{
    QString data = first.toString();
    if (!data.startsWith(u"hex", Qt::CaseInsensitive))
        return data;
    while (data.endsWith(u'\\')) {
        data.chop(1);
        // A continuation needs a next line with data: the file may have been cut.
        const QStringView next = lines.NextContinuation();
        if (next.isEmpty())
            return std::nullopt;
        data += next;
    }
    return data;
}

// A value line and its continuations; a line that cannot be read changes nothing.
void ReadValueLine(TKey& key, QStringView line, TLineReader& lines, TFormat format)
{
    const std::optional<TValueLine> parts = SplitValueLine(line, format);
    const std::optional<QString> data = parts ? JoinContinuations(parts->Data, lines) : std::nullopt;
    if (!data)
        return;
    if (*data == u"-") { // a deletion in an export
        key.Delete(parts->Name);
        return;
    }
    if (std::optional<TRegValue> value = ParseData(*data, format))
        key.Set(parts->Name, std::move(*value));
}

} // namespace

struct TRegistryView::TData {
    QHash<QString, TKey> Keys;

    // The key a "[...]" line opens; none when it cannot be read or lies outside the hive.
    TKey* OpenKey(QStringView line, TFormat format)
    {
        const std::optional<QString> path = KeyPath(line, format);
        if (!path)
            return nullptr;
        QStringList components = KeyComponents(*path);
        if (format != TFormat::Wine) {
            // Exports name the root key; the view is relative to the hive.
            if (components.isEmpty() || !IsCurrentUserRoot(components.first()))
                return nullptr;
            components.removeFirst();
        }
        return &Keys[KeyId(components)];
    }

    void Parse(const QString& text, TFormat format)
    {
        TLineReader lines(text);
        TKey* key = nullptr; // values outside a readable key block are skipped
        while (!lines.AtEnd()) {
            const QStringView line = lines.Next();
            if (line.startsWith(u'['))
                key = OpenKey(line, format);
            else if (key && (line.startsWith(u'"') || line.startsWith(u'@')))
                ReadValueLine(*key, line, lines, format);
        }
    }
};

TRegistryView::TRegistryView() : D(std::make_shared<TData>()) {}
TRegistryView::~TRegistryView() = default;
TRegistryView::TRegistryView(const TRegistryView&) = default;
TRegistryView& TRegistryView::operator=(const TRegistryView&) = default;

TRegistryView TRegistryView::FromBytes(const QByteArray& bytes)
{
    TRegistryView view;
    const QString text = DecodeText(bytes);
    if (const std::optional<TFormat> format = FormatOfHeader(text)) {
        auto data = std::make_shared<TData>();
        data->Parse(text, *format);
        view.D = std::move(data);
    }
    return view;
}

TRegistryView TRegistryView::LoadFile(const QString& path)
{
    QByteArray bytes;
    if (path.isEmpty() || ReadRegularFile(path, bytes) != TFileRead::Read)
        return {}; // also a FIFO, which would block a plain open
    return FromBytes(bytes);
}

TRegistryView TRegistryView::CurrentUser()
{
    const QString named = qEnvironmentVariable("NIVORA_REGISTRY");
    if (!named.isEmpty())
        return LoadFile(named);
    const QString userReg = WinePrefix() + QStringLiteral("/user.reg");
    if (QFileInfo::exists(userReg))
        return LoadFile(userReg);
    return {};
}

std::optional<TRegValue> TRegistryView::Value(const QString& key, const QString& name) const
{
    const auto found = D->Keys.constFind(KeyId(KeyComponents(key)));
    if (found == D->Keys.cend())
        return std::nullopt;
    const TNamedValue* value = found->Find(name);
    if (!value)
        return std::nullopt;
    return value->Value;
}

std::optional<QString> TRegistryView::ReadString(const QString& key, const QString& name) const
{
    const std::optional<TRegValue> value = Value(key, name);
    if (!value || (value->Type != TRegDataType::String && value->Type != TRegDataType::ExpandString))
        return std::nullopt;
    return value->Text;
}

std::optional<qint32> TRegistryView::ReadInteger(const QString& key, const QString& name) const
{
    const std::optional<TRegValue> value = Value(key, name);
    if (!value || value->Type != TRegDataType::DWord)
        return std::nullopt;
    return qint32(value->DWord);
}
