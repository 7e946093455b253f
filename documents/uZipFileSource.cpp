#include "documents/uZipFileSource.h"
#include "documents/uZipLibrary.h"
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

class TBlockReader {
public:
    TBlockReader(TFileDescriptor fd, zip_uint64_t size) : FFd(std::move(fd)), FSize(size) {}

    zip_int64_t Command(void* data, zip_uint64_t length, zip_source_cmd_t command);

private:
    TFileDescriptor FFd;
    zip_uint64_t FSize;
    zip_uint64_t FOffset = 0; // the read position
    zip_uint64_t FBlockStart = 0;
    zip_uint64_t FBlockSize = 0; // bytes of the file in FBlock
    int FError = ZIP_ER_OK;
    int FSystemError = 0;
    std::array<char, 64 * 1024> FBlock;

    zip_int64_t Fail(int error, int systemError)
    {
        FError = error;
        FSystemError = systemError;
        return -1;
    }
    zip_int64_t Read(char* out, zip_uint64_t count);
    zip_int64_t Seek(const zip_source_args_seek_t& args);
};

// Never past the size the file had when it was opened, as libzip's own file
// source; a file that has become shorter gives a short read.
zip_int64_t TBlockReader::Read(char* out, zip_uint64_t count)
{
    count = std::min(count, FSize - std::min(FOffset, FSize));
    zip_uint64_t done = 0;
    while (done < count) {
        const zip_uint64_t at = FOffset + done;
        if (at >= FBlockStart && at < FBlockStart + FBlockSize) {
            const zip_uint64_t part = std::min(count - done, FBlockStart + FBlockSize - at);
            std::memcpy(out + done, FBlock.data() + (at - FBlockStart), part);
            done += part;
            continue;
        }
        const qint64 got = FFd.ReadFullAt(off_t(at), FBlock.data(), qint64(FBlock.size()));
        if (got < 0)
            return Fail(ZIP_ER_READ, errno);
        FBlockStart = at;
        FBlockSize = zip_uint64_t(got);
        if (got == 0)
            break;
    }
    FOffset += done;
    return zip_int64_t(done);
}

zip_int64_t TBlockReader::Seek(const zip_source_args_seek_t& args)
{
    zip_uint64_t base = 0;
    switch (args.whence) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = FOffset;
        break;
    case SEEK_END:
        base = FSize;
        break;
    default:
        return Fail(ZIP_ER_INVAL, 0);
    }
    // Within the file only, as the file source does.
    if ((args.offset < 0 && zip_uint64_t(-(args.offset + 1)) >= base) ||
        (args.offset > 0 && zip_uint64_t(args.offset) > FSize - base))
        return Fail(ZIP_ER_INVAL, 0);
    FOffset = base + zip_uint64_t(args.offset);
    return 0;
}

zip_int64_t TBlockReader::Command(void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_OPEN:
        FOffset = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return Read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t))
            return Fail(ZIP_ER_INVAL, 0);
        auto* stat = static_cast<zip_stat_t*>(data);
        ZipLibrary().StatInit(stat);
        stat->size = FSize;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: {
        if (length < 2 * sizeof(int))
            return -1;
        int* error = static_cast<int*>(data);
        error[0] = FError;
        error[1] = FSystemError;
        return 2 * sizeof(int);
    }
    case ZIP_SOURCE_SEEK:
        if (length < sizeof(zip_source_args_seek_t))
            return Fail(ZIP_ER_INVAL, 0);
        return Seek(*static_cast<const zip_source_args_seek_t*>(data));
    case ZIP_SOURCE_TELL:
        return zip_int64_t(FOffset);
    case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0; // an empty file is no archive, as with the file source
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
    default:
        return Fail(ZIP_ER_OPNOTSUPP, 0);
    }
}

zip_int64_t Call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* reader = static_cast<TBlockReader*>(state);
    if (command == ZIP_SOURCE_FREE) {
        delete reader;
        return 0;
    }
    return reader->Command(data, length, command);
}

} // namespace

zip_source_t* ZipFileSource(TFileDescriptor fd, zip_uint64_t size, zip_error_t* error)
{
    auto reader = std::make_unique<TBlockReader>(std::move(fd), size);
    zip_source_t* source = ZipLibrary().SourceFunctionCreate(Call, reader.get(), error);
    if (source)
        static_cast<void>(reader.release()); // freed by the source
    return source;
}
