// First-generation entry points of the chipset SMBus: one transaction per call on controller `index`
// (0 or 1 of the SMBus manager). Each answers 0 when the transaction succeeded, 1 otherwise (also when
// the chipset has no SMBus controller or the index names none).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t VESTREL_SMBUS_BlockWrite(uint8_t index, uint8_t address, uint8_t command, uint8_t* data, uint8_t count);
int32_t VESTREL_SMBUS_BlockRead(uint8_t index, uint8_t address, uint8_t command, uint8_t* buffer, uint8_t count);
int32_t VESTREL_SMBUS_ByteWrite(uint8_t index, uint8_t address, uint8_t value);
int32_t VESTREL_SMBUS_ByteRead(uint8_t index, uint8_t address, uint8_t* value);
int32_t VESTREL_SMBUS_ByteDataWrite(uint8_t index, uint8_t address, uint8_t command, uint8_t value);
int32_t VESTREL_SMBUS_ByteDataRead(uint8_t index, uint8_t address, uint8_t command, uint8_t* value);
int32_t VESTREL_SMBUS_WordDataWrite(uint8_t index, uint8_t address, uint8_t command, uint16_t value);
int32_t VESTREL_SMBUS_WordDataRead(uint8_t index, uint8_t address, uint8_t command, uint16_t* value);
// 0 when a slave answers a receive byte at the address on controller 0, or else on controller 1.
int32_t VESTREL_SMBUS_Detect(uint8_t address);
// A 32-bit register of a slave that speaks the register protocol: the register number (4 bytes, low
// byte first) as a block write at command 1, then the value as a block write at command 2 (write) or a
// 4-byte block read at command 3 (read).
int32_t VESTREL_SMBUS_MMRegRead32(uint8_t index, uint8_t address, uint32_t reg, uint32_t* value);
int32_t VESTREL_SMBUS_MMRegWrite32(uint8_t index, uint8_t address, uint32_t reg, uint32_t value);

#ifdef __cplusplus
}
#endif
