// The unified log's library seam: each call goes to the real second-generation interface.
#include "UnilogLibrary.h"

#include "UnilogRecords.h"
#include "api/MQ2.h"

std::int32_t UnilogLibrary::DeviceGetCount(std::int32_t kind, std::uint32_t* count)
{
    return MQ2_DEVICE_GetCount(kind, count);
}

std::int32_t UnilogLibrary::DeviceGetHandle(std::int32_t kind, std::uint32_t index, std::uint32_t* handle)
{
    return MQ2_DEVICE_GetHandle(kind, index, handle);
}

std::int32_t UnilogLibrary::IsPMLogAllowed(std::uint32_t handle)
{
    return MQ2_DEVICE_IsPMLogAllowed(handle);
}

std::int32_t UnilogLibrary::IsClockDataAllowed(std::uint32_t handle)
{
    return MQ2_DEVICE_IsClockDataAllowed(handle);
}

std::int32_t UnilogLibrary::GetDeviceInfo(std::uint32_t handle, std::uint32_t item, std::uint32_t* value)
{
    return MQ2_GetDeviceInfo(handle, item, value);
}

std::int32_t UnilogLibrary::GetDeviceIDString(std::uint32_t handle, char* buffer, std::int32_t length)
{
    return MQ2_GetDeviceIDString(handle, buffer, length);
}

std::int32_t UnilogLibrary::GetActiveLoggers(std::uint32_t handle, std::uint32_t* word)
{
    return MQ2_DEVICE_GetActiveLoggers(handle, word);
}

std::int32_t UnilogLibrary::SetActiveLoggers(std::uint32_t handle, std::uint32_t word)
{
    return MQ2_DEVICE_SetActiveLoggers(handle, word);
}

std::int32_t UnilogLibrary::GetSMUFWVersion(std::uint32_t handle, char* text, std::uint32_t length)
{
    return MQ2_SMUDATA_GetSMUFWVersion(handle, text, length);
}

std::int32_t UnilogLibrary::GetPMTableVersion(std::uint32_t handle, std::uint32_t* version)
{
    return MQ2_SMUDATA_GetPMTableVersion(handle, version);
}

std::int32_t UnilogLibrary::GetPMDeviceAuxInfo(std::uint32_t handle, char* text, std::uint32_t length)
{
    return MQ2_SMUDATA_GetPMDeviceAuxInfo(handle, text, length);
}

std::int32_t UnilogLibrary::GetPMFTableVersion(std::uint32_t* version)
{
    return MQ2_PMFDATA_GetPMFTableVersion(version);
}

std::int32_t UnilogLibrary::GetPMFLibraryVersion(std::uint32_t* version)
{
    return MQ2_PMFDATA_GetPMFLibraryVersion(version);
}

std::int32_t UnilogLibrary::QueryInterfaceSupport(std::uint32_t component, std::uint32_t handle, std::int32_t* supported)
{
    switch (component) {
    case kUnilogPM: return MQ2_SMUDATA_QueryInterfaceSupport(handle, supported);
    case kUnilogMP2: return MQ2_MP2DATA_QueryInterfaceSupport(handle, supported);
    case kUnilogBTC: return MQ2_BTCDATA_QueryInterfaceSupport(handle, supported);
    case kUnilogTMON: return MQ2_TMON_QueryInterfaceSupport(handle, supported);
    case kUnilogCLK: return MQ2_CLOCK_QueryInterfaceSupport(handle, supported);
    case kUnilogPMF: return MQ2_PMFDATA_QueryInterfaceSupport(handle, supported);
    default: return 1;
    }
}

std::int32_t UnilogLibrary::QueryExternalSupport(std::uint32_t component, std::uint32_t handle, const char* pmfPath,
                                                 std::int32_t* supported)
{
    switch (component) {
    case kUnilogPM: return MQ2_SMUDATA_QueryExternalSupport(handle, supported);
    case kUnilogMP2: return MQ2_MP2DATA_QueryExternalSupport(handle, supported);
    case kUnilogBTC: return MQ2_BTCDATA_QueryExternalSupport(handle, supported);
    case kUnilogTMON: return MQ2_TMON_QueryExternalSupport(handle, supported);
    case kUnilogCLK: return MQ2_CLK_QueryExternalSupport(handle, supported);
    case kUnilogPMF: return MQ2_PMFDATA_QueryExternalSupport(pmfPath, supported);
    default: return 1;
    }
}

std::int32_t UnilogLibrary::InitializeInterface(std::uint32_t component, std::uint32_t handle, const char* path,
                                                char* text)
{
    switch (component) {
    case kUnilogPM: return MQ2_SMUDATA_InitializeInterface(handle, 0, path, text);
    case kUnilogMP2: return MQ2_MP2DATA_InitializeInterface(handle, 0, path, text);
    case kUnilogBTC: return MQ2_BTCDATA_InitializeInterface(handle, 0);
    case kUnilogTMON: return MQ2_TMON_InitializeInterface(handle, 0, path, text);
    case kUnilogCLK: return MQ2_CLK_InitializeInterface(handle, 0, path, text);
    case kUnilogPMF: return MQ2_PMFDATA_InitializeInterface(path, text);
    default: return 1;
    }
}

std::int32_t UnilogLibrary::PerformDiagnostics(std::uint32_t component, std::uint32_t handle, const char* path,
                                               std::uint32_t* flags, char* text)
{
    if (component == kUnilogPM)
        return MQ2_SMUDATA_Perform_PMFW_Diagnostics(handle, path, 1, flags, text);
    if (component == kUnilogMP2)
        return MQ2_MP2DATA_Perform_MP2FW_Diagnostics(handle, path, 1, flags, text);
    return 0;
}

