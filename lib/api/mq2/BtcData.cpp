// The boot-time calibration data family of the second-generation interface.
#include "api/MQ2.h"
#include "api/mq2/DataInterface.h"

using namespace hvx::api::mq2::data;

namespace {
const Traits& T = kBtcData;
} // namespace

extern "C" {

int32_t MQ2_BTCDATA_QueryInterfaceSupport(uint32_t handle, int32_t* supported)
{
    return QueryInterfaceSupport(T, handle, supported);
}

int32_t MQ2_BTCDATA_QueryExternalSupport(uint32_t handle, int32_t* supported)
{
    return QueryExternalSupport(T, handle, nullptr, supported);
}

int32_t MQ2_BTCDATA_InitializeInterface(uint32_t handle, uint8_t skipPSMReset)
{
    return BtcInitializeInterface(handle, skipPSMReset != 0);
}

int32_t MQ2_BTCDATA_RequestDataSnapshot(uint32_t handle)
{
    return BtcRequestDataSnapshot(handle);
}

int32_t MQ2_BTCDATA_GetVariableIndex(uint32_t handle, const char* name, int32_t* index)
{
    return GetVariableIndex(T, handle, name, index);
}

int32_t MQ2_BTCDATA_GetVariablesCount(uint32_t handle, uint32_t* size, uint32_t* count)
{
    return GetVariablesCount(T, handle, size, count);
}

int32_t MQ2_BTCDATA_GetVariableTypeInfo(uint32_t handle, uint32_t index, uint32_t item, uint32_t* value)
{
    return GetVariableTypeInfo(T, handle, index, item, value);
}

int32_t MQ2_BTCDATA_GetVariableNameInfo(uint32_t handle, uint32_t index, uint32_t item, int32_t* capacity, char* text)
{
    return GetVariableNameInfo(T, handle, index, item, capacity, text);
}

int32_t MQ2_BTCDATA_GetVariableValue(uint32_t handle, uint32_t index, int32_t* type, int32_t* size, void* value)
{
    return GetVariableValue(T, handle, index, type, size, value);
}

int32_t MQ2_BTCDATA_GetVariableValueString(uint32_t handle, uint32_t index, uint32_t length, char* text)
{
    return GetVariableValueString(T, handle, index, length, text);
}

int32_t MQ2_BTCDATA_GetAllGroupNames(uint32_t handle, const char** names, int32_t* count)
{
    return GetAllGroupNames(T, handle, false, names, count);
}

int32_t MQ2_BTCDATA_SelectAllGroups(uint32_t handle, char* text)
{
    return SelectAllGroups(T, handle, false, text);
}

int32_t MQ2_BTCDATA_GetSelection(uint32_t handle, char** names, int32_t* count)
{
    return BtcGetSelection(handle, names, count);
}

int32_t MQ2_BTCDATA_SetSelection(uint32_t handle, const char (*names)[64], int32_t count, char* text)
{
    return SetSelection(T, handle, false, names, count < 0 ? 0u : static_cast<uint32_t>(count), text);
}

int32_t MQ2_BTCDATA_GetSample(uint32_t handle, char* text, uint32_t length, int32_t* textLength)
{
    return GetSample(T, handle, false, text, length, textLength);
}

int32_t MQ2_BTCDATA_GetHeader(uint32_t handle, const char* prefix, char* text, uint32_t length, int32_t* textLength)
{
    return GetHeader(T, handle, false, prefix, text, length, textLength);
}

} // extern "C"
