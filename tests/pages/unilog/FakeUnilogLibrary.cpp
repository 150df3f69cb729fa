// The table-driven stand-in for the unified log's library.
#include "FakeUnilogLibrary.h"

#include <algorithm>
#include <cstring>

namespace hvx::test {

const char* componentName(std::uint32_t component)
{
    switch (component) {
    case kUnilogPM: return "PM";
    case kUnilogBTC: return "BTC";
    case kUnilogTMON: return "TMON";
    case kUnilogPMF: return "PMF";
    case kUnilogCLK: return "CLK";
    case kUnilogMP2: return "MP2";
    default: return "?";
    }
}

namespace {

void copyText(char* out, std::size_t capacity, const std::string& text)
{
    if (!out || capacity == 0)
        return;
    const std::size_t n = std::min(capacity - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

} // namespace

bool FakeUnilogLibrary::fails(const std::string& name)
{
    const std::uint32_t n = ++calls[name];
    if (onCall)
        onCall(name, n);
    auto it = failures.find(name);
    if (it == failures.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(), [n](std::uint32_t f) { return f == 0 || f == n; });
}

FakeDevice* FakeUnilogLibrary::device(std::uint32_t handle)
{
    for (FakeDevice& d : devices)
        if (d.handle == handle)
            return &d;
    return nullptr;
}

FakeComponent* FakeUnilogLibrary::component(std::uint32_t c, std::uint32_t handle)
{
    if (c == kUnilogPMF)
        return &pmf;
    FakeDevice* d = device(handle);
    if (!d)
        return nullptr;
    auto it = d->components.find(c);
    return it == d->components.end() ? nullptr : &it->second;
}

std::int32_t FakeUnilogLibrary::DeviceGetCount(std::int32_t kind, std::uint32_t* count)
{
    if (fails("DeviceGetCount"))
        return 1;
    *count = static_cast<std::uint32_t>(
        std::count_if(devices.begin(), devices.end(), [kind](const FakeDevice& d) { return d.kind == kind; }));
    return 0;
}

std::int32_t FakeUnilogLibrary::DeviceGetHandle(std::int32_t kind, std::uint32_t index, std::uint32_t* handle)
{
    if (fails("DeviceGetHandle"))
        return 1;
    std::uint32_t i = 0;
    for (const FakeDevice& d : devices) {
        if (d.kind != kind)
            continue;
        if (i++ == index) {
            *handle = d.handle;
            return 0;
        }
    }
    return 1;
}

std::int32_t FakeUnilogLibrary::IsPMLogAllowed(std::uint32_t handle)
{
    fails("IsPMLogAllowed");
    const FakeDevice* d = device(handle);
    return d && d->pmLogAllowed ? 1 : 0;
}

std::int32_t FakeUnilogLibrary::IsClockDataAllowed(std::uint32_t handle)
{
    fails("IsClockDataAllowed");
    const FakeDevice* d = device(handle);
    return d && d->clockAllowed ? 1 : 0;
}

std::int32_t FakeUnilogLibrary::GetDeviceInfo(std::uint32_t handle, std::uint32_t item, std::uint32_t* value)
{
    const FakeDevice* d = device(handle);
    if (fails("GetDeviceInfo") || !d || item != 1 || d->deviceIdStatus != 0)
        return 1;
    *value = d->deviceId;
    return 0;
}

std::int32_t FakeUnilogLibrary::GetDeviceIDString(std::uint32_t handle, char* buffer, std::int32_t length)
{
    const FakeDevice* d = device(handle);
    if (fails("GetDeviceIDString") || !d)
        return 1;
    copyText(buffer, static_cast<std::size_t>(length), d->idString);
    return 0;
}

std::int32_t FakeUnilogLibrary::GetActiveLoggers(std::uint32_t handle, std::uint32_t* word)
{
    const FakeDevice* d = device(handle);
    if (fails("GetActiveLoggers") || !d)
        return 1;
    *word = d->loggers;
    return 0;
}

std::int32_t FakeUnilogLibrary::SetActiveLoggers(std::uint32_t handle, std::uint32_t word)
{
    FakeDevice* d = device(handle);
    if (fails("SetActiveLoggers") || !d)
        return 1;
    d->loggers = word;
    trace.push_back("SetActiveLoggers " + std::to_string(handle) + " " + std::to_string(word));
    return 0;
}

std::int32_t FakeUnilogLibrary::GetSMUFWVersion(std::uint32_t handle, char* text, std::uint32_t length)
{
    const FakeDevice* d = device(handle);
    if (fails("GetSMUFWVersion") || !d)
        return 1;
    copyText(text, length, d->firmware);
    return 0;
}

std::int32_t FakeUnilogLibrary::GetPMTableVersion(std::uint32_t handle, std::uint32_t* version)
{
    const FakeDevice* d = device(handle);
    if (fails("GetPMTableVersion") || !d || d->pmVersionStatus != 0)
        return 1;
    *version = d->pmTableVersion;
    return 0;
}

std::int32_t FakeUnilogLibrary::GetPMDeviceAuxInfo(std::uint32_t handle, char* text, std::uint32_t length)
{
    const FakeDevice* d = device(handle);
    if (fails("GetPMDeviceAuxInfo") || !d)
        return 1;
    copyText(text, length, d->aux);
    return 0;
}

std::int32_t FakeUnilogLibrary::GetPMFTableVersion(std::uint32_t* version)
{
    if (fails("GetPMFTableVersion"))
        return 1;
    *version = pmfTableVersion;
    return 0;
}

std::int32_t FakeUnilogLibrary::GetPMFLibraryVersion(std::uint32_t* version)
{
    if (fails("GetPMFLibraryVersion"))
        return 1;
    *version = pmfLibraryVersion;
    return 0;
}

std::int32_t FakeUnilogLibrary::QueryInterfaceSupport(std::uint32_t c, std::uint32_t handle, std::int32_t* supported)
{
    if (fails(std::string("QueryInterfaceSupport ") + componentName(c)))
        return 1;
    if (c == kUnilogPMF) {
        const FakeDevice* d = device(handle);
        *supported = d && d->pmfSupport ? 1 : 0;
        return 0;
    }
    const FakeComponent* fc = component(c, handle);
    *supported = fc && fc->supported ? 1 : 0;
    return 0;
}

std::int32_t FakeUnilogLibrary::QueryExternalSupport(std::uint32_t c, std::uint32_t handle, const char*,
                                                     std::int32_t* supported)
{
    if (fails(std::string("QueryExternalSupport ") + componentName(c)))
        return 1;
    if (c == kUnilogPMF) {
        *supported = pmf.external ? 1 : 0;
        return pmfExternalStatus;
    }
    const FakeComponent* fc = component(c, handle);
    *supported = fc && fc->external ? 1 : 0;
    return 0;
}

std::int32_t FakeUnilogLibrary::InitializeInterface(std::uint32_t c, std::uint32_t handle, const char*, char* text)
{
    FakeComponent* fc = component(c, handle);
    trace.push_back(std::string("Initialize ") + componentName(c) + " " + std::to_string(handle));
    if (fails(std::string("InitializeInterface ") + componentName(c)) || !fc)
        return 1;
    if (text)
        copyText(text, 1024, fc->initText);
    return fc->initStatus;
}

std::int32_t FakeUnilogLibrary::PerformDiagnostics(std::uint32_t c, std::uint32_t handle, const char*,
                                                   std::uint32_t* flags, char* text)
{
    FakeComponent* fc = component(c, handle);
    fails(std::string("PerformDiagnostics ") + componentName(c));
    if (!fc)
        return 0;
    *flags = fc->diagnosticsFlags;
    copyText(text, 1024, fc->diagnosticsText);
    return fc->diagnosticsStatus;
}

std::int32_t FakeUnilogLibrary::GetVariablesCount(std::uint32_t c, std::uint32_t handle, std::uint32_t* size,
                                                  std::uint32_t* count)
{
    FakeComponent* fc = component(c, handle);
    if (fails(std::string("GetVariablesCount ") + componentName(c)) || !fc)
        return 1;
    *size = fc->tableSize;
    *count = static_cast<std::uint32_t>(fc->variables.size());
    return 0;
}

std::int32_t FakeUnilogLibrary::GetVariableNameInfo(std::uint32_t c, std::uint32_t handle, std::uint32_t index,
                                                    std::uint32_t item, std::int32_t* capacity, char* text)
{
    FakeComponent* fc = component(c, handle);
    if (fails(std::string("GetVariableNameInfo ") + componentName(c)) || !fc || index >= fc->variables.size())
        return 1;
    const FakeVariable& v = fc->variables[index];
    // The calibration family numbers its name items from 3 on for the group (1 is the tree).
    std::uint32_t family = item;
    if (c == kUnilogBTC)
        family = item == 1 ? 1 : (item >= 3 && item <= 7) ? item - 1 : 0;
    const std::string* chosen = nullptr;
    switch (family) {
    case 1: chosen = &v.tree; break;
    case 2: chosen = &v.group; break;
    case 3: chosen = &v.parameter; break;
    case 4: chosen = &v.value; break;
    case 5: chosen = &v.member; break;
    case 6: chosen = &v.description; break;
    default: return 1;
    }
    *capacity = family == 6 ? 256 : 64;
    copyText(text, static_cast<std::size_t>(*capacity), *chosen);
    return 0;
}

std::int32_t FakeUnilogLibrary::GetVariableTypeInfo(std::uint32_t c, std::uint32_t handle, std::uint32_t index,
                                                    std::uint32_t item, std::uint32_t* value)
{
    FakeComponent* fc = component(c, handle);
    if (fails(std::string("GetVariableTypeInfo ") + componentName(c)) || !fc)
        return 1;
    const std::uint32_t sizeItem = c == kUnilogBTC ? 9 : 8;
    if (item == sizeItem) {
        std::uint32_t largest = 0;
        for (const FakeVariable& v : fc->variables)
            largest = std::max(largest, v.size);
        *value = largest;
        return 0;
    }
    if (index >= fc->variables.size())
        return 1;
    const FakeVariable& v = fc->variables[index];
    if (c == kUnilogBTC) {
        switch (item) {
        case 1: *value = v.offset; return 0;
        case 3: *value = v.column; return 0;
        case 4: *value = v.type; return 0;
        case 5: *value = v.size; return 0;
        case 6: *value = v.precision; return 0;
        case 7: *value = v.readOnce; return 0;
        case 8: *value = v.external; return 0;
        default: return 1;
        }
    }
    switch (item) {
    case 1: *value = v.offset; return 0;
    case 2: *value = v.column; return 0;
    case 3: *value = v.external; return 0;
    case 4: *value = v.readOnce; return 0;
    case 5: *value = v.type; return 0;
    case 6: *value = v.size; return 0;
    case 7: *value = v.precision; return 0;
    default: return 1;
    }
}

std::int32_t FakeUnilogLibrary::GetVariableValue(std::uint32_t c, std::uint32_t handle, std::uint32_t index,
                                                 std::int32_t* type, std::int32_t* size, void* value)
{
    FakeComponent* fc = component(c, handle);
    if (fails(std::string("GetVariableValue ") + componentName(c)) || !fc || index >= fc->variables.size())
        return 1;
    const FakeVariable& v = fc->variables[index];
    *type = static_cast<std::int32_t>(v.type);
    *size = v.reportedSize >= 0 ? v.reportedSize : static_cast<std::int32_t>(v.size);
    if (v.reportedSize >= 0 && static_cast<std::uint32_t>(v.reportedSize) > v.size)
        return 0; // reports more than it wrote: the reader must not trust it
    const double x = v.base + v.step * fc->requests;
    auto put = [&](auto typed) { std::memcpy(value, &typed, std::min<std::size_t>(sizeof typed, v.size)); };
    switch (v.type) {
    case 0: put(static_cast<float>(x)); break;
    case 1: put(x); break;
    case 2: put(static_cast<std::int32_t>(x)); break;
    case 3: put(static_cast<std::uint32_t>(static_cast<std::int64_t>(x))); break;
    case 4: put(static_cast<std::int16_t>(x)); break;
    case 5: put(static_cast<std::uint16_t>(x)); break;
    case 8: put(static_cast<std::int64_t>(x)); break;
    case 9: put(static_cast<std::uint64_t>(x)); break;
    case 10: put(static_cast<std::int8_t>(x)); break;
    case 11: case 12: case 13: put(static_cast<std::uint8_t>(x)); break;
    case 17: std::memset(value, 0, v.size); std::memcpy(value, v.text.data(), std::min<std::size_t>(v.text.size(), v.size)); break;
    case 18: put(static_cast<std::uint32_t>(x)); break;
    default: break;
    }
    return 0;
}

std::int32_t FakeUnilogLibrary::RequestData(std::uint32_t c, std::uint32_t handle)
{
    FakeComponent* fc = component(c, handle);
    if (fails(std::string("RequestData ") + componentName(c)) || !fc)
        return 1;
    ++fc->requests;
    return 0;
}

std::int32_t FakeUnilogLibrary::ConfigureFeatures(std::uint32_t c, std::uint32_t handle)
{
    trace.push_back(std::string("Configure ") + componentName(c) + " " + std::to_string(handle));
    return fails(std::string("ConfigureFeatures ") + componentName(c)) ? 1 : 0;
}

std::int32_t FakeUnilogLibrary::RestoreConfiguredFeatures(std::uint32_t c, std::uint32_t handle)
{
    trace.push_back(std::string("Restore ") + componentName(c) + " " + std::to_string(handle));
    return fails(std::string("RestoreConfiguredFeatures ") + componentName(c)) ? 1 : 0;
}

std::int32_t FakeUnilogLibrary::StartPMFDataSampling()
{
    trace.push_back("StartPMF");
    return fails("StartPMFDataSampling") ? 1 : 0;
}

std::int32_t FakeUnilogLibrary::StopPMFDataSampling()
{
    trace.push_back("StopPMF");
    return fails("StopPMFDataSampling") ? 1 : 0;
}

FakeDevice simpleGpu(std::uint32_t handle)
{
    FakeDevice d;
    d.handle = handle;
    FakeComponent pm;
    auto var = [](const char* parameter, const char* value, std::uint32_t column, double base) {
        FakeVariable v;
        v.tree = "Chip";
        v.group = "TDP";
        v.parameter = parameter;
        v.value = value;
        v.column = column;
        v.base = base;
        return v;
    };
    pm.variables = {var("A", "Cur", 0, 10), var("B", "Cur", 0, 20), var("A", "Max", 1, 30), var("B", "Max", 1, 40)};
    d.components[kUnilogPM] = pm;
    return d;
}

} // namespace hvx::test
