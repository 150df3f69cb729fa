// The firmware data-interface family: discovery, initialisation, variables, listings, selection and the
// firmware operations, once for all members; the traits record of a member supplies its texts and rules.
#include "api/mq2/DataInterface.h"

#include <algorithm>
#include <cstring>
#include <ios>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <sstream>
#include <vector>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/MQ2Frame.h"
#include "device/Device.h"
#include "device/Tool.h"

namespace hvx::api::mq2::data {
namespace {

std::ostream& debugLog()
{
    return CToolLog::Instance().Debug;
}
std::ostream& errorLog()
{
    return CToolLog::Instance().Error;
}
// The stream of a member's refusals: the calibration member writes them as errors.
std::ostream& refusalLog(const Traits& t)
{
    return t.member == Member::Btc ? errorLog() : debugLog();
}

bool honoursExternal(const Traits& t)
{
    return t.member == Member::Pm || t.member == Member::Mp2 || t.member == Member::Tmon;
}

// The entry point's frame: the device guard held shared, any exception turned into status 1 and the line
// "<name>() - unexpected error : <text>".
template <class Body> std::int32_t run(const std::string& name, Body&& body)
{
    return entryPoint(name.c_str(), [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        return body();
    });
}

// Copies a text of at most kTextSize - 1 characters and its NUL into a buffer of kTextSize bytes.
void copyResult(char* buffer, const std::string& text)
{
    if (!buffer)
        return;
    const std::size_t n = std::min(text.size(), kTextSize - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Copies a whole listing into a buffer of length bytes; a text that does not fit is refused, the buffer
// holding an empty text and textLength the size needed without the NUL.
std::int32_t deliver(const std::string& name, const std::string& text, char* buffer, std::uint32_t length,
                     std::int32_t* textLength)
{
    *textLength = static_cast<std::int32_t>(text.size());
    if (text.size() + 1 > length) {
        if (length > 0)
            buffer[0] = '\0';
        errorLog() << name << "() - text of " << text.size() << " bytes does not fit the buffer of " << length
                   << " bytes" << std::endl;
        return 1;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return 0;
}

// The device of a handle and what the member makes of it.
struct Resolved {
    CDevice* device = nullptr;
    CGraphicsDevice* gpu = nullptr;
    CCPUDevice* package = nullptr;
    bool vf = false;
};

Resolved resolve(std::uint32_t handle)
{
    Resolved r;
    r.device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!r.device)
        return r;
    if (r.device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS) {
        r.gpu = dynamic_cast<CGraphicsDevice*>(r.device);
        r.vf = r.gpu && r.gpu->IsVF();
    } else if (r.device->GetDeviceType() == CDevice::CDEVICE_TYPE_PACKAGE) {
        r.package = dynamic_cast<CCPUDevice*>(r.device);
    }
    return r;
}

// Whether the member serves the device's kind.
bool serves(const Traits& t, const Resolved& r)
{
    return (r.gpu && t.graphics) || (r.package && t.package);
}

std::unique_ptr<DataControl> controlFor(const Traits& t, const Resolved& r)
{
    if (r.gpu && t.graphics)
        return t.graphics(*r.gpu);
    if (r.package && t.package)
        return t.package(*r.package);
    return nullptr;
}

// A refusal line: its text (empty: none) and whether it goes to the Error stream.
struct Line {
    std::string text;
    bool error = false;
};
void write(const Line& line)
{
    if (!line.text.empty())
        (line.error ? errorLog() : debugLog()) << line.text << std::endl;
}

// The refusals of an operation without the virtual-function test.
struct Refusals {
    Line noDevice;
    Line otherKind;
    Line noControl;
};

// Resolves the handle to the member's control (the process-wide one for PMF). Answers -1 with the control
// set, or the status of the refusal.
std::int32_t resolveControl(const Traits& t, std::uint32_t handle, const Refusals& refusals,
                            std::unique_ptr<DataControl>& control, Resolved* out = nullptr)
{
    if (t.process) {
        control = t.process();
        if (!control) {
            write(refusals.noControl);
            return 1;
        }
        return -1;
    }
    const Resolved r = resolve(handle);
    if (out)
        *out = r;
    if (!r.device) {
        write(refusals.noDevice);
        return 1;
    }
    if (!serves(t, r)) {
        write(refusals.otherKind);
        return 3;
    }
    control = controlFor(t, r);
    if (!control) {
        write(refusals.noControl);
        return 1;
    }
    return -1;
}

std::string hex(std::uint64_t value)
{
    std::ostringstream s;
    s << std::hex << value;
    return s.str();
}

// The filtered list behind GetFilteredVariables, also used by QueryExternalSupport inside its guard.
std::int32_t filtered(const Traits& t, std::uint32_t handle, std::int32_t filter, std::int32_t* list,
                      std::uint32_t* count)
{
    const std::string n = std::string(t.prefix) + "GetFilteredVariables";
    debugLog() << n << "()" << std::endl;
    if (!list || !count)
        return 1;
    if (!t.process)
        *count = 0;
    std::unique_ptr<DataControl> control;
    const std::int32_t refused =
        resolveControl(t, handle,
                       {{n + "() - invalid device."}, {n + "() - unsupported package or device type."}, {}}, control);
    if (refused >= 0)
        return refused;
    *count = 0;
    const std::int32_t total = control->count();
    if (total <= 0) {
        errorLog() << n << "() - no parameters found to filter." << std::endl;
        return 1;
    }
    std::uint32_t found = 0;
    for (std::int32_t i = 0; i < total; ++i) {
        Descriptor d;
        if (!control->descriptor(i, d)) {
            errorLog() << n << "() - failed to get variable with index " << i << "." << std::endl;
            return 1;
        }
        if (filter != 2 || d.external)
            list[found++] = i;
    }
    *count = found;
    debugLog() << n << "() - created filtered list of " << found << " variables." << std::endl;
    return 0;
}

// The PMF member's discovery and initialisation: one process-wide control and no device steps.
std::int32_t pmfQueryInterfaceSupport(std::uint32_t handle, std::int32_t* supported)
{
    const std::string n = "MQ2_PMFDATA_QueryInterfaceSupport";
    debugLog() << n << "()" << std::endl;
    if (!supported) {
        errorLog() << n << "() - invalid output buffer." << std::endl;
        return 1;
    }
    auto control = kPmfData.process();
    if (!control) {
        debugLog() << n << "() - can't get valid PMFDataControl." << std::endl;
        *supported = 0;
        return 1;
    }
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) {
        debugLog() << n << "()- Can't get valid device handle." << std::endl;
        *supported = 0;
        return 1;
    }
    if (control->servesDevice(device)) {
        debugLog() << n << "() - PMF data interface is supported for this device." << std::endl;
        *supported = 1;
    } else {
        debugLog() << n << "() - PMF data interface is not implemented/supported for this device." << std::endl;
        *supported = 0;
    }
    return 0;
}

std::int32_t pmfQueryExternalSupport(const char* path, std::int32_t* supported)
{
    const std::string n = "MQ2_PMFDATA_QueryExternalSupport";
    debugLog() << n << "()" << std::endl;
    if (!supported) {
        debugLog() << n << "() - invalid output buffer." << std::endl;
        return 1;
    }
    auto control = kPmfData.process();
    if (!control) {
        debugLog() << "MQ2_PMFDATA_" << n << "() - can't get valid PMFDataControl." << std::endl;
        *supported = 0;
        return 1;
    }
    if (!control->initialize(path, true))
        return 1;
    if (!control->allowsExternal()) {
        debugLog() << n << "() - this device doesn't allow to expose external parameters" << std::endl;
        *supported = 0;
        return 0;
    }
    char error[kTextSize] = {};
    if (!control->parse(nullptr, error)) {
        errorLog() << n << "() - Can't configure PMF data structure for device" << std::endl;
        *supported = 0;
        return 1;
    }
    std::vector<std::int32_t> list(static_cast<std::size_t>(std::max(control->count(), 1)));
    std::uint32_t count = 0;
    if (filtered(kPmfData, 0, 2, list.data(), &count) != 0) {
        debugLog() << n << "() - can't check if this device has any external parameters" << std::endl;
        *supported = 0;
    } else if (count > 0) {
        debugLog() << n << "() - external PMF data parameters supported." << std::endl;
        *supported = 1;
    } else {
        debugLog() << n << "() - PM data structure doesn't have any external parameters" << std::endl;
        *supported = 0;
    }
    return 0;
}

std::int32_t pmfInitializeInterface(const char* path, char* text)
{
    const std::string n = "MQ2_PMFDATA_InitializeInterface";
    if (text)
        text[0] = '\0';
    debugLog() << n << "()" << std::endl;
    auto control = kPmfData.process();
    if (!control) {
        debugLog() << n << "() : can't get SMU PM control for the device." << std::endl;
        return 1;
    }
    if (control->initialize(path, false))
        return 0;
    copyResult(text, "ERROR: PMF Data Control initialization failed\n");
    errorLog() << n << "() : failed to initialize PMF Data Control" << std::endl;
    return 1;
}

} // namespace

std::int32_t QueryInterfaceSupport(const Traits& t, std::uint32_t handle, std::int32_t* supported)
{
    const std::string n = std::string(t.prefix) + "QueryInterfaceSupport";
    return run(n, [&]() -> std::int32_t {
        if (t.member == Member::Pmf)
            return pmfQueryInterfaceSupport(handle, supported);
        debugLog() << n << std::endl;
        std::ostream& refusal = refusalLog(t);
        if (!supported) {
            refusal << n << "() - invalid output buffer." << std::endl;
            return 1;
        }
        const Resolved r = resolve(handle);
        if (!r.device) {
            refusal << n << "() - invalid device." << std::endl;
            *supported = 0;
            return 1;
        }
        std::unique_ptr<DataControl> control;
        if (r.package && t.package && t.member != Member::Tmon) {
            debugLog() << n << "() - found KYV_CPU_PKG device." << std::endl;
            control = t.package(*r.package);
        } else if (r.gpu && t.graphics) {
            if (r.vf) {
                refusal << n << "() - Virtual Functions are not supporting " << (t.member == Member::Mp2 ? "MP2" : "PM")
                        << " log (use corresponding Physical Function instead) " << std::endl;
                *supported = 0;
                return 3;
            }
            debugLog() << n << "() - found KYV_GPU device." << std::endl;
            control = t.graphics(*r.gpu);
        } else {
            refusal << n << "() - unsupported device found." << std::endl;
            *supported = 0;
            return 3;
        }
        if (!control) {
            refusal << n << "() - can't get valid " << t.controlName << "." << std::endl;
            *supported = 0;
            return 1;
        }
        if (control->supported()) {
            debugLog() << n << "() - " << t.word << " data interface supported." << std::endl;
            *supported = 1;
        } else {
            refusal << n << "() - " << t.word << " data interface is not supported." << std::endl;
            *supported = 0;
        }
        return 0;
    });
}

std::int32_t QueryExternalSupport(const Traits& t, std::uint32_t handle, const char* path, std::int32_t* supported)
{
    const std::string n = std::string(t.initPrefix) + "QueryExternalSupport";
    return run(n, [&]() -> std::int32_t {
        if (t.member == Member::Pmf)
            return pmfQueryExternalSupport(path, supported);
        debugLog() << n << std::endl;
        if (t.member == Member::Btc) {
            resolve(handle);
            errorLog() << n << "() - BTC data is not supported in external tools." << std::endl;
            if (supported)
                *supported = 0;
            return 3;
        }
        if (!supported) {
            debugLog() << n << "() - invalid output buffer." << std::endl;
            return 1;
        }
        // The power-management and MP2 members name the entry point twice in these lines.
        const bool twice = t.member == Member::Pm || t.member == Member::Mp2;
        const std::string step = (twice ? t.prefix + n : n) + "() - ";
        const Resolved r = resolve(handle);
        if (!r.device) {
            debugLog() << n << "() - invalid device." << std::endl;
            *supported = 0;
            return 1;
        }
        std::unique_ptr<DataControl> control;
        if (r.package && t.package) {
            debugLog() << step << "found KYV_CPU_PKG device." << std::endl;
            control = t.package(*r.package);
        } else if (r.gpu && t.graphics) {
            if (r.vf) {
                debugLog() << step << "Virtual Functions are not supporting " << t.vfWord
                           << " (use corresponding Physical Function instead) " << std::endl;
                *supported = 0;
                return 3;
            }
            debugLog() << step << "found KYV_GPU device." << std::endl;
            control = t.graphics(*r.gpu);
        } else {
            debugLog() << step << "unsupported device found." << std::endl;
            *supported = 0;
            return 3;
        }
        if (!control) {
            debugLog() << step << "can't get valid " << t.controlName << "." << std::endl;
            *supported = 0;
            return 1;
        }
        if (!control->allowsExternal()) {
            debugLog() << n << "() - this device doesn't allow to expose external parameters" << std::endl;
            *supported = 0;
            return 0;
        }
        char error[kTextSize] = {};
        if (!control->parse(nullptr, error)) {
            errorLog() << n << "() - Can't configure " << t.initWord << " data structure for device" << std::endl;
            *supported = 0;
            return 1;
        }
        // The list holds every variable, however many the layout declares external.
        std::vector<std::int32_t> list(static_cast<std::size_t>(std::max(control->count(), 1)));
        std::uint32_t count = 0;
        if (filtered(t, handle, 2, list.data(), &count) != 0) {
            debugLog() << n << "() - can't check if this device has any external parameters" << std::endl;
            *supported = 0;
        } else if (count > 0) {
            debugLog() << n << "() - external " << t.initWord << " data parameters supported." << std::endl;
            *supported = 1;
        } else {
            debugLog() << n << "() - " << t.initWord << " data structure doesn't have any external parameters"
                       << std::endl;
            *supported = 0;
        }
        return 0;
    });
}

std::int32_t InitializeInterface(const Traits& t, std::uint32_t handle, std::int32_t generate, const char* path,
                                 char* text)
{
    const std::string n = std::string(t.initPrefix) + "InitializeInterface";
    return run(n, [&]() -> std::int32_t {
        if (t.member == Member::Pmf)
            return pmfInitializeInterface(path, text);
        char error[kTextSize] = {};
        if (text)
            text[0] = '\0';
        debugLog() << n << std::endl;
        const Resolved r = resolve(handle);
        if (!r.device) {
            debugLog() << n << "() - invalid device." << std::endl;
            return 1;
        }
        std::unique_ptr<DataControl> control;
        const std::string vf = std::string("Virtual Functions are not supporting ") + t.vfWord +
                               " (use corresponding Physical Function instead)";
        if (r.package && t.package) {
            debugLog() << n << "() - found KYV_CPU_PCKG device." << std::endl;
            control = t.package(*r.package);
        } else if (r.gpu && t.graphics) {
            if (r.vf) {
                copyResult(text, "ERROR: " + vf + ".\n");
                debugLog() << n << "() - " << vf << " " << std::endl;
                return 3;
            }
            debugLog() << n << "() - found KYV_GPU device." << std::endl;
            control = t.graphics(*r.gpu);
        } else {
            copyResult(text, std::string("ERROR: This unknown type of device doesn't support ") + t.initUnit + ".\n");
            debugLog() << n << "() - device doesn't support " << t.initUnit << "." << std::endl;
            return 3;
        }
        if (!control) {
            debugLog() << n << "() - can't get " << t.controlText << " for the device." << std::endl;
            return 1;
        }
        const bool table = t.member == Member::Pm || t.member == Member::Mp2;
        if (table && !control->supported()) {
            copyResult(text, std::string("ERROR: ") + t.unitWord + " data interface is not supported on this device.\n");
            debugLog() << n << "() - no support for " << t.word << " data interface." << std::endl;
            return 3;
        }
        control->reset(generate != 0, path != nullptr);
        if (!control->parse(path, error)) {
            error[kTextSize - 1] = '\0';
            copyResult(text, error);
            if (path)
                errorLog() << n << "() failed to parse external configuration file." << std::endl;
            else
                errorLog() << n << "() failed to parse internal configuration info" << std::endl;
            return 1;
        }
        if (!table)
            return 0;
        if (!control->start(1)) {
            copyResult(text, std::string("ERROR: ") + t.unitWord + " Data Interface failed to start " + t.word +
                                 " data collection!\nMake sure " + t.firmwareWord +
                                 " FW is running and is up to date.\nAlso check if you selected correct GPU/CPU "
                                 "package\n");
            errorLog() << n << "() failed to start " << t.word << " data collection." << std::endl;
            return 1;
        }
        debugLog() << n << " started " << t.word << " data collection.\n" << std::endl;
        std::uint64_t address = 0;
        if (!control->address(&address)) {
            copyResult(text, std::string("ERROR: ") + t.firmwareWord + " FW failed to provide " + t.word +
                                 " data address in a frame buffer\nMake sure graphics drivers allocating " + t.word +
                                 " data memory.");
            errorLog() << n << "() failed to map data address." << std::endl;
            return 1;
        }
        debugLog() << n << " - data start_addr = 0x" << hex(address) << " (logical)" << std::endl;
        return 0;
    });
}

std::int32_t GetVariableIndex(const Traits& t, std::uint32_t handle, const char* name, std::int32_t* index)
{
    const std::string n = std::string(t.prefix) + "GetVariableIndex";
    return run(n, [&]() -> std::int32_t {
        if (!name || !index)
            return 1;
        std::unique_ptr<DataControl> control;
        const bool btc = t.member == Member::Btc;
        const std::int32_t refused = resolveControl(
            t, handle, {{n + "() - invalid device."}, {n + "() - Unsupported package or device type.", btc}, {}},
            control);
        if (refused == 1 && !control)
            *index = -1;
        if (refused >= 0)
            return refused;
        *index = control->indexOf(name);
        if (*index < 0) {
            *index = -1;
            if (!btc)
                errorLog() << n << "() - index=" << *index << " (dec)" << std::endl;
            return 1;
        }
        return 0;
    });
}

std::int32_t GetVariablesStartAddress(const Traits& t, std::uint32_t handle, std::uint64_t* address)
{
    const std::string n = std::string(t.prefix) + "GetVariablesStartAddress";
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << "()" << std::endl;
        if (!address)
            return 1;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused = resolveControl(t, handle, {{n + "() - invalid device."}, {}, {}}, control);
        if (refused >= 0)
            return refused;
        if (!control->address(address)) {
            errorLog() << n << "() failed to get data address." << std::endl;
            return 1;
        }
        debugLog() << n << "() - start data address =" << hex(*address) << std::endl;
        return 0;
    });
}

