#include "documents/uToolsZip.h"
#include "platform/uCodePage.h"
#include "platform/uDirListing.h"
#include "platform/uFileDescriptor.h"
#include <QFile>
#include <QHash>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray NativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool IsAscii(const QByteArray& bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// How an entry name is stored: its bytes and whether the UTF-8 flag is set.
struct TStoredName {
    QByteArray Raw;
    bool Utf8 = false;
};

struct TEntry {
    zip_uint64_t Index = 0;
    QString Text;   // the name as stored, decoded
    QByteArray Raw; // the name's stored bytes
    QString Name;   // relative path, "/" separated, no trailing "/"
    bool IsDirectory = false;
    time_t MTime = 0;
    bool HasMTime = false;
    zip_uint64_t Size = 0; // as declared in the archive
};

// The zip library's archive handle, closed (discarded) with the object.
class TZipHelper {
public:
    TZipHelper(const QString& path, int flags) : FPath(path)
    {
        int error = 0;
        FArchive = zip_open(NativePath(path).constData(), flags, &error);
        if (!FArchive) {
            zip_error_t details;
            zip_error_init_with_code(&details, error);
            const QString reason = QString::fromLocal8Bit(zip_error_strerror(&details));
            zip_error_fini(&details);
            throw EZipError(QStringLiteral("Cannot open the archive '%1': %2").arg(path, reason));
        }
    }
    ~TZipHelper()
    {
        if (FArchive)
            zip_discard(FArchive);
    }
    TZipHelper(const TZipHelper&) = delete;
    TZipHelper& operator=(const TZipHelper&) = delete;

    zip_t* Archive() const { return FArchive; }
    const QString& Path() const { return FPath; }

    [[noreturn]] void Fail(const QString& what) const
    {
        throw EZipError(QStringLiteral("%1 '%2': %3").arg(what, FPath, QString::fromLocal8Bit(zip_strerror(FArchive))));
    }

    zip_int64_t Count() const { return zip_get_num_entries(FArchive, 0); }

    // The stored name of an entry and its text: UTF-8 when flagged, else code page 850.
    TStoredName StoredName(zip_uint64_t index, QString& text) const
    {
        const char* raw = zip_get_name(FArchive, index, ZIP_FL_ENC_RAW);
        if (!raw)
            Fail(QStringLiteral("Cannot read an entry name of"));
        TStoredName name{QByteArray(raw), false};
        // Strict decoding leaves a flagged name as it is and converts any other.
        const char* strict = zip_get_name(FArchive, index, ZIP_FL_ENC_STRICT);
        name.Utf8 = !IsAscii(name.Raw) && strict && name.Raw == QByteArray(strict);
        text = name.Utf8 ? QString::fromUtf8(name.Raw) : DecodeText(name.Raw, TCodePage::Dos850);
        return name;
    }

    // Hands the whole content of one entry to sink in pieces; throws on a read
    // error, a checksum mismatch or more than MaxOrderFileSize bytes.
    template <typename TSink>
    void ReadEntry(zip_uint64_t index, const QString& target, TSink&& sink) const
    {
        zip_file_t* file = zip_fopen_index(FArchive, index, 0);
        if (!file)
            Fail(QStringLiteral("Cannot read an entry of"));
        char buffer[64 * 1024];
        qint64 total = 0;
        for (;;) {
            const zip_int64_t count = zip_fread(file, buffer, sizeof buffer);
            if (count < 0) {
                const QString reason = QString::fromLocal8Bit(zip_file_strerror(file));
                zip_fclose(file);
                throw EZipError(QStringLiteral("Cannot unpack '%1' from '%2': %3").arg(target, FPath, reason));
            }
            if (count == 0)
                break;
            total += count;
            if (total > MaxOrderFileSize) {
                zip_fclose(file);
                throw EZipError(
                    QStringLiteral("The entry '%1' of '%2' unpacks to more than %3 bytes, the limit for one order file")
                        .arg(target, FPath)
                        .arg(MaxOrderFileSize));
            }
            try {
                sink(buffer, count);
            } catch (...) {
                zip_fclose(file);
                throw;
            }
        }
        if (const int error = zip_fclose(file); error != 0) {
            zip_error_t details;
            zip_error_init_with_code(&details, error);
            const QString reason = QString::fromLocal8Bit(zip_error_strerror(&details));
            zip_error_fini(&details);
            throw EZipError(QStringLiteral("Cannot unpack '%1' from '%2': %3").arg(target, FPath, reason));
        }
    }

    // Writes the whole content of one entry to fd.
    void ExtractTo(zip_uint64_t index, const TFileDescriptor& fd, const QString& target) const
    {
        ReadEntry(index, target, [&](const char* data, zip_int64_t count) {
            if (!fd.WriteAll(data, count))
                throw EZipError(QStringLiteral("Cannot write '%1': %2").arg(target, SystemError(errno)));
        });
    }

    // Writes the archive; the handle is gone afterwards, whatever the outcome.
    void Close()
    {
        if (zip_close(FArchive) != 0) {
            const QString reason = QString::fromLocal8Bit(zip_strerror(FArchive));
            zip_discard(FArchive);
            FArchive = nullptr;
            throw EZipError(QStringLiteral("Cannot write the archive '%1': %2").arg(FPath, reason));
        }
        FArchive = nullptr;
    }

private:
    QString FPath;
    zip_t* FArchive = nullptr;
};

