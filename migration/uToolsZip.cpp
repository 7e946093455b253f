#include "uTools.h"
#include "uCodePage.h"
#include "uDirListing.h"
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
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
    QString Name;         // relative path, "/" separated, no trailing "/"
    bool IsDirectory = false;
    time_t MTime = 0;
    bool HasMTime = false;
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
        throw EZipError(QStringLiteral("%1 '%2': %3")
                            .arg(what, FPath, QString::fromLocal8Bit(zip_strerror(FArchive))));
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

    // Writes the whole content of one entry to fd; throws on a read error or a
    // checksum mismatch.
    void ExtractTo(zip_uint64_t index, int fd, const QString& target) const
    {
        zip_file_t* file = zip_fopen_index(FArchive, index, 0);
        if (!file)
            Fail(QStringLiteral("Cannot read an entry of"));
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const zip_int64_t count = zip_fread(file, buffer.data(), buffer.size());
            if (count < 0) {
                const QString reason = QString::fromLocal8Bit(zip_file_strerror(file));
                zip_fclose(file);
                throw EZipError(QStringLiteral("Cannot unpack '%1' from '%2': %3").arg(target, FPath, reason));
            }
            if (count == 0)
                break;
            for (zip_int64_t done = 0; done < count;) {
                const ssize_t written = ::write(fd, buffer.data() + done, static_cast<size_t>(count - done));
                if (written < 0) {
                    const int error = errno;
                    zip_fclose(file);
                    throw EZipError(QStringLiteral("Cannot write '%1': %2").arg(target, SystemError(error)));
                }
                done += written;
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
    QString text;
    zip.StoredName(index, text);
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

    TEntry entry;
    entry.Index = index;
    entry.IsDirectory = text.endsWith(u'/');
    QStringList parts;
    for (const QString& part : text.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..")
            Refuse(archive, text, QStringLiteral("leads out of the folder"));
        if (part != u".")
            parts.append(part);
    }
    entry.Name = parts.join(u'/');

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip.Archive(), index, 0, &system, &attributes) == 0
        && system == ZIP_OPSYS_UNIX) {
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
    if (zip_stat_index(zip.Archive(), index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_MTIME)) {
        entry.MTime = stat.mtime;
        entry.HasMTime = true;
    }
    return entry;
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

void MakeFolders(const QString& folder, const QString& relative)
{
    QString path = folder;
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        MakeFolder(path);
    }
}

QString ParentOf(const QString& path)
{
    return path.left(path.lastIndexOf(u'/'));
}

// Names of files being unpacked; one that an interrupted run left behind is no order.
constexpr const char* UnpackTemporaryPrefix = ".nvunzip-";

