// The voltage and current family of the second-generation interface: rail capabilities and detection,
// voltages by method, rail capability words and lists, currents, SVI telemetry and regulator information.
#include <array>
#include <cstring>
#include <ostream>
#include <string>

#include "access/ToolLog.h"
#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/CurrentControl.h"
#include "api/mq2/GavrelDpmOf.h"
#include "controls/GavrelDpmSlots.h"
#include "controls/GavrelVoltageControl.h"
#include "controls/VIDVoltageControl.h"
#include "controls/VoltageControl.h"

namespace hvx::api::mq2 {
namespace {

// The voltage control of a package or graphics device; null for other kinds.
CVoltageControl* voltageOf(CDevice& device)
{
    if (device.GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS)
        if (auto* graphics = dynamic_cast<CGraphicsDevice*>(&device))
            return graphics->GetVoltageControl();
    if (device.GetDeviceType() == CDevice::CDEVICE_TYPE_PACKAGE)
        if (auto* cpu = dynamic_cast<CCPUDevice*>(&device))
            return cpu->GetVoltageControl();
    return nullptr;
}

CGraphicsDevice* graphicsOf(CDevice& device)
{
    return device.GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS ? dynamic_cast<CGraphicsDevice*>(&device) : nullptr;
}

// A graphics device's VID voltage control and power-state voltage control; none for other kinds.
CVoltageControl* vidOf(CDevice& device)
{
    CGraphicsDevice* graphics = graphicsOf(device);
    return graphics ? graphics->GetVIDVoltageControl() : nullptr;
}

CVoltageControl* powerStateOf(CDevice& device)
{
    CGraphicsDevice* graphics = graphicsOf(device);
    return graphics ? graphics->GetGavrelVoltageControl() : nullptr;
}

// The power-state control's DPM operations.
CGavrelDpmSlots* gavrelOf(CDevice& device)
{
    CGraphicsDevice* graphics = graphicsOf(device);
    return graphics ? gavrelDpmOf(*graphics) : nullptr;
}

// The device of a handle under the guard; no device logs "<name>() - dev = <handle> invalid." when asked to.
template <class Body> std::int32_t withDevice(const char* name, std::uint32_t handle, bool logMissing, Body&& body)
{
    return entryPoint(name, [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
        if (!device) {
            if (logMissing)
                CToolLog::Instance().Debug << name << "() - dev = " << handle << " invalid." << std::endl;
            return 1;
        }
        return body(*device);
    });
}

// The current control's fourteen capability flags in their order.
bool currentFlag(CCurrentControl& control, std::uint32_t flag)
{
    switch (flag) {
    case 0:
        return control.IsVT1105();
    case 1:
        return control.IsVT1103();
    case 2:
        return control.IsVT1165();
    case 3:
        return control.IsUnnamedRegulator();
    case 4:
        return control.IsSTL6788A();
    case 5:
        return control.IsCHIL8214();
    case 6:
        return control.IsVT1556();
    case 7:
        return control.IsCHIL8228();
    case 8:
        return control.IsCHIL8225();
    case 9:
        return control.IsSVI2();
    case 10:
        return control.IsSVI3();
    case 11:
        return control.IsIR3564();
    case 12:
        return control.IsSpareRegulator();
    case 13:
        return control.IsVDDGfxCurrentSupported();
    default:
        return false;
    }
}

// The voltage control's regulator detection of kinds 1..14.
bool regulatorDetected(CVoltageControl& control, std::uint32_t kind)
{
    switch (kind) {
    case 1:
        return control.IsVT1105();
    case 2:
        return control.IsVT1103();
    case 3:
        return control.IsVT1165();
    case 4:
        return control.IsUnnamedRegulator();
    case 5:
        return control.IsSTL6788A();
    case 6:
        return control.IsCHIL8214();
    case 7:
        return control.IsVT1556();
    case 8:
        return control.IsCHIL8228();
    case 9:
        return control.IsCHIL8225();
    case 10:
        return control.IsUP6266();
    case 11:
        return control.IsUP1801();
    case 12:
        return control.IsISL62883();
    case 13:
        return control.IsIR3564();
    default:
        return control.IsIR3567();
    }
}

// Whether the voltage control answers a capability id yes; false for an id it does not serve.
bool voltageCapability(CVoltageControl& control, std::uint32_t id)
{
    static constexpr std::array<std::int32_t, 23> kRails = {-1, 0,  4,  1,  2,  3,  26, 28, -1, -1, -1, -1,
                                                            -1, -1, -1, 12, 13, 29, 30, -1, 36, 16, 35};
    if (id >= 8 && id <= 11)
        return control.GetCapabilityFlagAt(id - 5); // the fourth to the seventh flag
    if (id == 14)
        return control.GetCapabilityFlag();
    if (id == 19)
        return control.IsSVI2();
    if (id < kRails.size() && kRails[id] >= 0)
        return control.IsRailSupported(kRails[id]);
    return false;
}

std::int32_t result(bool ok)
{
    return ok ? 0 : 1;
}

} // namespace
} // namespace hvx::api::mq2