std::int32_t GetVariablesCount(const Traits& t, std::uint32_t handle, std::uint32_t* size, std::uint32_t* count)
{
    const std::string n = std::string(t.prefix) + "GetVariablesCount";
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << (t.member == Member::Pmf ? "()" : "") << std::endl;
        if (!size || !count)
            return 1;
        std::ostream& refusal = refusalLog(t);
        std::unique_ptr<DataControl> control;
        if (t.process) {
            control = t.process();
        } else {
            const Resolved r = resolve(handle);
            if (!r.device) {
                refusal << n << "() - invalid device." << std::endl;
                return 1;
            }
            if (!serves(t, r)) {
                refusal << n << "() - unsupported device type (must be "
                        << (t.member == Member::Clock ? "GPU" : "CPU or GPU") << ")." << std::endl;
                return 3;
            }
            if (r.package)
                debugLog() << n << "() - got CPU " << t.getterWord << " control." << std::endl;
            else if (t.member == Member::Pm || t.member == Member::Mp2)
                debugLog() << n << "() - got CPU GPU " << t.word << " control." << std::endl;
            else
                debugLog() << n << "() - got GPU " << t.getterWord << " control." << std::endl;
            control = controlFor(t, r);
        }
        if (!control) {
            refusal << n << "() - got invalid " << t.getterWord << " control." << std::endl;
            return 1;
        }
        *size = static_cast<std::uint32_t>(std::max(control->totalSize(), 0));
        *count = static_cast<std::uint32_t>(std::max(control->count(), 0));
        debugLog() << n << "() - total_size=" << *size << " bytes, count=" << *count << std::endl;
        return 0;
    });
}