// Unpacks one file under a temporary name beside its target, then renames it
// over the target, so a failure never leaves a half-written file of that name.
void ExtractFile(const TZipHelper& zip, const TEntry& entry, const QString& target)
{
    QByteArray temporary = NativePath(ParentOf(target)) + '/' + UnpackTemporaryPrefix + "XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw EZipError(QStringLiteral("Cannot create a file beside '%1': %2").arg(target, SystemError(errno)));
    try {
        zip.ExtractTo(entry.Index, fd, target);
        ::fchmod(fd, 0644);
        if (entry.HasMTime) {
            const timespec times[2] = {{entry.MTime, 0}, {entry.MTime, 0}};
            ::futimens(fd, times);
        }
        if (::close(fd) != 0)
            throw EZipError(QStringLiteral("Cannot write '%1': %2").arg(target, SystemError(errno)));
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.constData());
        throw;
    }
    if (::rename(temporary.constData(), NativePath(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw EZipError(QStringLiteral("Cannot write '%1': %2").arg(target, SystemError(error)));
    }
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

quint32 LittleEndian(const char* bytes, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

bool ReadAt(int fd, off_t at, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t count = ::pread(fd, data, size, at);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        size -= static_cast<size_t>(count);
        at += count;
    }
    return true;
}

bool WriteAt(int fd, off_t at, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t count = ::pwrite(fd, data, size, at);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        size -= static_cast<size_t>(count);
        at += count;
    }
    return true;
}

enum class TDirectoryRead { Read, Zip64, Unreadable };

// The central directory of an archive. Archives with Zip64 records (more than
// 65535 entries or 4 GiB) are not read.
TDirectoryRead ReadCentralDirectory(int fd, std::vector<TCentralRecord>& records)
{
    records.clear();
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return TDirectoryRead::Unreadable;
    const off_t size = info.st_size;
    const off_t tailSize = std::min<off_t>(size, 22 + 0xFFFF);
    QByteArray tail(static_cast<qsizetype>(tailSize), '\0');
    if (!ReadAt(fd, size - tailSize, tail.data(), static_cast<size_t>(tailSize)))
        return TDirectoryRead::Unreadable;
    // The end record is the last one whose comment reaches the end of the file.
    qsizetype end = tail.size() - 22;
    while (end >= 0
           && (LittleEndian(tail.constData() + end, 4) != 0x06054b50
               || end + 22 + qsizetype(LittleEndian(tail.constData() + end + 20, 2)) != tail.size()))
        --end;
    if (end < 0)
        return TDirectoryRead::Unreadable;
    if (end >= 20 && LittleEndian(tail.constData() + end - 20, 4) == 0x07064b50)
        return TDirectoryRead::Zip64;
    const char* eocd = tail.constData() + end;
    const quint32 count = LittleEndian(eocd + 10, 2);
    const quint32 directorySize = LittleEndian(eocd + 12, 4);
    const quint32 directoryAt = LittleEndian(eocd + 16, 4);
    if (off_t(directoryAt) + off_t(directorySize) > size)
        return TDirectoryRead::Unreadable;
    QByteArray directory(static_cast<qsizetype>(directorySize), '\0');
    if (!ReadAt(fd, directoryAt, directory.data(), directorySize))
        return TDirectoryRead::Unreadable;
    qsizetype at = 0;
    for (quint32 i = 0; i < count; ++i) {
        if (at + 46 > directory.size())
            return TDirectoryRead::Unreadable;
        const char* record = directory.constData() + at;
        if (LittleEndian(record, 4) != 0x02014b50)
            return TDirectoryRead::Unreadable;
        const quint32 nameLength = LittleEndian(record + 28, 2);
        const qsizetype next = at + 46 + nameLength + LittleEndian(record + 30, 2) + LittleEndian(record + 32, 2);
        if (next > directory.size())
            return TDirectoryRead::Unreadable;
        records.push_back({off_t(directoryAt) + at, off_t(LittleEndian(record + 42, 4)),
                           directory.mid(at + 46, nameLength), static_cast<quint16>(LittleEndian(record + 8, 2))});
        at = next;
    }
    return TDirectoryRead::Read;
}

// Sets the UTF-8 flag of every entry named in wanted, in its central record and
// its local header. A Zip64 archive keeps the flags the library chose.
void SetNameFlags(int fd, const QString& path, const QHash<QByteArray, bool>& wanted)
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
        char local[30];
        if (!ReadAt(fd, record.LocalAt, local, sizeof local) || LittleEndian(local, 4) != 0x04034b50)
            throw EZipError(QStringLiteral("Cannot read back the new archive '%1'").arg(path));
        const auto flagged = [&](quint32 flags) {
            const quint16 value = *want ? quint16(flags | Utf8Flag) : quint16(flags & ~Utf8Flag);
            return std::array<char, 2>{char(value & 0xFF), char(value >> 8)};
        };
        const std::array<char, 2> localFlags = flagged(LittleEndian(local + 6, 2));
        const std::array<char, 2> centralFlags = flagged(record.Flags);
        if (!WriteAt(fd, record.LocalAt + 6, localFlags.data(), 2) || !WriteAt(fd, record.At + 8, centralFlags.data(), 2))
            throw EZipError(QStringLiteral("Cannot write the new archive '%1': %2").arg(path, SystemError(errno)));
    }
}

// What is to go into a rebuilt archive: folders and ordinary files, relative
// names, depth first in the Windows listing order.
struct TItem {
    QString Name;
    QString Path;
    bool IsDirectory = false;
};