using namespace hvx::api;
using namespace hvx::api::mq2;

extern "C" {

uint32_t MQ2_VCTF_MapVoltageIdToRail(uint32_t id)
{
    struct Run {
        std::uint32_t first, last, rail;
    };
    static constexpr Run kRuns[] = {
        {0, 3, 0},    {4, 4, 5},    {5, 6, 8},    {7, 7, 11},   {8, 8, 4},    {9, 9, 26},   {10, 10, 28},
        {11, 11, 7},  {12, 13, 12}, {14, 15, 29}, {16, 18, 17}, {19, 19, 10}, {20, 21, 36}, {22, 26, 45},
        {27, 27, 16}, {28, 28, 35}, {29, 31, 50}, {44, 44, 53}, {45, 59, 55}, {60, 79, 74}, {80, 80, 54},
        {81, 82, 14}, {83, 83, 70}, {84, 84, 72}, {255, 255, 6},
    };
    // Ids 32..43 alternate between two rail runs.
    static constexpr std::uint32_t kEven[] = {20, 21, 22, 23, 24, 25};
    static constexpr std::uint32_t kOdd[] = {33, 34, 40, 41, 42, 43};
    if (id >= 32 && id <= 43)
        return (id % 2 == 0) ? kEven[(id - 32) / 2] : kOdd[(id - 33) / 2];
    for (const Run& run : kRuns)
        if (id >= run.first && id <= run.last)
            return run.rail + (id - run.first);
    return 0xFFFFFFFFu;
}

uint32_t MQ2_VCTF_PackRailCaps(uint32_t bits)
{
    return (bits & 0x7u) | ((bits >> 1) & 0x38u);
}

int32_t MQ2_VCTF_QueryVoltageControlCapability(uint32_t handle, uint32_t id)
{
    return withDevice("MQ2_VCTF_QueryVoltageControlCapability", handle, true, [&](CDevice& device) -> std::int32_t {
        try {
            if (CVoltageControl* control = voltageOf(device))
                if (voltageCapability(*control, id))
                    return 0;
            // A graphics device's VID voltage control answers the rails 0..4, the telemetry flags and rail 36.
            const bool vidServes = (id >= 1 && id <= 5) || (id >= 8 && id <= 11) || id == 20;
            if (CVoltageControl* vid = vidServes ? vidOf(device) : nullptr)
                if (voltageCapability(*vid, id))
                    return 0;
            return 3;
        } catch (const std::exception& e) {
            CToolLog::Instance().Error << "MQ2_VCTF_QueryVoltageControlCapability() - unexcepted exception : "
                                       << e.what() << std::endl;
            return 1;
        }
    });
}

int32_t MQ2_VCTF_DetectVoltageControlDevice(uint32_t handle, uint32_t kind)
{
    return withDevice("MQ2_VCTF_DetectVoltageControlDevice", handle, true, [&](CDevice& device) -> std::int32_t {
        CVoltageControl* control = voltageOf(device);
        if (control && kind >= 1 && kind <= 14)
            return regulatorDetected(*control, kind) ? 0 : 3;
        CGraphicsDevice* graphics = graphicsOf(device);
        CCurrentControl* current = graphics ? graphics->GetCurrentControl() : nullptr;
        if (!current)
            return 1;
        static constexpr std::pair<std::uint32_t, std::uint32_t> kFlags[] = {{1, 4}, {2, 5}, {3, 6}, {4, 7},
                                                                            {6, 1}, {7, 0}, {8, 2}, {12, 11}};
        for (const auto& [k, flag] : kFlags)
            if (k == kind)
                return currentFlag(*current, flag) ? 0 : 3;
        return 1;
    });
}

int32_t MQ2_VCTF_GetVoltage(uint32_t handle, double* volts, uint32_t id, uint32_t method, uint32_t* used)
{
    if (volts)
        *volts = 0.0;
    return withDevice("MQ2_VCTF_GetVoltage", handle, true, [&](CDevice& device) -> std::int32_t {
        auto& log = CToolLog::Instance();
        const std::int32_t rail = static_cast<std::int32_t>(MQ2_VCTF_MapVoltageIdToRail(id));
        struct Method {
            std::uint32_t number;
            const char* via;
            const char* with;
            const char* control;
        };
        static constexpr Method kMethods[] = {
            {1, " via HW method", " with method - hardware voltage control, volt = ", "hardware"},
            {2, " via VID method", " with method - VID voltage control, volt = ", "VID"},
            {3, " via PP method", " with method - PP voltage control, volt = ", "gavrel"},
        };
        for (const Method& m : kMethods) {
            if (method != 0 && method != m.number)
                continue;
            log.Debug << "Trying to get voltage SRC = " << id << m.via << std::endl;
            CVoltageControl* control = m.number == 1 ? voltageOf(device)
                                       : m.number == 2 ? vidOf(device)
                                                       : powerStateOf(device);
            double value = 0.0;
            // A reading of exactly 0.0 V is no reading.
            if (control && volts && control->IsRailSupported(rail) && control->GetVoltage(rail, &value) &&
                value != 0.0) {
                log.Debug << "VESTREL_VCTF_GetVoltage() - succeed to get voltage for voltage id = " << id << m.with
                          << value << std::endl;
                *volts = value;
                if (used)
                    *used = m.number;
                return 0;
            }
            log.Warning << "VESTREL_VCTF_GetVoltage() - " << m.control << " voltage control for voltage id = " << id
                        << " not available." << std::endl;
        }
        log.Warning << "VESTREL_VCTF_GetVoltage() - unsupported voltage control method = " << method << " specified."
                    << std::endl;
        return 1;
    });
}

int32_t MQ2_VCTF_SetVoltage(uint32_t handle, uint32_t id, uint32_t method, uint32_t* used, double volts)
{
    return withDevice("MQ2_VCTF_SetVoltage", handle, true, [&](CDevice& device) -> std::int32_t {
        auto& log = CToolLog::Instance();
        const std::int32_t rail = static_cast<std::int32_t>(MQ2_VCTF_MapVoltageIdToRail(id));
        if (method == 0 || method == 1) {
            log.Debug << "Trying to set voltage for voltage id = " << id << " via HW method" << std::endl;
            CVoltageControl* control = voltageOf(device);
            if (control && control->IsRailSupported(rail) && control->SetVoltage(rail, volts)) {
                if (used)
                    *used = 1;
                return 0;
            }
            log.Warning << "VESTREL_VCTF_SetVoltage() - failed to set voltage for voltage id = " << id
                        << " with HW method." << std::endl;
        }
        if (method == 0 || method == 2) {
            log.Debug << "Trying to set voltage for voltage id = " << id << " via VID method" << std::endl;
            CVoltageControl* vid = vidOf(device);
            if (vid && vid->IsRailSupported(rail)) {
                // With DPM running, the firmware's own view of the core rails moves first, and the memory
                // rails' DPM voltage follows.
                CGavrelDpmSlots* gavrel = gavrelOf(device);
                CVoltageControl* powerState = gavrel ? powerStateOf(device) : nullptr;
                if (powerState && gavrel->IsDPMEnabled(0)) {
                    if ((id == 0 || id == 1 || id == 8) && powerState->IsRailSupported(rail) &&
                        !powerState->SetVoltage(rail, volts))
                        return 1;
                    if (id == 2 || id == 3)
                        gavrel->UpdateDPMVoltage(0);
                }
                // A set the VID control refuses is a failed method, not a success.
                if (vid->SetVoltage(rail, volts)) {
                    if (used)
                        *used = 2;
                    return 0;
                }
            }
            log.Warning << "VESTREL_VCTF_SetVoltage() - failed to set voltage for voltage id = " << id
                        << " with VID method." << std::endl;
        }
        if (method == 0 || method == 3) {
            log.Debug << "Trying to set voltage for voltage id = " << id << " via PP method" << std::endl;
            CGavrelDpmSlots* gavrel = gavrelOf(device);
            CVoltageControl* powerState = powerStateOf(device);
            if (gavrel && powerState && gavrel->IsDPMEnabled(0) && powerState->IsRailSupported(rail) &&
                powerState->SetVoltage(rail, volts)) {
                if (used)
                    *used = 3;
                return 0;
            }
            log.Warning << "VESTREL_VCTF_SetVoltage() - failed to set voltage for voltage id = " << id
                        << " with Gavrel method." << std::endl;
        }
        log.Warning << "VESTREL_VCTF_SetVoltage() - unsupported voltage control method = " << method << " specified."
                    << std::endl;
        return 1;
    });
}

int32_t MQ2_VCTF_QueryVoltageCap(uint32_t handle, uint32_t id, uint32_t method, uint32_t* word)
{
    if (word)
        *word = 0;
    return withDevice("MQ2_VCTF_QueryVoltageCap", handle, true, [&](CDevice& device) -> std::int32_t {
        auto& log = CToolLog::Instance();
        const std::int32_t rail = static_cast<std::int32_t>(MQ2_VCTF_MapVoltageIdToRail(id));
        if (method == 0 || method == 1) {
            log.Debug << "Trying to query voltage capability via HW method" << std::endl;
            if (CVoltageControl* control = voltageOf(device)) {
                if (!word)
                    return 1;
                *word = MQ2_VCTF_PackRailCaps(control->CheckRailDefault(rail));
                return 0;
            }
        }
        if (method == 0 || method == 2) {
            log.Debug << "Trying to query voltage capability via VID method" << std::endl;
            if (CVoltageControl* control = vidOf(device)) {
                if (!word)
                    return 1;
                *word = MQ2_VCTF_PackRailCaps(control->CheckRailDefault(rail));
                return 0;
            }
        }
        if (method == 0 || method == 3) {
            log.Debug << "Trying to query voltage capability via PP method" << std::endl;
            if (CVoltageControl* control = powerStateOf(device)) {
                if (!word)
                    return 1;
                *word = MQ2_VCTF_PackRailCaps(control->CheckRailDefault(rail));
                return 0;
            }
        }
        return 1;
    });
}

int32_t MQ2_VCTF_GetVoltageList(uint32_t handle, int32_t* values, int32_t* count, uint32_t id, uint32_t method)
{
    return withDevice("MQ2_VCTF_GetVoltageList", handle, true, [&](CDevice& device) -> std::int32_t {
        if (method > 3)
            return 1;
        auto& log = CToolLog::Instance();
        const std::int32_t rail = static_cast<std::int32_t>(MQ2_VCTF_MapVoltageIdToRail(id));
        struct Method {
            std::uint32_t number;
            const char* via;
            const char* name;
        };
        static constexpr Method kMethods[] = {{1, "HW", "HW"}, {2, "VID", "VID"}, {3, "PP", "PP"}};
        for (const Method& m : kMethods) {
            if (method != 0 && method != m.number)
                continue;
            log.Debug << "Trying to query voltage capability via " << m.via << " method" << std::endl;
            CVoltageControl* control = m.number == 1 ? voltageOf(device)
                                       : m.number == 2 ? vidOf(device)
                                                       : powerStateOf(device);
            std::int32_t found = 0;
            // The control fills at most the list size the header promises; a longer list is refused.
            if (control && values && count &&
                control->GetVoltagelist(values, MQ2_VCTF_VOLTAGE_LIST_SIZE, &found, rail) && found >= 0 &&
                static_cast<std::uint32_t>(found) <= MQ2_VCTF_VOLTAGE_LIST_SIZE) {
                *count = found;
                return 0;
            }
            log.Warning << "VESTREL_VCTF_GetVoltageList() - " << m.name << " voltage control for voltage id = " << id
                        << " not available." << std::endl;
        }
        return 1;
    });
}

int32_t MQ2_VCTF_GetVoltageTable(uint32_t handle, uint32_t* table, uint32_t capacity, uint32_t id)
{
    return withDevice("MQ2_VCTF_GetVoltageTable", handle, true, [&](CDevice& device) -> std::int32_t {
        CToolLog::Instance().Debug << "VESTREL_VCTF_GetVoltageTable() - Getting Voltage Table" << std::endl;
        // The VID voltage control fills the table within the caller's capacity.
        CVoltageControl* vid = vidOf(device);
        if (!vid || !table)
            return 1;
        std::uint32_t filled = 0;
        const auto rail = static_cast<std::int32_t>(MQ2_VCTF_MapVoltageIdToRail(id));
        return result(vid->GetVoltageTable(table, capacity, &filled, rail) && filled <= capacity);
    });
}

int32_t MQ2_VCTF_LoadVoltageLookupTable(uint32_t handle, const char* table, uint32_t /*unused*/, uint32_t id)
{
    return withDevice("MQ2_VCTF_LoadVoltageLookupTable", handle, false, [&](CDevice& device) -> std::int32_t {
        CVoltageControl* control = voltageOf(device);
        if (!control || !table)
            return 1;
        return result(control->LoadVoltageLookupTable(static_cast<std::int32_t>(MQ2_VCTF_MapVoltageIdToRail(id)), table));
    });
}

int32_t MQ2_VCTF_QueryCurrentControlCapability(uint32_t handle, uint32_t id)
{
    return withDevice("MQ2_VCTF_QueryCurrentControlCapability", handle, false, [&](CDevice& device) -> std::int32_t {
        CGraphicsDevice* graphics = graphicsOf(device);
        CCurrentControl* control = graphics ? graphics->GetCurrentControl() : nullptr;
        if (!control)
            return 1;
        if (id == 1) {
            for (std::uint32_t flag = 0; flag <= 11; ++flag)
                if (currentFlag(*control, flag))
                    return 0;
            return 1;
        }
        if (id == 13)
            return currentFlag(*control, 13) ? 0 : 1;
        static constexpr std::pair<std::uint32_t, std::uint32_t> kFlags[] = {
            {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 1}, {9, 0}, {10, 2}, {11, 11}, {12, 9}, {14, 10}};
        for (const auto& [capability, flag] : kFlags)
            if (capability == id)
                return currentFlag(*control, flag) ? 0 : 3;
        return 1;
    });
}

int32_t MQ2_VCTF_GetCurrent(uint32_t handle, double* amperes, uint32_t id)
{
    if (amperes)
        *amperes = 0.0;
    return withDevice("MQ2_VCTF_GetCurrent", handle, false, [&](CDevice& device) -> std::int32_t {
        CGraphicsDevice* graphics = graphicsOf(device);
        CCurrentControl* control = graphics ? graphics->GetCurrentControl() : nullptr;
        if (!control || !amperes || id > 6)
            return 1;
        *amperes = control->GetCurrent(id);
        // Ids 5 and 6 report whatever they read.
        return id >= 5 || *amperes > 0.0 ? 0 : 1;
    });
}

int32_t MQ2_VCTF_IsCurrentTelemetrySupported(uint32_t handle, uint32_t id)
{
    return withDevice("MQ2_VCTF_IsCurrentTelemetrySupported", handle, false, [&](CDevice& device) -> std::int32_t {
        CGraphicsDevice* graphics = graphicsOf(device);
        CCurrentControl* control = graphics ? graphics->GetCurrentControl() : nullptr;
        if (!control || id > 6)
            return 1;
        return result(control->QueryCurrentCap(id));
    });
}

int32_t MQ2_VCTF_QuerySvi2TelemetryCapability(uint32_t handle, uint32_t id, uint32_t* word)
{
    return withDevice("MQ2_VCTF_QuerySvi2TelemetryCapability", handle, true, [&](CDevice& device) -> std::int32_t {
        auto& log = CToolLog::Instance();
        CVoltageControl* control = voltageOf(device);
        const std::int32_t rail = static_cast<std::int32_t>(MQ2_VCTF_MapVoltageIdToRail(id));
        std::uint32_t bits = 0;
        if (!control || !word || !control->IsRailSupported(rail) || !control->QuerySvi2TelemetryCapability(rail, &bits)) {
            log.Debug << "MQ2_VCTF_QuerySvi2TelemetryCapability() - Failed " << std::endl;
            return 1;
        }
        *word = MQ2_VCTF_PackRailCaps(bits);
        log.Debug << "MQ2_VCTF_QuerySvi2TelemetryCapability() - caps =  " << std::hex << *word << std::dec << std::endl;
        return 0;
    });
}

int32_t MQ2_VCTF_GetSVITelemetry(uint32_t handle, uint32_t id, uint32_t parameter, float* value)
{
    return withDevice("MQ2_VCTF_GetSVITelemetry", handle, true, [&](CDevice& device) -> std::int32_t {
        auto& log = CToolLog::Instance();
        if (parameter > 3) {
            log.Debug << "MQ2_VCTF_GetSVITelemetry() - Invalid Param = " << parameter << std::endl;
            return 1;
        }
        CVoltageControl* control = voltageOf(device);
        const std::int32_t rail = static_cast<std::int32_t>(MQ2_VCTF_MapVoltageIdToRail(id));
        float read = 0.0f;
        if (!control || !value || !control->IsRailSupported(rail) ||
            !control->GetSVITelemetry(rail, static_cast<std::uint8_t>(parameter), &read)) {
            log.Warning << "MQ2_VCTF_GetSVITelemetry() - Failed to get tlemetery for param = " << parameter << std::endl;
            return 1;
        }
        *value = read;
        log.Debug << "MQ2_VCTF_GetSVITelemetry() - succeed to get tlemetery for = " << parameter
                  << " value = " << read << std::endl;
        return 0;
    });
}

int32_t MQ2_VCTF_QueryVRVendorInfo(uint32_t handle, uint32_t flag, char* info, uint32_t length)
{
    return entryPoint("MQ2_VCTF_QueryVRVendorInfo", [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        auto& log = CToolLog::Instance();
        log.Debug << "MQ2_VCTF_QueryVRVendorInfo" << std::endl;
        CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
        if (!device) {
            log.Debug << "MQ2_VCTF_QueryVRVendorInfo - invalid device." << std::endl;
            return 1;
        }
        CGraphicsDevice* graphics = graphicsOf(*device);
        CVoltageControl* control = graphics ? graphics->GetVoltageControl() : nullptr;
        if (!control)
            return 3;
        if (flag != 0 || !control->IsVRVendorInfoSupported() || !info || length == 0)
            return 1;
        log.Debug << "MQ2_VCTF_QueryVRVendorInfo getting VR info supported" << std::endl;
        // The control fills at most the caller's length.
        return result(control->QueryVRVendorInfo(info, length));
    });
}

int32_t MQ2_VCTF_IsDisplayVRPowerDetailsSupported(uint32_t handle, uint8_t* supported)
{
    return entryPoint("MQ2_VCTF_IsDisplayVRPowerDetailsSupported", [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        auto& log = CToolLog::Instance();
        log.Debug << "MQ2_VCTF_IsDisplayVRPowerDetailsSupported" << std::endl;
        CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
        if (!device) {
            log.Debug << "MQ2_VCTF_IsDisplayVRPowerDetailsSupported - invalid device." << std::endl;
            return 1;
        }
        CGraphicsDevice* graphics = graphicsOf(*device);
        CVoltageControl* control = graphics ? graphics->GetVoltageControl() : nullptr;
        if (!control)
            return 3;
        if (!supported)
            return 1;
        *supported = control->IsDisplayVRPowerDetailsSupported() ? 1 : 0;
        return 0;
    });
}

int32_t MQ2_VCTF_DisplayVRPowerDetails(uint32_t handle)
{
    return entryPoint("MQ2_VCTF_DisplayVRPowerDetails", [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        auto& log = CToolLog::Instance();
        log.Debug << "MQ2_VCTF_DisplayVRPowerDetails" << std::endl;
        CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
        if (!device) {
            log.Debug << "MQ2_VCTF_DisplayVRPowerDetails - invalid device." << std::endl;
            return 1;
        }
        CGraphicsDevice* graphics = graphicsOf(*device);
        CVoltageControl* control = graphics ? graphics->GetVoltageControl() : nullptr;
        if (!control)
            return 3;
        control->DisplayVRPowerDetails();
        return 0;
    });
}

#define HVX_VCTF_RESERVED(n)                                                                                           \
    int32_t MQ2_VCTF_Reserved##n(uint32_t)                                                                             \
    {                                                                                                                  \
        return 3;                                                                                                      \
    }
HVX_VCTF_RESERVED(1)
HVX_VCTF_RESERVED(2)
HVX_VCTF_RESERVED(3)
HVX_VCTF_RESERVED(4)
HVX_VCTF_RESERVED(5)
HVX_VCTF_RESERVED(6)
HVX_VCTF_RESERVED(7)
HVX_VCTF_RESERVED(8)
HVX_VCTF_RESERVED(9)
HVX_VCTF_RESERVED(10)
#undef HVX_VCTF_RESERVED

} // extern "C"
