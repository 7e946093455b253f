#pragma once
#include "platform/uDirListing.h"
#include "platform/uException.h"
#include <QString>
#include <memory>
#include <vector>

// A zip archive that cannot be read, unpacked or written; or one whose entries
// would land outside its unpack folder.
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

// Unpacks the archive into its unpack folder (created when missing; files
// already there stay, files of the same name are overwritten) and returns the
// folder. Every entry is checked first: a name that is absolute, holds "..",
// a backslash or a drive letter, a symbolic link, or anything else that would
// land outside the folder; two entries that name the same file ("a.xml" and
// "./a.xml"), an entry naming the folder itself (".") or using the names of
// the program's temporary files; an encrypted entry or one above
// MaxOrderFileSize: each fails the whole archive before anything is written,
// and so does a folder without room for the declared sizes. An archive the
// user may not write is refused before it is unpacked. When unpacking fails
// midway, what this call unpacked is removed again; files that were in the
// folder before stay as they were. Entry names without the zip UTF-8 flag are
// code page 850.
QString UnzipToFolder(const QString& archivePath);

// Whether a name in an unpack folder is a file that UnzipToFolder was still
// writing when it was cut off: neither an order nor part of a rebuilt archive.
bool IsUnpackTemporary(const QString& name);

// Writes the archive anew from its unpack folder and removes the folder;
// nothing is done when the folder does not exist. A folder holding only
// leftovers (HoldsOnlyLeftovers) takes the archive with it. Otherwise the new
// archive (every file and subfolder, names stored as in the old archive) is
// written beside the old one, checked to hold every file with its size,
// flushed, given its permissions and renamed over it; on failure the old
// archive and the folder stay as they were. New archives that an earlier,
// interrupted rebuild left beside the archive are removed first.
void RezipAndClean(const QString& archivePath);

// True when the folder holds nothing but the leftovers ".hs2" and "._un"
// (or nothing); those are then deleted. With any other entry nothing is
// deleted and the answer is false. Throws when the folder cannot be listed.
bool HoldsOnlyLeftovers(const QString& folder);

// An order archive read where it lies, without unpacking it: what
// UnzipToFolder would put into the unpack folder and the job then reads,
// and what RezipAndClean would then leave. The entries are checked as
// UnzipToFolder checks them, in the constructor. A folder that an earlier run
// left is read as well; its files count where the archive holds no entry of
// their name.
class TOrderArchive {
public:
    explicit TOrderArchive(const QString& archivePath);
    ~TOrderArchive();
    TOrderArchive(const TOrderArchive&) = delete;
    TOrderArchive& operator=(const TOrderArchive&) = delete;

    // The path of the unpack folder, which need not exist.
    const QString& UnpackFolder() const;
    // The names the unpack folder would list after unpacking, in the Windows
    // listing order (the program's temporary files left out).
    const std::vector<TDirEntry>& Listing() const;
    // The content of the listed name at position; false for a folder or a
    // file that cannot be opened. Throws on a damaged entry.
    bool Read(size_t position, QByteArray& content) const;
    // Leaves the installation as RezipAndClean would, writing only what
    // changes: the archive is rewritten only when an earlier run's unpack
    // folder adds files to it (its entries are then copied as stored), and
    // removed when it holds nothing; the unpack folder is removed.
    void Finish();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