[[noreturn]] void Refuse(const QString& archive, const QString& entry, const QString& why)
{
    throw EZipError(QStringLiteral("The archive '%1' holds the entry '%2', which %3; nothing was unpacked")
                        .arg(archive, entry, why));
}

// Checks one entry and gives the path it has inside the unpack folder.
TEntry CheckedEntry(const TZipHelper& zip, zip_uint64_t index)
{
    TEntry entry;
    entry.Index = index;
    entry.Raw = zip.StoredName(index, entry.Text).Raw;
    const QString& text = entry.Text;
    const QString& archive = zip.Path();
    if (text.isEmpty())
        Refuse(archive, text, QStringLiteral("has no name"));
    if (text.startsWith(u'/'))
        Refuse(archive, text, QStringLiteral("is absolute"));
    if (text.contains(u'\\'))
        Refuse(archive, text, QStringLiteral("holds a backslash"));
    if (text.size() >= 2 && text[1] == u':' && text[0].isLetter())
        Refuse(archive, text, QStringLiteral("names a drive"));
    if (text.contains(QChar(0)))
        Refuse(archive, text, QStringLiteral("holds a zero character"));

    entry.IsDirectory = text.endsWith(u'/');
    QStringList parts;
    for (const QString& part : text.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..")
            Refuse(archive, text, QStringLiteral("leads out of the folder"));
        if (IsUnpackTemporary(part))
            Refuse(archive, text, QStringLiteral("uses a name the program keeps for its own temporary files"));
        if (part != u".")
            parts.append(part);
    }
    entry.Name = parts.join(u'/');
    if (entry.Name.isEmpty())
        Refuse(archive, text, QStringLiteral("names the unpack folder itself"));

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip.Archive(), index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        const mode_t type = (attributes >> 16) & S_IFMT;
        if (type == S_IFLNK)
            Refuse(archive, text, QStringLiteral("is a symbolic link"));
        if (type == S_IFDIR)
            entry.IsDirectory = true;
        else if (type != 0 && type != S_IFREG)
            Refuse(archive, text, QStringLiteral("is no ordinary file"));
    }

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip.Archive(), index, 0, &stat) != 0)
        zip.Fail(QStringLiteral("Cannot read an entry of"));
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        Refuse(archive, text, QStringLiteral("is encrypted"));
    if (stat.valid & ZIP_STAT_SIZE)
        entry.Size = stat.size;
    if (!entry.IsDirectory && entry.Size > zip_uint64_t(MaxOrderFileSize))
        Refuse(archive, text,
               QStringLiteral("unpacks to %1 bytes, more than the %2 bytes one order file may have")
                   .arg(entry.Size)
                   .arg(MaxOrderFileSize));
    if (stat.valid & ZIP_STAT_MTIME) {
        entry.MTime = stat.mtime;
        entry.HasMTime = true;
    }
    return entry;
}

// Every entry checked; two entries that name the same file fail the archive,
// since unpacking would keep only one of them.
std::vector<TEntry> CheckedEntries(const TZipHelper& zip)
{
    const zip_int64_t count = zip.Count();
    if (count < 0)
        zip.Fail(QStringLiteral("Cannot read"));
    std::vector<TEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    QHash<QString, QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        entries.push_back(CheckedEntry(zip, static_cast<zip_uint64_t>(i)));
        const TEntry& entry = entries.back();
        const auto earlier = seen.constFind(entry.Name);
        if (earlier != seen.constEnd())
            Refuse(zip.Path(), entry.Text, QStringLiteral("names the same file as the entry '%1'").arg(*earlier));
        seen.insert(entry.Name, entry.Text);
    }
    return entries;
}

// lstat of a path: 0 when it does not exist, else its type bits.
mode_t TypeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(NativePath(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & S_IFMT;
}

// Nothing already on disk may redirect a write: no link and no file where a
// folder is needed, no folder or link where a file goes.
void CheckTargets(const QString& archive, const QString& folder, const std::vector<TEntry>& entries)
{
    QSet<QString> files;
    for (const TEntry& entry : entries)
        if (!entry.IsDirectory)
            files.insert(entry.Name);
    for (const TEntry& entry : entries) {
        if (entry.Name.isEmpty())
            continue;
        const QStringList parts = entry.Name.split(u'/');
        QString relative;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            relative += (i ? QStringLiteral("/") : QString()) + parts[i];
            const bool last = i == parts.size() - 1;
            const bool needsFolder = !last || entry.IsDirectory;
            if (needsFolder && files.contains(relative))
                Refuse(archive, entry.Name, QStringLiteral("needs a folder where the archive has a file"));
            const mode_t type = TypeOf(folder + u'/' + relative);
            if (type == S_IFLNK)
                Refuse(archive, entry.Name, QStringLiteral("would be written through a symbolic link"));
            if (type != 0 && needsFolder && type != S_IFDIR)
                Refuse(archive, entry.Name, QStringLiteral("needs a folder where a file is"));
            if (type != 0 && !needsFolder && type != S_IFREG)
                Refuse(archive, entry.Name, QStringLiteral("would overwrite something that is no file"));
        }
    }
}

void MakeFolder(const QString& path)
{
    if (::mkdir(NativePath(path).constData(), 0777) != 0 && errno != EEXIST)
        throw EZipError(QStringLiteral("Cannot create the folder '%1': %2").arg(path, SystemError(errno)));
    if (TypeOf(path) != S_IFDIR)
        throw EZipError(QStringLiteral("'%1' is not a folder").arg(path));
}

