#include "server/uRandomBytes.h"
#include <cerrno>
#include <stdexcept>
#include <sys/random.h>

QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    qsizetype got = 0;
    while (got < count) {
        // Up to 256 bytes come whole; a signal may cut a call short.
        const ssize_t n = getrandom(bytes.data() + got, size_t(count - got), 0);
        if (n < 0 && errno != EINTR)
            throw std::runtime_error("the kernel gives no random bytes");
        if (n > 0)
            got += n;
    }
    return bytes;
}
