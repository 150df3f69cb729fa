// PCIe lane margining of a GPU or CPU die, passed through to the device's margin control.
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/PCIEControl.h"
#include "controls/PCIEMarginControl.h"

namespace {

using hvx::api::mq2::Site;
using Margin = CPCIEMarginControl;

constexpr auto kGraphicsMargin = &CGraphicsDevice::GetPCIEMarginControl;
constexpr auto kDieMargin = &CCPUDevice::GetPCIEMarginControl;

// Port-information items: public id, the control's item.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 15> kPortItems = {{
    {57, 0},
    {14, 1},
    {11, 2},
    {8, 3},
    {3, 4},
    {80, 5},
    {61, 8},
    {66, 9},
    {67, 10},
    {68, 11},
    {76, 12},
    {77, 13},
    {78, 14},
    {79, 15},
    {82, 16},
}};

// Margining parameters: public id, the control's parameter id.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 25> kParameters = {{
    {1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},   {7, 6},    {102, 7},  {8, 12},
    {9, 14},  {10, 22}, {11, 23}, {12, 24}, {13, 25}, {14, 26}, {15, 27},  {104, 15}, {17, 29},
    {18, 30}, {19, 31}, {20, 32}, {21, 33}, {22, 37}, {23, 41}, {103, 13},
}};

// The kinds the three port operations take: status 0..5, query 0..3, setting 0..8.
constexpr std::uint32_t kLastPortOperation = 5, kLastPortQuery = 3, kLastPortSetting = 8;

// Link performance counter kinds: public 13..16 are the control's 25..28.
constexpr std::uint32_t kFirstLinkPerfKind = 13, kLastLinkPerfKind = 16, kLinkPerfOffset = 12;

template <std::size_t N>
bool lookUp(const std::array<std::pair<std::uint32_t, std::uint32_t>, N>& table, std::uint32_t id, std::uint32_t& out)
{
    for (const auto& [from, to] : table)
        if (from == id) {
            out = to;
            return true;
        }
    return false;
}

bool fits8(std::uint64_t value)
{
    return value <= std::numeric_limits<std::uint8_t>::max();
}
bool fits32(std::uint64_t value)
{
    return value <= std::numeric_limits<std::uint32_t>::max();
}

template <class Body> std::int32_t margin(const char* name, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::callEither(Site{name, hvx::api::mq2::Catch::Logged, 1}, handle, kGraphicsMargin, kDieMargin,
                                     std::forward<Body>(body));
}

// The frame over the device's PCIe control (GPU or CPU die); 1 without one.
template <class Body> std::int32_t pcie(const char* name, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::callEither(Site{name, hvx::api::mq2::Catch::Logged, 1}, handle,
                                     &CGraphicsDevice::GetPCIEControl, &CCPUDevice::GetPCIEControl,
                                     std::forward<Body>(body));
}

std::int32_t runStatus(std::int32_t result)
{
    if (result >= 0)
        return 0;
    return result == -1 ? 3 : 1;
}

} // namespace

