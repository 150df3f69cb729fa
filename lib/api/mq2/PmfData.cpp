// The platform-management framework table family: one process-wide control, no device handle.
#include "api/MQ2.h"
#include "api/mq2/DataInterface.h"

using namespace hvx::api::mq2::data;

namespace {
const Traits& T = kPmfData;
} // namespace

extern "C" {

int32_t MQ2_PMFDATA_QueryInterfaceSupport(uint32_t handle, int32_t* supported)
{
    return QueryInterfaceSupport(T, handle, supported);
}

int32_t MQ2_PMFDATA_QueryExternalSupport(const char* path, int32_t* supported)
{
    return QueryExternalSupport(T, 0, path, supported);
}

int32_t MQ2_PMFDATA_InitializeInterface(const char* path, char* text)
{
    return InitializeInterface(T, 0, 0, path, text);
}

int32_t MQ2_PMFDATA_GetVariableIndex(const char* name, int32_t* index)
{
    return GetVariableIndex(T, 0, name, index);
}

int32_t MQ2_PMFDATA_GetVariablesStartAddress(uint64_t* address)
{
    return GetVariablesStartAddress(T, 0, address);
}

int32_t MQ2_PMFDATA_GetVariablesCount(uint32_t* size, uint32_t* count)
{
    return GetVariablesCount(T, 0, size, count);
}

int32_t MQ2_PMFDATA_GetFilteredVariables(int32_t filter, int32_t* list, uint32_t* count)
{
    return GetFilteredVariables(T, 0, filter, list, count);
}

int32_t MQ2_PMFDATA_GetVariableTypeInfo(uint32_t index, uint32_t item, uint32_t* value)
{
    return GetVariableTypeInfo(T, 0, index, item, value);
}

int32_t MQ2_PMFDATA_GetVariableNameInfo(uint32_t index, uint32_t item, int32_t* capacity, char* text)
{
    return GetVariableNameInfo(T, 0, index, item, capacity, text);
}

int32_t MQ2_PMFDATA_GetVariableValue(uint32_t index, int32_t* type, int32_t* size, void* value)
{
    return GetVariableValue(T, 0, index, type, size, value);
}

int32_t MQ2_PMFDATA_GetVariableValueString(uint32_t index, uint32_t length, char* text)
{
    return GetVariableValueString(T, 0, index, length, text);
}

int32_t MQ2_PMFDATA_GetPMFTableVersion(uint32_t* version)
{
    return PmfVersion(false, version);
}

int32_t MQ2_PMFDATA_GetPMFLibraryVersion(uint32_t* version)
{
    return PmfVersion(true, version);
}

int32_t MQ2_PMFDATA_StartPMFDataSampling(void)
{
    return PmfSampling(true);
}

int32_t MQ2_PMFDATA_StopPMFDataSampling(void)
{
    return PmfSampling(false);
}

int32_t MQ2_PMFDATA_RequestDataTable(uint32_t argument)
{
    return RequestDataTable(T, 0, argument);
}

int32_t MQ2_PMFDATA_GetHeader(const char* prefix, uint8_t externalOnly, char* text, uint32_t length, int32_t* textLength)
{
    return GetHeader(T, 0, externalOnly != 0, prefix, text, length, textLength);
}

int32_t MQ2_PMFDATA_GetSample(uint8_t externalOnly, char* text, uint32_t length, int32_t* textLength)
{
    return GetSample(T, 0, externalOnly != 0, text, length, textLength);
}

int32_t MQ2_PMFDATA_GetAllGroupNames(uint8_t externalOnly, const char** names, int32_t* count)
{
    return GetAllGroupNames(T, 0, externalOnly != 0, names, count);
}

int32_t MQ2_PMFDATA_GetSelection(const char** names, int32_t* count)
{
    return GetSelection(T, 0, names, count);
}

int32_t MQ2_PMFDATA_SetSelection(const char (*names)[64], uint32_t count, uint8_t externalOnly, char* text)
{
    return SetSelection(T, 0, externalOnly != 0, names, count, text);
}

int32_t MQ2_PMFDATA_SelectAllGroups(uint8_t externalOnly, char* text)
{
    return SelectAllGroups(T, 0, externalOnly != 0, text);
}

} // extern "C"