std::int32_t GetFilteredVariables(const Traits& t, std::uint32_t handle, std::int32_t filter, std::int32_t* list,
                                  std::uint32_t* count)
{
    return run(std::string(t.prefix) + "GetFilteredVariables",
               [&]() -> std::int32_t { return filtered(t, handle, filter, list, count); });
}

std::int32_t GetVariableTypeInfo(const Traits& t, std::uint32_t handle, std::uint32_t index, std::uint32_t item,
                                 std::uint32_t* value)
{
    const std::string n = std::string(t.prefix) + "GetVariableTypeInfo";
    return run(n, [&]() -> std::int32_t {
        std::ostream& refusal = refusalLog(t);
        if (!value) {
            refusal << n << " - type info buffer missing." << std::endl;
            return 1;
        }
        const bool btc = t.member == Member::Btc;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused = resolveControl(
            t, handle, {{n + " - invalid device.", btc}, {n + " - unsupported package or device type.", btc}, {}},
            control);
        if (refused >= 0)
            return refused;
        Descriptor d;
        if (index > 0x7FFFFFFFu || !control->descriptor(static_cast<std::int32_t>(index), d)) {
            errorLog() << n << "() - failed to get variable with index " << index << "." << std::endl;
            return 1;
        }
        auto flag = [](bool b) { return b ? 1u : 0u; };
        auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
        bool known = true;
        std::uint32_t result = 0;
        if (btc) {
            switch (item) {
            case 1: result = u(d.offset); break;
            case 3: result = u(d.column); break;
            case 4: result = u(d.type); break;
            case 5: result = u(d.size); break;
            case 6: result = u(d.precision); break;
            case 7: result = flag(d.readOnce); break;
            case 8: result = flag(d.external); break;
            case 9: result = u(control->maxParamSize()); break;
            default: known = false;
            }
        } else {
            switch (item) {
            case 1: result = u(d.offset); break;
            case 2: result = u(d.column); break;
            case 3: result = flag(d.external); break;
            case 4: result = flag(d.readOnce); break;
            case 5: result = u(d.type); break;
            case 6: result = u(d.size); break;
            case 7: result = u(d.precision); break;
            case 8: result = u(control->maxParamSize()); break;
            default: known = false;
            }
        }
        if (!known) {
            errorLog() << n << "() - unsupported type information ID " << item << "." << std::endl;
            return 1;
        }
        *value = result;
        return 0;
    });
}

