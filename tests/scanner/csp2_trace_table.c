/* Test builds of the scanner library: the same operations behind a table
 * whose entries write each call and its result to the file named by
 * CSP2_TRACE_FILE. With CSP2_WITHOUT_INIT the slot of csp2Init is empty. */
#include "scanner/csp2lib/csp2_abi.h"
#include "scanner/csp2lib/csp2_operations.h"
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

static void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

static void trace(const char* format, ...)
{
    const char* path = getenv("CSP2_TRACE_FILE");
    if (!path || !*path)
        return;
    FILE* file = fopen(path, "a");
    if (!file)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(file, format, args);
    va_end(args);
    fputc('\n', file);
    fclose(file);
}

static int32_t traceInit(int32_t port)
{
    const int32_t r = csp2Init(port);
    trace("csp2Init(%d)=%d", port, r);
    return r;
}

#define TRACE_VOID(name)                                                                                               \
    static int32_t trace##name(void)                                                                                   \
    {                                                                                                                  \
        const int32_t r = csp2##name();                                                                                \
        trace("csp2" #name "()=%d", r);                                                                                \
        return r;                                                                                                      \
    }

TRACE_VOID(Restore)
TRACE_VOID(WakeUp)
TRACE_VOID(ReadData)
TRACE_VOID(ClearData)
TRACE_VOID(PowerDown)
TRACE_VOID(GetSystemStatus)
TRACE_VOID(GetCTS)

static int32_t traceGetPacket(char* buffer, int32_t index, int32_t size)
{
    const int32_t r = csp2GetPacket(buffer, index, size);
    trace("csp2GetPacket(%s,%d,%d)=%d", buffer ? "buffer" : "null", index, size, r);
    return r;
}

static int32_t traceGetDeviceId(char* buffer, int32_t size)
{
    const int32_t r = csp2GetDeviceId(buffer, size);
    trace("csp2GetDeviceId(%d)=%d", size, r);
    return r;
}

static int32_t traceSetParam(int32_t param, char* value, int32_t length)
{
    const int32_t r = csp2SetParam(param, value, length);
    trace("csp2SetParam(%d,%d)=%d", param, length, r);
    return r;
}

static int32_t traceGetParam(int32_t param, char* buffer, int32_t size)
{
    const int32_t r = csp2GetParam(param, buffer, size);
    trace("csp2GetParam(%d,%d)=%d", param, size, r);
    return r;
}

#define ENTRY(fn) ((csp2_entry)(fn))

__attribute__((visibility("default"))) const struct csp2_ordinal_table csp2OrdinalTable = {
    CSP2_ORDINAL_BASE,
    CSP2_ORDINAL_COUNT,
    {
        [CSP2_ORD_CLEAR_DATA - 1] = ENTRY(traceClearData),
        [CSP2_ORD_GET_CTS - 1] = ENTRY(traceGetCTS),
        [CSP2_ORD_GET_DEVICE_ID - 1] = ENTRY(traceGetDeviceId),
        [CSP2_ORD_GET_PACKET - 1] = ENTRY(traceGetPacket),
        [CSP2_ORD_GET_PARAM - 1] = ENTRY(traceGetParam),
        [CSP2_ORD_GET_SYSTEM_STATUS - 1] = ENTRY(traceGetSystemStatus),
#ifndef CSP2_WITHOUT_INIT
        [CSP2_ORD_INIT - 1] = ENTRY(traceInit),
#endif
        [CSP2_ORD_POWER_DOWN - 1] = ENTRY(tracePowerDown),
        [CSP2_ORD_READ_DATA - 1] = ENTRY(traceReadData),
        [CSP2_ORD_RESTORE - 1] = ENTRY(traceRestore),
        [CSP2_ORD_SET_PARAM - 1] = ENTRY(traceSetParam),
        [CSP2_ORD_WAKE_UP - 1] = ENTRY(traceWakeUp),
    },
};

#ifdef CSP2_WITHOUT_INIT
/* Keeps the unused wrapper from warning. */
__attribute__((visibility("default"))) const csp2_entry csp2UnusedInit = ENTRY(traceInit);
#endif
