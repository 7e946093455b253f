/* The operations over the scanner's serial protocol (9600 8O1, frames
 * "code 02 {counted string}* 00 CRC_hi CRC_lo", status 06 = OK).
 *
 * Every wait is bounded: a reply must begin within FirstByteMs and may take
 * PerByteMs for each byte received so far on top, so that a silent, stalled
 * or trickling scanner ends an operation with an error, while a full memory
 * (about 12 s at 9600 baud) still comes through. A silent scanner costs one
 * csp2ReadData about 2 s, well inside the port search's 5 s per port. */
#define _GNU_SOURCE
#include "csp2_operations.h"
#include "csp2_abi.h"
#include "csp2_crc.h"
#include "csp2_serial.h"
#include <pthread.h>
#include <string.h>

enum {
    FirstByteMs = 1000,
    PerByteMs = 10,
    WriteMs = 1000,
    NakSettleMs = 100,
    CommandPauseMs = 200, /* before each command, on a real serial line */
    InterrogateAttempts = 2,
    MaxFrame = 16384,
    MaxString = 250,
    StatusOk = 0x06,
    Stx = 0x02,
    ParamStoreRtc = 0x23,
    ParamAsciiMode = 0x4F,
};

enum {
    CmdInterrogate = 0x01,
    CmdClear = 0x02,
    CmdSetParam = 0x03,
    CmdPowerDown = 0x05,
    CmdUpload = 0x07,
    CmdGetParam = 0x08,
};

/* One port, one scanner per process. Every operation holds the lock, so
 * a watching thread and a reading thread never interleave on the line. */
static pthread_mutex_t Lock = PTHREAD_MUTEX_INITIALIZER;
static struct csp2_port Port = {.fd = -1};

static int HaveIdentity;
static uint8_t DeviceId[8];
static uint8_t SystemStatus;

/* Records of the last upload, each starting with its length byte and laid
 * out as [N][symbology][data][4 time-stamp bytes]. */
static uint8_t Packets[3 * MaxFrame];
static uint32_t PacketOffset[MaxFrame / 2 + 1];
static int32_t PacketCount;

static uint8_t Frame[MaxFrame];

struct reply {
    size_t length;  /* whole frame, CRC included */
    size_t strings; /* offset of the first counted string */
};

static int map_status(uint8_t status)
{
    switch (status) {
    case 0x05:
        return CSP2_INVALID_COMMAND_NUMBER;
    case 0x07:
        return CSP2_COMMAND_LRC_ERROR;
    case 0x08:
        return CSP2_RECEIVED_CHARACTER_ERROR;
    case 0x09:
        return CSP2_GENERAL_ERROR;
    default:
        return CSP2_COMMUNICATIONS_ERROR;
    }
}

/* Lets the rest of a bad reply arrive and drops it, so that the next
 * command starts on a clean line. */
static void discard_input(void)
{
    csp2_sleep_ms(NakSettleMs);
    csp2_port_flush_input(&Port);
}

static int send_command(uint8_t code, const uint8_t* body, size_t bodyLength)
{
    uint8_t frame[2 + MaxString + 1 + 3];
    if (bodyLength > MaxString + 1)
        return CSP2_BAD_PARAM;
    if (Port.modem_lines)
        csp2_sleep_ms(CommandPauseMs);
    size_t n = 0;
    frame[n++] = code;
    frame[n++] = Stx;
    if (bodyLength)
        memcpy(frame + n, body, bodyLength);
    n += bodyLength;
    frame[n++] = 0x00;
    const uint16_t crc = csp2_crc16(frame, n);
    frame[n++] = (uint8_t)(crc >> 8);
    frame[n++] = (uint8_t)(crc & 0xFF);
    csp2_port_flush_input(&Port);
    return csp2_port_write(&Port, frame, n, WriteMs) == 0 ? CSP2_STATUS_OK : CSP2_COMMUNICATIONS_ERROR;
}

static int receive_byte(size_t at, int64_t start)
{
    if (at >= MaxFrame)
        return -1;
    return csp2_port_read_byte(&Port, &Frame[at], start + FirstByteMs + (int64_t)at * PerByteMs);
}