QString ParentOf(const QString& path)
{
    return path.left(path.lastIndexOf(u'/'));
}

// Names of files being unpacked; one that an interrupted run left behind is no order.
constexpr const char* UnpackTemporaryPrefix = ".nvunzip-";

// Unpacks one file under a temporary name beside its target and returns that
// name; the caller renames it over the target once every entry is unpacked.
// On failure nothing of it is left.
QByteArray ExtractToTemporary(const TZipHelper& zip, const TEntry& entry, const QString& target)
{
    QByteArray temporary = NativePath(ParentOf(target)) + '/' + UnpackTemporaryPrefix + "XXXXXX";
    TFileDescriptor fd(::mkstemp(temporary.data()));
    if (!fd.IsOpen())
        throw EZipError(QStringLiteral("Cannot create a file beside '%1': %2").arg(target, SystemError(errno)));
    try {
        zip.ExtractTo(entry.Index, fd, target);
        ::fchmod(fd.Get(), 0644);
        if (entry.HasMTime) {
            const timespec times[2] = {{entry.MTime, 0}, {entry.MTime, 0}};
            ::futimens(fd.Get(), times);
        }
        if (!fd.Close())
            throw EZipError(QStringLiteral("Cannot write '%1': %2").arg(target, SystemError(errno)));
    } catch (...) {
        fd.Close();
        ::unlink(temporary.constData());
        throw;
    }
    return temporary;
}