std::int32_t GetVariableNameInfo(const Traits& t, std::uint32_t handle, std::uint32_t index, std::uint32_t item,
                                 std::int32_t* capacity, char* text)
{
    const std::string n = std::string(t.prefix) + "GetVariableNameInfo";
    return run(n, [&]() -> std::int32_t {
        if (!capacity || !text)
            return 1;
        const bool btc = t.member == Member::Btc;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused = resolveControl(
            t, handle, {{n + "() - invalid device.", btc}, {n + "() - unsupported package or device type.", btc}, {}},
            control);
        if (refused >= 0)
            return refused;
        Descriptor d;
        if (index > 0x7FFFFFFFu || !control->descriptor(static_cast<std::int32_t>(index), d)) {
            errorLog() << n << "() : failed to get variable with index " << index << "." << std::endl;
            return 1;
        }
        // The calibration member numbers its items 1, 3..7 for the family's 1..6.
        std::uint32_t family = item;
        if (btc)
            family = item == 1 ? 1 : (item >= 3 && item <= 7) ? item - 1 : 0;
        const std::string* chosen = nullptr;
        switch (family) {
        case 1: chosen = &d.tree; break;
        case 2: chosen = &d.group; break;
        case 3: chosen = &d.parameter; break;
        case 4: chosen = &d.value; break;
        case 5: chosen = &d.member; break;
        case 6: chosen = &d.description; break;
        default: break;
        }
        if (!chosen) {
            text[0] = '\0';
            *capacity = 0;
            errorLog() << n << "() : unsupported name information ID = " << item << " ." << std::endl;
            return 1;
        }
        *capacity = family == 6 ? 256 : 64;
        copyText(text, *capacity, *chosen);
        return 0;
    });
}

