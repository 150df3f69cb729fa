// The second-generation flat interface: devices named by 32-bit handles, C linkage.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Configuration switches of MQ2_CONFIG_SetFlags; a set bit sets its switch, a clear bit changes nothing.
#define MQ2_CONFIG_USE_VBIOS_IMAGE 0x2u
#define MQ2_CONFIG_DV_DRIVER_DISABLED 0x4u
#define MQ2_CONFIG_SKIP_REGISTER_APERTURE_CHECK 0x8u
#define MQ2_CONFIG_SKIP_ULPS_CHECK 0x10u
#define MQ2_CONFIG_ENABLE_DEVICE_REENUMERATION 0x20u
#define MQ2_CONFIG_SKIP_VBIOS_SEARCH 0x40u
#define MQ2_CONFIG_SKIP_VBIOS_POST 0x80u
#define MQ2_CONFIG_FORCE_VBIOS_POST 0x100u
#define MQ2_CONFIG_SKIP_SECURE_PART_CHECK 0x200u
#define MQ2_CONFIG_DISABLE_RESOURCE_LOCKS 0x400u
#define MQ2_CONFIG_SKIP_MC_UCODE_LOADING 0x800u
#define MQ2_CONFIG_FILE_RESOURCE_LOCKERS 0x1000u
#define MQ2_CONFIG_DISABLE_VF_ENUMERATION 0x2000u
#define MQ2_CONFIG_DISABLE_CPU_ENUMERATION 0x4000u
#define MQ2_CONFIG_DISABLE_AID_ENUMERATION 0x8000u
#define MQ2_CONFIG_VF_ENUMERATION_ENABLED 0x10000u

// Device kinds, one bit each.
typedef int32_t MQJ_DEVICE_TYPE;
#define MQJ_DEVICE_TYPE_GRAPHICS 1
#define MQJ_DEVICE_TYPE_PLATFORM 64
#define MQJ_DEVICE_TYPE_PACKAGE 128
#define MQJ_DEVICE_TYPE_DIE 256
#define MQJ_DEVICE_TYPE_CCD 512
#define MQJ_DEVICE_TYPE_CCX 1024
#define MQJ_DEVICE_TYPE_CORE 2048
#define MQJ_DEVICE_TYPE_THREAD 4096
#define MQJ_DEVICE_TYPE_UNKNOWN ((int32_t)0x80000000u)

int32_t MQ2_Initialize(void);
int32_t MQ2_DeInitialize(void);
int32_t MQ2_CONFIG_SetFlags(uint32_t flags);
int32_t MQ2_CONFIG_SetDriverPath(const char* path);
int32_t MQ2_CONFIG_SetLogLevel(uint32_t level);
int32_t MQ2_CONFIG_SetLogPath(const char* directory);
int32_t MQ2_CONFIG_SetLogFileName(const char* fileName);
int32_t MQ2_CONFIG_SetConsoleOutput(int32_t enable);
int32_t MQ2_CONFIG_SetEndOfBusNo(uint32_t busCount);
int32_t MQ2_GetVersionString(char* buffer, int32_t length);
int32_t MQ2_GetLastErrorText(char* buffer, uint32_t length);

int32_t MQ2_DEVICE_GetCount(MQJ_DEVICE_TYPE kind, uint32_t* count);
int32_t MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE kind, uint32_t index, uint32_t* handle);
int32_t MQ2_DEVICE_GetType(uint32_t handle, MQJ_DEVICE_TYPE* kind);
int32_t MQ2_DEVICE_GetChildInfo(uint32_t handle, MQJ_DEVICE_TYPE* childKind, uint32_t* childCount);
int32_t MQ2_DEVICE_GetChildHandle(uint32_t handle, uint32_t childIndex, uint32_t* childHandle);

int32_t MQ2_GetDeviceInfo(uint32_t handle, uint32_t item, uint32_t* value);
int32_t MQ2_GetDeviceIDString(uint32_t handle, char* buffer, int32_t length);
int32_t GetInitializationStatus(uint32_t handle, uint32_t* status);
int32_t MQ2_DEVICE_IsIdGroup75C0(uint32_t handle);
int32_t MQ2_DEVICE_IsClockDataAllowed(uint32_t handle);
int32_t MQ2_DEVICE_IsPMLogAllowed(uint32_t handle);

int32_t MQ2_REG_MMRegRead32(uint32_t handle, uint32_t index, uint32_t* value);
int32_t MQ2_REG_MMRegWrite32(uint32_t handle, uint32_t index, uint32_t value);
int32_t MQ2_REG_PCIConfigRegRead32(uint32_t handle, uint8_t offset, uint32_t* value);
int32_t MQ2_REG_PCIConfigRegWrite32(uint32_t handle, uint8_t offset, uint32_t value);
int32_t MQ2_REG_PCIERegRead32(uint32_t handle, uint32_t index, uint32_t* value);
int32_t MQ2_REG_PCIERegWrite32(uint32_t handle, uint32_t index, uint32_t value);
int32_t MQ2_REG_PCIEPortRegRead32(uint32_t handle, uint32_t index, uint32_t* value);
int32_t MQ2_REG_PCIEPortRegWrite32(uint32_t handle, uint32_t index, uint32_t value);
int32_t MQ2_REG_SMNRead(uint32_t handle, uint32_t address, uint32_t size, uint32_t* value);
int32_t MQ2_REG_SMNWrite(uint32_t handle, uint32_t address, uint32_t size, uint32_t value);
int32_t MQ2_REG_SMNRead32(uint32_t handle, uint32_t address, uint32_t* value);
int32_t MQ2_REG_SMNWrite32(uint32_t handle, uint32_t address, uint32_t value);
int32_t MQ2_SMUINDRead32(uint32_t handle, uint32_t index, uint32_t* value);
int32_t MQ2_SMUINDWrite32(uint32_t handle, uint32_t index, uint32_t value);
int32_t MQ2_REG_PCIConfigRead32(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint32_t* value);
int32_t MQ2_REG_PCIConfigWrite32(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint32_t value);
int32_t MQ2_REG_PCIConfigRead16(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint16_t* value);
int32_t MQ2_REG_PCIConfigWrite16(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint16_t value);
int32_t MQ2_REG_PCIConfigRead8(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint8_t* value);
int32_t MQ2_REG_PCIConfigWrite8(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint8_t value);

#ifdef __cplusplus
}
#endif
