// The thermal-monitor data family of the second-generation interface.
#include "api/MQ2.h"
#include "api/mq2/DataInterface.h"

using namespace hvx::api::mq2::data;

namespace {
const Traits& T = kTmonData;
} // namespace

extern "C" {

int32_t MQ2_TMON_QueryInterfaceSupport(uint32_t handle, int32_t* supported)
{
    return QueryInterfaceSupport(T, handle, supported);
}

int32_t MQ2_TMON_QueryExternalSupport(uint32_t handle, int32_t* supported)
{
    return QueryExternalSupport(T, handle, nullptr, supported);
}

int32_t MQ2_TMON_QueryRDIExposeExternalSupport(uint32_t handle)
{
    return TmonQueryRDIExposeExternalSupport(handle);
}

int32_t MQ2_TMON_InitializeInterface(uint32_t handle, int32_t generate, const char* path, char* text)
{
    return InitializeInterface(T, handle, generate, path, text);
}

int32_t MQ2_TMON_GetVariablesCount(uint32_t handle, uint32_t* size, uint32_t* count)
{
    return GetVariablesCount(T, handle, size, count);
}

int32_t MQ2_TMON_GetFilteredVariables(uint32_t handle, int32_t filter, int32_t* list, uint32_t* count)
{
    return GetFilteredVariables(T, handle, filter, list, count);
}

int32_t MQ2_TMON_GetVariableTypeInfo(uint32_t handle, uint32_t index, uint32_t item, uint32_t* value)
{
    return GetVariableTypeInfo(T, handle, index, item, value);
}

int32_t MQ2_TMON_GetVariableNameInfo(uint32_t handle, uint32_t index, uint32_t item, int32_t* capacity, char* text)
{
    return GetVariableNameInfo(T, handle, index, item, capacity, text);
}

int32_t MQ2_TMON_GetVariableValue(uint32_t handle, uint32_t index, int32_t* type, int32_t* size, void* value)
{
    return GetVariableValue(T, handle, index, type, size, value);
}

int32_t MQ2_TMON_GetVariableValueString(uint32_t handle, uint32_t index, uint32_t length, char* text)
{
    return GetVariableValueString(T, handle, index, length, text);
}

int32_t MQ2_TMON_GetHeader(uint32_t handle, uint8_t externalOnly, const char* prefix, char* text, uint32_t length, int32_t* textLength)
{
    return GetHeader(T, handle, externalOnly != 0, prefix, text, length, textLength);
}

int32_t MQ2_TMON_GetSample(uint32_t handle, uint8_t externalOnly, char* text, uint32_t length, int32_t* textLength)
{
    return GetSample(T, handle, externalOnly != 0, text, length, textLength);
}

int32_t MQ2_TMON_GetAllGroupNames(uint32_t handle, uint8_t externalOnly, const char** names, int32_t* count)
{
    return GetAllGroupNames(T, handle, externalOnly != 0, names, count);
}

int32_t MQ2_TMON_GetSelection(uint32_t handle, const char** names, int32_t* count)
{
    return GetSelection(T, handle, names, count);
}

int32_t MQ2_TMON_SetSelection(uint32_t handle, uint8_t externalOnly, const char (*names)[64], uint32_t count, char* text)
{
    return SetSelection(T, handle, externalOnly != 0, names, count, text);
}

int32_t MQ2_TMON_SelectAllGroups(uint32_t handle, uint8_t externalOnly, char* text)
{
    return SelectAllGroups(T, handle, externalOnly != 0, text);
}

} // extern "C"

int32_t MQ2_TMON_GetMaxBuffer(uint32_t handle, std::string& text)
{
    return TmonStatistics(handle, 0, text);
}

int32_t MQ2_TMON_GetMinBuffer(uint32_t handle, std::string& text)
{
    return TmonStatistics(handle, 1, text);
}

int32_t MQ2_TMON_GetAvgBuffer(uint32_t handle, std::string& text)
{
    return TmonStatistics(handle, 2, text);
}
