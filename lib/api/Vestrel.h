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
// The forced board id, handed to the board-identification controls of the devices the next enumerating
// start finds (null or empty: none). 0.
int32_t VESTREL_SetBoardID(const char* boardId);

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

// Video BIOS and device facts.
int32_t VESTREL_GetVBIOSInfo(DeviceData* device, uint32_t item, char* buffer, uint32_t length);
// The ISR number stored at the end of the video BIOS image.
int32_t VESTREL_GetISRNumber(DeviceData* device, uint32_t* first, uint32_t* second);
// The ASIC type text: up to 16 characters, with no NUL when it has 16; pass VESTREL_ASIC_TYPE_SIZE
// zero-filled bytes.
#define VESTREL_ASIC_TYPE_SIZE 17
int32_t VESTREL_GetASICType(DeviceData* device, char* buffer);
int32_t VESTREL_RetrieveVBIOSImage(DeviceData* device, uint8_t* buffer, uint32_t length, uint32_t* size,
                                   int32_t source);
int32_t VESTREL_GetHWInfo(DeviceData* device, uint32_t item, uint32_t* value);
int32_t VESTREL_GetCUConfig(DeviceData* device, char* buffer, uint32_t length);
int32_t VESTREL_GetEVVParameter(DeviceData* device, uint32_t id, float* value);
// High and low byte of the firmware's 16-bit version word.
int32_t VESTREL_Get_SMUGenerationNumber(DeviceData* device, uint32_t* generation, uint32_t* second);
int32_t VESTREL_QueryRegistryEntry(DeviceData* device, const char* name, uint32_t* value);
int32_t VESTREL_QueryRegistryPath(DeviceData* device, char* buffer, uint32_t length);
// Register-space code, byte offset and first and last bit of a register or field name.
int32_t VESTREL_RetrieveRegisterDetails(DeviceData* device, const char* name, uint32_t* space, uint32_t* offset,
                                        uint32_t* firstBit, uint32_t* lastBit);

// Device status items.
#define MQJ_DEVICE_STATUS_ID_GFX_BUSY 16
// 0 with the item's value; 1 for a bad handle or an item not served; 3 when the device cannot tell.
int32_t VESTREL_DEVICE_GetStatus(DeviceData* device, uint32_t item, uint32_t* value);
// 0 when the status item can be read on this device, 3 when not.
int32_t VESTREL_DEVICE_QueryStatus(DeviceData* device, uint32_t item);
// Property 1: the clock stretcher on engine-clock changes, on for value 1. 0 when the device took it.
#define VESTREL_DEVICE_PROPERTY_CKS 1
int32_t VESTREL_DEVICE_SetProperty(DeviceData* device, uint32_t property, uint32_t value);
// 1 allowed, 0 not allowed (1 also for a handle that names no device).
int32_t VESTREL_DEVICE_IsPMLogAllowed(DeviceData* device);
int32_t VESTREL_DEVICE_IsClockDataAllowed(DeviceData* device);
int32_t VESTREL_DEVICE_GetActiveLoggers(DeviceData* device, uint32_t* word);
int32_t VESTREL_DEVICE_SetActiveLoggers(DeviceData* device, uint32_t word);

#ifdef __cplusplus
}
#endif

#include "api/VestrelI2C.h"
#include "api/VestrelSMBUS.h"
