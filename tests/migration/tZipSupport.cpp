#include "tZipSupport.h"
#include "uTestSupport.h"
#include <QFile>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>

namespace {
quint32 Le(const QByteArray& b, qsizetype at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

void SetFlagBit(QByteArray& b, qsizetype at, bool on)
{
    const quint32 flags = on ? (Le(b, at, 2) | 0x0800) : (Le(b, at, 2) & ~0x0800u);
    b[at] = char(flags & 0xFF);
    b[at + 1] = char(flags >> 8);
}

// libzip flags every name that is valid UTF-8; each entry gets exactly the
// flag its spec asks for, in the central record and the local header.
void SetUtf8Flags(const QString& path, const std::vector<TZipEntrySpec>& entries)
{
    QByteArray zip = ReadFileBytes(path);
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return;
    qsizetype at = Le(zip, eocd + 16, 4);
    for (quint32 i = 0, count = Le(zip, eocd + 10, 2); i < count; ++i) {
        const quint32 nameLength = Le(zip, at + 28, 2);
        const QByteArray name = zip.mid(at + 46, nameLength);
        for (const TZipEntrySpec& e : entries) {
            if (e.Name == name || (e.Directory && e.Name + '/' == name)) {
                SetFlagBit(zip, at + 8, e.Utf8Flag);
                SetFlagBit(zip, Le(zip, at + 42, 4) + 6, e.Utf8Flag);
            }
        }
        at += 46 + nameLength + Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
    }
    WriteFileBytes(path, zip);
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
        if (e.Encrypted && zip_file_set_encryption(zip, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, "secret") != 0)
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
    QByteArray eocd("PK\x05\x06", 4);
    eocd.append(18, '\0');
    WriteFileBytes(path, eocd);
}


std::vector<TCentralEntry> CentralDirectory(const QByteArray& zip)
{
    std::vector<TCentralEntry> entries;
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return entries;
    const quint32 count = Le(zip, eocd + 10, 2);
    qsizetype at = Le(zip, eocd + 16, 4);
    for (quint32 i = 0; i < count; ++i) {
        if (Le(zip, at, 4) != 0x02014b50)
            break;
        const quint32 flags = Le(zip, at + 8, 2);
        const quint32 nameLength = Le(zip, at + 28, 2);
        const quint32 extraLength = Le(zip, at + 30, 2);
        const quint32 commentLength = Le(zip, at + 32, 2);
        entries.push_back({zip.mid(at + 46, nameLength), (flags & 0x0800) != 0});
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

std::map<QByteArray, QByteArray> ZipContents(const QString& path)
{
    std::map<QByteArray, QByteArray> contents;
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return contents;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        const QByteArray name(zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
        QByteArray data;
        if (zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0)) {
            char buffer[4096];
            zip_int64_t n;
            while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
                data.append(buffer, static_cast<qsizetype>(n));
            zip_fclose(file);
        }
        contents[name] = data;
    }
    zip_discard(zip);
    return contents;
}

std::map<QByteArray, int> CompressionMethods(const QString& path)
{
    std::map<QByteArray, int> methods;
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return methods;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) == 0)
            methods[QByteArray(zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW))] = stat.comp_method;
    }
    zip_discard(zip);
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
