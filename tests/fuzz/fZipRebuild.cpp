// The in-place reader and the rebuild on any archive: never a crash, and
// either the archive stays byte for byte as it was, or the rebuilt one keeps
// every old entry with its stored name, content and method, and takes in the
// file an earlier run left in the unpack folder.
#include "documents/uOrderArchive.h"
#include "documents/uZipRebuild.h"
#include "tests/support/uZipTestSupport.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QByteArray Left = "<order custid=\"9\"/>";

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QString customer = folder.path() + QStringLiteral("/4711");
    QDir(customer).removeRecursively();
    QDir().mkpath(customer + QStringLiteral("/de_orders._un"));
    const QString archive = customer + QStringLiteral("/de_orders.hs2");
    const QByteArray original(reinterpret_cast<const char*>(data), qsizetype(size));
    Write(archive, original);
    // Left by an earlier run: a rebuild must take it in.
    Write(customer + QStringLiteral("/de_orders._un/left-over.xml"), Left);

    try {
        const TOrderArchive reading(archive);
        QByteArray content;
        for (size_t i = 0; i < reading.Listing().size(); ++i)
            reading.Read(i, content);
        RezipAndClean(reading);
    } catch (const EZipError&) {
        if (Read(archive) != original)
            Fail("a refused archive was changed");
        if (Read(customer + QStringLiteral("/de_orders._un/left-over.xml")) != Left)
            Fail("the left-over order was lost");
        return 0;
    }
    if (QFile::exists(customer + QStringLiteral("/de_orders._un")))
        Fail("the unpack folder stayed after a rebuild");
    const QString before = folder.path() + QStringLiteral("/before.zip");
    Write(before, original);
    std::map<QByteArray, QByteArray> expected = ZipContents(before);
    std::map<QByteArray, int> methods = CompressionMethods(before);
    if (!expected.count("left-over.xml"))
        expected["left-over.xml"] = Left;
    const std::map<QByteArray, QByteArray> contents = ZipContents(archive);
    if (contents != expected)
        Fail("the rebuilt archive lost or changed an entry");
    const std::map<QByteArray, int> rebuilt = CompressionMethods(archive);
    // An empty entry has no data whose method could matter: the library
    // stores it as it is (a found case: "deflated", with no bytes at all).
    for (const auto& [name, method] : methods)
        if (rebuilt.count(name) && rebuilt.at(name) != method && !expected.at(name).isEmpty())
            Fail("an entry's method changed");
    return 0;
}
