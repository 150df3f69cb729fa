// A table-driven stand-in for the unified log's library: devices × components × variables with their
// descriptions, a value per sample, and a failure per call, with a trace of the calls that change state.
#pragma once

#include "unilog/UnilogLibrary.h"
#include "unilog/UnilogRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace hvx::test {

struct FakeVariable {
    std::string tree = "Chip", group = "G", parameter = "P", value = "", member = "m", description = "d";
    std::uint32_t column = 0, offset = 0, external = 1, readOnce = 0, type = 3, size = 4, precision = 0;
    double base = 0;    // value of sample 0 (the first table request gives sample 1)
    double step = 1;    // added per table request
    std::string text;   // the bytes of a string (type 17)
    std::int32_t reportedSize = -1; // the size the value read reports, when set
};

struct FakeComponent {
    bool supported = true;
    bool external = true;
    std::int32_t initStatus = 0;
    std::string initText;
    std::int32_t diagnosticsStatus = 0;
    std::uint32_t diagnosticsFlags = 0;
    std::string diagnosticsText;
    std::uint32_t tableSize = 64;
    std::vector<FakeVariable> variables;
    std::uint32_t requests = 0; // table requests so far
};

struct FakeDevice {
    std::int32_t kind = 1; // 1 graphics, 128 CPU package, 16 north bridge
    std::uint32_t handle = 1;
    std::int32_t deviceIdStatus = 0;
    std::uint32_t deviceId = 0x73bf;
    std::string idString = "Tarsa21 graphics";
    std::string aux;
    std::string firmware = "85.101.0";
    std::int32_t pmVersionStatus = 0;
    std::uint32_t pmTableVersion = 35;
    bool pmLogAllowed = true;
    bool clockAllowed = true;
    bool pmfSupport = false; // answers the PMF support question
    std::map<std::uint32_t, FakeComponent> components;
    std::uint32_t loggers = 0;
};

class FakeUnilogLibrary : public UnilogLibrary {
public:
    std::vector<FakeDevice> devices;
    FakeComponent pmf; // the system's PMF table
    std::uint32_t pmfTableVersion = 3, pmfLibraryVersion = 7;
    std::int32_t pmfExternalStatus = 0;
    // Call name -> the call numbers (1-based, per name) that fail; 0 means every call.
    std::map<std::string, std::vector<std::uint32_t>> failures;
    std::map<std::string, std::uint32_t> calls;
    // Calls that change state, in order ("Configure PM 1", "Restore PM 1", "SetActiveLoggers 1 4", ...).
    std::vector<std::string> trace;
    // Runs at every call, by name (a test raises a signal or costs virtual time here).
    std::function<void(const std::string& call, std::uint32_t count)> onCall;

    FakeDevice* device(std::uint32_t handle);
    FakeComponent* component(std::uint32_t component, std::uint32_t handle);

    std::int32_t DeviceGetCount(std::int32_t kind, std::uint32_t* count) override;
    std::int32_t DeviceGetHandle(std::int32_t kind, std::uint32_t index, std::uint32_t* handle) override;
    std::int32_t IsPMLogAllowed(std::uint32_t handle) override;
    std::int32_t IsClockDataAllowed(std::uint32_t handle) override;
    std::int32_t GetDeviceInfo(std::uint32_t handle, std::uint32_t item, std::uint32_t* value) override;
    std::int32_t GetDeviceIDString(std::uint32_t handle, char* buffer, std::int32_t length) override;
    std::int32_t GetActiveLoggers(std::uint32_t handle, std::uint32_t* word) override;
    std::int32_t SetActiveLoggers(std::uint32_t handle, std::uint32_t word) override;
    std::int32_t GetSMUFWVersion(std::uint32_t handle, char* text, std::uint32_t length) override;
    std::int32_t GetPMTableVersion(std::uint32_t handle, std::uint32_t* version) override;
    std::int32_t GetPMDeviceAuxInfo(std::uint32_t handle, char* text, std::uint32_t length) override;
    std::int32_t GetPMFTableVersion(std::uint32_t* version) override;
    std::int32_t GetPMFLibraryVersion(std::uint32_t* version) override;
    std::int32_t QueryInterfaceSupport(std::uint32_t component, std::uint32_t handle, std::int32_t* supported) override;
    std::int32_t QueryExternalSupport(std::uint32_t component, std::uint32_t handle, const char* pmfPath,
                                      std::int32_t* supported) override;
    std::int32_t InitializeInterface(std::uint32_t component, std::uint32_t handle, const char* path,
                                     char* text) override;
    std::int32_t PerformDiagnostics(std::uint32_t component, std::uint32_t handle, const char* path,
                                    std::uint32_t* flags, char* text) override;
    std::int32_t GetVariablesCount(std::uint32_t component, std::uint32_t handle, std::uint32_t* size,
                                   std::uint32_t* count) override;
    std::int32_t GetVariableNameInfo(std::uint32_t component, std::uint32_t handle, std::uint32_t index,
                                     std::uint32_t item, std::int32_t* capacity, char* text) override;
    std::int32_t GetVariableTypeInfo(std::uint32_t component, std::uint32_t handle, std::uint32_t index,
                                     std::uint32_t item, std::uint32_t* value) override;
    std::int32_t GetVariableValue(std::uint32_t component, std::uint32_t handle, std::uint32_t index,
                                  std::int32_t* type, std::int32_t* size, void* value) override;
    std::int32_t RequestData(std::uint32_t component, std::uint32_t handle) override;
    std::int32_t ConfigureFeatures(std::uint32_t component, std::uint32_t handle) override;
    std::int32_t RestoreConfiguredFeatures(std::uint32_t component, std::uint32_t handle) override;
    std::int32_t StartPMFDataSampling() override;
    std::int32_t StopPMFDataSampling() override;

private:
    // Counts the call and tells whether it fails.
    bool fails(const std::string& name);
};

// Component names used in call names and traces.
const char* componentName(std::uint32_t component);

// A graphics device with one PM group "TDP" (Chip tree) of two rows with two value cells each.
FakeDevice simpleGpu(std::uint32_t handle = 1);

} // namespace hvx::test
