// The first-generation memory-controller entry points: device record in, status out (0 the operation
// answered yes, 1 it answered no or the record names no device or the device has no memory controller).
#pragma once

#include <stdint.h>

#include "api/Vestrel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Memory type: 255 unknown, else 0..7; 1 when the query fails.
int32_t VESTREL_MC_GetMemoryType(DeviceData* device, uint32_t* type);
// Configuration ids 1..40; value points to a u32 or, for ids 28..30, to a 64-byte text buffer.
int32_t VESTREL_MC_GetConfig(DeviceData* device, uint32_t id, void* value);
int32_t VESTREL_MC_SetConfig(DeviceData* device, uint32_t id, uint32_t value);
// The enabled channels' names ("A0A1..."); text holds at least 33 bytes.
int32_t VESTREL_MC_GetChannel(DeviceData* device, char* text);
int32_t VESTREL_MC_SetChannel(DeviceData* device, uint32_t channel);
int32_t VESTREL_MC_ReadReg(DeviceData* device, uint32_t offset, uint32_t* value);
int32_t VESTREL_MC_WriteReg(DeviceData* device, uint32_t offset, uint32_t value);
// name holds 30 bytes.
int32_t VESTREL_MC_RegOffToName(DeviceData* device, uint32_t offset, uint32_t type, uint32_t length, char* name);
int32_t VESTREL_MC_RegNameToOff(DeviceData* device, const char* name, uint32_t* offset);
int32_t VESTREL_MC_GetRegList(DeviceData* device, uint32_t* offsets, uint32_t* types, uint32_t all, uint32_t* count);
int32_t VESTREL_MC_ReadRegList(DeviceData* device, const uint32_t* offsets, const uint32_t* types, uint32_t flag,
                               uint32_t* values, uint32_t* count);
int32_t VESTREL_MC_WriteRegList(DeviceData* device, const uint32_t* offsets, const uint32_t* types,
                                const uint32_t* values, uint32_t* count);
int32_t VESTREL_MC_ReadRegGroup(DeviceData* device, uint32_t offset, uint32_t* offsets, uint32_t* types, uint32_t all,
                                uint32_t* values, uint32_t* count);
int32_t VESTREL_MC_WriteRegGroup(DeviceData* device, uint32_t offset, uint32_t value, uint32_t* offsets,
                                 uint32_t* types, uint32_t all, uint32_t* count);
int32_t VESTREL_MC_RegOffToGroupName(DeviceData* device, uint32_t offset, uint32_t all, char* name);
int32_t VESTREL_MC_RegGroupNameToOff(DeviceData* device, const char* name, uint32_t* offset, uint32_t all);
int32_t VESTREL_MC_MEM_Read(DeviceData* device, uint64_t address, uint32_t* value);
int32_t VESTREL_MC_MEM_Write(DeviceData* device, uint64_t address, uint32_t value);
int32_t VESTREL_MC_IODEBUGIND_Read(DeviceData* device, uint32_t address, uint32_t* value);
int32_t VESTREL_MC_IODEBUGIND_Write(DeviceData* device, uint32_t address, uint32_t value);
int32_t VESTREL_MC_ApbPhyCsrRead(DeviceData* device, uint32_t address, uint32_t umc, uint32_t selector,
                                 uint32_t* value);
int32_t VESTREL_MC_ApbPhyCsrWrite(DeviceData* device, uint32_t address, uint32_t value, uint32_t umc,
                                  uint32_t selector);
int32_t VESTREL_MC_SramRead(DeviceData* device, uint32_t address, uint32_t umc, uint32_t* value);
int32_t VESTREL_MC_SramWrite(DeviceData* device, uint32_t address, uint32_t value, uint32_t umc);
int32_t VESTREL_MC_Help(DeviceData* device, uint32_t internal);
int32_t VESTREL_MC_DisplaySettings(DeviceData* device, uint32_t argument);
int32_t VESTREL_MC_DisplayAcParams(DeviceData* device, const char* selector);
int32_t VESTREL_MC_UpdateAcParams(DeviceData* device, uint32_t argument, uint32_t value);
int32_t VESTREL_MC_Gddr5Functions(DeviceData* device, uint32_t command, void* input, uint32_t argument);
// Command ids 0..108.
int32_t VESTREL_MC_MiscFunctions(DeviceData* device, uint32_t command, void* input, void* output);
// Function ids 0..18.
int32_t VESTREL_MC_UMCFunctions(DeviceData* device, uint32_t function, void* input, void* output);
int32_t VESTREL_MC_GetPerfCounterInfo(DeviceData* device, uint32_t type, void* input, void* output);
int32_t VESTREL_MC_SaveMCTileConfig(DeviceData* device);
int32_t VESTREL_MC_RestoreMCTileConfig(DeviceData* device);
int32_t VESTREL_MC_GetMCDTileCount(DeviceData* device, uint32_t* count);
int32_t VESTREL_MC_SelectMCDTile(DeviceData* device, uint32_t tile);
// enabled receives 1 or 0.
int32_t VESTREL_MC_IsMCDTileEnabled(DeviceData* device, uint32_t tile, uint32_t* enabled);
int32_t VESTREL_MC_IODEBUGIND_Read_Tile(DeviceData* device, uint32_t address, uint32_t* value, uint32_t tile);
int32_t VESTREL_MC_IODEBUGIND_Write_Tile(DeviceData* device, uint32_t address, uint32_t value, uint32_t tile);
int32_t VESTREL_MC_REG_Read_Tile(DeviceData* device, uint32_t address, uint32_t* value, uint32_t tile);
int32_t VESTREL_MC_REG_Write_Tile(DeviceData* device, uint32_t address, uint32_t value, uint32_t tile);
int32_t VESTREL_MC_GetChannelNumberFromAddress(DeviceData* device, uint64_t address, uint32_t* channel, char* text,
                                               uint32_t length);
// 0 when the memory retrained, 3 when it did not, 1 without a device or control.
int32_t VESTREL_MC_Retrain(DeviceData* device);
// 0 when the microcode function was sent and answered (done 1), else 1.
int32_t VESTREL_MC_Ucode_FunctionCall(DeviceData* device, uint32_t function, uint32_t* done);
// Types 0..4; any other type answers 3.
int32_t VESTREL_MC_TrainingDebugFunction(DeviceData* device, uint32_t type, uint32_t a, uint32_t b, uint32_t c);
// Parameter ids 1..20, 30..64, 100..168.
int32_t VESTREL_MC_SetShmooParaFunctions(DeviceData* device, uint32_t id, uint32_t kind, uint32_t* value);
int32_t VESTREL_MC_GetShmooParaFunctions(DeviceData* device, uint32_t id, uint32_t kind, uint32_t* value);
int32_t VESTREL_MC_ApplyPhySetting(DeviceData* device);
int32_t VESTREL_MC_StartEDCMonitor(DeviceData* device, uint32_t monitor);
int32_t VESTREL_MC_GetDefaultUMCAddressSize(DeviceData* device, uint32_t* size);
int32_t VESTREL_MC_Get_Reserve_Location(DeviceData* device, void* first, void* second);
// The memory-controller microcode: override from the microcode file (falls back to the power-management
// firmware's own override), and the dump.
int32_t VESTREL_PP_OverrideMCUcode(DeviceData* device, const char* path);
int32_t VESTREL_PP_DumpMCUcode(DeviceData* device, const char* path);

#ifdef __cplusplus
}
#endif