std::int32_t GetVariableValue(const Traits& t, std::uint32_t handle, std::uint32_t index, std::int32_t* type,
                              std::int32_t* size, void* value)
{
    const std::string n = std::string(t.prefix) + "GetVariableValue";
    return run(n, [&]() -> std::int32_t {
        if (!type || !size || !value) {
            errorLog() << n << "() - illegal variable type, size or value argument." << std::endl;
            return 1;
        }
        const bool btc = t.member == Member::Btc;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused = resolveControl(
            t, handle, {{n + "() - invalid device.", btc}, {n + "() - unsupported package or device type.", btc}, {}},
            control);
        if (refused >= 0)
            return refused;
        Descriptor d;
        if (index > 0x7FFFFFFFu || !control->descriptor(static_cast<std::int32_t>(index), d)) {
            errorLog() << n << "() - failed to get information for variable with index " << index << "." << std::endl;
            return 1;
        }
        *size = d.size;
        *type = d.type;
        if (!control->value(static_cast<std::int32_t>(index), value)) {
            errorLog() << n << "() - failed to read value of the variable with index " << index << "." << std::endl;
            return 1;
        }
        return 0;
    });
}

std::int32_t GetVariableValueString(const Traits& t, std::uint32_t handle, std::uint32_t index, std::uint32_t length,
                                    char* text)
{
    const std::string n = std::string(t.prefix) + "GetVariableValueString";
    return run(n, [&]() -> std::int32_t {
        if (!text) {
            errorLog() << n << "() - invalid value argument." << std::endl;
            return 1;
        }
        const bool btc = t.member == Member::Btc;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused = resolveControl(
            t, handle, {{n + "() - invalid device.", btc}, {n + "() - unsupported package or device type.", btc}, {}},
            control);
        if (refused >= 0)
            return refused;
        Descriptor d;
        if (index > 0x7FFFFFFFu || !control->descriptor(static_cast<std::int32_t>(index), d)) {
            errorLog() << n << "() - failed to get information for variable with index " << index << "." << std::endl;
            return 1;
        }
        auto tooSmall = [&](std::uint64_t needed) {
            errorLog() << n << "() - Destination buffer for variable string is too small - should be at least"
                       << needed << " bytes." << std::endl;
            return 1;
        };
        if (static_cast<std::uint64_t>(length) < static_cast<std::uint64_t>(std::max(d.size, 0)) + 1)
            return tooSmall(static_cast<std::uint64_t>(std::max(d.size, 0)) + 1);
        // The value is formatted into a cell of its own, then copied whole or refused.
        char cell[256] = {};
        if (!control->valueText(static_cast<std::int32_t>(index), cell, sizeof cell)) {
            errorLog() << n << "() - failed to read or convert to string value of the variable with index " << index
                       << "." << std::endl;
            return 1;
        }
        cell[sizeof cell - 1] = '\0';
        const std::size_t used = std::strlen(cell);
        if (used + 1 > length)
            return tooSmall(used + 1);
        std::memcpy(text, cell, used + 1);
        return 0;
    });
}

std::int32_t Diagnostics(const Traits& t, std::uint32_t handle, const char* path, bool stop, std::uint32_t* flags,
                         char* text)
{
    const std::string n = std::string(t.prefix) + t.diagnosticsName;
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << std::endl;
        const Resolved r = resolve(handle);
        if (!r.device) {
            debugLog() << n << "() - invalid device." << std::endl;
            return 1;
        }
        if (text)
            text[0] = '\0';
        std::unique_ptr<DataControl> control;
        if (r.package && t.package) {
            debugLog() << n << "() - found KYV_CPU_PCKG device." << std::endl;
            control = t.package(*r.package);
        } else if (r.gpu && t.graphics) {
            debugLog() << n << "() - found KYV_GPU device." << std::endl;
            control = t.graphics(*r.gpu);
        }
        if (!control) {
            copyResult(text, std::string("Device doesn't support ") + t.word +
                                 " logging. \nPlease select correct GPU or CPU Pkg (for CPU/SoC) device with " +
                                 t.word + " Log support.");
            debugLog() << n << "() - can't get " << t.controlText << " for the device." << std::endl;
            return 1;
        }
        std::uint32_t found = 0;
        std::string said;
        const bool passed = control->diagnostics(path, &found, &said, stop);
        if (flags)
            *flags = found;
        if (passed)
            return 0;
        copyResult(text, said);
        debugLog() << n << "() - " << t.word << " data interface checks failed (err_flags=0x" << hex(found) << "."
                   << std::endl;
        return 1;
    });
}

std::int32_t FirmwareVersion(const Traits& t, std::uint32_t handle, char* text, std::uint32_t length)
{
    const std::string n = std::string(t.prefix) + t.versionName;
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << std::endl;
        if (!text || length == 0)
            return 1;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused =
            resolveControl(t, handle, {{n + "() failed - invalid device."}, {}, {}}, control);
        if (refused >= 0)
            return refused;
        std::vector<char> version(length, '\0');
        if (!control->firmwareVersionText(version.data(), length)) {
            errorLog() << n << "() failed to get FW version." << std::endl;
            return 1;
        }
        version[length - 1] = '\0';
        std::memcpy(text, version.data(), std::strlen(version.data()) + 1);
        return 0;
    });
}

std::int32_t TableVersion(const Traits& t, std::uint32_t handle, std::uint32_t* version)
{
    const std::string n = std::string(t.prefix) + t.tableName;
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << std::endl;
        if (!version)
            return 1;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused =
            resolveControl(t, handle, {{n + "() failed - invalid device."}, {}, {}}, control);
        if (refused == 1)
            *version = 0;
        if (refused >= 0)
            return refused;
        std::int32_t value = 0;
        if (!control->tableVersion(&value)) {
            errorLog() << n << "() - failed to get " << t.word << " Data Table version." << std::endl;
            return 1;
        }
        *version = static_cast<std::uint32_t>(value);
        debugLog() << n << "() - " << t.word << " Data Table version = " << *version << std::endl;
        return 0;
    });
}

