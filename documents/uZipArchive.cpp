#include "documents/uZipArchive.h"
#include "documents/uZipFileSource.h"
#include "documents/uZipLibrary.h"
#include "platform/uCodePage.h"
#include "platform/uFileDescriptor.h"
#include "platform/uSharedLibrary.h"
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool IsAscii(const QByteArray& bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// libzip's own text is English: its error code is what the user can pass on.
QString LibraryErrorMessage(const QString& what, int error)
{
    return QCoreApplication::translate("TZipHelper", "%1 (libzip-Fehler %2).").arg(what).arg(error);
}

QString UnpackFailure(const QString& target, const QString& archive)
{
    return QCoreApplication::translate("TZipHelper", "%1 kann nicht aus dem Archiv %2 entpackt werden")
        .arg(target, archive);
}

// The owner of one entry opened for reading: closed with the object unless
// Close reported how the read ended.
class TZipEntryFile {
public:
    TZipEntryFile(zip_t* archive, zip_uint64_t index) : FFile(ZipLibrary().FopenIndex(archive, index, 0)) {}
    ~TZipEntryFile()
    {
        if (FFile)
            ZipLibrary().Fclose(FFile);
    }
    TZipEntryFile(const TZipEntryFile&) = delete;
    TZipEntryFile& operator=(const TZipEntryFile&) = delete;

    zip_file_t* Get() const { return FFile; }
    // The library's error code of the whole read (a checksum mismatch shows here); 0 when whole.
    int Close()
    {
        const int error = ZipLibrary().Fclose(FFile);
        FFile = nullptr;
        return error;
    }

private:
    zip_file_t* FFile;
};

// Names of files being unpacked; one that an interrupted run left behind is no order.
constexpr const char* UnpackTemporaryPrefix = ".nvunzip-";

// Checks one entry and gives the path it has inside the unpack folder.
TZipEntry CheckedEntry(const TZipHelper& zip, zip_uint64_t index)
{
    TZipEntry entry;
    entry.Index = index;
    zip.StoredName(index, entry.Text);
    const QString& text = entry.Text;
    const QString& archive = zip.Path();
    if (text.isEmpty())
        RefuseEntry(archive, text, QCoreApplication::translate("TZipHelper", "keinen Namen hat"));
    if (text.startsWith(u'/'))
        RefuseEntry(archive, text, QCoreApplication::translate("TZipHelper", "ein absoluter Pfad ist"));
    if (text.contains(u'\\'))
        RefuseEntry(archive, text,
                    QCoreApplication::translate("TZipHelper", "einen umgekehrten Schr\u00e4gstrich enth\u00e4lt"));
    if (text.size() >= 2 && text[1] == u':' && text[0].isLetter())
        RefuseEntry(archive, text, QCoreApplication::translate("TZipHelper", "ein Laufwerk nennt"));
    if (text.contains(QChar(0)))
        RefuseEntry(archive, text, QCoreApplication::translate("TZipHelper", "ein Nullzeichen enth\u00e4lt"));

    entry.IsDirectory = text.endsWith(u'/');
    const auto checkPart = [&](const QString& part) {
        if (part == u"..")
            RefuseEntry(archive, text, QCoreApplication::translate("TZipHelper", "aus dem Ordner hinausf\u00fchrt"));
        if (IsUnpackTemporary(part))
            RefuseEntry(
                archive, text,
                QCoreApplication::translate(
                    "TZipHelper",
                    "einen Namen tr\u00e4gt, den das Programm f\u00fcr seine eigenen tempor\u00e4ren Dateien vorbeh\u00e4lt"));
        return part != u".";
    };
    if (!text.contains(u'/')) {
        // Most entries are one name on the first level.
        if (checkPart(text))
            entry.Name = text;
    } else {
        QStringList parts;
        for (const QString& part : text.split(u'/', Qt::SkipEmptyParts))
            if (checkPart(part))
                parts.append(part);
        entry.Name = parts.join(u'/');
    }
    if (entry.Name.isEmpty())
        RefuseEntry(archive, text, QCoreApplication::translate("TZipHelper", "den Entpackordner selbst nennt"));

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (ZipLibrary().FileGetExternalAttributes(zip.Archive(), index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        const mode_t type = (attributes >> 16) & S_IFMT;
        if (type == S_IFLNK)
            RefuseEntry(archive, text,
                        QCoreApplication::translate("TZipHelper", "eine symbolische Verkn\u00fcpfung ist"));
        if (type == S_IFDIR)
            entry.IsDirectory = true;
        else if (type != 0 && type != S_IFREG)
            RefuseEntry(archive, text, QCoreApplication::translate("TZipHelper", "keine gew\u00f6hnliche Datei ist"));
    }

    zip_stat_t stat;
    ZipLibrary().StatInit(&stat);
    if (ZipLibrary().StatIndex(zip.Archive(), index, 0, &stat) != 0)
        zip.Fail(QCoreApplication::translate("TZipHelper", "Ein Eintrag des Archivs %1 kann nicht gelesen werden")
                     .arg(archive));
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        RefuseEntry(archive, text, QCoreApplication::translate("TZipHelper", "verschl\u00fcsselt ist"));
    if (stat.valid & ZIP_STAT_SIZE)
        entry.Size = stat.size;
    if (!entry.IsDirectory && entry.Size > zip_uint64_t(MaxOrderFileSize))
        RefuseEntry(archive, text,
                    QCoreApplication::translate(
                        "TZipHelper",
                        "entpackt %1 Byte gro\u00df w\u00e4re, mehr als die %2 Byte, die eine Auftragsdatei haben darf")
                        .arg(entry.Size)
                        .arg(MaxOrderFileSize));
    return entry;
}

} // namespace

QString UnpackFolderOf(const QString& archivePath)
{
    const qsizetype slash = archivePath.lastIndexOf(u'/');
    const QString directory = archivePath.left(slash + 1);
    const QString fileName = archivePath.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return directory + (dot >= 0 ? fileName.left(dot) : fileName) + QStringLiteral("._un");
}

void RefuseEntry(const QString& archive, const QString& entry, const QString& why)
{
    throw EZipError(QCoreApplication::translate(
                        "TZipHelper", "Das Archiv %1 enth\u00e4lt den Eintrag %2, der %3; es wurde nichts entpackt.")
                        .arg(archive, entry, why));
}

bool IsUnpackTemporary(const QString& name)
{
    return name.startsWith(QLatin1String(UnpackTemporaryPrefix));
}

TZipHelper::TZipHelper(const QString& path, int flags) : FPath(path)
{
    try {
        ZipLibrary(); // the first archive loads libzip
    } catch (const ESharedLibraryError& e) {
        throw EZipError(QCoreApplication::translate("TZipHelper", "Das Archiv %1 kann nicht ge\u00f6"
                                                                  "ffnet werden: %2")
                            .arg(path, e.Message()));
    }
    int error = 0;
    if (flags == ZIP_RDONLY) {
        // Opened here: a FIFO does not block the open, and what was read is
        // known by device and inode.
        TFileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!fd.IsOpen() || ::fstat(fd.Get(), &info) != 0)
            throw EZipError(QCoreApplication::translate("TZipHelper", "Das Archiv %1 kann nicht ge\u00f6"
                                                                      "ffnet werden: %2")
                                .arg(path, SystemErrorText(errno)));
        if (!S_ISREG(info.st_mode))
            throw EZipError(
                QCoreApplication::translate("TZipHelper", "Das Archiv %1 ist keine gew\u00f6hnliche Datei.").arg(path));
        FIdentity = {info.st_dev, info.st_ino};
        zip_error_t reason{};
        if (zip_source_t* source = ZipFileSource(std::move(fd), zip_uint64_t(info.st_size), &reason)) {
            FArchive = ZipLibrary().OpenFromSource(source, ZIP_RDONLY, &reason);
            if (!FArchive)
                ZipLibrary().SourceFree(source);
        }
        error = reason.zip_err;
        ZipLibrary().ErrorFini(&reason);
    } else {
        FArchive = ZipLibrary().Open(QFile::encodeName(path).constData(), flags, &error);
    }
    if (!FArchive)
        // libzip's own text is English: its error code is what the user can pass on.
        throw EZipError(QCoreApplication::translate("TZipHelper", "Das Archiv %1 kann nicht ge\u00f6"
                                                                  "ffnet werden (libzip-Fehler %2).")
                            .arg(path)
                            .arg(error));
}

