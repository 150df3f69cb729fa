// The unified log's view of the second-generation interface: the device queries and the firmware data
// interfaces it calls, one virtual per call (twins of the data families take the component bit). The
// default implementation calls the real MQ2_ functions; tests and benchmarks put a table-driven fake in
// its place. Every call returns 0 on success, as the interface does.
#pragma once

#include <cstdint>

class UnilogLibrary {
public:
    virtual ~UnilogLibrary() = default;

    // Devices.
    virtual std::int32_t DeviceGetCount(std::int32_t kind, std::uint32_t* count);
    virtual std::int32_t DeviceGetHandle(std::int32_t kind, std::uint32_t index, std::uint32_t* handle);
    // Booleans of the interface: nonzero when allowed.
    virtual std::int32_t IsPMLogAllowed(std::uint32_t handle);
    virtual std::int32_t IsClockDataAllowed(std::uint32_t handle);
    virtual std::int32_t GetDeviceInfo(std::uint32_t handle, std::uint32_t item, std::uint32_t* value);
    virtual std::int32_t GetDeviceIDString(std::uint32_t handle, char* buffer, std::int32_t length);
    virtual std::int32_t GetActiveLoggers(std::uint32_t handle, std::uint32_t* word);
    virtual std::int32_t SetActiveLoggers(std::uint32_t handle, std::uint32_t word);

    // Versions and texts of the PM and PMF interfaces.
    virtual std::int32_t GetSMUFWVersion(std::uint32_t handle, char* text, std::uint32_t length);
    virtual std::int32_t GetPMTableVersion(std::uint32_t handle, std::uint32_t* version);
    virtual std::int32_t GetPMDeviceAuxInfo(std::uint32_t handle, char* text, std::uint32_t length);
    virtual std::int32_t GetPMFTableVersion(std::uint32_t* version);
    virtual std::int32_t GetPMFLibraryVersion(std::uint32_t* version);

    // The data families, chosen by component bit (0x1 PM, 0x2 BTC, 0x4 TMON, 0x8 PMF, 0x10 CLK, 0x20 MP2);
    // PMF calls take no handle and ignore it.
    virtual std::int32_t QueryInterfaceSupport(std::uint32_t component, std::uint32_t handle, std::int32_t* supported);
    // PMF: the external description path instead of the handle.
    virtual std::int32_t QueryExternalSupport(std::uint32_t component, std::uint32_t handle, const char* pmfPath,
                                              std::int32_t* supported);
    // BTC: InitializeInterface(handle, 0), path and text unused.
    virtual std::int32_t InitializeInterface(std::uint32_t component, std::uint32_t handle, const char* path,
                                             char* text);
    // PM and MP2: the firmware diagnostics after a failed start (stop at the first error).
    virtual std::int32_t PerformDiagnostics(std::uint32_t component, std::uint32_t handle, const char* path,
                                            std::uint32_t* flags, char* text);
    virtual std::int32_t GetVariablesCount(std::uint32_t component, std::uint32_t handle, std::uint32_t* size,
                                           std::uint32_t* count);
    virtual std::int32_t GetVariableNameInfo(std::uint32_t component, std::uint32_t handle, std::uint32_t index,
                                             std::uint32_t item, std::int32_t* capacity, char* text);
    virtual std::int32_t GetVariableTypeInfo(std::uint32_t component, std::uint32_t handle, std::uint32_t index,
                                             std::uint32_t item, std::uint32_t* value);
    virtual std::int32_t GetVariableValue(std::uint32_t component, std::uint32_t handle, std::uint32_t index,
                                          std::int32_t* type, std::int32_t* size, void* value);
    // PM and MP2: RequestDataTable(handle, 10); BTC: RequestDataSnapshot(handle); PMF: RequestDataTable(1).
    virtual std::int32_t RequestData(std::uint32_t component, std::uint32_t handle);
    // PM and MP2 only.
    virtual std::int32_t ConfigureFeatures(std::uint32_t component, std::uint32_t handle);
    virtual std::int32_t RestoreConfiguredFeatures(std::uint32_t component, std::uint32_t handle);
    virtual std::int32_t StartPMFDataSampling();
    virtual std::int32_t StopPMFDataSampling();
};

// The real library, shared by every page that is given no other.
UnilogLibrary& DefaultUnilogLibrary();