std::int32_t DeviceAuxInfo(const Traits& t, std::uint32_t handle, char* text, std::uint32_t length)
{
    const std::string n = std::string(t.prefix) + t.auxName;
    const std::string info = std::string(t.prefix) + "GetSMCPackageInfo";
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << std::endl;
        if (!text || length == 0)
            return 1;
        const Resolved r = resolve(handle);
        if (!r.device) {
            text[0] = '\0';
            debugLog() << n << "() failed - invalid device." << std::endl;
            return 1;
        }
        if (r.gpu) {
            text[0] = '\0';
            debugLog() << info << "() - device is not supporting package info." << std::endl;
            return 0;
        }
        if (!r.package || !t.package)
            return 3;
        auto control = t.package(*r.package);
        if (!control)
            return 1;
        // The control's text has no length of its own: it lands in a cell, then is cut to the caller's.
        char cell[kTextSize] = {};
        if (!control->packageInfo(cell)) {
            text[0] = '\0';
            debugLog() << info << "() - failed to get package info (device may not support it)." << std::endl;
            return 1;
        }
        cell[sizeof cell - 1] = '\0';
        copyText(text, length, cell);
        debugLog() << info << "() - package info string = " << text << std::endl;
        return 0;
    });
}

std::int32_t RequestDataTable(const Traits& t, std::uint32_t handle, std::uint32_t attempts)
{
    const std::string n = std::string(t.prefix) + "RequestDataTable";
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << (t.member == Member::Pmf ? "()" : "") << std::endl;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused =
            resolveControl(t, handle, {{n + "() failed - invalid device."}, {}, {}}, control);
        if (refused >= 0)
            return refused;
        if (control->requestTable(attempts)) {
            debugLog() << n << "()- " << t.word << " Data Table requested." << std::endl;
            return 0;
        }
        errorLog() << n << "()- " << t.word << " Data Table request failed." << std::endl;
        return 1;
    });
}

std::int32_t ConfigureFeatures(const Traits& t, std::uint32_t handle, bool restore)
{
    const std::string configure = std::string(t.prefix) + "Configure_Features";
    const std::string n = restore ? std::string(t.prefix) + "Restore_Configured_Features" : configure;
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << std::endl;
        const Resolved r = resolve(handle);
        if (!r.device) {
            errorLog() << n << "() failed - invalid device." << std::endl;
            return 1;
        }
        if (!serves(t, r))
            return 3;
        auto control = controlFor(t, r);
        if (!control)
            return 0;
        if (restore ? control->restore() : control->configure()) {
            if (restore)
                debugLog() << n << "- configured features restored for stopping " << t.word << " logging" << std::endl;
            else
                debugLog() << n << "()- features configured for start " << t.word << " logging" << std::endl;
            return 0;
        }
        if (restore)
            errorLog() << configure << "()- restoring features to stop " << t.word << " log failed." << std::endl;
        else
            errorLog() << configure << "()- configuring features for " << t.word << " log failed." << std::endl;
        return 1;
    });
}

std::int32_t GetVariablesInfo(const Traits& t, std::uint32_t handle, bool externalOnly, const char* prefix,
                              const char* group, char* text, std::uint32_t length, std::int32_t* textLength)
{
    const std::string n = std::string(t.prefix) + "GetVariablesInfo";
    const std::string header = std::string(t.prefix) + "GetHeader";
    return run(n, [&]() -> std::int32_t {
        debugLog() << header << std::endl;
        if (!textLength || !text)
            return 1;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused =
            resolveControl(t, handle, {{n + "() failed - invalid device."}, {}, {}}, control);
        if (refused >= 0)
            return refused;
        std::string listing;
        if (control->count() <= 0) {
            errorLog() << header << "()- " << t.unitWord << " data variables list is empty or can't be read."
                       << std::endl;
            return 1;
        }
        control->variablesInfo(listing, prefix, group, externalOnly && honoursExternal(t));
        debugLog() << n << "()- " << t.unitWord << " Data variables read." << std::endl;
        return deliver(n, listing, text, length, textLength);
    });
}

std::int32_t GetHeader(const Traits& t, std::uint32_t handle, bool externalOnly, const char* prefix, char* text,
                       std::uint32_t length, std::int32_t* textLength)
{
    const std::string n = std::string(t.prefix) + "GetHeader";
    const bool table = t.member == Member::Pm || t.member == Member::Mp2 || t.member == Member::Pmf;
    const std::string unit = t.member == Member::Pmf ? "PMF" : t.unitWord;
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << (t.member == Member::Pmf ? "()" : "") << std::endl;
        if (!text || !textLength)
            return 1;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused = resolveControl(
            t, handle, {{n + "() failed - invalid device.", t.member == Member::Btc}, {}, {}}, control);
        if (refused >= 0)
            return refused;
        std::string line;
        const bool built = (!table || control->count() > 0) &&
                           control->header(line, prefix, externalOnly && honoursExternal(t));
        if (!built) {
            if (t.member == Member::Btc)
                errorLog() << n << "()- BTC Data header read failed." << std::endl;
            else
                errorLog() << n << "()- " << unit << " data header request failed." << std::endl;
            return 1;
        }
        debugLog() << n << "()- " << unit << " Data header read." << std::endl;
        return deliver(n, line, text, length, textLength);
    });
}

std::int32_t GetSample(const Traits& t, std::uint32_t handle, bool externalOnly, char* text, std::uint32_t length,
                       std::int32_t* textLength)
{
    const std::string n = std::string(t.prefix) + "GetSample";
    const bool table = t.member == Member::Pm || t.member == Member::Mp2 || t.member == Member::Pmf;
    const bool btc = t.member == Member::Btc;
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << (t.member == Member::Pmf ? "()" : "") << std::endl;
        if (!text || !textLength)
            return 1;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused =
            resolveControl(t, handle, {{n + "() failed - invalid device.", btc}, {}, {}}, control);
        if (refused >= 0)
            return refused;
        std::string line;
        const bool read =
            (!table || control->count() > 0) && control->sample(line, externalOnly && honoursExternal(t));
        if (!read) {
            errorLog() << n << "()- " << t.unitWord << (btc ? " Data sample request failed." : " data sample request failed.")
                       << std::endl;
            return 1;
        }
        debugLog() << n << "()- " << t.unitWord << (btc ? " Data sample requested." : " Data sample read.") << std::endl;
        return deliver(n, line, text, length, textLength);
    });
}