std::int32_t UnilogLibrary::GetVariablesCount(std::uint32_t component, std::uint32_t handle, std::uint32_t* size,
                                              std::uint32_t* count)
{
    switch (component) {
    case kUnilogPM: return MQ2_SMUDATA_GetVariablesCount(handle, size, count);
    case kUnilogMP2: return MQ2_MP2DATA_GetVariablesCount(handle, size, count);
    case kUnilogBTC: return MQ2_BTCDATA_GetVariablesCount(handle, size, count);
    case kUnilogTMON: return MQ2_TMON_GetVariablesCount(handle, size, count);
    case kUnilogCLK: return MQ2_CLOCK_GetVariablesCount(handle, size, count);
    case kUnilogPMF: return MQ2_PMFDATA_GetVariablesCount(size, count);
    default: return 1;
    }
}

std::int32_t UnilogLibrary::GetVariableNameInfo(std::uint32_t component, std::uint32_t handle, std::uint32_t index,
                                                std::uint32_t item, std::int32_t* capacity, char* text)
{
    switch (component) {
    case kUnilogPM: return MQ2_SMUDATA_GetVariableNameInfo(handle, index, item, capacity, text);
    case kUnilogMP2: return MQ2_MP2DATA_GetVariableNameInfo(handle, index, item, capacity, text);
    case kUnilogBTC: return MQ2_BTCDATA_GetVariableNameInfo(handle, index, item, capacity, text);
    case kUnilogTMON: return MQ2_TMON_GetVariableNameInfo(handle, index, item, capacity, text);
    case kUnilogCLK: return MQ2_CLOCK_GetVariableNameInfo(handle, index, item, capacity, text);
    case kUnilogPMF: return MQ2_PMFDATA_GetVariableNameInfo(index, item, capacity, text);
    default: return 1;
    }
}

std::int32_t UnilogLibrary::GetVariableTypeInfo(std::uint32_t component, std::uint32_t handle, std::uint32_t index,
                                                std::uint32_t item, std::uint32_t* value)
{
    switch (component) {
    case kUnilogPM: return MQ2_SMUDATA_GetVariableTypeInfo(handle, index, item, value);
    case kUnilogMP2: return MQ2_MP2DATA_GetVariableTypeInfo(handle, index, item, value);
    case kUnilogBTC: return MQ2_BTCDATA_GetVariableTypeInfo(handle, index, item, value);
    case kUnilogTMON: return MQ2_TMON_GetVariableTypeInfo(handle, index, item, value);
    case kUnilogCLK: return MQ2_CLOCK_GetVariableTypeInfo(handle, index, item, value);
    case kUnilogPMF: return MQ2_PMFDATA_GetVariableTypeInfo(index, item, value);
    default: return 1;
    }
}

std::int32_t UnilogLibrary::GetVariableValue(std::uint32_t component, std::uint32_t handle, std::uint32_t index,
                                             std::int32_t* type, std::int32_t* size, void* value)
{
    switch (component) {
    case kUnilogPM: return MQ2_SMUDATA_GetVariableValue(handle, index, type, size, value);
    case kUnilogMP2: return MQ2_MP2DATA_GetVariableValue(handle, index, type, size, value);
    case kUnilogBTC: return MQ2_BTCDATA_GetVariableValue(handle, index, type, size, value);
    case kUnilogTMON: return MQ2_TMON_GetVariableValue(handle, index, type, size, value);
    case kUnilogCLK: return MQ2_CLOCK_GetVariableValue(handle, index, type, size, value);
    case kUnilogPMF: return MQ2_PMFDATA_GetVariableValue(index, type, size, value);
    default: return 1;
    }
}

std::int32_t UnilogLibrary::RequestData(std::uint32_t component, std::uint32_t handle)
{
    switch (component) {
    case kUnilogPM: return MQ2_SMUDATA_RequestDataTable(handle, 10);
    case kUnilogMP2: return MQ2_MP2DATA_RequestDataTable(handle, 10);
    case kUnilogBTC: return MQ2_BTCDATA_RequestDataSnapshot(handle);
    case kUnilogPMF: return MQ2_PMFDATA_RequestDataTable(1);
    default: return 0;
    }
}

std::int32_t UnilogLibrary::ConfigureFeatures(std::uint32_t component, std::uint32_t handle)
{
    if (component == kUnilogPM)
        return MQ2_SMUDATA_Configure_Features(handle);
    if (component == kUnilogMP2)
        return MQ2_MP2DATA_Configure_Features(handle);
    return 0;
}

std::int32_t UnilogLibrary::RestoreConfiguredFeatures(std::uint32_t component, std::uint32_t handle)
{
    if (component == kUnilogPM)
        return MQ2_SMUDATA_Restore_Configured_Features(handle);
    if (component == kUnilogMP2)
        return MQ2_MP2DATA_Restore_Configured_Features(handle);
    return 0;
}

std::int32_t UnilogLibrary::StartPMFDataSampling()
{
    return MQ2_PMFDATA_StartPMFDataSampling();
}

std::int32_t UnilogLibrary::StopPMFDataSampling()
{
    return MQ2_PMFDATA_StopPMFDataSampling();
}

UnilogLibrary& DefaultUnilogLibrary()
{
    static UnilogLibrary library;
    return library;
}
