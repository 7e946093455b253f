#pragma once
#include "platform/uException.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <vector>
#include <zip.h>

// A zip archive that cannot be read or written; or one whose entries would
// land outside its unpack folder.
class EZipError : public Exception {
public:
    using Exception::Exception;
};

// The largest order file an archive entry may unpack to. An order is a few
// KB; an entry above this is no order but damage or an attack on the disk.
constexpr qint64 MaxOrderFileSize = 16 * 1024 * 1024;

// The archive's folder + its file name without the last extension + "._un"
// ("…/de_orders.hs2" gives "…/de_orders._un").
QString UnpackFolderOf(const QString& archivePath);

// Whether a name in an unpack folder is a file that an unpack was still
// writing when it was cut off: neither an order nor part of a rebuilt archive.
bool IsUnpackTemporary(const QString& name);

// How an entry name is stored: its bytes and whether the UTF-8 flag is set.
struct TStoredName {
    QByteArray Raw;
    bool Utf8 = false;
};

// One entry of an archive, checked to stay inside the unpack folder.
struct TZipEntry {
    zip_uint64_t Index = 0;
    QString Text; // the name as stored, decoded
    QString Name; // relative path, "/" separated, no trailing "/"
    bool IsDirectory = false;
    zip_uint64_t Size = 0; // as declared in the archive
};

// The owner of the zip library's archive handle: discarded with the object
// unless Close wrote it.
class TZipHelper {
public:
    TZipHelper(const QString& path, int flags);
    ~TZipHelper();
    TZipHelper(const TZipHelper&) = delete;
    TZipHelper& operator=(const TZipHelper&) = delete;

    zip_t* Archive() const { return FArchive; }
    const QString& Path() const { return FPath; }
    zip_int64_t Count() const;

    // Throws what happened with libzip's error code of the archive after it:
    // libzip's own texts are English.
    [[noreturn]] void Fail(const QString& what) const;

    // The stored name of an entry and its text: UTF-8 when flagged, else code page 850.
    TStoredName StoredName(zip_uint64_t index, QString& text) const;

    // Hands the whole content of one entry to sink in pieces; throws on a read
    // error, a checksum mismatch or more than MaxOrderFileSize bytes.
    void ReadEntry(zip_uint64_t index, const QString& target,
                   const std::function<void(const char*, zip_int64_t)>& sink) const;

    // Writes the archive; the handle is gone afterwards, whatever the outcome.
    void Close();

    // For an archive opened read-only: whether its path still names the file
    // that was opened (same device and inode), not one renamed over it since.
    bool StillAtItsPath() const;

private:
    struct TIdentity {
        dev_t Device = 0;
        ino_t Inode = 0;
    };
    QString FPath;
    zip_t* FArchive = nullptr;
    TIdentity FIdentity;
};

// Fails the archive for one of its entries: the archive, the entry's name, why.
[[noreturn]] void RefuseEntry(const QString& archive, const QString& entry, const QString& why);

// Every entry checked: a name that is absolute, holds "..", a backslash or a
// drive letter, a symbolic link or anything else that would land outside the
// unpack folder; two entries that name the same file ("a.xml" and "./a.xml"),
// an entry naming the folder itself (".") or using the names of the program's
// temporary files; an encrypted entry or one above MaxOrderFileSize: each
// fails the whole archive. Entry names without the zip UTF-8 flag are code
// page 850.
std::vector<TZipEntry> CheckedEntries(const TZipHelper& zip);

// What the zip units share about the disk.
QString SystemErrorText(int error);
QString ParentFolderOf(const QString& path);
// lstat of a path: 0 when it does not exist, else its type bits.
mode_t FileTypeOf(const QString& path);
