/* The C interface of the scanner library: result codes, ordinals and the one
 * exported table of entry points. ELF has no ordinals, so the library exports
 * a table indexed by ordinal (base 1); an empty slot is a missing ordinal.
 * Shared by the library and by the program's binding. */
#ifndef CSP2_ABI_H
#define CSP2_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the operations. */
#define CSP2_STATUS_OK 0
#define CSP2_COMMUNICATIONS_ERROR (-1)
#define CSP2_BAD_PARAM (-2)
#define CSP2_SETUP_ERROR (-3)
#define CSP2_INVALID_COMMAND_NUMBER (-4)
#define CSP2_COMMAND_LRC_ERROR (-7)
#define CSP2_RECEIVED_CHARACTER_ERROR (-8)
#define CSP2_GENERAL_ERROR (-9)
/* csp2GetSystemStatus before a scanner has answered. */
#define CSP2_NO_SYSTEM_STATUS (-1)

/* Ordinals of the twelve operations. */
#define CSP2_ORD_CLEAR_DATA 1
#define CSP2_ORD_GET_CTS 4
#define CSP2_ORD_GET_DEVICE_ID 7
#define CSP2_ORD_GET_PACKET 9
#define CSP2_ORD_GET_PARAM 10
#define CSP2_ORD_GET_SYSTEM_STATUS 15
#define CSP2_ORD_INIT 17
#define CSP2_ORD_POWER_DOWN 19
#define CSP2_ORD_READ_DATA 20
#define CSP2_ORD_RESTORE 22
#define CSP2_ORD_SET_PARAM 27
#define CSP2_ORD_WAKE_UP 33

#define CSP2_ORDINAL_BASE 1
#define CSP2_ORDINAL_COUNT 33

/* Signatures of the entry points. */
typedef int32_t (*csp2_init_fn)(int32_t port);
typedef int32_t (*csp2_void_fn)(void);
typedef int32_t (*csp2_get_packet_fn)(char* buffer, int32_t index, int32_t size);
typedef int32_t (*csp2_get_device_id_fn)(char* buffer, int32_t size);
typedef int32_t (*csp2_set_param_fn)(int32_t param, char* value, int32_t length);
typedef int32_t (*csp2_get_param_fn)(int32_t param, char* buffer, int32_t size);

typedef void (*csp2_entry)(void);

struct csp2_ordinal_table {
    uint32_t base;  /* ordinal of entries[0] */
    uint32_t count; /* number of slots */
    csp2_entry entries[CSP2_ORDINAL_COUNT];
};

/* The name under which the library exports its table. */
#define CSP2_TABLE_SYMBOL "csp2OrdinalTable"

#ifdef __cplusplus
}
#endif

#endif
