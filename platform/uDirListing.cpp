#include "platform/uDirListing.h"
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

int CompareWindowsOrder(const QString& a, const QString& b)
{
    const int upper = QString::compare(UpcasedUnits(a), UpcasedUnits(b), Qt::CaseSensitive);
    if (upper != 0)
        return upper;
    const QByteArray ba = QFile::encodeName(a);
    const QByteArray bb = QFile::encodeName(b);
    return ba < bb ? -1 : (bb < ba ? 1 : 0);
}

std::vector<TDirEntry> ReadFolder(const QString& folder, const QString& mask)
{
    std::vector<TDirEntry> entries;
    const QByteArray folderBytes = QFile::encodeName(folder);
    DIR* dir = ::opendir(folderBytes.constData());
    if (!dir)
        throw EDirListingError(QStringLiteral("Cannot list the folder '%1': %2")
                                   .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    while (const dirent* item = ::readdir(dir)) {
        const QByteArray raw(item->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QFile::decodeName(raw);
        if (!MatchesFileMask(name, mask))
            continue;
        struct stat info {};
        const QByteArray path = folderBytes + '/' + raw;
        const bool isDirectory = ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        entries.push_back({name, isDirectory});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const TDirEntry& x, const TDirEntry& y) { return CompareWindowsOrder(x.Name, y.Name) < 0; });
    return entries;
}

std::vector<TDirEntry> ListFolder(const QString& folder, const QString& mask)
{
    try {
        return ReadFolder(folder, mask);
    } catch (const EDirListingError&) {
        return {};
    }
}

QStringList ListFolderNames(const QString& folder, const QString& mask)
{
    QStringList names;
    for (const TDirEntry& entry : ListFolder(folder, mask))
        names.append(entry.Name);
    return names;
}

bool UserMayWrite(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    struct stat info {};
    if (::stat(bytes.constData(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(bytes.constData(), W_OK) == 0;
}
