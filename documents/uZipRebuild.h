#pragma once
#include "documents/uOrderArchive.h"
#include <QString>
#include <vector>

// True when the folder holds nothing but the leftovers ".hs2" and "._un"
// (or nothing); those are then deleted. With any other entry nothing is
// deleted and the answer is false. Throws when the folder cannot be listed.
bool HoldsOnlyLeftovers(const QString& folder);

// Packs the archive back and removes its unpack folder, writing only what
// changes: the archive is rewritten only when an earlier run's unpack folder
// adds files to it, and removed when it holds nothing. A rewritten archive
// keeps every entry as it is stored (name bytes, UTF-8 flag, compression);
// a new name is stored in code page 850, or in UTF-8 (flagged) when that code
// page cannot hold it. The new archive is written beside the old one, checked
// to hold every entry with its size, flushed, given the old one's permissions
// and renamed over it; on failure the old archive and the unpack folder stay
// as they were. New archives that an earlier, interrupted rebuild left beside
// the archive are removed first. A file system without room for the new
// archive is told before anything is written. A left-over file whose stored
// name the archive already holds goes in under a name that is free; those
// are returned.
struct TRenamedFile {
    QString Name;     // in the unpack folder
    QString StoredAs; // in the archive
};
std::vector<TRenamedFile> RezipAndClean(const TOrderArchive& archive);
