// The firmware data-interface families of the second-generation interface: power-management table
// (MQ2_SMUDATA_), MP2 table (MQ2_MP2DATA_), PMF table (MQ2_PMFDATA_), boot-time calibration data
// (MQ2_BTCDATA_), clock data (MQ2_CLK_/MQ2_CLOCK_) and thermal monitor (MQ2_TMON_). Included by MQ2.h.
//
// Texts: GetHeader, GetSample and GetVariablesInfo take the buffer length after the text buffer; a text that
// does not fit gives 1 with an empty buffer and the needed length (without the NUL). Error and result texts
// (InitializeInterface, the diagnostics, SetSelection, SelectAllGroups) need MQ2_DATA_TEXT_SIZE bytes and are
// cut at MQ2_DATA_TEXT_SIZE - 1 characters; name items need MQ2_DATA_NAME_SIZE bytes. Flags are one byte.
// Group-name arrays hold 64 entries; GetSelection fills entry i for group i.
#pragma once

#include <stdint.h>

#define MQ2_DATA_TEXT_SIZE 1024u
#define MQ2_DATA_NAME_SIZE 256u

#ifdef __cplusplus
extern "C" {
#endif

/* The power-management table family of the second-generation interface. */
int32_t MQ2_SMUDATA_QueryInterfaceSupport(uint32_t handle, int32_t* supported);
int32_t MQ2_SMUDATA_Perform_PMFW_Diagnostics(uint32_t handle, const char* path, uint8_t stopAtFirst, uint32_t* flags, char* text);
int32_t MQ2_SMUDATA_InitializeInterface(uint32_t handle, int32_t generate, const char* path, char* text);
int32_t MQ2_SMUDATA_GetVariableIndex(uint32_t handle, const char* name, int32_t* index);
int32_t MQ2_SMUDATA_GetVariablesStartAddress(uint32_t handle, uint64_t* address);
int32_t MQ2_SMUDATA_GetVariablesCount(uint32_t handle, uint32_t* size, uint32_t* count);
int32_t MQ2_SMUDATA_GetFilteredVariables(uint32_t handle, int32_t filter, int32_t* list, uint32_t* count);
int32_t MQ2_SMUDATA_QueryExternalSupport(uint32_t handle, int32_t* supported);
int32_t MQ2_SMUDATA_GetVariableTypeInfo(uint32_t handle, uint32_t index, uint32_t item, uint32_t* value);
int32_t MQ2_SMUDATA_GetVariableNameInfo(uint32_t handle, uint32_t index, uint32_t item, int32_t* capacity, char* text);
int32_t MQ2_SMUDATA_GetVariableValue(uint32_t handle, uint32_t index, int32_t* type, int32_t* size, void* value);
int32_t MQ2_SMUDATA_GetVariableValueString(uint32_t handle, uint32_t index, uint32_t length, char* text);
int32_t MQ2_SMUDATA_Reserved1(uint32_t handle);
int32_t MQ2_SMUDATA_Reserved2(uint32_t handle);
int32_t MQ2_SMUDATA_Reserved3(uint32_t handle);
int32_t MQ2_SMUDATA_Reserved4(uint32_t handle);
int32_t MQ2_SMUDATA_GetSMUFWVersion(uint32_t handle, char* text, uint32_t length);
int32_t MQ2_SMUDATA_GetPMTableVersion(uint32_t handle, uint32_t* version);
int32_t MQ2_SMUDATA_GetPMDeviceAuxInfo(uint32_t handle, char* text, uint32_t length);
int32_t MQ2_SMUDATA_RequestDataTable(uint32_t handle, uint32_t attempts);
int32_t MQ2_SMUDATA_Configure_Features(uint32_t handle);
int32_t MQ2_SMUDATA_Restore_Configured_Features(uint32_t handle);
int32_t MQ2_SMUDATA_GetVariablesInfo(uint32_t handle, uint8_t externalOnly, const char* prefix, const char* group, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_SMUDATA_GetHeader(uint32_t handle, uint8_t externalOnly, const char* prefix, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_SMUDATA_GetSample(uint32_t handle, uint8_t externalOnly, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_SMUDATA_GetAllGroupNames(uint32_t handle, uint8_t externalOnly, const char** names, int32_t* count);
int32_t MQ2_SMUDATA_GetSelection(uint32_t handle, const char** names, int32_t* count);
int32_t MQ2_SMUDATA_SetSelection(uint32_t handle, uint8_t externalOnly, const char (*names)[64], uint32_t count, char* text);
int32_t MQ2_SMUDATA_SelectAllGroups(uint32_t handle, uint8_t externalOnly, char* text);

/* The MP2 table family of the second-generation interface. */
int32_t MQ2_MP2DATA_QueryInterfaceSupport(uint32_t handle, int32_t* supported);
int32_t MQ2_MP2DATA_Perform_MP2FW_Diagnostics(uint32_t handle, const char* path, uint8_t stopAtFirst, uint32_t* flags, char* text);
int32_t MQ2_MP2DATA_InitializeInterface(uint32_t handle, int32_t generate, const char* path, char* text);
int32_t MQ2_MP2DATA_GetVariableIndex(uint32_t handle, const char* name, int32_t* index);
int32_t MQ2_MP2DATA_GetVariablesStartAddress(uint32_t handle, uint64_t* address);
int32_t MQ2_MP2DATA_GetVariablesCount(uint32_t handle, uint32_t* size, uint32_t* count);
int32_t MQ2_MP2DATA_GetFilteredVariables(uint32_t handle, int32_t filter, int32_t* list, uint32_t* count);
int32_t MQ2_MP2DATA_QueryExternalSupport(uint32_t handle, int32_t* supported);
int32_t MQ2_MP2DATA_GetVariableTypeInfo(uint32_t handle, uint32_t index, uint32_t item, uint32_t* value);
int32_t MQ2_MP2DATA_GetVariableNameInfo(uint32_t handle, uint32_t index, uint32_t item, int32_t* capacity, char* text);
int32_t MQ2_MP2DATA_GetVariableValue(uint32_t handle, uint32_t index, int32_t* type, int32_t* size, void* value);
int32_t MQ2_MP2DATA_GetVariableValueString(uint32_t handle, uint32_t index, uint32_t length, char* text);
int32_t MQ2_MP2DATA_Reserved1(uint32_t handle);
int32_t MQ2_MP2DATA_Reserved2(uint32_t handle);
int32_t MQ2_MP2DATA_Reserved3(uint32_t handle);
int32_t MQ2_MP2DATA_Reserved4(uint32_t handle);
int32_t MQ2_MP2DATA_GetMP2FWVersion(uint32_t handle, char* text, uint32_t length);
int32_t MQ2_MP2DATA_GetMP2TableVersion(uint32_t handle, uint32_t* version);
int32_t MQ2_MP2DATA_GetMP2DeviceAuxInfo(uint32_t handle, char* text, uint32_t length);
int32_t MQ2_MP2DATA_RequestDataTable(uint32_t handle, uint32_t attempts);
int32_t MQ2_MP2DATA_Configure_Features(uint32_t handle);
int32_t MQ2_MP2DATA_Restore_Configured_Features(uint32_t handle);
int32_t MQ2_MP2DATA_GetVariablesInfo(uint32_t handle, uint8_t externalOnly, const char* prefix, const char* group, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_MP2DATA_GetHeader(uint32_t handle, uint8_t externalOnly, const char* prefix, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_MP2DATA_GetSample(uint32_t handle, uint8_t externalOnly, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_MP2DATA_GetAllGroupNames(uint32_t handle, uint8_t externalOnly, const char** names, int32_t* count);
int32_t MQ2_MP2DATA_GetSelection(uint32_t handle, const char** names, int32_t* count);
int32_t MQ2_MP2DATA_SetSelection(uint32_t handle, uint8_t externalOnly, const char (*names)[64], uint32_t count, char* text);
int32_t MQ2_MP2DATA_SelectAllGroups(uint32_t handle, uint8_t externalOnly, char* text);

/* The platform-management framework table family: one process-wide control, no device handle. */
int32_t MQ2_PMFDATA_QueryInterfaceSupport(uint32_t handle, int32_t* supported);
int32_t MQ2_PMFDATA_QueryExternalSupport(const char* path, int32_t* supported);
int32_t MQ2_PMFDATA_InitializeInterface(const char* path, char* text);
int32_t MQ2_PMFDATA_GetVariableIndex(const char* name, int32_t* index);
int32_t MQ2_PMFDATA_GetVariablesStartAddress(uint64_t* address);
int32_t MQ2_PMFDATA_GetVariablesCount(uint32_t* size, uint32_t* count);
int32_t MQ2_PMFDATA_GetFilteredVariables(int32_t filter, int32_t* list, uint32_t* count);
int32_t MQ2_PMFDATA_GetVariableTypeInfo(uint32_t index, uint32_t item, uint32_t* value);
int32_t MQ2_PMFDATA_GetVariableNameInfo(uint32_t index, uint32_t item, int32_t* capacity, char* text);
int32_t MQ2_PMFDATA_GetVariableValue(uint32_t index, int32_t* type, int32_t* size, void* value);
int32_t MQ2_PMFDATA_GetVariableValueString(uint32_t index, uint32_t length, char* text);
int32_t MQ2_PMFDATA_GetPMFTableVersion(uint32_t* version);
int32_t MQ2_PMFDATA_GetPMFLibraryVersion(uint32_t* version);
int32_t MQ2_PMFDATA_StartPMFDataSampling(void);
int32_t MQ2_PMFDATA_StopPMFDataSampling(void);
int32_t MQ2_PMFDATA_RequestDataTable(uint32_t argument);
int32_t MQ2_PMFDATA_GetHeader(const char* prefix, uint8_t externalOnly, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_PMFDATA_GetSample(uint8_t externalOnly, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_PMFDATA_GetAllGroupNames(uint8_t externalOnly, const char** names, int32_t* count);
int32_t MQ2_PMFDATA_GetSelection(const char** names, int32_t* count);
int32_t MQ2_PMFDATA_SetSelection(const char (*names)[64], uint32_t count, uint8_t externalOnly, char* text);
int32_t MQ2_PMFDATA_SelectAllGroups(uint8_t externalOnly, char* text);

/* The boot-time calibration data family of the second-generation interface. */
int32_t MQ2_BTCDATA_QueryInterfaceSupport(uint32_t handle, int32_t* supported);
int32_t MQ2_BTCDATA_QueryExternalSupport(uint32_t handle, int32_t* supported);
int32_t MQ2_BTCDATA_InitializeInterface(uint32_t handle, uint8_t skipPSMReset);
int32_t MQ2_BTCDATA_RequestDataSnapshot(uint32_t handle);
int32_t MQ2_BTCDATA_GetVariableIndex(uint32_t handle, const char* name, int32_t* index);
int32_t MQ2_BTCDATA_GetVariablesCount(uint32_t handle, uint32_t* size, uint32_t* count);
int32_t MQ2_BTCDATA_GetVariableTypeInfo(uint32_t handle, uint32_t index, uint32_t item, uint32_t* value);
int32_t MQ2_BTCDATA_GetVariableNameInfo(uint32_t handle, uint32_t index, uint32_t item, int32_t* capacity, char* text);
int32_t MQ2_BTCDATA_GetVariableValue(uint32_t handle, uint32_t index, int32_t* type, int32_t* size, void* value);
int32_t MQ2_BTCDATA_GetVariableValueString(uint32_t handle, uint32_t index, uint32_t length, char* text);
int32_t MQ2_BTCDATA_GetAllGroupNames(uint32_t handle, const char** names, int32_t* count);
int32_t MQ2_BTCDATA_SelectAllGroups(uint32_t handle, char* text);
int32_t MQ2_BTCDATA_GetSelection(uint32_t handle, char** names, int32_t* count);
int32_t MQ2_BTCDATA_SetSelection(uint32_t handle, const char (*names)[64], int32_t count, char* text);
int32_t MQ2_BTCDATA_GetSample(uint32_t handle, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_BTCDATA_GetHeader(uint32_t handle, const char* prefix, char* text, uint32_t length, int32_t* textLength);

/* The clock data family of the second-generation interface. */
int32_t MQ2_CLOCK_QueryInterfaceSupport(uint32_t handle, int32_t* supported);
int32_t MQ2_CLK_QueryExternalSupport(uint32_t handle, int32_t* supported);
int32_t MQ2_CLK_InitializeInterface(uint32_t handle, int32_t generate, const char* path, char* text);
int32_t MQ2_CLOCK_GetVariablesCount(uint32_t handle, uint32_t* size, uint32_t* count);
int32_t MQ2_CLOCK_GetFilteredVariables(uint32_t handle, int32_t filter, int32_t* list, uint32_t* count);
int32_t MQ2_CLOCK_GetVariableTypeInfo(uint32_t handle, uint32_t index, uint32_t item, uint32_t* value);
int32_t MQ2_CLOCK_GetVariableNameInfo(uint32_t handle, uint32_t index, uint32_t item, int32_t* capacity, char* text);
int32_t MQ2_CLOCK_GetVariableValue(uint32_t handle, uint32_t index, int32_t* type, int32_t* size, void* value);
int32_t MQ2_CLOCK_GetHeader(uint32_t handle, const char* prefix, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_CLOCK_GetSample(uint32_t handle, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_CLOCK_GetAllGroupNames(uint32_t handle, const char** names, int32_t* count);
int32_t MQ2_CLOCK_SelectAllGroups(uint32_t handle, char* text);
int32_t MQ2_CLOCK_SetSelection(uint32_t handle, const char (*names)[64], uint32_t count, char* text);

/* The thermal-monitor data family of the second-generation interface. */
int32_t MQ2_TMON_QueryInterfaceSupport(uint32_t handle, int32_t* supported);
int32_t MQ2_TMON_QueryExternalSupport(uint32_t handle, int32_t* supported);
int32_t MQ2_TMON_QueryRDIExposeExternalSupport(uint32_t handle);
int32_t MQ2_TMON_InitializeInterface(uint32_t handle, int32_t generate, const char* path, char* text);
int32_t MQ2_TMON_GetVariablesCount(uint32_t handle, uint32_t* size, uint32_t* count);
int32_t MQ2_TMON_GetFilteredVariables(uint32_t handle, int32_t filter, int32_t* list, uint32_t* count);
int32_t MQ2_TMON_GetVariableTypeInfo(uint32_t handle, uint32_t index, uint32_t item, uint32_t* value);
int32_t MQ2_TMON_GetVariableNameInfo(uint32_t handle, uint32_t index, uint32_t item, int32_t* capacity, char* text);
int32_t MQ2_TMON_GetVariableValue(uint32_t handle, uint32_t index, int32_t* type, int32_t* size, void* value);
int32_t MQ2_TMON_GetVariableValueString(uint32_t handle, uint32_t index, uint32_t length, char* text);
int32_t MQ2_TMON_GetHeader(uint32_t handle, uint8_t externalOnly, const char* prefix, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_TMON_GetSample(uint32_t handle, uint8_t externalOnly, char* text, uint32_t length, int32_t* textLength);
int32_t MQ2_TMON_GetAllGroupNames(uint32_t handle, uint8_t externalOnly, const char** names, int32_t* count);
int32_t MQ2_TMON_GetSelection(uint32_t handle, const char** names, int32_t* count);
int32_t MQ2_TMON_SetSelection(uint32_t handle, uint8_t externalOnly, const char (*names)[64], uint32_t count, char* text);
int32_t MQ2_TMON_SelectAllGroups(uint32_t handle, uint8_t externalOnly, char* text);

#ifdef __cplusplus
}

#include <string>

// The thermal monitor's running maximum, minimum and average per variable, joined by ",". Status 0 leaves
// the text as it was on a device whose control keeps no statistics; 1 before the first sample.
int32_t MQ2_TMON_GetMaxBuffer(uint32_t handle, std::string& text);
int32_t MQ2_TMON_GetMinBuffer(uint32_t handle, std::string& text);
int32_t MQ2_TMON_GetAvgBuffer(uint32_t handle, std::string& text);
#endif
