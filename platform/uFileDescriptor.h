#pragma once
#include <QtGlobal>
#include <sys/types.h>

// The one owner of an open file descriptor: it is closed exactly once, by
// Close or by the destructor. The read and write loops repeat what a signal
// interrupted and continue after a short write; on failure errno says why.
class TFileDescriptor {
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd) noexcept : FFd(fd) {}
    ~TFileDescriptor();
    TFileDescriptor(TFileDescriptor&& other) noexcept : FFd(other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    // -1 when nothing is open.
    int Get() const noexcept { return FFd; }
    bool IsOpen() const noexcept { return FFd >= 0; }
    // Gives the descriptor up without closing it.
    int Release() noexcept;
    // Closes the descriptor; false (with errno) when close reports an error.
    // The number is given up either way: the kernel has freed it, and closing
    // it again could close what another thread has opened since.
    bool Close() noexcept;

    // Reads until size bytes are in or the file ends: the count, or -1.
    qint64 ReadFull(char* data, qint64 size) const noexcept;
    // One read that a signal does not cut short: the count (0 at the end), or -1.
    qint64 ReadSome(char* data, qint64 size) const noexcept;
    bool WriteAll(const char* data, qint64 size) const noexcept;
    // The same at an offset, leaving the file position as it is.
    qint64 ReadFullAt(off_t at, char* data, qint64 size) const noexcept;
    bool WriteAllAt(off_t at, const char* data, qint64 size) const noexcept;

private:
    int FFd = -1;
};