/* Reads "ST 02 <fixedLength bytes> {counted string}* 00 CRC" into Frame. */
static int receive_reply(size_t fixedLength, struct reply* reply)
{
    const int64_t start = csp2_now_ms();
    size_t n = 0;
    if (receive_byte(n, start) != 0)
        return CSP2_COMMUNICATIONS_ERROR;
    if (Frame[n++] != StatusOk) {
        const int code = map_status(Frame[0]);
        discard_input();
        return code;
    }
    for (size_t i = 0; i < 1 + fixedLength; ++i) {
        if (receive_byte(n++, start) != 0)
            goto bad;
    }
    if (Frame[1] != Stx)
        goto bad;
    reply->strings = n;
    for (;;) {
        if (receive_byte(n, start) != 0)
            goto bad;
        const uint8_t length = Frame[n++];
        if (length == 0)
            break;
        if (length > MaxString)
            goto bad;
        for (uint8_t i = 0; i < length; ++i) {
            if (receive_byte(n++, start) != 0)
                goto bad;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (receive_byte(n++, start) != 0)
            goto bad;
    }
    const uint16_t expected = (uint16_t)((Frame[n - 2] << 8) | Frame[n - 1]);
    if (csp2_crc16(Frame, n - 2) != expected) {
        discard_input();
        return CSP2_COMMAND_LRC_ERROR;
    }
    reply->length = n;
    return CSP2_STATUS_OK;
bad:
    discard_input();
    return CSP2_COMMUNICATIONS_ERROR;
}

static int transact(uint8_t code, const uint8_t* body, size_t bodyLength, size_t fixedLength, struct reply* reply)
{
    const int sent = send_command(code, body, bodyLength);
    if (sent != CSP2_STATUS_OK)
        return sent;
    return receive_reply(fixedLength, reply);
}

static int interrogate(void)
{
    int result = CSP2_COMMUNICATIONS_ERROR;
    for (int attempt = 0; attempt < InterrogateAttempts; ++attempt) {
        struct reply reply;
        /* protocol version, system status, device id, software version */
        result = transact(CmdInterrogate, NULL, 0, 1 + 1 + 8 + 8, &reply);
        if (result == CSP2_STATUS_OK) {
            if (reply.strings != reply.length - 3) {
                result = CSP2_COMMUNICATIONS_ERROR;
                continue;
            }
            SystemStatus = Frame[3];
            memcpy(DeviceId, Frame + 4, 8);
            HaveIdentity = 1;
            return CSP2_STATUS_OK;
        }
    }
    return result;
}

/* Get parameter: reply "06 02 [n+1][param][value...] 00 CRC". Copies at
 * most size value bytes and ends them with a zero byte where there is room,
 * so that a text parameter reads as a zero-terminated text. */
static int get_param(uint8_t param, uint8_t* value, size_t size, size_t* copied)
{
    const uint8_t body[2] = {1, param};
    struct reply reply;
    int result = transact(CmdGetParam, body, sizeof body, 0, &reply);
    if (result != CSP2_STATUS_OK)
        return result;
    const size_t at = reply.strings;
    const uint8_t length = Frame[at];
    if (length < 1 || Frame[at + 1] != param)
        return CSP2_COMMUNICATIONS_ERROR;
    size_t n = (size_t)length - 1;
    if (n > size)
        n = size;
    if (n)
        memcpy(value, Frame + at + 2, n);
    if (n < size)
        value[n] = 0;
    *copied = n;
    return CSP2_STATUS_OK;
}

static int simple_command(uint8_t code)
{
    struct reply reply;
    return transact(code, NULL, 0, 0, &reply);
}

static int power_down(void)
{
    const int result = interrogate();
    return result != CSP2_STATUS_OK ? result : simple_command(CmdPowerDown);
}

static void forget_packets(void)
{
    PacketCount = 0;
}

/* Keeps the records of an upload reply. Without stored time stamps the
 * records get four zero bytes, so that every packet has one layout. */
static int keep_packets(const struct reply* reply, int withTimestamp)
{
    size_t at = reply->strings;
    size_t out = 0;
    int32_t count = 0;
    const size_t end = reply->length - 3;
    while (at < end) {
        const uint8_t length = Frame[at];
        const size_t extra = withTimestamp ? 0 : 4;
        PacketOffset[count++] = (uint32_t)out;
        Packets[out++] = (uint8_t)(length + extra);
        memcpy(Packets + out, Frame + at + 1, length);
        out += length;
        memset(Packets + out, 0, extra);
        out += extra;
        at += 1 + (size_t)length;
    }
    PacketOffset[count] = (uint32_t)out;
    PacketCount = count;
    return count;
}

static int port_closed(void)
{
    return Port.fd < 0;
}

int32_t csp2Init(int32_t port)
{
    pthread_mutex_lock(&Lock);
    csp2_port_close(&Port);
    HaveIdentity = 0;
    forget_packets();
    const int result = csp2_port_open(&Port, port) == 0 ? CSP2_STATUS_OK : CSP2_COMMUNICATIONS_ERROR;
    pthread_mutex_unlock(&Lock);
    return result;
}

int32_t csp2Restore(void)
{
    pthread_mutex_lock(&Lock);
    csp2_port_close(&Port);
    pthread_mutex_unlock(&Lock);
    return CSP2_STATUS_OK;
}

int32_t csp2WakeUp(void)
{
    pthread_mutex_lock(&Lock);
    int result = CSP2_COMMUNICATIONS_ERROR;
    if (!port_closed()) {
        csp2_port_pulse_dtr(&Port);
        result = CSP2_STATUS_OK;
    }
    pthread_mutex_unlock(&Lock);
    return result;
}

int32_t csp2ReadData(void)
{
    pthread_mutex_lock(&Lock);
    forget_packets();
    int result = CSP2_COMMUNICATIONS_ERROR;
    if (port_closed())
        goto done;
    csp2_port_pulse_dtr(&Port);
    result = interrogate();
    if (result != CSP2_STATUS_OK)
        goto done;
    uint8_t ascii = 0, storeRtc = 0;
    size_t copied = 0;
    result = get_param(ParamAsciiMode, &ascii, 1, &copied);
    if (result != CSP2_STATUS_OK)
        goto done;
    result = get_param(ParamStoreRtc, &storeRtc, 1, &copied);
    if (result != CSP2_STATUS_OK)
        goto done;
    struct reply reply;
    result = transact(CmdUpload, NULL, 0, 8, &reply);
    if (result != CSP2_STATUS_OK)
        goto done;
    memcpy(DeviceId, Frame + 2, 8);
    result = keep_packets(&reply, copied == 1 && storeRtc != 0);
    /* The records are in; a failed power-down does not lose them. */
    simple_command(CmdPowerDown);
done:
    pthread_mutex_unlock(&Lock);
    return result;
}

int32_t csp2ClearData(void)
{
    pthread_mutex_lock(&Lock);
    int result = CSP2_COMMUNICATIONS_ERROR;
    if (!port_closed()) {
        csp2_port_pulse_dtr(&Port);
        result = interrogate();
        if (result == CSP2_STATUS_OK)
            result = simple_command(CmdClear);
        if (result == CSP2_STATUS_OK)
            result = simple_command(CmdPowerDown);
    }
    pthread_mutex_unlock(&Lock);
    return result;
}

int32_t csp2PowerDown(void)
{
    pthread_mutex_lock(&Lock);
    const int result = port_closed() ? CSP2_COMMUNICATIONS_ERROR : power_down();
    pthread_mutex_unlock(&Lock);
    return result;
}

int32_t csp2GetPacket(char* buffer, int32_t index, int32_t size)
{
    pthread_mutex_lock(&Lock);
    int32_t result = CSP2_SETUP_ERROR;
    if (index >= 0 && index < PacketCount && size >= 0) {
        const uint32_t length = PacketOffset[index + 1] - PacketOffset[index];
        if (!buffer) {
            if (size == 0)
                result = (int32_t)length;
        } else {
            const uint32_t n = (uint32_t)size < length ? (uint32_t)size : length;
            memcpy(buffer, Packets + PacketOffset[index], n);
            result = (int32_t)n;
        }
    }
    pthread_mutex_unlock(&Lock);
    return result;
}

int32_t csp2GetDeviceId(char* buffer, int32_t size)
{
    pthread_mutex_lock(&Lock);
    int32_t result = CSP2_SETUP_ERROR;
    if (!buffer || size < 0) {
        result = CSP2_BAD_PARAM;
    } else if (HaveIdentity) {
        const int32_t n = size < 8 ? size : 8;
        memcpy(buffer, DeviceId, (size_t)n);
        result = n;
    }
    pthread_mutex_unlock(&Lock);
    return result;
}

int32_t csp2GetSystemStatus(void)
{
    pthread_mutex_lock(&Lock);
    const int32_t result = HaveIdentity ? SystemStatus : CSP2_NO_SYSTEM_STATUS;
    pthread_mutex_unlock(&Lock);
    return result;
}

/* The value goes out unchanged as one counted string after the parameter
 * number; the library gives no meaning to any parameter. No published
 * description of this scanner gives a size or meaning for the two that the
 * program uses, so nothing is padded or converted: the customer id (38) goes
 * out as its 1..8 text bytes, "03 02 09 26 'ABC12345' 00 CRC", and parameter
 * 10, set before each upload, as the caller's four zero bytes,
 * "03 02 05 0A 00 00 00 00 00 8C 35". A get gives back what was stored. */
int32_t csp2SetParam(int32_t param, char* value, int32_t length)
{
    if (param < 0 || param > 255 || !value || length < 1 || length > MaxString - 1)
        return CSP2_BAD_PARAM;
    pthread_mutex_lock(&Lock);
    int result = CSP2_COMMUNICATIONS_ERROR;
    if (!port_closed()) {
        result = interrogate();
        if (result == CSP2_STATUS_OK) {
            uint8_t body[MaxString + 1];
            body[0] = (uint8_t)(length + 1);
            body[1] = (uint8_t)param;
            memcpy(body + 2, value, (size_t)length);
            struct reply reply;
            result = transact(CmdSetParam, body, (size_t)length + 2, 0, &reply);
        }
    }
    pthread_mutex_unlock(&Lock);
    return result;
}

int32_t csp2GetParam(int32_t param, char* buffer, int32_t size)
{
    if (param < 0 || param > 255 || !buffer || size < 0)
        return CSP2_BAD_PARAM;
    pthread_mutex_lock(&Lock);
    int result = CSP2_COMMUNICATIONS_ERROR;
    if (!port_closed()) {
        result = interrogate();
        size_t copied = 0;
        if (result == CSP2_STATUS_OK)
            result = get_param((uint8_t)param, (uint8_t*)buffer, (size_t)size, &copied);
    }
    pthread_mutex_unlock(&Lock);
    return result;
}

int32_t csp2GetCTS(void)
{
    pthread_mutex_lock(&Lock);
    const int32_t result = port_closed() ? CSP2_COMMUNICATIONS_ERROR : csp2_port_cts(&Port);
    pthread_mutex_unlock(&Lock);
    return result;
}
