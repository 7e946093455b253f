/* The twelve operations of the scanner library. Internal: the library
 * exports them only through its ordinal table. */
#ifndef CSP2_OPERATIONS_H
#define CSP2_OPERATIONS_H

#include <stdint.h>

int32_t csp2Init(int32_t port);
int32_t csp2Restore(void);
int32_t csp2WakeUp(void);
int32_t csp2ReadData(void);
int32_t csp2ClearData(void);
int32_t csp2PowerDown(void);
int32_t csp2GetPacket(char* buffer, int32_t index, int32_t size);
int32_t csp2GetDeviceId(char* buffer, int32_t size);
int32_t csp2GetSystemStatus(void);
int32_t csp2SetParam(int32_t param, char* value, int32_t length);
int32_t csp2GetParam(int32_t param, char* buffer, int32_t size);
int32_t csp2GetCTS(void);

#endif
