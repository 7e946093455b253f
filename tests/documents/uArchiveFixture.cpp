#include "tests/documents/uArchiveFixture.h"
#include "platform/uDirListing.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>

void ArchiveFixture::SetUp()
{
    ASSERT_TRUE(QDir().mkpath(Customer()));
}

QStringList ArchiveFixture::Tree() const
{
    QStringList all;
    std::function<void(const QString&, const QString&)> walk = [&](const QString& folder, const QString& prefix) {
        for (const TDirEntry& e : ListFolderOrEmpty(folder, QStringLiteral("*.*"))) {
            all.append(prefix + e.Name);
            if (e.IsDirectory && !QFileInfo(folder + u'/' + e.Name).isSymLink())
                walk(folder + u'/' + e.Name, prefix + e.Name + u'/');
        }
    };
    walk(Dir.path(), QString());
    return all;
}

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}
