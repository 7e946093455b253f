#include "platform/uFileDescriptor.h"
#include <cerrno>
#include <unistd.h>

namespace {

// Calls call(done) until size bytes are through, it moves nothing (the end of
// a file) or it fails other than by a signal: the bytes through, or -1.
template <typename TCall>
qint64 Repeated(qint64 size, TCall call)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = call(done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        done += count;
    }
    return done;
}

// A write that moves nothing would never end; it counts as an I/O error.
bool AllWritten(qint64 done, qint64 size)
{
    if (done == size)
        return true;
    if (done >= 0)
        errno = EIO;
    return false;
}

} // namespace

TFileDescriptor::~TFileDescriptor()
{
    Close();
}

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& other) noexcept
{
    if (this != &other) {
        Close();
        FFd = other.Release();
    }
    return *this;
}

int TFileDescriptor::Release() noexcept
{
    const int fd = FFd;
    FFd = -1;
    return fd;
}

bool TFileDescriptor::Close() noexcept
{
    if (FFd < 0)
        return true;
    // Not repeated on EINTR either: Linux has closed the descriptor by then.
    return ::close(Release()) == 0;
}

qint64 TFileDescriptor::ReadSome(char* data, qint64 size) const noexcept
{
    for (;;) {
        const ssize_t count = ::read(FFd, data, size_t(size));
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

qint64 TFileDescriptor::ReadFull(char* data, qint64 size) const noexcept
{
    return Repeated(size, [&](qint64 done) { return ::read(FFd, data + done, size_t(size - done)); });
}

bool TFileDescriptor::WriteAll(const char* data, qint64 size) const noexcept
{
    return AllWritten(Repeated(size, [&](qint64 done) { return ::write(FFd, data + done, size_t(size - done)); }),
                      size);
}

qint64 TFileDescriptor::ReadFullAt(off_t at, char* data, qint64 size) const noexcept
{
    return Repeated(size,
                    [&](qint64 done) { return ::pread(FFd, data + done, size_t(size - done), at + off_t(done)); });
}

bool TFileDescriptor::WriteAllAt(off_t at, const char* data, qint64 size) const noexcept
{
    return AllWritten(
        Repeated(size, [&](qint64 done) { return ::pwrite(FFd, data + done, size_t(size - done), at + off_t(done)); }),
        size);
}
