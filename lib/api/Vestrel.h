// The first-generation flat interface: device records as handles, C linkage.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A device's record; callers hold its address as the device handle and never look inside.
typedef struct DeviceData DeviceData;

// Starts the library; the first start detects every device. failureText (may be null, else at
// least VESTREL_FAILURE_TEXT_SIZE bytes) receives the reason when the start fails. 0 or 1.
#define VESTREL_FAILURE_TEXT_SIZE 256
int32_t VESTREL_Initialize(char* failureText);
// Stops the library; the last stop releases every device. Always 0.
int32_t VESTREL_DeInitialize(void);

// Stores the next device handle and answers 0; past the last device, rewinds and answers 1.
int32_t VESTREL_EnumerateDevices(DeviceData** device);
int32_t VESTREL_GetMQ2HandleFromDevice(DeviceData* device, uint32_t* mq2Handle);
int32_t VESTREL_GetDeviceInfo(DeviceData* device, uint32_t item, uint32_t* value);
int32_t VESTREL_GetDeviceIDString(DeviceData* device, char* buffer, int32_t length);
int32_t VESTREL_GetLastErrorText(char* buffer, uint32_t length);

int32_t VESTREL_SetDebugLevel(uint32_t level);
int32_t VESTREL_SetEndOfBusNo(uint32_t busCount);

// Registers by dword index (byte offset / 4).
int32_t VESTREL_MMRegRead32(DeviceData* device, uint32_t index, uint32_t* value);
int32_t VESTREL_MMRegWrite32(DeviceData* device, uint32_t index, uint32_t value);
int32_t VESTREL_PCIERegRead32(DeviceData* device, uint32_t index, uint32_t* value);
int32_t VESTREL_PCIERegWrite32(DeviceData* device, uint32_t index, uint32_t value);
int32_t VESTREL_PCIEPortRegRead32(DeviceData* device, uint32_t index, uint32_t* value);
int32_t VESTREL_PCIEPortRegWrite32(DeviceData* device, uint32_t index, uint32_t value);
int32_t VESTREL_SMNRegRead32(DeviceData* device, uint32_t address, uint32_t* value);
int32_t VESTREL_SMNRegWrite32(DeviceData* device, uint32_t address, uint32_t value);
int32_t VESTREL_SMUINDRead32(DeviceData* device, uint32_t address, uint32_t* value);
int32_t VESTREL_MicroSecondDelay(DeviceData* device, uint32_t microseconds);

// Device status items.
#define MQJ_DEVICE_STATUS_ID_GFX_BUSY 16
// 0 with the item's value; 1 for a bad handle or an item not served; 3 when the device cannot tell.
int32_t VESTREL_DEVICE_GetStatus(DeviceData* device, uint32_t item, uint32_t* value);

#ifdef __cplusplus
}
#endif
