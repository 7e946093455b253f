/* The serial port under the library: device mapping, exclusive open in raw
 * 9600 8O1, bounded reads and writes, and the modem lines. */
#ifndef CSP2_SERIAL_H
#define CSP2_SERIAL_H

#include <stddef.h>
#include <stdint.h>
#include <termios.h>

struct csp2_port {
    int fd; /* -1 while closed */
    struct termios saved;
    int modem_lines;     /* 0 once the device said it has none (a pseudo-terminal) */
    char cts_file[4096]; /* stands in for CTS where there are no modem lines; empty: none */
};

/* The device of port index n (0 is COM1): the target of
 * $WINEPREFIX/dosdevices/com<n+1> when that link exists, else /dev/ttyS<n>. */
int csp2_port_device(int32_t index, char* path, size_t size);

/* Opens and takes the port for this process (TIOCEXCL and an exclusive
 * flock), raw 9600 8O1, no flow control, DTR and RTS raised. 0 or -1. */
int csp2_port_open(struct csp2_port* port, int32_t index);
void csp2_port_close(struct csp2_port* port);

int64_t csp2_now_ms(void);
void csp2_sleep_ms(int ms);

/* Writes all bytes within timeout_ms. 0 or -1. */
int csp2_port_write(struct csp2_port* port, const uint8_t* data, size_t length, int timeout_ms);
/* Reads one byte, waiting until deadline_ms (csp2_now_ms clock). 0 or -1. */
int csp2_port_read_byte(struct csp2_port* port, uint8_t* byte, int64_t deadline_ms);
void csp2_port_flush_input(struct csp2_port* port);

/* DTR low for 175 ms, then high, then 100 ms to settle. Nothing to do
 * without modem lines. */
void csp2_port_pulse_dtr(struct csp2_port* port);
/* 1 CTS up, 0 down (or no such line and no stand-in), -1 error. */
int csp2_port_cts(struct csp2_port* port);

#endif