std::int32_t GetAllGroupNames(const Traits& t, std::uint32_t handle, bool externalOnly, const char** names,
                              std::int32_t* count)
{
    const std::string n = std::string(t.prefix) + "GetAllGroupNames";
    const bool btc = t.member == Member::Btc;
    const std::string word = t.member == Member::Clock ? "CLK" : t.selectionWord;
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << std::endl;
        if (!names || !count)
            return 1;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused = resolveControl(
            t, handle,
            {{n + "() failed - invalid device.", btc},
             {n + "() failed - this device doesn't support " + word + " group selection.", btc},
             {}},
            control);
        if (refused >= 0)
            return refused;
        if (!control->initTrees()) {
            if (t.member == Member::Pmf)
                debugLog() << n << "() : failed to initialize PMF Data Control" << std::endl;
            return 1;
        }
        const std::vector<Group> groups = control->groups();
        if (groups.size() > (btc ? 64 : t.groupLimit)) {
            *count = 0;
            if (btc) {
                errorLog() << n << "() failed - BTC table has more than 64 groups (count = " << groups.size() << ")."
                           << std::endl;
                return 3;
            }
            errorLog() << n << "() - failed to get list of all groups (count = 0)." << std::endl;
            return 1;
        }
        const bool onlyExternal = externalOnly && honoursExternal(t);
        std::int32_t listed = 0;
        for (const Group& group : groups)
            if (!onlyExternal || group.hasExternal)
                names[listed++] = group.name;
        *count = listed;
        return 0;
    });
}

std::int32_t GetSelection(const Traits& t, std::uint32_t handle, const char** names, std::int32_t* count)
{
    const std::string n = std::string(t.prefix) + "GetSelection";
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << (t.member == Member::Pmf ? "()" : "") << std::endl;
        if (!names || !count)
            return 1;
        *count = 0;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused = resolveControl(
            t, handle,
            {{n + "() failed - invalid device.", true},
             {n + "() failed - this device doesn't support " + t.selectionWord + " group selection.", true},
             {}},
            control);
        if (refused >= 0)
            return refused;
        const std::vector<Group> groups = control->groups();
        if (groups.size() > 64) {
            errorLog() << t.prefix << "GetAllGroupNames() failed - check if " << t.selectionWord
                       << " table has more than 64 groups (count = " << groups.size() << ")." << std::endl;
            return 1;
        }
        std::int32_t selected = 0;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (!groups[i].selected)
                continue;
            names[i] = groups[i].name;
            ++selected;
        }
        *count = selected;
        return 0;
    });
}

std::int32_t SetSelection(const Traits& t, std::uint32_t handle, bool externalOnly, const char (*names)[64],
                          std::uint32_t count, char* text)
{
    const std::string n = std::string(t.prefix) + "SetSelection";
    const bool btc = t.member == Member::Btc;
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << (t.member == Member::Pmf ? "()" : "") << std::endl;
        if (!names || !text || (!btc && count > 64) || count > 0x7FFFFFFFu)
            return 1;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused = resolveControl(
            t, handle,
            {{n + "() failed - invalid device."},
             {n + "() failed - this device doesn't support " + t.selectionWord + " group selection.", btc},
             {}},
            control);
        if (refused >= 0)
            return refused;
        if (!control->initTrees()) {
            if (t.member == Member::Pmf)
                debugLog() << n << "() : failed to initialize PMF Data Control" << std::endl;
            else
                debugLog() << n << "() failed to initialize " << t.selectionWord << " trees" << std::endl;
            return 1;
        }
        if (!btc && count > control->groups().size()) {
            errorLog() << n
                       << "() failed - number of groups to select is more than 64 or more than total number of groups."
                       << std::endl;
            return 1;
        }
        std::string message;
        if (control->selectGroups(names, static_cast<std::int32_t>(count), &message,
                                  externalOnly && honoursExternal(t))) {
            text[0] = '\0';
            return 0;
        }
        if (btc)
            copyResult(text, message);
        else if (!message.empty())
            errorLog() << message << std::endl;
        return 1;
    });
}

std::int32_t SelectAllGroups(const Traits& t, std::uint32_t handle, bool externalOnly, char* text)
{
    const std::string n = std::string(t.prefix) + "SelectAllGroups";
    const bool btc = t.member == Member::Btc;
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << (t.member == Member::Pmf ? "()" : "") << std::endl;
        if (!text)
            return 1;
        std::unique_ptr<DataControl> control;
        Resolved r;
        const std::int32_t refused = resolveControl(
            t, handle,
            {{n + "() failed - invalid device.", btc},
             {n + "() failed - this device doesn't support " + t.selectionWord + " group selection.", btc},
             {}},
            control, &r);
        if (refused >= 0) {
            if (btc)
                copyResult(text, !r.device ? "selection of BTC groups failed - invalid device"
                                           : "device doesn't support BTC group selection");
            return refused;
        }
        if (!control->initTrees()) {
            if (t.member == Member::Pmf)
                debugLog() << n << "() : failed to initialize PMF Data Control" << std::endl;
            else
                debugLog() << n << "() failed to initialize " << t.selectionWord << " trees" << std::endl;
            return 1;
        }
        std::string message;
        if (!control->selectAll(&message, externalOnly && honoursExternal(t))) {
            if (btc)
                copyResult(text, message);
            else
                errorLog() << message << std::endl;
            return 1;
        }
        if (!btc)
            text[0] = '\0';
        return 0;
    });
}

// The BTC control of a handle's physical GPU, with the entry point's lines; 0 when found, else the
// entry point's result (1 no device, 3 not a GPU, a VF or no control).
static std::int32_t btcControlOf(const std::string& n, std::uint32_t handle, const char* found,
                          std::unique_ptr<DataControl>& control)
{
    debugLog() << n << std::endl;
    const Resolved r = resolve(handle);
    if (!r.device) {
        errorLog() << n << "() - invalid device." << std::endl;
        return 1;
    }
    if (!r.gpu) {
        errorLog() << n << "() - device doesn't support BTC Data interface." << std::endl;
        return 3;
    }
    if (r.vf) {
        errorLog() << n << "() - Virtual Functions are not supporting BTC log (use corresponding Physical "
                           "Function instead) "
                   << std::endl;
        return 3;
    }
    debugLog() << n << "() - found " << found << std::endl;
    control = kBtcData.graphics(*r.gpu);
    if (!control) {
        errorLog() << n << "() - device doesn't have BTC control." << std::endl;
        return 3;
    }
    return 0;
}

