#include "documents/uZipRebuild.h"
#include "documents/uZipLibrary.h"
#include "platform/uCodePage.h"
#include "platform/uDirListing.h"
#include "platform/uFileDescriptor.h"
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray NativePath(const QString& path)
{
    return QFile::encodeName(path);
}

struct TZipSourceFree {
    void operator()(zip_source_t* source) const { ZipLibrary().SourceFree(source); }
};
using TZipSource = std::unique_ptr<zip_source_t, TZipSourceFree>;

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
        throw EZipError(
            QCoreApplication::translate("TZipRebuild",
                                        "Im Ordner %2 ist zu wenig Platz f\u00fcr %1: %3 Byte n\u00f6tig, %4 Byte frei")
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
constexpr qsizetype EndOffset = 8; // of the Zip64 end record, 8 bytes
} // namespace Zip64Locator

namespace Zip64End { // the Zip64 end of the central directory, all counts 8 bytes
constexpr quint32 Signature = 0x06064b50;
constexpr qsizetype Size = 56;
constexpr qsizetype EntryCount = 32;
constexpr qsizetype DirectorySize = 40;
constexpr qsizetype DirectoryOffset = 48;
} // namespace Zip64End

namespace Zip64Extra { // the extra field with the 8-byte values a 32-bit field could not hold
constexpr quint16 Id = 0x0001;
constexpr quint32 Escape = 0xFFFFFFFF; // a 32-bit field whose value is in the extra field
} // namespace Zip64Extra

namespace ZipCentral { // one entry's record in the central directory
constexpr quint32 Signature = 0x02014b50;
constexpr qsizetype Size = 46; // the name follows
constexpr qsizetype Flags = 8;
constexpr qsizetype CompressedSize = 20;
constexpr qsizetype UncompressedSize = 24;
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

quint64 Field64(const char* at)
{
    return qFromLittleEndian<quint64>(at);
}

// The local header offset of a record whose 32-bit field says it is in the
// Zip64 extra field: after the sizes that are escaped there too. -1 when absent.
qint64 Zip64LocalOffset(const char* record, const char* extra, quint16 extraLength)
{
    for (quint16 at = 0; at + 4 <= extraLength;) {
        const quint16 id = Field16(extra + at);
        const quint16 size = Field16(extra + at + 2);
        if (at + 4 + size > extraLength)
            return -1;
        if (id == Zip64Extra::Id) {
            quint16 skip = 0;
            if (Field32(record + ZipCentral::UncompressedSize) == Zip64Extra::Escape)
                skip += 8;
            if (Field32(record + ZipCentral::CompressedSize) == Zip64Extra::Escape)
                skip += 8;
            return skip + 8 <= size ? qint64(Field64(extra + at + 4 + skip)) : -1;
        }
        at += 4 + size;
    }
    return -1;
}

enum class TDirectoryRead { Read, Unreadable };

// The central directory of an archive, with Zip64 records too (more than
// 65535 entries or 4 GiB).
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
    const char* eocd = tail.constData() + end;
    quint64 count = Field16(eocd + ZipEnd::EntryCount);
    quint64 directorySize = Field32(eocd + ZipEnd::DirectorySize);
    quint64 directoryAt = Field32(eocd + ZipEnd::DirectoryOffset);
    if (end >= Zip64Locator::Size && Field32(eocd - Zip64Locator::Size) == Zip64Locator::Signature) {
        const quint64 zip64At = Field64(eocd - Zip64Locator::Size + Zip64Locator::EndOffset);
        char zip64[Zip64End::Size];
        if (zip64At > quint64(size) || fd.ReadFullAt(off_t(zip64At), zip64, sizeof zip64) != qint64(sizeof zip64) ||
            Field32(zip64) != Zip64End::Signature)
            return TDirectoryRead::Unreadable;
        count = Field64(zip64 + Zip64End::EntryCount);
        directorySize = Field64(zip64 + Zip64End::DirectorySize);
        directoryAt = Field64(zip64 + Zip64End::DirectoryOffset);
    }
    if (directoryAt > quint64(size) || directorySize > quint64(size) - directoryAt)
        return TDirectoryRead::Unreadable;
    QByteArray directory(static_cast<qsizetype>(directorySize), '\0');
    if (fd.ReadFullAt(off_t(directoryAt), directory.data(), qint64(directorySize)) != qint64(directorySize))
        return TDirectoryRead::Unreadable;
    qsizetype at = 0;
    for (quint64 i = 0; i < count; ++i) {
        if (at + ZipCentral::Size > directory.size())
            return TDirectoryRead::Unreadable;
        const char* record = directory.constData() + at;
        if (Field32(record) != ZipCentral::Signature)
            return TDirectoryRead::Unreadable;
        const quint16 nameLength = Field16(record + ZipCentral::NameLength);
        const quint16 extraLength = Field16(record + ZipCentral::ExtraLength);
        const qsizetype next =
            at + ZipCentral::Size + nameLength + extraLength + Field16(record + ZipCentral::CommentLength);
        if (next > directory.size())
            return TDirectoryRead::Unreadable;
        qint64 localAt = Field32(record + ZipCentral::LocalOffset);
        if (quint32(localAt) == Zip64Extra::Escape)
            localAt = Zip64LocalOffset(record, record + ZipCentral::Size + nameLength, extraLength);
        if (localAt < 0)
            return TDirectoryRead::Unreadable;
        records.push_back({off_t(directoryAt) + at, off_t(localAt), directory.mid(at + ZipCentral::Size, nameLength),
                           Field16(record + ZipCentral::Flags)});
        at = next;
    }
    return TDirectoryRead::Read;
}