// Free bytes for an ordinary user in the file system of path; -1 when unknown.
qint64 FreeBytes(const QString& path)
{
    struct statvfs info {};
    if (::statvfs(NativePath(path).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

// Refuses to start writing bytes into folder when its file system has no room
// for them (with a little to spare for the file system's own records).
void CheckRoom(const QString& folder, qint64 bytes, const QString& what)
{
    const qint64 free = FreeBytes(folder);
    const qint64 needed = bytes + bytes / 64 + 64 * 1024;
    if (free >= 0 && free < needed)
        throw EZipError(QStringLiteral("Not enough room for %1 in '%2': %3 bytes needed, %4 bytes free")
                            .arg(what, folder)
                            .arg(needed)
                            .arg(free));
}

// --- The UTF-8 flag as stored ---
// libzip sets the UTF-8 flag on every name whose bytes happen to be valid
// UTF-8, code page 850 names among them ("\xE1\x81\x84" is "ßüä"), and offers
// no way to clear it. The flags of a written archive are therefore set in its
// headers afterwards, and those of an old archive are read from its headers.

constexpr quint16 Utf8Flag = 0x0800;

struct TCentralRecord {
    off_t At = 0;      // the central directory record
    off_t LocalAt = 0; // the entry's local header
    QByteArray Name;
    quint16 Flags = 0;
};

// The records of the zip format read here: their signatures, fixed sizes and
// the offsets of their fields, all little-endian.
namespace ZipEnd { // end of the central directory
constexpr quint32 Signature = 0x06054b50;
constexpr qsizetype Size = 22;
constexpr qsizetype EntryCount = 10;
constexpr qsizetype DirectorySize = 12;
constexpr qsizetype DirectoryOffset = 16;
constexpr qsizetype CommentLength = 20;
constexpr qsizetype MaxComment = 0xFFFF;
} // namespace ZipEnd

namespace Zip64Locator { // stands right before the end record of a Zip64 archive
constexpr quint32 Signature = 0x07064b50;
constexpr qsizetype Size = 20;
} // namespace Zip64Locator

namespace ZipCentral { // one entry's record in the central directory
constexpr quint32 Signature = 0x02014b50;
constexpr qsizetype Size = 46; // the name follows
constexpr qsizetype Flags = 8;
constexpr qsizetype NameLength = 28;
constexpr qsizetype ExtraLength = 30;
constexpr qsizetype CommentLength = 32;
constexpr qsizetype LocalOffset = 42;
} // namespace ZipCentral

namespace ZipLocal { // the header before an entry's data
constexpr quint32 Signature = 0x04034b50;
constexpr qsizetype Size = 30;
constexpr qsizetype Flags = 6;
} // namespace ZipLocal

quint16 Field16(const char* at)
{
    return qFromLittleEndian<quint16>(at);
}

quint32 Field32(const char* at)
{
    return qFromLittleEndian<quint32>(at);
}

enum class TDirectoryRead { Read, Zip64, Unreadable };

// The central directory of an archive. Archives with Zip64 records (more than
// 65535 entries or 4 GiB) are not read.
TDirectoryRead ReadCentralDirectory(const TFileDescriptor& fd, std::vector<TCentralRecord>& records)
{
    records.clear();
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return TDirectoryRead::Unreadable;
    const off_t size = info.st_size;
    const off_t tailSize = std::min<off_t>(size, ZipEnd::Size + ZipEnd::MaxComment);
    QByteArray tail(static_cast<qsizetype>(tailSize), '\0');
    if (fd.ReadFullAt(size - tailSize, tail.data(), tailSize) != tailSize)
        return TDirectoryRead::Unreadable;
    // The end record is the last one whose comment reaches the end of the file.
    qsizetype end = tail.size() - ZipEnd::Size;
    while (end >= 0 && (Field32(tail.constData() + end) != ZipEnd::Signature ||
                        end + ZipEnd::Size + Field16(tail.constData() + end + ZipEnd::CommentLength) != tail.size()))
        --end;
    if (end < 0)
        return TDirectoryRead::Unreadable;
    if (end >= Zip64Locator::Size && Field32(tail.constData() + end - Zip64Locator::Size) == Zip64Locator::Signature)
        return TDirectoryRead::Zip64;
    const char* eocd = tail.constData() + end;
    const quint32 count = Field16(eocd + ZipEnd::EntryCount);
    const quint32 directorySize = Field32(eocd + ZipEnd::DirectorySize);
    const quint32 directoryAt = Field32(eocd + ZipEnd::DirectoryOffset);
    if (off_t(directoryAt) + off_t(directorySize) > size)
        return TDirectoryRead::Unreadable;
    QByteArray directory(static_cast<qsizetype>(directorySize), '\0');
    if (fd.ReadFullAt(directoryAt, directory.data(), directorySize) != directorySize)
        return TDirectoryRead::Unreadable;
    qsizetype at = 0;
    for (quint32 i = 0; i < count; ++i) {
        if (at + ZipCentral::Size > directory.size())
            return TDirectoryRead::Unreadable;
        const char* record = directory.constData() + at;
        if (Field32(record) != ZipCentral::Signature)
            return TDirectoryRead::Unreadable;
        const quint16 nameLength = Field16(record + ZipCentral::NameLength);
        const qsizetype next = at + ZipCentral::Size + nameLength + Field16(record + ZipCentral::ExtraLength) +
                               Field16(record + ZipCentral::CommentLength);
        if (next > directory.size())
            return TDirectoryRead::Unreadable;
        records.push_back({off_t(directoryAt) + at, off_t(Field32(record + ZipCentral::LocalOffset)),
                           directory.mid(at + ZipCentral::Size, nameLength), Field16(record + ZipCentral::Flags)});
        at = next;
    }
    return TDirectoryRead::Read;
}

// Sets the UTF-8 flag of every entry named in wanted, in its central record and
// its local header. A Zip64 archive keeps the flags the library chose.
void SetNameFlags(const TFileDescriptor& fd, const QString& path, const QHash<QByteArray, bool>& wanted)
{
    std::vector<TCentralRecord> records;
    const TDirectoryRead read = ReadCentralDirectory(fd, records);
    if (read == TDirectoryRead::Zip64)
        return;
    if (read != TDirectoryRead::Read)
        throw EZipError(QStringLiteral("Cannot read back the new archive '%1'").arg(path));
    for (const TCentralRecord& record : records) {
        const auto want = wanted.constFind(record.Name);
        if (want == wanted.constEnd() || ((record.Flags & Utf8Flag) != 0) == *want)
            continue;
        char local[ZipLocal::Size];
        if (fd.ReadFullAt(record.LocalAt, local, sizeof local) != qint64(sizeof local) ||
            Field32(local) != ZipLocal::Signature)
            throw EZipError(QStringLiteral("Cannot read back the new archive '%1'").arg(path));
        const auto flagged = [&](quint16 flags) {
            std::array<char, 2> field;
            qToLittleEndian<quint16>(*want ? quint16(flags | Utf8Flag) : quint16(flags & ~Utf8Flag), field.data());
            return field;
        };
        const std::array<char, 2> localFlags = flagged(Field16(local + ZipLocal::Flags));
        const std::array<char, 2> centralFlags = flagged(record.Flags);
        if (!fd.WriteAllAt(record.LocalAt + ZipLocal::Flags, localFlags.data(), 2) ||
            !fd.WriteAllAt(record.At + ZipCentral::Flags, centralFlags.data(), 2))
            throw EZipError(QStringLiteral("Cannot write the new archive '%1': %2").arg(path, SystemError(errno)));
    }
}

// What is to go into a rebuilt archive: entries taken over from the old
// archive as they are stored, and the folders and ordinary files of the unpack
// folder with relative names, depth first in the Windows listing order.
struct TItem {
    QString Name;
    QString Path; // the file or folder on disk; empty for an entry taken over
    bool IsDirectory = false;
    qint64 Size = 0;
    bool TakenOver = false;
    zip_uint64_t Index = 0; // in the old archive, for an entry taken over
    TStoredName Stored;     // for an entry taken over
};

TItem DiskItem(const QString& name, const QString& path, bool isDirectory, qint64 size)
{
    TItem item;
    item.Name = name;
    item.Path = path;
    item.IsDirectory = isDirectory;
    item.Size = size;
    return item;
}

void CollectItems(const QString& folder, const QString& prefix, std::vector<TItem>& items)
{
    for (const TDirEntry& entry : ReadFolder(folder, QStringLiteral("*.*"))) {
        const QString path = folder + u'/' + entry.Name;
        const QString name = prefix + entry.Name;
        struct stat info {};
        if (::lstat(NativePath(path).constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            items.push_back(DiskItem(name, path, true, 0));
            CollectItems(path, name + u'/', items);
        } else if (S_ISREG(info.st_mode) && !IsUnpackTemporary(entry.Name)) {
            items.push_back(DiskItem(name, path, false, qint64(info.st_size)));
        }
        // Links and special files never come out of an archive; they stay out of it.
    }
}

// The UTF-8 flag of each stored name as the central directory holds it, also
// where the bytes alone cannot tell (ASCII names). Empty when unreadable.
QHash<QByteArray, bool> StoredFlagsOf(const QString& archive)
{
    QHash<QByteArray, bool> flags;
    const TFileDescriptor fd(::open(NativePath(archive).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        return flags;
    std::vector<TCentralRecord> records;
    if (ReadCentralDirectory(fd, records) == TDirectoryRead::Read)
        for (const TCentralRecord& record : records)
            flags.insert(record.Name, (record.Flags & Utf8Flag) != 0);
    return flags;
}

// The stored names of the old archive, by their relative path. An archive
// that cannot be read gives none: the new names then get the usual form.
QHash<QString, TStoredName> StoredNamesOf(const QString& archive)
{
    QHash<QString, TStoredName> names;
    if (TypeOf(archive) != S_IFREG)
        return names;
    try {
        TZipHelper zip(archive, ZIP_RDONLY);
        for (zip_int64_t i = 0; i < zip.Count(); ++i) {
            QString text;
            const TStoredName stored = zip.StoredName(static_cast<zip_uint64_t>(i), text);
            QStringList parts = text.split(u'/', Qt::SkipEmptyParts);
            parts.removeAll(QStringLiteral("."));
            names.insert(parts.join(u'/'), stored);
        }
    } catch (const EZipError&) {
        names.clear();
        return names;
    }
    const QHash<QByteArray, bool> flags = StoredFlagsOf(archive);
    for (TStoredName& name : names)
        if (const auto flag = flags.constFind(name.Raw); flag != flags.constEnd())
            name.Utf8 = *flag;
    return names;
}

// A name that was not in the old archive: code page 850 as Windows zip tools
// write it, or UTF-8 (flagged) when the code page cannot hold it.
TStoredName NewStoredName(const QString& name)
{
    const QByteArray dos = EncodeText(name, TCodePage::Dos850);
    if (DecodeText(dos, TCodePage::Dos850) == name)
        return {dos, false};
    return {name.toUtf8(), true};
}

void SyncFolder(const QString& folder)
{
    const TFileDescriptor fd(::open(NativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen())
        ::fsync(fd.Get());
}

void RemoveTree(const QString& folder)
{
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(NativePath(folder).toStdString()), error);
    if (error)
        throw EZipError(QStringLiteral("Cannot remove the folder '%1': %2")
                            .arg(folder, QString::fromLocal8Bit(error.message().c_str())));
}

void RemoveArchive(const QString& archive)
{
    if (::unlink(NativePath(archive).constData()) != 0 && errno != ENOENT)
        throw EZipError(QStringLiteral("Cannot delete the archive '%1': %2").arg(archive, SystemError(errno)));
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The new archive is written as "." + its name + ".new-" + six characters.
QByteArray NewArchivePrefix(const QString& archive)
{
    return "." + NativePath(FileNameOf(archive)) + ".new-";
}

// Removes what an earlier rebuild of this archive left when it was cut off
// (killed before its new archive replaced the old one): the new archive, and
// the file libzip writes it through ("<new archive>.XXXXXX", renamed over the
// new archive when it is closed).
void SweepLeftovers(const QString& archive)
{
    const QString folder = ParentOf(archive);
    const QString prefix = QFile::decodeName(NewArchivePrefix(archive));
    for (const TDirEntry& entry : ListFolder(folder, QStringLiteral("*"))) {
        const qsizetype size = entry.Name.size();
        const bool written =
            size == prefix.size() + 6 || (size == prefix.size() + 13 && entry.Name[prefix.size() + 6] == u'.');
        if (entry.IsDirectory || !entry.Name.startsWith(prefix) || !written)
            continue;
        const QByteArray path = NativePath(folder + u'/' + entry.Name);
        struct stat info {};
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(path.constData());
    }
}

// The rebuilt archive must hold every item, each under its stored name with
// its size, and nothing else: otherwise it does not replace the old one.
void CheckRebuilt(const QString& temporaryPath, const QHash<QByteArray, qint64>& expected)
{
    TZipHelper zip(temporaryPath, ZIP_RDONLY);
    const zip_int64_t count = zip.Count();
    bool whole = count == expected.size();
    for (zip_int64_t i = 0; whole && i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        const char* raw = zip_get_name(zip.Archive(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
        whole = raw && zip_stat_index(zip.Archive(), zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
        if (whole) {
            const auto want = expected.constFind(QByteArray(raw));
            whole = want != expected.constEnd() && *want == qint64(stat.size);
        }
    }
    if (!whole)
        throw EZipError(QStringLiteral("The new archive '%1' does not hold every entry of the old archive and every "
                                       "file of its unpack folder; the old archive stays")
                            .arg(temporaryPath));
}

// Builds the new archive under a temporary name beside the old one and
// returns that name. Entries taken over are copied from source as they are
// stored (not inflated and deflated again). Nothing of the old archive is touched.
QString WriteNewArchive(const QString& archive, const std::vector<TItem>& items, zip_t* source,
                        const QHash<QString, TStoredName>& stored)
{
    QByteArray temporary = NativePath(ParentOf(archive)) + '/' + NewArchivePrefix(archive) + "XXXXXX";
    if (!TFileDescriptor(::mkstemp(temporary.data())).IsOpen())
        throw EZipError(QStringLiteral("Cannot create a file beside '%1': %2").arg(archive, SystemError(errno)));
    const QString temporaryPath = QFile::decodeName(temporary);
    try {
        TZipHelper zip(temporaryPath, ZIP_CREATE | ZIP_TRUNCATE);
        QHash<QByteArray, bool> flags;
        QHash<QByteArray, qint64> expected;
        for (const TItem& item : items) {
            TStoredName name = item.TakenOver               ? item.Stored
                               : stored.contains(item.Name) ? stored.value(item.Name)
                                                            : NewStoredName(item.Name);
            if (item.IsDirectory && !item.TakenOver && !name.Raw.endsWith('/'))
                name.Raw += '/';
            // The bytes go in as they are; the flag is set afterwards (SetNameFlags).
            constexpr zip_flags_t encoding = ZIP_FL_ENC_GUESS;
            flags.insert(name.Raw, name.Utf8);
            expected.insert(name.Raw, item.IsDirectory && !item.TakenOver ? 0 : item.Size);
            if (item.IsDirectory && !item.TakenOver) {
                if (zip_dir_add(zip.Archive(), name.Raw.constData(), encoding) < 0)
                    zip.Fail(QStringLiteral("Cannot add the folder '%1' to").arg(item.Name));
                continue;
            }
            zip_source_t* data = item.TakenOver
                                     ? zip_source_zip(zip.Archive(), source, item.Index, 0, 0, -1)
                                     : zip_source_file(zip.Archive(), NativePath(item.Path).constData(), 0, -1);
            if (!data)
                zip.Fail(QStringLiteral("Cannot add the file '%1' to").arg(item.Name));
            // Two items of one stored name fail here rather than one replacing the other.
            const zip_int64_t index = zip_file_add(zip.Archive(), name.Raw.constData(), data, encoding);
            if (index < 0) {
                zip_source_free(data);
                zip.Fail(QStringLiteral("Cannot add the file '%1' to").arg(item.Name));
            }
            if (item.TakenOver) {
                // The method as stored too: left to the default, a stored entry would be deflated.
                zip_stat_t stat;
                zip_stat_init(&stat);
                if (zip_stat_index(source, item.Index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_METHOD))
                    zip_set_file_compression(zip.Archive(), zip_uint64_t(index), stat.comp_method, 0);
                zip_uint8_t system = 0;
                zip_uint32_t attributes = 0;
                if (zip_file_get_external_attributes(source, item.Index, 0, &system, &attributes) == 0)
                    zip_file_set_external_attributes(zip.Archive(), zip_uint64_t(index), 0, system, attributes);
            }
        }
        zip.Close();
        CheckRebuilt(temporaryPath, expected);

        TFileDescriptor out(::open(temporary.constData(), O_RDWR | O_CLOEXEC));
        if (!out.IsOpen())
            throw EZipError(
                QStringLiteral("Cannot reopen the new archive '%1': %2").arg(temporaryPath, SystemError(errno)));
        SetNameFlags(out, temporaryPath, flags);
        struct stat old {};
        const mode_t mode = ::stat(NativePath(archive).constData(), &old) == 0 ? (old.st_mode & 07777) : 0644;
        const bool written = ::fchmod(out.Get(), mode) == 0 && ::fsync(out.Get()) == 0 && out.Close();
        const int error = errno;
        if (!written)
            throw EZipError(
                QStringLiteral("Cannot flush the new archive '%1': %2").arg(temporaryPath, SystemError(error)));
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    return temporaryPath;
}

// Puts the new archive in the old one's place.
void ReplaceArchive(const QString& archive, const QString& temporary)
{
    if (::rename(NativePath(temporary).constData(), NativePath(archive).constData()) != 0) {
        const int error = errno;
        ::unlink(NativePath(temporary).constData());
        throw EZipError(QStringLiteral("Cannot replace the archive '%1': %2").arg(archive, SystemError(error)));
    }
    SyncFolder(ParentOf(archive));
}

qint64 SizeOf(const QString& path)
{
    struct stat info {};
    return ::stat(NativePath(path).constData(), &info) == 0 ? qint64(info.st_size) : 0;
}

void CheckArchiveMayBeWritten(const QString& archivePath)
{
    const mode_t type = TypeOf(archivePath);
    if (type == S_IFLNK || type == S_IFDIR || !UserMayWrite(archivePath))
        throw EZipError(QStringLiteral("The archive '%1' is read-only or no file").arg(archivePath));
    if (!UserMayWrite(ParentOf(archivePath)))
        throw EZipError(QStringLiteral("The folder of the archive '%1' is read-only").arg(archivePath));
}

// An unpack folder, when there is one, must be a folder that nothing in it
// redirects.
void CheckUnpackFolder(const QString& archivePath, const QString& folder, const std::vector<TEntry>& entries)
{
    const mode_t folderType = TypeOf(folder);
    if (folderType != 0 && folderType != S_IFDIR)
        throw EZipError(QStringLiteral("The unpack folder '%1' is a link or no folder").arg(folder));
    CheckTargets(archivePath, folder, entries);
}

} // namespace

bool IsUnpackTemporary(const QString& name)
{
    return name.startsWith(QLatin1String(UnpackTemporaryPrefix));
}

QString UnpackFolderOf(const QString& archivePath)
{
    const qsizetype slash = archivePath.lastIndexOf(u'/');
    const QString directory = archivePath.left(slash + 1);
    const QString fileName = archivePath.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return directory + (dot >= 0 ? fileName.left(dot) : fileName) + QStringLiteral("._un");
}

QString UnzipToFolder(const QString& archivePath)
{
    const QString folder = UnpackFolderOf(archivePath);
    const mode_t archiveType = TypeOf(archivePath);
    if (archiveType == 0) {
        MakeFolder(folder);
        return folder;
    }
    // Everything is checked before the first byte is written.
    CheckArchiveMayBeWritten(archivePath);
    TZipHelper zip(archivePath, ZIP_RDONLY);
    const std::vector<TEntry> entries = CheckedEntries(zip);
    CheckUnpackFolder(archivePath, folder, entries);
    qint64 bytes = 0;
    for (const TEntry& entry : entries) {
        bytes += qint64(entry.Size);
        // A name the file system cannot hold would fail halfway.
        for (const QString& part : entry.Name.split(u'/'))
            if (NativePath(part).size() > NAME_MAX)
                Refuse(archivePath, entry.Text, QStringLiteral("has a name too long for the file system"));
        if (NativePath(folder + u'/' + entry.Name).size() >= PATH_MAX)
            Refuse(archivePath, entry.Text, QStringLiteral("has a path too long for the file system"));
    }
    CheckRoom(ParentOf(archivePath), bytes, QStringLiteral("the unpacked entries of '%1'").arg(archivePath));

    // Every file is unpacked under a temporary name first and renamed only when
    // all are done: a failure leaves the folder as it was before.
    std::vector<QString> madeFolders;
    std::vector<std::pair<QByteArray, QString>> unpacked; // temporary name, target
    std::vector<QString> renamedNew;                      // targets that were not there before
    const auto makeFolders = [&](const QString& relative) {
        QString path = folder;
        for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
            path += u'/' + part;
            if (TypeOf(path) == 0) {
                MakeFolder(path);
                madeFolders.push_back(path);
            }
        }
    };
    try {
        if (TypeOf(folder) == 0) {
            MakeFolder(folder);
            madeFolders.push_back(folder);
        }
        for (const TEntry& entry : entries) {
            if (entry.IsDirectory) {
                makeFolders(entry.Name);
                continue;
            }
            makeFolders(ParentOf(QStringLiteral("/") + entry.Name).mid(1));
            const QString target = folder + u'/' + entry.Name;
            unpacked.emplace_back(ExtractToTemporary(zip, entry, target), target);
        }
        for (const auto& [temporary, target] : unpacked) {
            const bool existed = TypeOf(target) != 0;
            if (::rename(temporary.constData(), NativePath(target).constData()) != 0)
                throw EZipError(QStringLiteral("Cannot write '%1': %2").arg(target, SystemError(errno)));
            if (!existed)
                renamedNew.push_back(target);
        }
    } catch (...) {
        for (const auto& [temporary, target] : unpacked)
            ::unlink(temporary.constData());
        for (const QString& target : renamedNew)
            ::unlink(NativePath(target).constData());
        for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made)
            ::rmdir(NativePath(*made).constData());
        throw;
    }
    return folder;
}

bool HoldsOnlyLeftovers(const QString& folder)
{
    const std::vector<TDirEntry> entries = ReadFolder(folder, QStringLiteral("*.*"));
    for (const TDirEntry& entry : entries)
        if (entry.Name != u".hs2" && entry.Name != u"._un")
            return false;
    // Only leftovers: what packing and unpacking an archive named ".hs2" leaves.
    for (const TDirEntry& entry : entries) {
        ::unlink(NativePath(folder + QStringLiteral("/.hs2")).constData());
        if (entry.Name == u"._un")
            RemoveTree(folder + QStringLiteral("/._un"));
    }
    return true;
}

void RezipAndClean(const QString& archivePath)
{
    const QString folder = UnpackFolderOf(archivePath);
    if (TypeOf(folder) != S_IFDIR)
        return;
    SweepLeftovers(archivePath);
    std::vector<TItem> items;
    if (!HoldsOnlyLeftovers(folder))
        CollectItems(folder, QString(), items);
    if (items.empty()) {
        // An archive that unpacked to nothing is not rebuilt. The folder goes
        // first: a run cut off in between finds the archive and ends the job.
        RemoveTree(folder);
        RemoveArchive(archivePath);
        SyncFolder(ParentOf(archivePath));
        return;
    }
    qint64 bytes = 0;
    for (const TItem& item : items)
        bytes += item.Size;
    CheckRoom(ParentOf(archivePath), bytes, QStringLiteral("the new archive '%1'").arg(archivePath));
    ReplaceArchive(archivePath, WriteNewArchive(archivePath, items, nullptr, StoredNamesOf(archivePath)));
    RemoveTree(folder);
}

// --- An order archive read where it lies ---

struct TOrderArchive::TState {
    TState(const QString& archive) : Archive(archive), Folder(UnpackFolderOf(archive)), Zip(archive, ZIP_RDONLY) {}
    QString Archive;
    QString Folder;
    TZipHelper Zip;
    std::vector<TEntry> Entries;
    bool FolderExists = false;
    std::vector<TDirEntry> Listing;
    std::vector<qsizetype> Sources; // per listed name: its entry, or -1 for a file of the unpack folder
};

TOrderArchive::TOrderArchive(const QString& archivePath)
{
    // The archive is opened only when a real run could rewrite it.
    CheckArchiveMayBeWritten(archivePath);
    FState = std::make_unique<TState>(archivePath);
    TState& s = *FState;
    s.Entries = CheckedEntries(s.Zip);
    s.FolderExists = TypeOf(s.Folder) != 0;
    if (s.FolderExists)
        CheckUnpackFolder(s.Archive, s.Folder, s.Entries);

    // What the unpack folder would list after unpacking: the archive's names
    // on its first level, and what an earlier run left beside them.
    struct TListed {
        TDirEntry Entry;
        qsizetype Source;
    };
    std::vector<TListed> listed;
    QHash<QString, size_t> positions;
    for (size_t i = 0; i < s.Entries.size(); ++i) {
        const TEntry& entry = s.Entries[i];
        const qsizetype slash = entry.Name.indexOf(u'/');
        const QString top = slash < 0 ? entry.Name : entry.Name.left(slash);
        const bool folder = slash >= 0 || entry.IsDirectory;
        const auto known = positions.constFind(top);
        if (known == positions.constEnd()) {
            positions.insert(top, listed.size());
            listed.push_back({{top, folder}, folder ? -1 : qsizetype(i)});
        } else if (!folder) {
            listed[*known] = {{top, false}, qsizetype(i)};
        }
    }
    if (s.FolderExists) {
        for (const TDirEntry& entry : ReadFolder(s.Folder, QStringLiteral("*.*")))
            if (!IsUnpackTemporary(entry.Name) && !positions.contains(entry.Name))
                listed.push_back({entry, -1});
    }
    std::sort(listed.begin(), listed.end(),
              [](const TListed& x, const TListed& y) { return CompareWindowsOrder(x.Entry.Name, y.Entry.Name) < 0; });
    s.Listing.reserve(listed.size());
    s.Sources.reserve(listed.size());
    for (const TListed& item : listed) {
        s.Listing.push_back(item.Entry);
        s.Sources.push_back(item.Source);
    }
}

TOrderArchive::~TOrderArchive() = default;

const QString& TOrderArchive::UnpackFolder() const
{
    return FState->Folder;
}

const std::vector<TDirEntry>& TOrderArchive::Listing() const
{
    return FState->Listing;
}

bool TOrderArchive::Read(size_t position, QByteArray& content) const
{
    const TState& s = *FState;
    content.clear();
    if (s.Listing.at(position).IsDirectory)
        return false;
    const QString& name = s.Listing[position].Name;
    if (const qsizetype source = s.Sources[position]; source >= 0) {
        const TEntry& entry = s.Entries[size_t(source)];
        content.reserve(qsizetype(entry.Size));
        s.Zip.ReadEntry(entry.Index, entry.Text,
                        [&](const char* data, zip_int64_t count) { content.append(data, qsizetype(count)); });
        return true;
    }
    QFile file(s.Folder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > MaxOrderFileSize)
        throw EZipError(QStringLiteral("The file '%1' has %2 bytes, more than the %3 bytes one order file may have")
                            .arg(file.fileName())
                            .arg(file.size())
                            .arg(MaxOrderFileSize));
    content = file.readAll();
    return true;
}

void TOrderArchive::Finish()
{
    TState& s = *FState;
    SweepLeftovers(s.Archive);

    // Files of an earlier run's unpack folder that the archive does not hold
    // (unpacking would not have overwritten them) are packed in.
    std::vector<TItem> extras;
    if (s.FolderExists && !(s.Entries.empty() && HoldsOnlyLeftovers(s.Folder))) {
        QSet<QString> held;
        for (const TEntry& entry : s.Entries)
            for (qsizetype slash = 0; slash >= 0; slash = entry.Name.indexOf(u'/', slash + 1))
                held.insert(slash == 0 ? entry.Name : entry.Name.left(slash));
        std::vector<TItem> items;
        CollectItems(s.Folder, QString(), items);
        for (TItem& item : items)
            if (!held.contains(item.Name))
                extras.push_back(std::move(item));
    }

    if (s.Entries.empty() && extras.empty()) {
        // An archive without entries is not kept. The folder goes first: a run
        // cut off in between finds the archive and ends the job next time.
        if (s.FolderExists)
            RemoveTree(s.Folder);
        RemoveArchive(s.Archive);
        SyncFolder(ParentOf(s.Archive));
        return;
    }
    if (!extras.empty()) {
        const QHash<QByteArray, bool> flags = StoredFlagsOf(s.Archive);
        std::vector<TItem> items;
        items.reserve(s.Entries.size() + extras.size());
        qint64 bytes = SizeOf(s.Archive);
        for (const TEntry& entry : s.Entries) {
            TItem item;
            item.Name = entry.Name;
            item.IsDirectory = entry.IsDirectory;
            item.Size = qint64(entry.Size);
            item.TakenOver = true;
            item.Index = entry.Index;
            QString text;
            item.Stored = s.Zip.StoredName(entry.Index, text);
            if (const auto flag = flags.constFind(item.Stored.Raw); flag != flags.constEnd())
                item.Stored.Utf8 = *flag;
            items.push_back(std::move(item));
        }
        for (TItem& item : extras) {
            bytes += item.Size;
            items.push_back(std::move(item));
        }
        CheckRoom(ParentOf(s.Archive), bytes, QStringLiteral("the new archive '%1'").arg(s.Archive));
        ReplaceArchive(s.Archive, WriteNewArchive(s.Archive, items, s.Zip.Archive(), {}));
    }
    if (s.FolderExists)
        RemoveTree(s.Folder);
}