extern "C" {

int32_t MQ2_PCIEMARGIN_GetPortCount(uint32_t handle, uint32_t* count)
{
    return margin("MQ2_PCIEMARGIN_GetPortCount", handle, [&](Margin& control) -> std::int32_t {
        if (!count)
            return 1;
        std::uint64_t ports = 0;
        control.GetPortCount(&ports);
        *count = static_cast<std::uint32_t>(ports);
        return 0;
    });
}

int32_t MQ2_PCIEMARGIN_GetPortInfo(uint32_t handle, uint32_t port, uint32_t item, uint32_t* value)
{
    return margin("MQ2_PCIEMARGIN_GetPortInfo", handle, [&](Margin& control) -> std::int32_t {
        std::uint32_t internal = 0;
        if (!lookUp(kPortItems, item, internal) || !fits8(port) || !value)
            return 1;
        return control.EnumerateRCDevices(internal, port, value) ? 0 : 1;
    });
}

int32_t MQ2_PCIEMARGIN_MarginPort(uint32_t handle, uint32_t port, uint32_t receiver, uint32_t laneMask, uint64_t a,
                                  uint32_t b)
{
    return margin("MQ2_PCIEMARGIN_MarginPort", handle, [&](Margin& control) -> std::int32_t {
        const char* report = hvx::api::mq2::fromAddress<const char>(a);
        if (!fits8(port) || !fits8(receiver) || !report)
            return 1;
        return runStatus(control.MarginPort(static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(receiver),
                                            laneMask, report, static_cast<std::int32_t>(b)));
    });
}

int32_t MQ2_PCIEMARGIN_MarginPort2D(uint32_t handle, uint32_t port, uint32_t receiver, uint32_t laneMask, uint64_t a,
                                    uint32_t b, uint64_t c, int32_t d)
{
    return margin("MQ2_PCIEMARGIN_MarginPort2D", handle, [&](Margin& control) -> std::int32_t {
        const char* report = hvx::api::mq2::fromAddress<const char>(a);
        if (!fits8(port) || !fits8(receiver) || !report)
            return 1;
        return runStatus(control.MarginPort2D(static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(receiver),
                                              laneMask, report, static_cast<std::int32_t>(b), c, d));
    });
}

int32_t MQ2_PCIEMARGIN_MarginPortsParallel(uint32_t handle, uint64_t a, uint32_t b, uint32_t c, uint64_t d, uint32_t e,
                                           uint64_t f, int32_t g)
{
    return margin("MQ2_PCIEMARGIN_MarginPortsParallel", handle, [&](Margin& control) -> std::int32_t {
        const std::int32_t* ports = hvx::api::mq2::fromAddress<const std::int32_t>(a);
        if (!ports || !fits8(b))
            return 1;
        return runStatus(control.MarginPort2DParallel(ports, static_cast<std::uint8_t>(b), c, d,
                                                      static_cast<std::int32_t>(e),
                                                      hvx::api::mq2::fromAddress<const std::int32_t>(f), g));
    });
}

int32_t MQ2_PCIEMARGIN_MarginPortsPerPcs(uint32_t handle, uint64_t a, uint32_t b, uint32_t c, uint64_t d, uint32_t e,
                                         uint64_t f, int32_t g)
{
    return margin("MQ2_PCIEMARGIN_MarginPortsPerPcs", handle, [&](Margin& control) -> std::int32_t {
        const std::int32_t* ports = hvx::api::mq2::fromAddress<const std::int32_t>(a);
        if (!ports || !fits8(b))
            return 1;
        return runStatus(control.MarginPort2DSliced(ports, static_cast<std::uint8_t>(b), c, d,
                                                    static_cast<std::int32_t>(e),
                                                    hvx::api::mq2::fromAddress<const std::int32_t>(f), g));
    });
}

int32_t MQ2_PCIEMARGIN_LinkRetrain(uint32_t handle, uint32_t port, uint64_t target)
{
    return margin("MQ2_PCIEMARGIN_LinkRetrain", handle, [&](Margin& control) -> std::int32_t {
        if (!fits8(port) || !fits32(target))
            return 1;
        control.PCIELinkRetrain(port, static_cast<std::uint32_t>(target));
        return 0;
    });
}

int32_t MQ2_PCIEMARGIN_SetParameter(uint32_t handle, uint32_t id, uint64_t c, double value)
{
    return margin("MQ2_PCIEMARGIN_SetParameter", handle, [&](Margin& control) -> std::int32_t {
        std::uint32_t internal = 0;
        if (!lookUp(kParameters, id, internal) || !fits32(c))
            return 1;
        return control.PCIEMarginSetParameter(internal, &value, static_cast<std::uint32_t>(c)) ? 0 : 1;
    });
}

int32_t MQ2_PCIEMARGIN_PortOperation(uint32_t handle, uint32_t port, uint32_t a, uint32_t b, uint32_t kind, uint64_t c,
                                     uint32_t d)
{
    return margin("MQ2_PCIEMARGIN_PortOperation", handle, [&](Margin& control) -> std::int32_t {
        auto* buffer = hvx::api::mq2::fromAddress<std::uint32_t>(c);
        if (kind > kLastPortOperation || !fits8(port) || !fits8(d) || !buffer)
            return 1;
        return control.QueryPort(kind, static_cast<std::uint8_t>(port), buffer, a, b, d != 0) ? 0 : 1;
    });
}

int32_t MQ2_PCIEMARGIN_PortQuery(uint32_t handle, uint32_t port, uint32_t a, int32_t b, int32_t kind, uint64_t c,
                                 uint64_t d, uint32_t e)
{
    return margin("MQ2_PCIEMARGIN_PortQuery", handle, [&](Margin& control) -> std::int32_t {
        if (kind < 0 || kind > static_cast<std::int32_t>(kLastPortQuery) || !fits8(port) || !fits8(e))
            return 1;
        return control.PortTestCheck(static_cast<std::uint32_t>(kind), static_cast<std::uint8_t>(port), c, d, a, b,
                                     static_cast<std::uint8_t>(e))
                   ? 0
                   : 1;
    });
}

int32_t MQ2_PCIEMARGIN_PortSetting(uint32_t handle, uint32_t port, uint32_t a, int32_t b, uint32_t kind, uint64_t c,
                                   uint64_t d)
{
    return margin("MQ2_PCIEMARGIN_PortSetting", handle, [&](Margin& control) -> std::int32_t {
        if (kind > kLastPortSetting || !fits8(port))
            return 1;
        return control.PortSetting(kind, static_cast<std::uint8_t>(port), c, d, a, b) ? 0 : 1;
    });
}

int32_t MQ2_PCIEMARGIN_GetLinkPerfCount(uint32_t handle, uint32_t port, int32_t kind, uint64_t count, uint32_t d)
{
    return margin("MQ2_PCIEMARGIN_GetLinkPerfCount", handle, [&](Margin& control) -> std::int32_t {
        auto* cell = hvx::api::mq2::fromAddress<std::uint64_t>(count);
        if (kind < static_cast<std::int32_t>(kFirstLinkPerfKind) ||
            kind > static_cast<std::int32_t>(kLastLinkPerfKind) || !fits8(port) || !cell)
            return 1;
        const std::uint32_t internal = static_cast<std::uint32_t>(kind) + kLinkPerfOffset;
        return control.GetLinkPerfCount(internal, port, d, cell) ? 0 : 1;
    });
}

int32_t MQ2_PCIEMARGIN_GetPortValue(uint32_t handle, uint32_t a, uint32_t b, int32_t* value)
{
    return margin("MQ2_PCIEMARGIN_GetPortValue", handle, [&](Margin& control) -> std::int32_t {
        if (!value)
            return 1;
        *value = control.GetValue32(a, b);
        return 0;
    });
}

int32_t MQ2_PCIEMARGIN_GetAERError(uint32_t handle, uint32_t port, uint32_t a, uint64_t b, uint64_t c, uint64_t d)
{
    return margin("MQ2_PCIEMARGIN_GetAERError", handle, [&](Margin& control) -> std::int32_t {
        auto* cell = hvx::api::mq2::fromAddress<std::uint32_t>(d);
        if (!fits8(port) || !fits32(b) || !fits32(c) || !cell)
            return 1;
        return control.GetAERError(port, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(c), a, cell) ? 0 : 1;
    });
}

int32_t MQ2_PCIE_PhyEqReport(uint32_t handle, uint32_t lane, uint64_t value)
{
    return pcie("MQ2_PCIE_PhyEqReport", handle, [&](CPCIEControl& control) -> std::int32_t {
        control.ReportLaneEqualization(lane, value);
        return 0;
    });
}

int32_t MQ2_PCIE_PhyEqQuery(uint32_t handle, uint32_t lane, uint64_t value)
{
    return pcie("MQ2_PCIE_PhyEqQuery", handle, [&](CPCIEControl& control) -> std::int32_t {
        return control.ReservedOperationB(lane, value) ? 0 : 1;
    });
}

} // extern "C"

int32_t MQ2_PCIEMARGIN_RestoreData(uint32_t handle, const char* file, const std::string& kind)
{
    if (!file)
        return 1;
    if (kind == "PCIe")
        return margin("MQ2_PCIEMARGIN_RestoreData", handle, [&](Margin& control) -> std::int32_t {
            return control.RestoreSavedData(std::string(file)) ? 0 : 1;
        });
    if (kind == "Qolt") {
        // Only a CPU die keeps Qolt data; its PCIe control restores the links from the file.
        std::shared_lock<hvx::api::FairSharedMutex> guard(hvx::api::deviceGuard());
        return hvx::api::mq2::invoke(Site{"MQ2_PCIEMARGIN_RestoreData", hvx::api::mq2::Catch::Logged, 1}, handle,
                                     &CCPUDevice::GetPCIEControl, [&](CPCIEControl& control) -> std::int32_t {
                                         control.RestoreQoltBinData(file);
                                         return 0;
                                     });
    }
    return 1;
}