// Sets the UTF-8 flag of every entry named in wanted, in its central record and
// its local header.
void SetNameFlags(const TFileDescriptor& fd, const QString& path, const QHash<QByteArray, bool>& wanted)
{
    std::vector<TCentralRecord> records;
    const TDirectoryRead read = ReadCentralDirectory(fd, records);
    if (read != TDirectoryRead::Read)
        throw EZipError(QCoreApplication::translate("TZipRebuild", "Das neue Archiv %1 kann nicht zur\u00fc"
                                                                   "ckgelesen werden")
                            .arg(path));
    for (const TCentralRecord& record : records) {
        const auto want = wanted.constFind(record.Name);
        if (want == wanted.constEnd() || ((record.Flags & Utf8Flag) != 0) == *want)
            continue;
        char local[ZipLocal::Size];
        if (fd.ReadFullAt(record.LocalAt, local, sizeof local) != qint64(sizeof local) ||
            Field32(local) != ZipLocal::Signature)
            throw EZipError(QCoreApplication::translate("TZipRebuild", "Das neue Archiv %1 kann nicht zur\u00fc"
                                                                       "ckgelesen werden")
                                .arg(path));
        const auto flagged = [&](quint16 flags) {
            std::array<char, 2> field;
            qToLittleEndian<quint16>(*want ? quint16(flags | Utf8Flag) : quint16(flags & ~Utf8Flag), field.data());
            return field;
        };
        const std::array<char, 2> localFlags = flagged(Field16(local + ZipLocal::Flags));
        const std::array<char, 2> centralFlags = flagged(record.Flags);
        if (!fd.WriteAllAt(record.LocalAt + ZipLocal::Flags, localFlags.data(), 2) ||
            !fd.WriteAllAt(record.At + ZipCentral::Flags, centralFlags.data(), 2))
            throw EZipError(
                QCoreApplication::translate("TZipRebuild", "Das neue Archiv %1 kann nicht geschrieben werden: %2")
                    .arg(path, SystemErrorText(errno)));
    }
}

// What is to go into a rebuilt archive: entries taken over from the old
// archive as they are stored, and the folders and ordinary files of the unpack
// folder with relative names, depth first in the Windows listing order.
struct TItem {
    QString Name;
    QByteArray Path; // the file or folder on disk, as its bytes; empty for an entry taken over
    bool IsDirectory = false;
    qint64 Size = 0;
    bool TakenOver = false;
    zip_uint64_t Index = 0; // in the old archive, for an entry taken over
    TStoredName Stored;     // for an entry taken over
};

TItem DiskItem(const QString& name, const QByteArray& path, bool isDirectory, qint64 size)
{
    TItem item;
    item.Name = name;
    item.Path = path;
    item.IsDirectory = isDirectory;
    item.Size = size;
    return item;
}