zip_int64_t TZipHelper::Count() const
{
    return ZipLibrary().GetNumEntries(FArchive, 0);
}

bool TZipHelper::StillAtItsPath() const
{
    struct stat info {};
    return ::lstat(QFile::encodeName(FPath).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_dev == FIdentity.Device && info.st_ino == FIdentity.Inode;
}

TZipHelper::~TZipHelper()
{
    if (FArchive)
        ZipLibrary().Discard(FArchive);
}

void TZipHelper::Fail(const QString& what) const
{
    throw EZipError(LibraryErrorMessage(what, ZipLibrary().ErrorCodeZip(ZipLibrary().GetError(FArchive))));
}

TStoredName TZipHelper::StoredName(zip_uint64_t index, QString& text) const
{
    const char* raw = ZipLibrary().GetName(FArchive, index, ZIP_FL_ENC_RAW);
    if (!raw)
        Fail(QCoreApplication::translate("TZipHelper", "Ein Eintragsname des Archivs %1 kann nicht gelesen werden")
                 .arg(FPath));
    TStoredName name{QByteArray(raw), false};
    // Strict decoding leaves a flagged name as it is and converts any other;
    // an ASCII name reads the same either way.
    if (!IsAscii(name.Raw)) {
        const char* strict = ZipLibrary().GetName(FArchive, index, ZIP_FL_ENC_STRICT);
        name.Utf8 = strict && name.Raw == QByteArrayView(strict);
    }
    text = name.Utf8 ? QString::fromUtf8(name.Raw) : DecodeText(name.Raw, TCodePage::Dos850);
    return name;
}

void TZipHelper::ReadEntry(zip_uint64_t index, const QString& target,
                           const std::function<void(const char*, zip_int64_t)>& sink) const
{
    TZipEntryFile file(FArchive, index);
    if (!file.Get())
        Fail(QCoreApplication::translate("TZipHelper", "Ein Eintrag des Archivs %1 kann nicht gelesen werden")
                 .arg(FPath));
    char buffer[64 * 1024];
    qint64 total = 0;
    for (;;) {
        const zip_int64_t count = ZipLibrary().Fread(file.Get(), buffer, sizeof buffer);
        if (count < 0)
            throw EZipError(LibraryErrorMessage(UnpackFailure(target, FPath),
                                                ZipLibrary().ErrorCodeZip(ZipLibrary().FileGetError(file.Get()))));
        if (count == 0)
            break;
        total += count;
        if (total > MaxOrderFileSize)
            throw EZipError(QCoreApplication::translate("TZipHelper",
                                                        "Der Eintrag %1 des Archivs %2 ist entpackt gr\u00f6\u00df"
                                                        "er als %3 Byte, die "
                                                        "Grenze f\u00fcr eine Auftragsdatei.")
                                .arg(target, FPath)
                                .arg(MaxOrderFileSize));
        sink(buffer, count);
    }
    if (const int error = file.Close(); error != 0)
        throw EZipError(LibraryErrorMessage(UnpackFailure(target, FPath), error));
}

void TZipHelper::Close()
{
    if (ZipLibrary().Close(FArchive) != 0) {
        const int error = ZipLibrary().ErrorCodeZip(ZipLibrary().GetError(FArchive));
        ZipLibrary().Discard(FArchive);
        FArchive = nullptr;
        throw EZipError(LibraryErrorMessage(
            QCoreApplication::translate("TZipHelper", "Das Archiv %1 kann nicht geschrieben werden").arg(FPath),
            error));
    }
    FArchive = nullptr;
}

std::vector<TZipEntry> CheckedEntries(const TZipHelper& zip)
{
    const zip_int64_t count = zip.Count();
    if (count < 0)
        zip.Fail(QCoreApplication::translate("TZipHelper", "Das Archiv %1 kann nicht gelesen werden").arg(zip.Path()));
    std::vector<TZipEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    // Two entries that name the same file: unpacking would keep only one of them.
    QHash<QString, QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        entries.push_back(CheckedEntry(zip, static_cast<zip_uint64_t>(i)));
        const TZipEntry& entry = entries.back();
        const auto earlier = seen.constFind(entry.Name);
        if (earlier != seen.constEnd())
            RefuseEntry(
                zip.Path(), entry.Text,
                QCoreApplication::translate("TZipHelper", "dieselbe Datei nennt wie der Eintrag %1").arg(*earlier));
        seen.insert(entry.Name, entry.Text);
    }
    return entries;
}

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString ParentFolderOf(const QString& path)
{
    return path.left(path.lastIndexOf(u'/'));
}

mode_t FileTypeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & S_IFMT;
}
