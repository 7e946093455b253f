#pragma once
#include "platform/uException.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// One entry of a folder listing.
struct TDirEntry {
    QString Name;             // the bytes as UTF-8, or as Windows-1252 when they are no valid UTF-8
    bool IsDirectory = false; // a directory, or a link to one
    QByteArray Raw;           // the name's bytes as the folder holds them; empty when not from a folder
};

// A file name's bytes as text: UTF-8 when they are valid UTF-8, else
// Windows-1252 (as an unzip or a Windows share writes them), which holds every
// byte, so that no name is lost in a lossy decode.
QString DecodeFileName(const QByteArray& raw);

// Whether a name matches a Windows file mask ("*.nvtmpl", "*.*"): "*" any run
// of characters, "?" one character, compared without regard to case; a mask
// ending in ".*" also matches names without a dot, so "*.*" matches every name.
bool MatchesFileMask(const QString& name, const QString& mask);

// The entries of a folder whose names match mask, of every kind (hidden ones
// included, "." and ".." left out), in the order a Windows file system lists
// them: by name compared after upper-casing, equal names then by their bytes.
// A folder that does not exist or cannot be read gives an empty list.
std::vector<TDirEntry> ListFolderOrEmpty(const QString& folder, const QString& mask);

class EDirListingError : public Exception {
public:
    using Exception::Exception;
};

// As ListFolderOrEmpty, but a folder that cannot be read throws EDirListingError.
std::vector<TDirEntry> ListFolderOrThrow(const QString& folder, const QString& mask);
// The same for a folder given as the bytes of its path.
std::vector<TDirEntry> ListFolderOrThrowAt(const QByteArray& folder, const QString& mask);

// The Windows listing order of two names (negative, zero, positive), from
// keys made once per name, for sorting many names.
struct TWindowsOrderKey {
    QString Upper;
    QByteArray Bytes;
};
TWindowsOrderKey WindowsOrderKey(const QString& name);
int CompareWindowsOrder(const TWindowsOrderKey& a, const TWindowsOrderKey& b);

// Whether the user may write the file or folder, as Windows' read-only
// attribute would tell: access(2) allows it and the mode has a write bit
// (root passes access(2) for everything, so the bits decide there).
bool UserMayWrite(const QString& path);
