#include "csp2_crc.h"

uint16_t csp2_crc16(const uint8_t* data, size_t length)
{
    uint16_t reg = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        reg ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? (uint16_t)((reg >> 1) ^ 0xA001) : (uint16_t)(reg >> 1);
    }
    return (uint16_t)(reg ^ 0xFFFF);
}
