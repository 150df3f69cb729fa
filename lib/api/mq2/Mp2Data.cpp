// The MP2 table family of the second-generation interface.
#include "api/MQ2.h"
#include "api/mq2/DataInterface.h"

using namespace hvx::api::mq2::data;

namespace {
const Traits& T = kMp2Data;
} // namespace

extern "C" {

int32_t MQ2_MP2DATA_QueryInterfaceSupport(uint32_t handle, int32_t* supported)
{
    return QueryInterfaceSupport(T, handle, supported);
}

int32_t MQ2_MP2DATA_Perform_MP2FW_Diagnostics(uint32_t handle, const char* path, uint8_t stopAtFirst, uint32_t* flags, char* text)
{
    return Diagnostics(T, handle, path, stopAtFirst != 0, flags, text);
}

int32_t MQ2_MP2DATA_InitializeInterface(uint32_t handle, int32_t generate, const char* path, char* text)
{
    return InitializeInterface(T, handle, generate, path, text);
}

int32_t MQ2_MP2DATA_GetVariableIndex(uint32_t handle, const char* name, int32_t* index)
{
    return GetVariableIndex(T, handle, name, index);
}

int32_t MQ2_MP2DATA_GetVariablesStartAddress(uint32_t handle, uint64_t* address)
{
    return GetVariablesStartAddress(T, handle, address);
}

int32_t MQ2_MP2DATA_GetVariablesCount(uint32_t handle, uint32_t* size, uint32_t* count)
{
    return GetVariablesCount(T, handle, size, count);
}

int32_t MQ2_MP2DATA_GetFilteredVariables(uint32_t handle, int32_t filter, int32_t* list, uint32_t* count)
{
    return GetFilteredVariables(T, handle, filter, list, count);
}

int32_t MQ2_MP2DATA_QueryExternalSupport(uint32_t handle, int32_t* supported)
{
    return QueryExternalSupport(T, handle, nullptr, supported);
}

int32_t MQ2_MP2DATA_GetVariableTypeInfo(uint32_t handle, uint32_t index, uint32_t item, uint32_t* value)
{
    return GetVariableTypeInfo(T, handle, index, item, value);
}

int32_t MQ2_MP2DATA_GetVariableNameInfo(uint32_t handle, uint32_t index, uint32_t item, int32_t* capacity, char* text)
{
    return GetVariableNameInfo(T, handle, index, item, capacity, text);
}

int32_t MQ2_MP2DATA_GetVariableValue(uint32_t handle, uint32_t index, int32_t* type, int32_t* size, void* value)
{
    return GetVariableValue(T, handle, index, type, size, value);
}

int32_t MQ2_MP2DATA_GetVariableValueString(uint32_t handle, uint32_t index, uint32_t length, char* text)
{
    return GetVariableValueString(T, handle, index, length, text);
}

int32_t MQ2_MP2DATA_Reserved1(uint32_t handle)
{
    (void)handle;
    return 1;
}

int32_t MQ2_MP2DATA_Reserved2(uint32_t handle)
{
    (void)handle;
    return 1;
}

int32_t MQ2_MP2DATA_Reserved3(uint32_t handle)
{
    (void)handle;
    return 1;
}

int32_t MQ2_MP2DATA_Reserved4(uint32_t handle)
{
    (void)handle;
    return 1;
}

int32_t MQ2_MP2DATA_GetMP2FWVersion(uint32_t handle, char* text, uint32_t length)
{
    return FirmwareVersion(T, handle, text, length);
}

int32_t MQ2_MP2DATA_GetMP2TableVersion(uint32_t handle, uint32_t* version)
{
    return TableVersion(T, handle, version);
}

int32_t MQ2_MP2DATA_GetMP2DeviceAuxInfo(uint32_t handle, char* text, uint32_t length)
{
    return DeviceAuxInfo(T, handle, text, length);
}

int32_t MQ2_MP2DATA_RequestDataTable(uint32_t handle, uint32_t attempts)
{
    return RequestDataTable(T, handle, attempts);
}

int32_t MQ2_MP2DATA_Configure_Features(uint32_t handle)
{
    return ConfigureFeatures(T, handle, false);
}

int32_t MQ2_MP2DATA_Restore_Configured_Features(uint32_t handle)
{
    return ConfigureFeatures(T, handle, true);
}

int32_t MQ2_MP2DATA_GetVariablesInfo(uint32_t handle, uint8_t externalOnly, const char* prefix, const char* group, char* text, uint32_t length, int32_t* textLength)
{
    return GetVariablesInfo(T, handle, externalOnly != 0, prefix, group, text, length, textLength);
}

int32_t MQ2_MP2DATA_GetHeader(uint32_t handle, uint8_t externalOnly, const char* prefix, char* text, uint32_t length, int32_t* textLength)
{
    return GetHeader(T, handle, externalOnly != 0, prefix, text, length, textLength);
}

int32_t MQ2_MP2DATA_GetSample(uint32_t handle, uint8_t externalOnly, char* text, uint32_t length, int32_t* textLength)
{
    return GetSample(T, handle, externalOnly != 0, text, length, textLength);
}

int32_t MQ2_MP2DATA_GetAllGroupNames(uint32_t handle, uint8_t externalOnly, const char** names, int32_t* count)
{
    return GetAllGroupNames(T, handle, externalOnly != 0, names, count);
}

int32_t MQ2_MP2DATA_GetSelection(uint32_t handle, const char** names, int32_t* count)
{
    return GetSelection(T, handle, names, count);
}

int32_t MQ2_MP2DATA_SetSelection(uint32_t handle, uint8_t externalOnly, const char (*names)[64], uint32_t count, char* text)
{
    return SetSelection(T, handle, externalOnly != 0, names, count, text);
}

int32_t MQ2_MP2DATA_SelectAllGroups(uint32_t handle, uint8_t externalOnly, char* text)
{
    return SelectAllGroups(T, handle, externalOnly != 0, text);
}

} // extern "C"
