#define _GNU_SOURCE
#include "csp2_serial.h"
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* Names a file whose existence plays the CTS line on a port without modem
 * lines, so that attach detection can be exercised on a pseudo-terminal. */
static const char* const CtsFileVariable = "CSP2_CTS_FILE";

int64_t csp2_now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void csp2_sleep_ms(int ms)
{
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

int csp2_port_device(int32_t index, char* path, size_t size)
{
    if (index < 0)
        return -1;
    const char* prefix = getenv("WINEPREFIX");
    char prefixBuffer[4096];
    if (!prefix || !*prefix) {
        const char* home = getenv("HOME");
        if (!home)
            home = "";
        snprintf(prefixBuffer, sizeof prefixBuffer, "%s/.wine", home);
        prefix = prefixBuffer;
    }
    struct stat st;
    int n = snprintf(path, size, "%s/dosdevices/com%ld", prefix, (long)index + 1);
    if (n > 0 && (size_t)n < size && lstat(path, &st) == 0)
        return 0;
    n = snprintf(path, size, "/dev/ttyS%ld", (long)index);
    return (n > 0 && (size_t)n < size) ? 0 : -1;
}

static int unsupported(int error)
{
    return error == ENOTTY || error == EINVAL;
}

static int set_modem_lines(struct csp2_port* port, unsigned long request, int lines)
{
    if (!port->modem_lines)
        return 0;
    if (ioctl(port->fd, request, &lines) == 0)
        return 0;
    if (unsupported(errno)) {
        port->modem_lines = 0;
        return 0;
    }
    return -1;
}

int csp2_port_open(struct csp2_port* port, int32_t index)
{
    char path[4200];
    if (csp2_port_device(index, path, sizeof path) != 0)
        return -1;
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    /* Another program holding the port has a lock on it (or TIOCEXCL, which
     * root passes by): either way the port is not ours. */
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    ioctl(fd, TIOCEXCL);

    struct termios tio;
    if (tcgetattr(fd, &port->saved) != 0) {
        close(fd);
        return -1;
    }
    tio = port->saved;
    cfmakeraw(&tio);
    tio.c_cflag = CS8 | PARENB | PARODD | CREAD | CLOCAL;
    tio.c_iflag = INPCK | IGNPAR | IGNBRK; /* bad-parity bytes dropped: the CRC catches them */
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        close(fd);
        return -1;
    }
    tcflush(fd, TCIOFLUSH);

    port->fd = fd;
    port->modem_lines = 1;
    if (set_modem_lines(port, TIOCMBIS, TIOCM_DTR | TIOCM_RTS) != 0) {
        csp2_port_close(port);
        return -1;
    }
    const char* ctsFile = getenv(CtsFileVariable);
    snprintf(port->cts_file, sizeof port->cts_file, "%s", ctsFile ? ctsFile : "");
    return 0;
}

void csp2_port_close(struct csp2_port* port)
{
    if (port->fd < 0)
        return;
    tcsetattr(port->fd, TCSANOW, &port->saved);
    ioctl(port->fd, TIOCNXCL);
    close(port->fd); /* also drops the flock */
    port->fd = -1;
}

int csp2_port_write(struct csp2_port* port, const uint8_t* data, size_t length, int timeout_ms)
{
    const int64_t deadline = csp2_now_ms() + timeout_ms;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(port->fd, data + done, length - done);
        if (n > 0) {
            done += (size_t)n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        const int64_t left = deadline - csp2_now_ms();
        if (left <= 0)
            return -1;
        struct pollfd pfd = {port->fd, POLLOUT, 0};
        if (poll(&pfd, 1, (int)left) < 0 && errno != EINTR)
            return -1;
    }
    return 0;
}

int csp2_port_read_byte(struct csp2_port* port, uint8_t* byte, int64_t deadline_ms)
{
    for (;;) {
        const ssize_t n = read(port->fd, byte, 1);
        if (n == 1)
            return 0;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        const int64_t left = deadline_ms - csp2_now_ms();
        if (left <= 0)
            return -1;
        struct pollfd pfd = {port->fd, POLLIN, 0};
        const int r = poll(&pfd, 1, (int)left);
        if (r < 0 && errno != EINTR)
            return -1;
        if (r > 0 && (pfd.revents & (POLLERR | POLLNVAL)))
            return -1;
        if (r > 0 && (pfd.revents & POLLHUP) && !(pfd.revents & POLLIN))
            return -1;
    }
}

void csp2_port_flush_input(struct csp2_port* port)
{
    tcflush(port->fd, TCIFLUSH);
}

void csp2_port_pulse_dtr(struct csp2_port* port)
{
    if (!port->modem_lines)
        return;
    if (set_modem_lines(port, TIOCMBIC, TIOCM_DTR) != 0 || !port->modem_lines)
        return;
    csp2_sleep_ms(175);
    set_modem_lines(port, TIOCMBIS, TIOCM_DTR);
    csp2_sleep_ms(100);
}

int csp2_port_cts(struct csp2_port* port)
{
    if (port->modem_lines) {
        int lines = 0;
        if (ioctl(port->fd, TIOCMGET, &lines) == 0)
            return (lines & TIOCM_CTS) ? 1 : 0;
        if (!unsupported(errno))
            return -1;
        port->modem_lines = 0;
    }
    if (port->cts_file[0])
        return access(port->cts_file, F_OK) == 0 ? 1 : 0;
    return 0;
}
