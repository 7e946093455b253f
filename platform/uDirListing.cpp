#include "platform/uDirListing.h"
#include "platform/uCodePage.h"
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool MatchFrom(const QString& name, qsizetype n, const QString& mask, qsizetype m)
{
    while (m < mask.size()) {
        const QChar c = mask[m];
        if (c == u'*') {
            while (m < mask.size() && mask[m] == u'*')
                ++m;
            if (m == mask.size())
                return true;
            for (qsizetype k = n; k <= name.size(); ++k)
                if (MatchFrom(name, k, mask, m))
                    return true;
            return false;
        }
        if (n == name.size())
            return false;
        if (c != u'?' && c.toCaseFolded() != name[n].toCaseFolded())
            return false;
        ++n;
        ++m;
    }
    return n == name.size();
}

// Upper case one UTF-16 unit at a time, as the file system's upcase table
// does: QString::toUpper would turn "\u00df" into "SS" and change the order.
QString UpcasedUnits(const QString& name)
{
    QString upper = name;
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}

} // namespace

bool MatchesFileMask(const QString& name, const QString& mask)
{
    if (MatchFrom(name, 0, mask, 0))
        return true;
    // "x.*" matches "x" as well.
    if (mask.endsWith(QStringLiteral(".*")) && !name.contains(u'.'))
        return MatchFrom(name, 0, mask.left(mask.size() - 2), 0);
    return false;
}

TWindowsOrderKey WindowsOrderKey(const QString& name)
{
    return {UpcasedUnits(name), QFile::encodeName(name)};
}

int CompareWindowsOrder(const TWindowsOrderKey& a, const TWindowsOrderKey& b)
{
    const int upper = QString::compare(a.Upper, b.Upper, Qt::CaseSensitive);
    if (upper != 0)
        return upper;
    return a.Bytes < b.Bytes ? -1 : (b.Bytes < a.Bytes ? 1 : 0);
}

QString DecodeFileName(const QByteArray& raw)
{
    return raw.isValidUtf8() ? QFile::decodeName(raw) : DecodeText(raw, TCodePage::Windows1252);
}

std::vector<TDirEntry> ListFolderOrThrow(const QString& folder, const QString& mask)
{
    return ListFolderOrThrowAt(QFile::encodeName(folder), mask);
}

std::vector<TDirEntry> ListFolderOrThrowAt(const QByteArray& folderBytes, const QString& mask)
{
    // Each entry with its sort keys, made once instead of at every comparison.
    struct TKeyed {
        TWindowsOrderKey Key;
        TDirEntry Entry;
    };
    std::vector<TKeyed> keyed;
    DIR* dir = ::opendir(folderBytes.constData());
    if (!dir)
        throw EDirListingError(QCoreApplication::translate("TDirListing", "Der Ordner %1 kann nicht gelesen werden: %2")
                                   .arg(DecodeFileName(folderBytes), QString::fromLocal8Bit(std::strerror(errno))));
    while (const dirent* item = ::readdir(dir)) {
        const QByteArray raw(item->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = DecodeFileName(raw);
        if (!MatchesFileMask(name, mask))
            continue;
        // The kind the folder tells saves a stat; a link or an unknown kind is looked up.
        bool isDirectory = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
            struct stat info {};
            const QByteArray path = folderBytes + '/' + raw;
            isDirectory = ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        keyed.push_back({WindowsOrderKey(name), {name, isDirectory, raw}});
    }
    ::closedir(dir);
    std::sort(keyed.begin(), keyed.end(),
              [](const TKeyed& x, const TKeyed& y) { return CompareWindowsOrder(x.Key, y.Key) < 0; });
    std::vector<TDirEntry> entries;
    entries.reserve(keyed.size());
    for (TKeyed& k : keyed)
        entries.push_back(std::move(k.Entry));
    return entries;
}

std::vector<TDirEntry> ListFolderOrEmpty(const QString& folder, const QString& mask)
{
    try {
        return ListFolderOrThrow(folder, mask);
    } catch (const EDirListingError&) {
        return {};
    }
}

bool UserMayWrite(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    struct stat info {};
    if (::stat(bytes.constData(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(bytes.constData(), W_OK) == 0;
}
