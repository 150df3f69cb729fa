// First-generation entry points of a device's I2C control: line selection, raw transfers, the bus clock
// and the bus lock. 0 success; 1 failure, bad arguments or no I2C control; 3 for a handle that names no device.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DeviceData DeviceData;

// Lines 0..9 are the control's hardware lines 1, 2, 3, 4, 8, 5, 6, 7, 9, 10.
int32_t VESTREL_I2C_SetLine(DeviceData* device, uint32_t line);
// The same ids through the control's debug selection, which takes any line the board has.
int32_t VESTREL_I2C_SetLine_Debug(DeviceData* device, uint32_t line);
// data[0] is the 8-bit slave address, data[1] the register; width 0 byte, 1 word, 2 double word.
int32_t VESTREL_I2C_SetData(DeviceData* device, int16_t count, uint8_t* data, uint32_t width, uint32_t* status);
int32_t VESTREL_I2C_GetData(DeviceData* device, uint8_t address, int16_t count, uint8_t* buffer, uint32_t width,
                            uint32_t* status);
// Writes the register offset to the slave (read address, bit 0 set), then reads count bytes from it.
int32_t VESTREL_I2C_ReadDataFromOffset(DeviceData* device, uint8_t address, uint8_t offset, int16_t count,
                                       uint8_t* buffer, uint32_t width, uint32_t* status);
int32_t VESTREL_I2C_FreeBus(DeviceData* device);
int32_t VESTREL_I2C_SetI2CClock(DeviceData* device, uint32_t clock, uint32_t* newClock);
int32_t VESTREL_I2C_GetI2CClock(DeviceData* device, uint32_t* clock);
int32_t VESTREL_I2C_RequestLock(DeviceData* device);
int32_t VESTREL_I2C_ReleaseLock(DeviceData* device);

#ifdef __cplusplus
}
#endif
