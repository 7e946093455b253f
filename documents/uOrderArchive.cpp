#include "documents/uOrderArchive.h"
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>

namespace {

// Nothing already on disk may redirect a write: no link and no file where a
// folder is needed, no folder or link where a file goes.
void CheckTargets(const QString& archive, const QString& folder, const std::vector<TZipEntry>& entries)
{
    QSet<QString> files;
    for (const TZipEntry& entry : entries)
        if (!entry.IsDirectory)
            files.insert(entry.Name);
    for (const TZipEntry& entry : entries) {
        const QStringList parts = entry.Name.split(u'/');
        QString relative;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            relative += (i ? QStringLiteral("/") : QString()) + parts[i];
            const bool last = i == parts.size() - 1;
            const bool needsFolder = !last || entry.IsDirectory;
            if (needsFolder && files.contains(relative))
                RefuseEntry(
                    archive, entry.Name,
                    QCoreApplication::translate("TZipHelper", "einen Ordner braucht, wo das Archiv eine Datei hat"));
            const mode_t type = FileTypeOf(folder + u'/' + relative);
            if (type == S_IFLNK)
                RefuseEntry(archive, entry.Name,
                            QCoreApplication::translate(
                                "TZipHelper", "durch eine symbolische Verkn\u00fcpfung geschrieben w\u00fcrde"));
            if (type != 0 && needsFolder && type != S_IFDIR)
                RefuseEntry(archive, entry.Name,
                            QCoreApplication::translate("TZipHelper", "einen Ordner braucht, wo eine Datei liegt"));
            if (type != 0 && !needsFolder && type != S_IFREG)
                RefuseEntry(archive, entry.Name,
                            QCoreApplication::translate("TZipHelper", "etwas \u00fc"
                                                                      "berschriebe, das keine Datei ist"));
        }
    }
}

void CheckArchiveMayBeWritten(const QString& archivePath)
{
    const mode_t type = FileTypeOf(archivePath);
    if (type == S_IFLNK || type == S_IFDIR || !UserMayWrite(archivePath))
        throw EZipError(
            QCoreApplication::translate("TOrderArchive", "Das Archiv %1 ist schreibgesch\u00fctzt oder keine Datei")
                .arg(archivePath));
    if (!UserMayWrite(ParentFolderOf(archivePath)))
        throw EZipError(
            QCoreApplication::translate("TOrderArchive", "Der Ordner des Archivs %1 ist schreibgesch\u00fctzt")
                .arg(archivePath));
}

// The archive is opened only when a real run could rewrite it.
const QString& Writable(const QString& archivePath)
{
    CheckArchiveMayBeWritten(archivePath);
    return archivePath;
}

} // namespace

TOrderArchive::TOrderArchive(const QString& archivePath)
    : FArchive(archivePath),
      FFolder(UnpackFolderOf(archivePath)),
      FZip(Writable(archivePath), ZIP_RDONLY),
      FEntries(CheckedEntries(FZip))
{
    const mode_t folderType = FileTypeOf(FFolder);
    FFolderExists = folderType != 0;
    if (FFolderExists) {
        // An unpack folder must be a folder that nothing in it redirects.
        if (folderType != S_IFDIR)
            throw EZipError(QCoreApplication::translate(
                                "TOrderArchive", "Der Entpackordner %1 ist eine Verkn\u00fcpfung oder kein Ordner")
                                .arg(FFolder));
        CheckTargets(FArchive, FFolder, FEntries);
    }
    List();
}

// What the unpack folder would list after unpacking: the archive's names on
// its first level, and what an earlier run left beside them.
void TOrderArchive::List()
{
    struct TListed {
        TDirEntry Entry;
        qsizetype Source;
    };
    std::vector<TListed> listed;
    QHash<QString, size_t> positions;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const TZipEntry& entry = FEntries[i];
        const qsizetype slash = entry.Name.indexOf(u'/');
        const QString top = slash < 0 ? entry.Name : entry.Name.left(slash);
        const bool folder = slash >= 0 || entry.IsDirectory;
        const auto known = positions.constFind(top);
        if (known == positions.constEnd()) {
            positions.insert(top, listed.size());
            listed.push_back({{top, folder, {}}, folder ? -1 : qsizetype(i)});
        } else if (!folder) {
            listed[*known] = {{top, false, {}}, qsizetype(i)};
        }
    }
    if (FFolderExists) {
        for (const TDirEntry& entry : ListFolderOrThrow(FFolder, QStringLiteral("*.*")))
            if (!IsUnpackTemporary(entry.Name) && !positions.contains(entry.Name))
                listed.push_back({entry, -1});
    }
    // Sorted by keys made once per name, not at every comparison.
    std::vector<std::pair<TWindowsOrderKey, size_t>> order;
    order.reserve(listed.size());
    for (size_t i = 0; i < listed.size(); ++i)
        order.emplace_back(WindowsOrderKey(listed[i].Entry.Name), i);
    std::sort(order.begin(), order.end(),
              [](const auto& x, const auto& y) { return CompareWindowsOrder(x.first, y.first) < 0; });
    FListing.reserve(listed.size());
    FSources.reserve(listed.size());
    for (const auto& [key, i] : order) {
        FListing.push_back(listed[i].Entry);
        FSources.push_back(listed[i].Source);
    }
}

bool TOrderArchive::Read(size_t position, QByteArray& content, TFileRead* why, int* error) const
{
    content.truncate(0); // keeps its memory for the next entry
    if (FListing.at(position).IsDirectory)
        return false;
    const QString& name = FListing[position].Name;
    if (const qsizetype source = FSources[position]; source >= 0) {
        const TZipEntry& entry = FEntries[size_t(source)];
        content.reserve(qsizetype(entry.Size));
        FZip.ReadEntry(entry.Index, entry.Text,
                       [&](const char* data, zip_int64_t count) { content.append(data, qsizetype(count)); });
        return true;
    }
    const QString path = FFolder + u'/' + name;
    // By the bytes the folder holds: a name that is no valid UTF-8 is found too.
    const QByteArray raw = FListing[position].Raw.isEmpty() ? QFile::encodeName(name) : FListing[position].Raw;
    const TFileRead read = ReadRegularFileAt(QFile::encodeName(FFolder) + '/' + raw, content, error, MaxOrderFileSize);
    if (read == TFileRead::TooLarge)
        throw EZipError(QCoreApplication::translate("TOrderArchive",
                                                    "Die Datei %1 ist gr\u00f6\u00df"
                                                    "er als die %2 Byte, die eine Auftragsdatei haben darf")
                            .arg(path)
                            .arg(MaxOrderFileSize));
    if (why)
        *why = read;
    return read == TFileRead::Read;
}
