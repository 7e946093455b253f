#pragma once
#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

// Real zip archives for the tests, written with libzip.
struct TZipEntrySpec {
    QByteArray Name{};     // stored bytes of the name
    QByteArray Data{};     // content (link target for a symbolic link)
    bool Utf8Flag = false; // stored with the UTF-8 flag exactly when set
    bool Directory = false;
    bool Symlink = false;
    bool Uncompressed = false; // stored as it is rather than deflated
    bool Encrypted = false;    // traditional PKWARE encryption, password "secret"
};
void WriteZip(const QString& path, const std::vector<TZipEntrySpec>& entries);
// An archive without entries (the library will not write one).
void WriteEmptyZip(const QString& path);

// The central directory as stored: names and the UTF-8 flag (bit 11), read
// without the zip library.
struct TCentralEntry {
    QByteArray Name;
    bool Utf8Flag = false;
};
std::vector<TCentralEntry> CentralDirectory(const QByteArray& zipBytes);

// Stored name -> content of each file entry (directories map to "").
std::map<QByteArray, QByteArray> ZipContents(const QString& path);

// Stored name -> compression method (ZIP_CM_...) of each entry.
std::map<QByteArray, int> CompressionMethods(const QString& path);

// Random bytes that do not compress.
QByteArray Incompressible(int size, unsigned seed);
