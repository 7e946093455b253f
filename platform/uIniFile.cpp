#include "platform/uIniFile.h"
#include "platform/uCodePage.h"
#include "platform/uNameIndex.h"
#include "platform/uRegularFile.h"
#include <QFile>
#include <QList>
#include <cstring>
#include <utility>

namespace {

struct TEntry {
    QString Key;
    QString Value;
};

struct TSection {
    QString Name;
    QList<TEntry> Entries; // in file order; the first of equal keys only
    TNameIndex Keys;

    const QString* KeyAt(qsizetype i) const { return &Entries[i].Key; }

    const TEntry* Find(const QString& key) const
    {
        const qsizetype at = Keys.Find(key, Entries.size(), [this](qsizetype i) { return KeyAt(i); });
        return at < 0 ? nullptr : &Entries[at];
    }

    void Add(const QString& key, const QString& value)
    {
        Entries.append({key, value});
        Keys.Added(Entries.size(), [this](qsizetype i) { return KeyAt(i); });
    }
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

} // namespace

struct TIniFile::TData {
    QList<TSection> Sections; // in file order; the first of equal names only
    TNameIndex Names;

    const QString* NameAt(qsizetype i) const { return &Sections[i].Name; }

    const TSection* Find(const QString& name) const
    {
        const qsizetype at = Names.Find(name, Sections.size(), [this](qsizetype i) { return NameAt(i); });
        return at < 0 ? nullptr : &Sections[at];
    }

    // A new section at the end; the caller has made sure that none of its name exists.
    TSection& Add(const QString& name)
    {
        Sections.append({name, {}, {}});
        Names.Added(Sections.size(), [this](qsizetype i) { return NameAt(i); });
        return Sections.last();
    }

    const TEntry* Find(const QString& sectionName, const QString& key) const
    {
        const TSection* section = Find(sectionName);
        return section ? section->Find(key) : nullptr;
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
            if (!ini.D->Find(name))
                current = &ini.D->Add(name);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!current || equals < 0)
            continue;
        const QString key = TrimBlanks(QStringView(line).left(equals));
        if (key.isEmpty())
            continue;
        if (!current->Find(key))
            current->Add(key, TrimBlanks(QStringView(line).mid(equals + 1)));
    }
    return ini;
}

TIniFile TIniFile::FromFile(const QString& path)
{
    QByteArray bytes;
    int error = 0;
    switch (ReadRegularFile(path, bytes, &error)) {
    case TFileRead::Read:
        return FromAnsiText(bytes);
    case TFileRead::NotRegular:
    case TFileRead::TooLarge:
        throw Exception(QStringLiteral("The INI file \"%1\" is no regular file").arg(path));
    case TFileRead::Failed:
        break;
    }
    throw Exception(
        QStringLiteral("Cannot read the INI file \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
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

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    if (const TSection* found = D->Find(section))
        for (const TEntry& entry : found->Entries)
            keys.append(entry.Key);
    return keys;
}
