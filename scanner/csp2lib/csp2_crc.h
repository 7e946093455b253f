#ifndef CSP2_CRC_H
#define CSP2_CRC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* CRC-16 of the scanner's frames: polynomial 0x8005 reflected (0xA001),
 * init 0xFFFF, final XOR 0xFFFF. It goes on the wire high byte first. */
uint16_t csp2_crc16(const uint8_t* data, size_t length);

#ifdef __cplusplus
}
#endif

#endif
