#include "tests/support/uZipTestSupport.h"
#include "tests/support/uTestSupport.h"
#include <QFile>
#include <QHash>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>

namespace {

// The zip records read here, with the offsets of their fields (little-endian).
const QByteArray EndSignature("PK\x05\x06", 4);
constexpr qsizetype EndSize = 22;
constexpr qsizetype EndEntryCount = 10;
constexpr qsizetype EndDirectoryOffset = 16;

constexpr quint32 CentralSignature = 0x02014b50;
constexpr qsizetype CentralSize = 46; // the name follows
constexpr qsizetype CentralFlags = 8;
constexpr qsizetype CentralNameLength = 28;
constexpr qsizetype CentralExtraLength = 30;
constexpr qsizetype CentralCommentLength = 32;
constexpr qsizetype CentralLocalOffset = 42;

constexpr qsizetype LocalFlags = 6;

constexpr quint16 Utf8Flag = 0x0800;

quint16 Le16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 Le32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

void SetFlagBit(QByteArray& b, qsizetype at, bool on)
{
    const quint16 flags = on ? quint16(Le16(b, at) | Utf8Flag) : quint16(Le16(b, at) & ~Utf8Flag);
    qToLittleEndian<quint16>(flags, b.data() + at);
}

// libzip flags every name that is valid UTF-8; each entry gets exactly the
// flag its spec asks for, in the central record and the local header.
void SetUtf8Flags(const QString& path, const std::vector<TZipEntrySpec>& entries)
{
    QByteArray zip = ReadFileBytes(path);
    const qsizetype eocd = zip.lastIndexOf(EndSignature);
    if (eocd < 0)
        return;
    // The flag each stored name gets, looked up once per record (archives of many entries).
    QHash<QByteArray, bool> flags;
    for (const TZipEntrySpec& e : entries) {
        flags.insert(e.Name, e.Utf8Flag);
        if (e.Directory)
            flags.insert(e.Name + '/', e.Utf8Flag);
    }
    qsizetype at = Le32(zip, eocd + EndDirectoryOffset);
    for (quint32 i = 0, count = Le16(zip, eocd + EndEntryCount); i < count; ++i) {
        const quint16 nameLength = Le16(zip, at + CentralNameLength);
        const QByteArray name = zip.mid(at + CentralSize, nameLength);
        if (const auto flag = flags.constFind(name); flag != flags.constEnd()) {
            SetFlagBit(zip, at + CentralFlags, *flag);
            SetFlagBit(zip, Le32(zip, at + CentralLocalOffset) + LocalFlags, *flag);
        }
        at += CentralSize + nameLength + Le16(zip, at + CentralExtraLength) + Le16(zip, at + CentralCommentLength);
    }
    WriteFileBytes(path, zip);
}

// Calls visit(zip, index) for each entry of the archive at path, opened for reading.
void ForEachEntry(const QString& path, const std::function<void(zip_t*, zip_uint64_t)>& visit)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        visit(zip, static_cast<zip_uint64_t>(i));
    zip_discard(zip);
}

} // namespace

void WriteZip(const QString& path, const std::vector<TZipEntrySpec>& entries)
{
    QFile::remove(path);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("zip_open failed");
    for (const TZipEntrySpec& e : entries) {
        const zip_flags_t encoding = e.Utf8Flag ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS;
        zip_int64_t index;
        if (e.Directory) {
            index = zip_dir_add(zip, e.Name.constData(), encoding);
        } else {
            // libzip reads the data only in zip_close and frees the copy then.
            void* copy = malloc(static_cast<size_t>(e.Data.size()) + 1);
            memcpy(copy, e.Data.constData(), static_cast<size_t>(e.Data.size()));
            zip_source_t* source = zip_source_buffer(zip, copy, static_cast<zip_uint64_t>(e.Data.size()), 1);
            index = zip_file_add(zip, e.Name.constData(), source, encoding | ZIP_FL_OVERWRITE);
        }
        if (index < 0)
            throw std::runtime_error(zip_strerror(zip));
        if (e.Uncompressed && zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0)
            throw std::runtime_error(zip_strerror(zip));
        if (e.Encrypted &&
            zip_file_set_encryption(zip, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, "secret") != 0)
            throw std::runtime_error(zip_strerror(zip));
        if (e.Symlink)
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    if (zip_close(zip) != 0)
        throw std::runtime_error(zip_strerror(zip));
    SetUtf8Flags(path, entries);
}

void WriteEmptyZip(const QString& path)
{
    QByteArray eocd = EndSignature;
    eocd.append(EndSize - EndSignature.size(), '\0');
    WriteFileBytes(path, eocd);
}

std::vector<TCentralEntry> CentralDirectory(const QByteArray& zip)
{
    std::vector<TCentralEntry> entries;
    const qsizetype eocd = zip.lastIndexOf(EndSignature);
    if (eocd < 0)
        return entries;
    const quint16 count = Le16(zip, eocd + EndEntryCount);
    qsizetype at = Le32(zip, eocd + EndDirectoryOffset);
    for (quint32 i = 0; i < count; ++i) {
        if (Le32(zip, at) != CentralSignature)
            break;
        const quint16 flags = Le16(zip, at + CentralFlags);
        const quint16 nameLength = Le16(zip, at + CentralNameLength);
        const quint16 extraLength = Le16(zip, at + CentralExtraLength);
        const quint16 commentLength = Le16(zip, at + CentralCommentLength);
        entries.push_back({zip.mid(at + CentralSize, nameLength), (flags & Utf8Flag) != 0});
        at += CentralSize + nameLength + extraLength + commentLength;
    }
    return entries;
}

std::map<QByteArray, QByteArray> ZipContents(const QString& path)
{
    std::map<QByteArray, QByteArray> contents;
    ForEachEntry(path, [&](zip_t* zip, zip_uint64_t i) {
        const QByteArray name(zip_get_name(zip, i, ZIP_FL_ENC_RAW));
        QByteArray data;
        if (zip_file_t* file = zip_fopen_index(zip, i, 0)) {
            char buffer[4096];
            zip_int64_t n;
            while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
                data.append(buffer, static_cast<qsizetype>(n));
            zip_fclose(file);
        }
        contents[name] = data;
    });
    return contents;
}

std::map<QByteArray, int> CompressionMethods(const QString& path)
{
    std::map<QByteArray, int> methods;
    ForEachEntry(path, [&](zip_t* zip, zip_uint64_t i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, i, ZIP_FL_ENC_RAW, &stat) == 0)
            methods[QByteArray(zip_get_name(zip, i, ZIP_FL_ENC_RAW))] = stat.comp_method;
    });
    return methods;
}

QByteArray Incompressible(int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}
