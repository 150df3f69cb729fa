// The clock data family of the second-generation interface.
#include "api/MQ2.h"
#include "api/mq2/DataInterface.h"

using namespace hvx::api::mq2::data;

namespace {
const Traits& T = kClockData;
} // namespace

extern "C" {

int32_t MQ2_CLOCK_QueryInterfaceSupport(uint32_t handle, int32_t* supported)
{
    return QueryInterfaceSupport(T, handle, supported);
}

int32_t MQ2_CLK_QueryExternalSupport(uint32_t handle, int32_t* supported)
{
    return QueryExternalSupport(T, handle, nullptr, supported);
}

int32_t MQ2_CLK_InitializeInterface(uint32_t handle, int32_t generate, const char* path, char* text)
{
    return InitializeInterface(T, handle, generate, path, text);
}

int32_t MQ2_CLOCK_GetVariablesCount(uint32_t handle, uint32_t* size, uint32_t* count)
{
    return GetVariablesCount(T, handle, size, count);
}

int32_t MQ2_CLOCK_GetFilteredVariables(uint32_t handle, int32_t filter, int32_t* list, uint32_t* count)
{
    return GetFilteredVariables(T, handle, filter, list, count);
}

int32_t MQ2_CLOCK_GetVariableTypeInfo(uint32_t handle, uint32_t index, uint32_t item, uint32_t* value)
{
    return GetVariableTypeInfo(T, handle, index, item, value);
}

int32_t MQ2_CLOCK_GetVariableNameInfo(uint32_t handle, uint32_t index, uint32_t item, int32_t* capacity, char* text)
{
    return GetVariableNameInfo(T, handle, index, item, capacity, text);
}

int32_t MQ2_CLOCK_GetVariableValue(uint32_t handle, uint32_t index, int32_t* type, int32_t* size, void* value)
{
    return GetVariableValue(T, handle, index, type, size, value);
}

int32_t MQ2_CLOCK_GetHeader(uint32_t handle, const char* prefix, char* text, uint32_t length, int32_t* textLength)
{
    return GetHeader(T, handle, false, prefix, text, length, textLength);
}

int32_t MQ2_CLOCK_GetSample(uint32_t handle, char* text, uint32_t length, int32_t* textLength)
{
    return GetSample(T, handle, false, text, length, textLength);
}

int32_t MQ2_CLOCK_GetAllGroupNames(uint32_t handle, const char** names, int32_t* count)
{
    return GetAllGroupNames(T, handle, false, names, count);
}

int32_t MQ2_CLOCK_SelectAllGroups(uint32_t handle, char* text)
{
    return SelectAllGroups(T, handle, false, text);
}

int32_t MQ2_CLOCK_SetSelection(uint32_t handle, const char (*names)[64], uint32_t count, char* text)
{
    return SetSelection(T, handle, false, names, count, text);
}

} // extern "C"
