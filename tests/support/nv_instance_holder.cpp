// Plays a running offline application for tests: creates a file of its own in
// the given folder, holds an exclusive lock on it and says "ready". The lock
// goes when stdin reaches EOF (the file is removed then) or the process is
// killed (the file stays, stale).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: nv_instance_holder <folder>\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    std::string name = std::string(argv[1]) + "/instance-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        std::fprintf(stderr, "nv_instance_holder: %s: %s\n", name.c_str(), std::strerror(errno));
        return 1;
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);

    char buffer[256];
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    ::unlink(name.c_str());
    ::close(fd);
    return 0;
}
