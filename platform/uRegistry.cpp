#include "uRegistry.h"
#include "uAppData.h"
#include "uCodePage.h"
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
    bool Deleted = false; // a later "-" line removed it; its place stays so that Index holds
};

// Value names compare without regard to case: the same folding as QString's
// case-insensitive comparison, per UTF-16 unit.
QString NameId(const QString& name)
{
    return name.toCaseFolded();
}

struct TKey {
    QList<TNamedValue> Values; // in file order
    // NameId -> position of the live value in Values, made once the key is too long
    // to search: most keys hold a few values, and a table for each would cost more than them.
    QHash<QString, qsizetype> Index;
    static constexpr qsizetype SearchedValues = 8;

    qsizetype Position(const QString& name) const
    {
        if (Values.size() <= SearchedValues) {
            for (qsizetype i = 0; i < Values.size(); ++i)
                if (!Values[i].Deleted && Values[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        }
        return Index.value(NameId(name), -1);
    }

    const TNamedValue* Find(const QString& name) const
    {
        const qsizetype at = Position(name);
        return at < 0 ? nullptr : &Values[at];
    }

    void Add(const QString& name, TRegValue&& value)
    {
        Values.append({name, std::move(value)});
        if (Values.size() == SearchedValues + 1) {
            for (qsizetype i = 0; i < Values.size(); ++i)
                if (!Values[i].Deleted)
                    Index.insert(NameId(Values[i].Name), i);
        } else if (Values.size() > SearchedValues + 1) {
            Index.insert(NameId(name), Values.size() - 1);
        }
    }

    void Remove(qsizetype at)
    {
        Values[at].Deleted = true;
        if (Values.size() > SearchedValues)
            Index.remove(NameId(Values[at].Name));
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
        if (c != u'\\' || pos >= text.size()) {
            result.append(c);
            continue;
        }
        const QChar e = text[pos++];
        if (format != TFormat::Wine) {
            switch (e.unicode()) {
            case u'\\': result.append(u'\\'); break;
            case u'"': result.append(u'"'); break;
            case u'n': result.append(u'\n'); break;
            case u'r': result.append(u'\r'); break;
            case u'0': result.append(QChar(0)); break;
            default: result.append(u'\\'); result.append(e); break;
            }
            continue;
        }
        switch (e.unicode()) {
        case u'a': result.append(QChar(7)); break;
        case u'b': result.append(QChar(8)); break;
        case u't': result.append(QChar(9)); break;
        case u'n': result.append(QChar(10)); break;
        case u'v': result.append(QChar(11)); break;
        case u'f': result.append(QChar(12)); break;
        case u'r': result.append(QChar(13)); break;
        case u'e': result.append(QChar(27)); break;
        case u'x': {
            char16_t code = 0;
            int digits = 0;
            while (digits < 4 && pos < text.size() && HexDigit(text[pos]) >= 0) {
                code = char16_t(code * 16 + HexDigit(text[pos++]));
                ++digits;
            }
            result.append(digits ? QChar(code) : QChar(u'x'));
            break;
        }
        default:
            if (e >= u'0' && e <= u'7') {
                char16_t code = char16_t(e.unicode() - u'0');
                for (int digits = 1; digits < 3 && pos < text.size() && text[pos] >= u'0' && text[pos] <= u'7'; ++digits)
                    code = char16_t(code * 8 + (text[pos++].unicode() - u'0'));
                result.append(QChar(code));
            } else {
                result.append(e);
            }
        }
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
            value.DWord = quint32(quint8(raw[0])) | quint32(quint8(raw[1])) << 8 | quint32(quint8(raw[2])) << 16
                | quint32(quint8(raw[3])) << 24;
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

// The data after "name=". Empty optional: malformed.
std::optional<TRegValue> ParseData(QStringView data, TFormat format)
{
    data = TrimmedRight(data);
    auto quoted = [&](qsizetype start) -> std::optional<QString> {
        qsizetype pos = start + 1;
        if (start >= data.size() || data[start] != u'"')
            return std::nullopt;
        std::optional<QString> text = Unescape(data, pos, u'"', format);
        if (!text || pos != data.size())
            return std::nullopt;
        return text;
    };
    if (data.startsWith(u'"')) {
        const std::optional<QString> text = quoted(0);
        if (!text)
            return std::nullopt;
        return MakeValue(RegSzType, *text, {});
    }
    if (data.startsWith(u"str(", Qt::CaseInsensitive)) {
        const qsizetype close = data.indexOf(u"):");
        const std::optional<quint32> type = close < 0 ? std::nullopt : ParseHexNumber(data.mid(4, close - 4));
        if (!type)
            return std::nullopt;
        const std::optional<QString> text = quoted(close + 2);
        if (!text)
            return std::nullopt;
        return MakeValue(*type, *text, Utf16Bytes(*text));
    }
    if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
        const std::optional<quint32> number = ParseHexNumber(data.mid(6));
        if (!number)
            return std::nullopt;
        TRegValue value;
        value.Type = TRegDataType::DWord;
        value.RawType = RegDWordType;
        value.DWord = *number;
        return value;
    }
    quint32 type = RegBinaryType; // "hex:"
    qsizetype bytesStart = -1;
    if (data.startsWith(u"hex:", Qt::CaseInsensitive)) {
        bytesStart = 4;
    } else if (data.startsWith(u"hex(", Qt::CaseInsensitive)) {
        const qsizetype close = data.indexOf(u"):");
        const std::optional<quint32> number = close < 0 ? std::nullopt : ParseHexNumber(data.mid(4, close - 4));
        if (!number)
            return std::nullopt;
        type = *number;
        bytesStart = close + 2;
    }
    if (bytesStart < 0)
        return std::nullopt;
    const std::optional<QByteArray> bytes = ParseHexBytes(data.mid(bytesStart));
    if (!bytes)
        return std::nullopt;
    return MakeValue(type, TextOfBytes(*bytes, format), *bytes);
}

bool IsCurrentUserRoot(const QString& root)
{
    return root.compare(u"HKEY_CURRENT_USER", Qt::CaseInsensitive) == 0
        || root.compare(u"HKCU", Qt::CaseInsensitive) == 0;
}

std::optional<std::pair<QString, TFormat>> DecodeFile(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xff\xfe")) {
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    } else if (bytes.startsWith("\xef\xbb\xbf")) {
        text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (bytes.startsWith("REGEDIT4")) {
        text = FromAnsi(bytes);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        if (utf8.hasError())
            text = FromAnsi(bytes);
    }
    const qsizetype end = text.indexOf(u'\n');
    const QString header = TrimmedRight(QStringView(text).left(end < 0 ? text.size() : end)).toString();
    if (header == u"REGEDIT4")
        return std::pair(text, TFormat::Regedit4);
    if (header == u"Windows Registry Editor Version 5.00")
        return std::pair(text, TFormat::Regedit5);
    if (header == u"WINE REGISTRY Version 2")
        return std::pair(text, TFormat::Wine);
    return std::nullopt;
}

} // namespace

struct TRegistryView::TData {
    QHash<QString, TKey> Keys;

    // The key, and every key above it, exist.
    TKey& AddKey(const QStringList& components)
    {
        for (qsizetype n = 1; n < components.size(); ++n)
            Keys[KeyId(components.first(n))];
        return Keys[KeyId(components)];
    }

    void Parse(const QString& text, TFormat format);
};

void TRegistryView::TData::Parse(const QString& text, TFormat format)
{
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    TKey* key = nullptr; // values outside a readable key block are skipped
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringView line = TrimmedRight(lines[i]);
        while (!line.isEmpty() && IsBlank(line.front()))
            line = line.mid(1);
        if (line.startsWith(u'[')) {
            key = nullptr;
            qsizetype pos = 1;
            std::optional<QString> path;
            if (format == TFormat::Wine) {
                path = Unescape(line, pos, u']', format);
            } else if (line.endsWith(u']') && !line.startsWith(u"[-")) {
                path = line.mid(1, line.size() - 2).toString();
            }
            if (!path)
                continue;
            QStringList components = KeyComponents(*path);
            if (format != TFormat::Wine) {
                // Exports name the root key; the view is relative to the hive.
                if (components.isEmpty() || !IsCurrentUserRoot(components.first()))
                    continue;
                components.removeFirst();
            }
            key = &AddKey(components);
            continue;
        }
        if (!key || !(line.startsWith(u'"') || line.startsWith(u'@')))
            continue;

        QString name;
        qsizetype pos = 1;
        if (line.startsWith(u'"')) {
            std::optional<QString> quotedName = Unescape(line, pos, u'"', format);
            if (!quotedName)
                continue;
            name = *quotedName;
        }
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        if (pos >= line.size() || line[pos] != u'=')
            continue;
        ++pos;
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;

        QString data = line.mid(pos).toString();
        bool cut = false;
        if (data.startsWith(u"hex", Qt::CaseInsensitive)) {
            while (data.endsWith(u'\\')) {
                data.chop(1);
                // A continuation needs a next line with data: the file may have been cut.
                const QStringView next = ++i < lines.size() ? TrimmedRight(lines[i]).trimmed() : QStringView();
                if (next.isEmpty()) {
                    cut = true;
                    break;
                }
                data += next;
            }
        }
        if (cut)
            continue;
        const qsizetype existing = key->Position(name);
        if (data == u"-") { // a deletion in an export
            if (existing >= 0)
                key->Remove(existing);
            continue;
        }
        std::optional<TRegValue> value = ParseData(data, format);
        if (!value)
            continue;
        if (existing >= 0)
            key->Values[existing].Value = std::move(*value); // as an import would: the later line wins
        else
            key->Add(name, std::move(*value));
    }
}

TRegistryView::TRegistryView() : D(std::make_shared<TData>()) {}
TRegistryView::~TRegistryView() = default;
TRegistryView::TRegistryView(const TRegistryView&) = default;
TRegistryView& TRegistryView::operator=(const TRegistryView&) = default;

TRegistryView TRegistryView::FromBytes(const QByteArray& bytes)
{
    TRegistryView view;
    if (const auto decoded = DecodeFile(bytes)) {
        auto data = std::make_shared<TData>();
        data->Parse(decoded->first, decoded->second);
        view.D = std::move(data);
    }
    return view;
}

TRegistryView TRegistryView::LoadFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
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

bool TRegistryView::KeyExists(const QString& key) const
{
    return D->Keys.contains(KeyId(KeyComponents(key)));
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

QStringList TRegistryView::ValueNames(const QString& key) const
{
    QStringList names;
    const auto found = D->Keys.constFind(KeyId(KeyComponents(key)));
    if (found != D->Keys.cend())
        for (const TNamedValue& value : found->Values)
            if (!value.Deleted)
                names.append(value.Name);
    return names;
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