std::int32_t BtcInitializeInterface(std::uint32_t handle, bool skipReset)
{
    const std::string n = "MQ2_BTCDATA_InitializeInterface";
    return run(n, [&]() -> std::int32_t {
        std::unique_ptr<DataControl> control;
        if (const std::int32_t refused = btcControlOf(n, handle, "KYV_GPU device.", control))
            return refused;
        control->setSkipReset(skipReset);
        if (!control->supported())
            return 3;
        control->resetData();
        if (!control->parseBuiltIn()) {
            errorLog() << "VESTREL_BTC_InitializeInterface() failed to parse internal configuration info" << std::endl;
            return 1;
        }
        if (!control->resetPSMs()) {
            errorLog() << "VESTREL_BTC_InitializeInterface() - failed to reset all PSMs" << std::endl;
            return 1;
        }
        if (!control->readPSMs()) {
            errorLog() << "VESTREL_BTC_InitializeInterface() - failed to read all PSMs." << std::endl;
            return 1;
        }
        debugLog() << "VESTREL_BTC_InitializeInterface() - done." << std::endl;
        return 0;
    });
}

std::int32_t BtcRequestDataSnapshot(std::uint32_t handle)
{
    const std::string n = "MQ2_BTCDATA_RequestDataSnapshot";
    return run(n, [&]() -> std::int32_t {
        std::unique_ptr<DataControl> control;
        if (const std::int32_t refused = btcControlOf(n, handle, "physical KYV_GPU device.", control))
            return refused;
        control->requestSnapshot();
        return 0;
    });
}

std::int32_t BtcGetSelection(std::uint32_t handle, char** names, std::int32_t* count)
{
    const std::string n = "MQ2_BTCDATA_GetSelection";
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << std::endl;
        if (!names || !count)
            return 1;
        std::unique_ptr<DataControl> control;
        const std::int32_t refused = resolveControl(
            kBtcData, handle,
            {{n + "() failed - invalid device.", true},
             {n + "() failed - this device doesn't support BTC group selection.", true},
             {}},
            control);
        if (refused >= 0)
            return refused;
        const std::vector<Group> groups = control->groups();
        for (std::size_t i = 0; i < groups.size() && i < 64; ++i) {
            if (!groups[i].selected || !names[i])
                continue;
            const std::size_t used = strnlen(groups[i].name, 64);
            std::memset(names[i], 0, 64);
            std::memcpy(names[i], groups[i].name, std::min<std::size_t>(used, 63));
        }
        if (groups.size() > 64) {
            errorLog() << "MQ2_BTCDATA_GetAllGroupNames() failed - BTC table has more than 64 groups (count = "
                       << groups.size() << ")." << std::endl;
            *count = 0;
            return 3;
        }
        *count = static_cast<std::int32_t>(groups.size());
        return 0;
    });
}

std::int32_t TmonQueryRDIExposeExternalSupport(std::uint32_t handle)
{
    const std::string n = "MQ2_TMON_QueryRDIExposeExternalSupport";
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << std::endl;
        const Resolved r = resolve(handle);
        if (!r.device) {
            debugLog() << n << "() - invalid device." << std::endl;
            return 1;
        }
        if (!r.gpu)
            return 1;
        auto control = kTmonData.graphics(*r.gpu);
        if (!control || !control->rdiExposeExternal())
            return 1;
        debugLog() << n << "() - RDIExposedExternalSupported" << std::endl;
        return 0;
    });
}

std::int32_t TmonStatistics(std::uint32_t handle, int list, std::string& text)
{
    static const char* const kNames[] = {"MQ2_TMON_GetMaxBuffer", "MQ2_TMON_GetMinBuffer", "MQ2_TMON_GetAvgBuffer"};
    const std::string n = kNames[list];
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << std::endl;
        const Resolved r = resolve(handle);
        if (!r.device) {
            debugLog() << n << "() - invalid device." << std::endl;
            return 1;
        }
        if (!r.gpu)
            return 3;
        auto control = kTmonData.graphics(*r.gpu);
        if (!control)
            return 3;
        if (!control->minMaxSupported())
            return 0;
        debugLog() << n << "() - TMON Min Max Supported" << std::endl;
        std::string filled;
        if (!control->statistics(list, &filled))
            return 1;
        text = filled;
        return 0;
    });
}

std::int32_t PmfVersion(bool library, std::uint32_t* version)
{
    const std::string n = library ? "MQ2_PMFDATA_GetPMFLibraryVersion" : "MQ2_PMFDATA_GetPMFTableVersion";
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << "()" << std::endl;
        if (!version)
            return 1;
        auto control = kPmfData.process();
        if (!control) {
            *version = 0;
            return 1;
        }
        const bool known = library ? control->libraryVersion(version) : control->pmfTableVersion(version);
        if (!known) {
            *version = 0;
            if (library)
                errorLog() << n << "() - failed to get PMF Library version." << std::endl;
            else
                errorLog() << n << "() - failed to get PMF Data Table version." << std::endl;
            return 1;
        }
        if (library)
            debugLog() << n << "() - PMF Library version = 0x" << hex(*version) << std::endl;
        else
            debugLog() << n << "() - PMF Data Table version = " << *version << std::endl;
        return 0;
    });
}

std::int32_t PmfSampling(bool start)
{
    const std::string n = start ? "MQ2_PMFDATA_StartPMFDataSampling" : "MQ2_PMFDATA_StopPMFDataSampling";
    return run(n, [&]() -> std::int32_t {
        debugLog() << n << "()" << std::endl;
        auto control = kPmfData.process();
        if (!control)
            return 1;
        if (start ? control->startSampling() : control->stopSampling()) {
            debugLog() << n << "() - PMF data collection " << (start ? "started." : "stopped.") << std::endl;
            return 0;
        }
        errorLog() << n << "() - failed to " << (start ? "start" : "stop") << " PMF data collection." << std::endl;
        return 1;
    });
}

} // namespace hvx::api::mq2::data
