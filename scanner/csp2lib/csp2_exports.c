#include "csp2_abi.h"
#include "csp2_operations.h"

#define ENTRY(fn) ((csp2_entry)(fn))

__attribute__((visibility("default"))) const struct csp2_ordinal_table csp2OrdinalTable = {
    CSP2_ORDINAL_BASE,
    CSP2_ORDINAL_COUNT,
    {
        [CSP2_ORD_CLEAR_DATA - 1] = ENTRY(csp2ClearData),
        [CSP2_ORD_GET_CTS - 1] = ENTRY(csp2GetCTS),
        [CSP2_ORD_GET_DEVICE_ID - 1] = ENTRY(csp2GetDeviceId),
        [CSP2_ORD_GET_PACKET - 1] = ENTRY(csp2GetPacket),
        [CSP2_ORD_GET_PARAM - 1] = ENTRY(csp2GetParam),
        [CSP2_ORD_GET_SYSTEM_STATUS - 1] = ENTRY(csp2GetSystemStatus),
        [CSP2_ORD_INIT - 1] = ENTRY(csp2Init),
        [CSP2_ORD_POWER_DOWN - 1] = ENTRY(csp2PowerDown),
        [CSP2_ORD_READ_DATA - 1] = ENTRY(csp2ReadData),
        [CSP2_ORD_RESTORE - 1] = ENTRY(csp2Restore),
        [CSP2_ORD_SET_PARAM - 1] = ENTRY(csp2SetParam),
        [CSP2_ORD_WAKE_UP - 1] = ENTRY(csp2WakeUp),
    },
};