void CollectItems(const QString& folder, const QString& prefix, std::vector<TItem>& items)
{
    for (const TDirEntry& entry : ReadFolder(folder, QStringLiteral("*.*"))) {
        const QString path = folder + u'/' + entry.Name;
        const QString name = prefix + entry.Name;
        const mode_t type = TypeOf(path);
        if (type == S_IFDIR) {
            items.push_back({name, path, true});
            CollectItems(path, name + u'/', items);
        } else if (type == S_IFREG && !IsUnpackTemporary(entry.Name)) {
            items.push_back({name, path, false});
        }
        // Links and special files never come out of an archive; they stay out of it.
    }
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
    // The flag as stored, also where the bytes alone cannot tell (ASCII names).
    const int fd = ::open(NativePath(archive).constData(), O_RDONLY);
    std::vector<TCentralRecord> records;
    if (fd >= 0 && ReadCentralDirectory(fd, records) == TDirectoryRead::Read) {
        QHash<QByteArray, bool> flags;
        for (const TCentralRecord& record : records)
            flags.insert(record.Name, (record.Flags & Utf8Flag) != 0);
        for (TStoredName& name : names)
            if (const auto flag = flags.constFind(name.Raw); flag != flags.constEnd())
                name.Utf8 = *flag;
    }
    if (fd >= 0)
        ::close(fd);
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
    const int fd = ::open(NativePath(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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

// Builds the new archive under a temporary name beside the old one and
// returns that name. Nothing of the old archive is touched.
QString WriteNewArchive(const QString& archive, const std::vector<TItem>& items)
{
    const QString directory = ParentOf(archive);
    const QString fileName = archive.mid(archive.lastIndexOf(u'/') + 1);
    QByteArray temporary = NativePath(directory) + "/." + NativePath(fileName) + ".new-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw EZipError(QStringLiteral("Cannot create a file beside '%1': %2").arg(archive, SystemError(errno)));
    ::close(fd);
    const QString temporaryPath = QFile::decodeName(temporary);
    try {
        const QHash<QString, TStoredName> stored = StoredNamesOf(archive);
        TZipHelper zip(temporaryPath, ZIP_CREATE | ZIP_TRUNCATE);
        QHash<QByteArray, bool> flags;
        for (const TItem& item : items) {
            TStoredName name = stored.contains(item.Name) ? stored.value(item.Name) : NewStoredName(item.Name);
            if (item.IsDirectory && !name.Raw.endsWith('/'))
                name.Raw += '/';
            // The bytes go in as they are; the flag is set afterwards (SetNameFlags).
            constexpr zip_flags_t encoding = ZIP_FL_ENC_GUESS;
            flags.insert(name.Raw, name.Utf8);
            if (item.IsDirectory) {
                if (zip_dir_add(zip.Archive(), name.Raw.constData(), encoding) < 0)
                    zip.Fail(QStringLiteral("Cannot add the folder '%1' to").arg(item.Name));
                continue;
            }
            zip_source_t* source = zip_source_file(zip.Archive(), NativePath(item.Path).constData(), 0, -1);
            if (!source)
                zip.Fail(QStringLiteral("Cannot add the file '%1' to").arg(item.Name));
            if (zip_file_add(zip.Archive(), name.Raw.constData(), source, ZIP_FL_OVERWRITE | encoding) < 0) {
                zip_source_free(source);
                zip.Fail(QStringLiteral("Cannot add the file '%1' to").arg(item.Name));
            }
        }
        zip.Close();

        const int out = ::open(temporary.constData(), O_RDWR);
        if (out < 0)
            throw EZipError(QStringLiteral("Cannot reopen the new archive '%1': %2").arg(temporaryPath, SystemError(errno)));
        try {
            SetNameFlags(out, temporaryPath, flags);
        } catch (...) {
            ::close(out);
            throw;
        }
        struct stat old {};
        const mode_t mode = ::stat(NativePath(archive).constData(), &old) == 0 ? (old.st_mode & 07777) : 0644;
        const bool written = ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
        const int error = errno;
        ::close(out);
        if (!written)
            throw EZipError(QStringLiteral("Cannot flush the new archive '%1': %2").arg(temporaryPath, SystemError(error)));
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    return temporaryPath;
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
    if (archiveType == S_IFLNK || archiveType == S_IFDIR || !UserMayWrite(archivePath))
        throw EZipError(QStringLiteral("The archive '%1' is read-only or no file").arg(archivePath));
    if (!UserMayWrite(ParentOf(archivePath)))
        throw EZipError(QStringLiteral("The folder of the archive '%1' is read-only").arg(archivePath));
    TZipHelper zip(archivePath, ZIP_RDONLY);
    std::vector<TEntry> entries;
    const zip_int64_t count = zip.Count();
    if (count < 0)
        zip.Fail(QStringLiteral("Cannot read"));
    for (zip_int64_t i = 0; i < count; ++i)
        entries.push_back(CheckedEntry(zip, static_cast<zip_uint64_t>(i)));
    const mode_t folderType = TypeOf(folder);
    if (folderType != 0 && folderType != S_IFDIR)
        throw EZipError(QStringLiteral("The unpack folder '%1' is a link or no folder").arg(folder));
    CheckTargets(archivePath, folder, entries);

    MakeFolder(folder);
    for (const TEntry& entry : entries) {
        if (entry.Name.isEmpty())
            continue;
        if (entry.IsDirectory) {
            MakeFolders(folder, entry.Name);
            continue;
        }
        MakeFolders(folder, ParentOf(QStringLiteral("/") + entry.Name).mid(1));
        ExtractFile(zip, entry, folder + u'/' + entry.Name);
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
    std::vector<TItem> items;
    if (!HoldsOnlyLeftovers(folder))
        CollectItems(folder, QString(), items);
    if (items.empty()) {
        // An archive that unpacked to nothing is not rebuilt.
        RemoveArchive(archivePath);
        SyncFolder(ParentOf(archivePath));
        RemoveTree(folder);
        return;
    }
    const QString temporary = WriteNewArchive(archivePath, items);
    if (::rename(NativePath(temporary).constData(), NativePath(archivePath).constData()) != 0) {
        const int error = errno;
        ::unlink(NativePath(temporary).constData());
        throw EZipError(QStringLiteral("Cannot replace the archive '%1': %2").arg(archivePath, SystemError(error)));
    }
    SyncFolder(ParentOf(archivePath));
    RemoveTree(folder);
}
