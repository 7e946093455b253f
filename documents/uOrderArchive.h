#pragma once
#include "documents/uZipArchive.h"
#include "platform/uDirListing.h"
#include "platform/uRegularFile.h"
#include <QString>
#include <vector>

// An order archive read where it lies, without unpacking it: what unpacking
// would put into the unpack folder, and what the job then reads there. The
// entries are checked in the constructor (CheckedEntries), and so is an
// unpack folder that an earlier run left: nothing in it may redirect a write.
// That folder's files count where the archive holds no entry of their name.
// An archive the user may not write is refused, since a real run rewrites it.
class TOrderArchive {
public:
    explicit TOrderArchive(const QString& archivePath);
    TOrderArchive(const TOrderArchive&) = delete;
    TOrderArchive& operator=(const TOrderArchive&) = delete;

    const QString& ArchivePath() const { return FArchive; }
    // The path of the unpack folder, which need not exist.
    const QString& UnpackFolder() const { return FFolder; }
    bool UnpackFolderExists() const { return FFolderExists; }
    const TZipHelper& Zip() const { return FZip; }
    const std::vector<TZipEntry>& Entries() const { return FEntries; }

    // The names the unpack folder would list after unpacking, in the Windows
    // listing order (the program's temporary files left out).
    const std::vector<TDirEntry>& Listing() const { return FListing; }
    // The content of the listed name at position; false for a folder or a
    // file of the unpack folder that is no regular file or cannot be read
    // (why and errno in *why and *error, when given). Throws on a damaged entry.
    bool Read(size_t position, QByteArray& content, TFileRead* why = nullptr, int* error = nullptr) const;

private:
    QString FArchive;
    QString FFolder;
    TZipHelper FZip;
    std::vector<TZipEntry> FEntries;
    bool FFolderExists = false;
    std::vector<TDirEntry> FListing;
    std::vector<qsizetype> FSources; // per listed name: its entry, or -1 for a file of the unpack folder

    void List();
};