// Every file is found by the bytes of its name, so that one whose name is no
// valid UTF-8 is packed too and not removed with the folder.
void CollectItems(const QByteArray& folder, const QString& prefix, std::vector<TItem>& items)
{
    for (const TDirEntry& entry : ListFolderOrThrowAt(folder, QStringLiteral("*.*"))) {
        const QByteArray path = folder + '/' + entry.Raw;
        const QString name = prefix + entry.Name;
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0)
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

// A name that was not in the old archive: code page 850 as Windows zip tools
// write it, or UTF-8 (flagged) when the code page cannot hold it.
TStoredName NewStoredName(const QString& name)
{
    const QByteArray dos = EncodeText(name, TCodePage::Dos850);
    if (DecodeText(dos, TCodePage::Dos850) == name)
        return {dos, false};
    return {name.toUtf8(), true};
}

// A left-over file whose stored name an entry of the archive already has
// ("\u251c\u00ae.xml" in code page 850 is "\u00e9.xml" in UTF-8): the entry
// stays, and the file goes in under its UTF-8 name (flagged) or, when that is
// taken too, with " (2)", " (3)" ... before its extension.
TStoredName UnusedStoredName(const QString& name, const QSet<QByteArray>& used)
{
    TStoredName stored = NewStoredName(name);
    if (!used.contains(stored.Raw))
        return stored;
    stored = {name.toUtf8(), true};
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype cut = dot > slash + 1 ? dot : name.size();
    for (int n = 2; used.contains(stored.Raw); ++n)
        stored.Raw = (name.left(cut) + QStringLiteral(" (%1)").arg(n) + name.mid(cut)).toUtf8();
    return stored;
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
        throw EZipError(QCoreApplication::translate("TZipRebuild", "Der Ordner %1 kann nicht entfernt werden: %2")
                            .arg(folder, QString::fromLocal8Bit(error.message().c_str())));
}

void RemoveArchive(const QString& archive)
{
    if (::unlink(NativePath(archive).constData()) != 0 && errno != ENOENT)
        throw EZipError(QCoreApplication::translate("TZipRebuild", "Das Archiv %1 kann nicht gel\u00f6scht werden: %2")
                            .arg(archive, SystemErrorText(errno)));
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
    const QString folder = ParentFolderOf(archive);
    const QString prefix = QFile::decodeName(NewArchivePrefix(archive));
    for (const TDirEntry& entry : ListFolderOrEmpty(folder, QStringLiteral("*"))) {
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
        ZipLibrary().StatInit(&stat);
        const char* raw = ZipLibrary().GetName(zip.Archive(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
        whole = raw && ZipLibrary().StatIndex(zip.Archive(), zip_uint64_t(i), 0, &stat) == 0 &&
                (stat.valid & ZIP_STAT_SIZE);
        if (whole) {
            const auto want = expected.constFind(QByteArray(raw));
            whole = want != expected.constEnd() && *want == qint64(stat.size);
        }
    }
    if (!whole)
        throw EZipError(QCoreApplication::translate(
                            "TZipRebuild",
                            "Das neue Archiv %1 enth\u00e4lt nicht jeden Eintrag des alten Archivs und jede "
                            "Datei seines Entpackordners; das alte Archiv bleibt")
                            .arg(temporaryPath));
}

// Builds the new archive under a temporary name beside the old one and
// returns that name. Entries taken over are copied from source as they are
// stored (not inflated and deflated again). Nothing of the old archive is touched.
QString WriteNewArchive(const QString& archive, const std::vector<TItem>& items, zip_t* source)
{
    QByteArray temporary = NativePath(ParentFolderOf(archive)) + '/' + NewArchivePrefix(archive) + "XXXXXX";
    if (!TFileDescriptor(::mkstemp(temporary.data())).IsOpen())
        throw EZipError(QCoreApplication::translate("TZipRebuild", "Neben %1 kann keine Datei angelegt werden: %2")
                            .arg(archive, SystemErrorText(errno)));
    const QString temporaryPath = QFile::decodeName(temporary);
    try {
        TZipHelper zip(temporaryPath, ZIP_CREATE | ZIP_TRUNCATE);
        QHash<QByteArray, bool> flags;
        QHash<QByteArray, qint64> expected;
        for (const TItem& item : items) {
            TStoredName name = item.TakenOver              ? item.Stored
                               : item.Stored.Raw.isEmpty() ? NewStoredName(item.Name)
                                                           : item.Stored;
            if (item.IsDirectory && !item.TakenOver && !name.Raw.endsWith('/'))
                name.Raw += '/';
            // The bytes go in as they are; the flag is set afterwards (SetNameFlags).
            constexpr zip_flags_t encoding = ZIP_FL_ENC_GUESS;
            flags.insert(name.Raw, name.Utf8);
            expected.insert(name.Raw, item.IsDirectory && !item.TakenOver ? 0 : item.Size);
            if (item.IsDirectory && !item.TakenOver) {
                if (ZipLibrary().DirAdd(zip.Archive(), name.Raw.constData(), encoding) < 0)
                    zip.Fail(QCoreApplication::translate("TZipRebuild",
                                                         "Der Ordner %1 kann nicht in das Archiv %2 aufgenommen werden")
                                 .arg(item.Name, zip.Path()));
                continue;
            }
            // The source is ours until the archive takes it.
            TZipSource data(item.TakenOver ? ZipLibrary().SourceZip(zip.Archive(), source, item.Index, 0, 0, -1)
                                           : ZipLibrary().SourceFile(zip.Archive(), item.Path.constData(), 0, -1));
            if (!data)
                zip.Fail(QCoreApplication::translate("TZipRebuild",
                                                     "Die Datei %1 kann nicht in das Archiv %2 aufgenommen werden")
                             .arg(item.Name, zip.Path()));
            // Two items of one stored name fail here rather than one replacing the other.
            const zip_int64_t index = ZipLibrary().FileAdd(zip.Archive(), name.Raw.constData(), data.get(), encoding);
            if (index < 0)
                zip.Fail(QCoreApplication::translate("TZipRebuild",
                                                     "Die Datei %1 kann nicht in das Archiv %2 aufgenommen werden")
                             .arg(item.Name, zip.Path()));
            static_cast<void>(data.release());
            if (item.TakenOver) {
                // The method as stored too: left to the default, a stored entry would be deflated.
                zip_stat_t stat;
                ZipLibrary().StatInit(&stat);
                if (ZipLibrary().StatIndex(source, item.Index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_METHOD))
                    ZipLibrary().SetFileCompression(zip.Archive(), zip_uint64_t(index), stat.comp_method, 0);
                zip_uint8_t system = 0;
                zip_uint32_t attributes = 0;
                if (ZipLibrary().FileGetExternalAttributes(source, item.Index, 0, &system, &attributes) == 0)
                    ZipLibrary().FileSetExternalAttributes(zip.Archive(), zip_uint64_t(index), 0, system, attributes);
            }
        }
        zip.Close();
        CheckRebuilt(temporaryPath, expected);

        TFileDescriptor out(::open(temporary.constData(), O_RDWR | O_CLOEXEC));
        if (!out.IsOpen())
            throw EZipError(QCoreApplication::translate("TZipRebuild", "Das neue Archiv %1 kann nicht wieder ge\u00f6"
                                                                       "ffnet werden: %2")
                                .arg(temporaryPath, SystemErrorText(errno)));
        SetNameFlags(out, temporaryPath, flags);
        struct stat old {};
        const mode_t mode = ::stat(NativePath(archive).constData(), &old) == 0 ? (old.st_mode & 07777) : 0644;
        const bool written = ::fchmod(out.Get(), mode) == 0 && ::fsync(out.Get()) == 0 && out.Close();
        const int error = errno;
        if (!written)
            throw EZipError(
                QCoreApplication::translate(
                    "TZipRebuild", "Das neue Archiv %1 kann nicht auf den Datentr\u00e4ger geschrieben werden: %2")
                    .arg(temporaryPath, SystemErrorText(error)));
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
        throw EZipError(QCoreApplication::translate("TZipRebuild", "Das Archiv %1 kann nicht ersetzt werden: %2")
                            .arg(archive, SystemErrorText(error)));
    }
    SyncFolder(ParentFolderOf(archive));
}

// Nothing is replaced or removed when another program has put a file of its
// own at the archive's path since it was read: that one's orders would be lost.
void CheckStillTheArchiveRead(const TOrderArchive& archive)
{
    if (!archive.Zip().StillAtItsPath())
        throw EZipError(QCoreApplication::translate(
                            "TZipRebuild",
                            "Das Archiv %1 wurde w\u00e4hrend des Lesens durch eine andere Datei ersetzt; beide "
                            "bleiben, wie sie sind")
                            .arg(archive.ArchivePath()));
}

qint64 SizeOf(const QString& path)
{
    struct stat info {};
    return ::stat(NativePath(path).constData(), &info) == 0 ? qint64(info.st_size) : 0;
}

} // namespace

bool HoldsOnlyLeftovers(const QString& folder)
{
    const std::vector<TDirEntry> entries = ListFolderOrThrow(folder, QStringLiteral("*.*"));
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

std::vector<TRenamedFile> RezipAndClean(const TOrderArchive& archive)
{
    std::vector<TRenamedFile> renamed;
    SweepLeftovers(archive.ArchivePath());

    // Files of an earlier run's unpack folder that the archive does not hold
    // (unpacking would not have overwritten them) are packed in.
    std::vector<TItem> extras;
    if (archive.UnpackFolderExists() && !(archive.Entries().empty() && HoldsOnlyLeftovers(archive.UnpackFolder()))) {
        QSet<QString> held;
        for (const TZipEntry& entry : archive.Entries())
            for (qsizetype slash = 0; slash >= 0; slash = entry.Name.indexOf(u'/', slash + 1))
                held.insert(slash == 0 ? entry.Name : entry.Name.left(slash));
        std::vector<TItem> items;
        CollectItems(NativePath(archive.UnpackFolder()), QString(), items);
        for (TItem& item : items)
            if (!held.contains(item.Name))
                extras.push_back(std::move(item));
    }

    if (archive.Entries().empty() && extras.empty()) {
        // An archive without entries is not kept. The folder goes first: a run
        // cut off in between finds the archive and ends the job next time.
        CheckStillTheArchiveRead(archive);
        if (archive.UnpackFolderExists())
            RemoveTree(archive.UnpackFolder());
        RemoveArchive(archive.ArchivePath());
        SyncFolder(ParentFolderOf(archive.ArchivePath()));
        return renamed;
    }
    if (!extras.empty()) {
        const QHash<QByteArray, bool> flags = StoredFlagsOf(archive.ArchivePath());
        std::vector<TItem> items;
        items.reserve(archive.Entries().size() + extras.size());
        qint64 bytes = SizeOf(archive.ArchivePath());
        for (const TZipEntry& entry : archive.Entries()) {
            TItem item;
            item.Name = entry.Name;
            item.IsDirectory = entry.IsDirectory;
            item.Size = qint64(entry.Size);
            item.TakenOver = true;
            item.Index = entry.Index;
            QString text;
            item.Stored = archive.Zip().StoredName(entry.Index, text);
            if (const auto flag = flags.constFind(item.Stored.Raw); flag != flags.constEnd())
                item.Stored.Utf8 = *flag;
            items.push_back(std::move(item));
        }
        QSet<QByteArray> used;
        for (const TItem& item : items)
            used.insert(item.Stored.Raw);
        for (TItem& item : extras) {
            bytes += item.Size;
            const QByteArray plain = NewStoredName(item.Name).Raw;
            item.Stored = UnusedStoredName(item.Name, used);
            if (item.IsDirectory && !item.Stored.Raw.endsWith('/'))
                item.Stored.Raw += '/';
            used.insert(item.Stored.Raw);
            if (item.Stored.Raw != plain && !item.IsDirectory)
                renamed.push_back({item.Name, QString::fromUtf8(item.Stored.Raw)});
            items.push_back(std::move(item));
        }
        CheckRoom(ParentFolderOf(archive.ArchivePath()), bytes,
                  QCoreApplication::translate("TZipRebuild", "das neue Archiv %1").arg(archive.ArchivePath()));
        const QString written = WriteNewArchive(archive.ArchivePath(), items, archive.Zip().Archive());
        try {
            CheckStillTheArchiveRead(archive);
        } catch (...) {
            ::unlink(NativePath(written).constData());
            throw;
        }
        ReplaceArchive(archive.ArchivePath(), written);
    }
    if (archive.UnpackFolderExists())
        RemoveTree(archive.UnpackFolder());
    return renamed;
}
