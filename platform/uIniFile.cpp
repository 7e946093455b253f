#include "uIniFile.h"
#include "uCodePage.h"
#include <QFile>
#include <QList>
#include <utility>

namespace {

struct TEntry {
    QString Key;
    QString Value;
};

struct TSection {
    QString Name;
    QList<TEntry> Entries;
};

// The profile API trims blanks and tabs, nothing else.
QString TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

struct TIniFile::TData {
    QList<TSection> Sections;

    const TSection* Find(const QString& name) const
    {
        for (const TSection& section : Sections)
            if (SameName(section.Name, name))
                return &section;
        return nullptr;
    }

    const TEntry* Find(const QString& sectionName, const QString& key) const
    {
        const TSection* section = Find(sectionName);
        if (!section)
            return nullptr;
        for (const TEntry& entry : section->Entries)
            if (SameName(entry.Key, key))
                return &entry;
        return nullptr;
    }
};

TIniFile::TIniFile() : D(std::make_unique<TData>()) {}
TIniFile::~TIniFile() = default;
TIniFile::TIniFile(const TIniFile& other) : D(std::make_unique<TData>(*other.D)) {}
TIniFile& TIniFile::operator=(const TIniFile& other)
{
    if (this != &other)
        D = std::make_unique<TData>(*other.D);
    return *this;
}
TIniFile::TIniFile(TIniFile&& other) noexcept : D(std::exchange(other.D, std::make_unique<TData>())) {}
TIniFile& TIniFile::operator=(TIniFile&& other) noexcept
{
    std::swap(D, other.D);
    return *this;
}

TIniFile TIniFile::FromAnsiText(const QByteArray& bytes)
{
    TIniFile ini;
    TSection* current = nullptr; // lines before the first section, and in a repeated one, are ignored
    const QString text = FromAnsi(bytes);
    for (QStringView rawLine : QStringView(text).split(u'\n')) {
        if (rawLine.endsWith(u'\r'))
            rawLine.chop(1);
        const QString line = TrimBlanks(rawLine);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // "[name]", anything after the bracket ignored; without "]" the line is no header.
        if (const qsizetype close = line.startsWith(u'[') ? line.indexOf(u']') : -1; close > 0) {
            const QString name = TrimBlanks(QStringView(line).mid(1, close - 1));
            current = nullptr;
            if (!ini.D->Find(name)) {
                ini.D->Sections.append({name, {}});
                current = &ini.D->Sections.last();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!current || equals < 0)
            continue;
        const QString key = TrimBlanks(QStringView(line).left(equals));
        if (key.isEmpty())
            continue;
        bool known = false;
        for (const TEntry& entry : std::as_const(current->Entries))
            known = known || SameName(entry.Key, key);
        if (!known)
            current->Entries.append({key, TrimBlanks(QStringView(line).mid(equals + 1))});
    }
    return ini;
}

TIniFile TIniFile::FromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open the INI file \"%1\": %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read the INI file \"%1\": %2").arg(path, file.errorString()));
    return FromAnsiText(bytes);
}

bool TIniFile::SectionExists(const QString& section) const
{
    return D->Find(section) != nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TEntry* entry = D->Find(section, key);
    return entry ? entry->Value : defaultValue;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return D->Find(section, key) != nullptr;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    if (const TSection* found = D->Find(section))
        for (const TEntry& entry : found->Entries)
            keys.append(entry.Key);
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    for (const TSection& section : D->Sections)
        names.append(section.Name);
    return names;
}
