// Power gating of a GPU's blocks by public feature id and instance, through the power-management control.
#include <array>
#include <cstdint>
#include <string>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/PowerManagementControl.h"

namespace {

using hvx::api::mq2::Site;
using PM = CPowerManagementControl;

constexpr auto kPM = &CGraphicsDevice::GetPowerManagementControl;

struct PowerGatingRow {
    std::uint32_t internal;
    const char* name;
};

// Indexed by the public id.
constexpr std::array<PowerGatingRow, 35> kPowerGating = {{
    {PM::PG_JEZ, "JEZ Power Gating"},
    {PM::PG_JOQ, "JOQ Power Gating"},
    {PM::PG_MC, "MC Power Gating"},
    {PM::PG_DRMDMA, "DRMDMA Power Gating"},
    {PM::PG_GFX_CGPG, "GFX Coarse Grain Power Gating"},
    {PM::PG_CP, "CP Power Gating"},
    {PM::PG_GFX_DMG, "GFX Dynamic Medium Grain Power Gating"},
    {PM::PG_GFX_SMG, "GFX Static Medium Grain Power Gating"},
    {PM::PG_GFX_DFG, "GFX Dynamic Fine Grain Power Gating"},
    {PM::PG_GFX_SFG, "GFX Static Fine Grain Power Gating"},
    {PM::PG_GFX_CG_PIPELINE, "GFX Coarse Grain Pipeline Power Gating"},
    {PM::PG_SCLK_SLOWDOWN_UP, "SCLK Slowdown on Power-Up by SMU"},
    {PM::PG_SCLK_SLOWDOWN_DOWN, "SCLK Slowdown on Power-Down by SMU"},
    {PM::PG_DCE_PIPE0, "DCE Pipe 0 Power Gating"},
    {PM::PG_DCE_PIPE1, "DCE Pipe 1 Power Gating"},
    {PM::PG_DCE_PIPE2, "DCE Pipe 2 Power Gating"},
    {PM::PG_DCE_PIPE3, "DCE Pipe 3 Power Gating"},
    {PM::PG_DCE_PIPE4, "DCE Pipe 4 Power Gating"},
    {PM::PG_DCE_PIPE5, "DCE Pipe 5 Power Gating"},
    {PM::PG_SDMA, "SDMA Power Gating"},
    {PM::PG_XDMA, "XDMA Power Gating"},
    {PM::PG_SAMU, "SAMU Power Gating"},
    {PM::PG_ACP, "ACP Power Gating"},
    {PM::PG_ACP_P1, "ACP P1 Power Gating"},
    {PM::PG_ACP_P2, "ACP P2 Power Gating"},
    {PM::PG_ACP_AZ, "ACP AZ Power Gating"},
    {PM::PG_ACP_DSP0, "ACP DSP0 Power Gating"},
    {PM::PG_ACP_DSP1, "ACP DSP1 Power Gating"},
    {PM::PG_ACP_DSP2, "ACP DSP2 Power Gating"},
    {PM::PG_VDDGFX, "VDDGFX Voltage Island"},
    {PM::PG_ATHUB, "ATHUB Power Gating"},
    {PM::PG_JIR, "JIR Power Gating"},
    {PM::PG_GFXOFF, "PgKo GFXOFF"},
    {PM::PG_GFX_CGPG_P1, "PgKo GFX CGPG (P1)"},
    {PM::PG_GFX, "GFX Power Gating"},
}};

constexpr std::size_t kNameWidth = 38;

// The internal id of a public id; 0 (known to no control) outside the table.
std::uint32_t internalId(std::int32_t id)
{
    std::uint32_t internal = 0;
    if (id >= 0 && static_cast<std::size_t>(id) < kPowerGating.size())
        internal = kPowerGating[static_cast<std::size_t>(id)].internal;
    return internal;
}

// The names padded with blanks to their fixed width; they live as long as the program.
const std::array<std::string, kPowerGating.size()>& paddedNames()
{
    static const auto names = [] {
        std::array<std::string, kPowerGating.size()> padded;
        for (std::size_t i = 0; i < kPowerGating.size(); ++i) {
            padded[i] = kPowerGating[i].name;
            padded[i].resize(kNameWidth, ' ');
        }
        return padded;
    }();
    return names;
}

// Per-instance operations only for a feature that reports more than one instance.
bool perInstance(PM& pm, std::uint32_t internal)
{
    std::uint32_t count = 0;
    return pm.QueryPowerGatingInstanceCount(internal, &count) && count > 1;
}

// The count cell is required; a buffer may be left out only with length 0, so the control never
// writes through a null buffer.
bool tileOutputsUsable(const std::uint32_t* count, const char* buffer, std::uint32_t length)
{
    return count && (buffer || length == 0);
}

bool typeKnown(std::int32_t type)
{
    return type == 0 || type == 1 || type == -1;
}

template <class Body> std::int32_t pg(const char* name, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::call(Site{name}, handle, kPM, std::forward<Body>(body));
}

} // namespace

namespace hvx::api::mq2 {

std::int32_t powerGatingInstanceStatus(std::uint32_t handle, std::int32_t id, std::uint32_t instance,
                                       std::uint32_t* status)
{
    return invoke(Site{"MQ2_PM_GetPowerGatingInstanceStatus"}, handle, kPM, [&](PM& pm) -> std::int32_t {
        if (!status)
            return 1;
        const std::uint32_t internal = internalId(id);
        const bool on = perInstance(pm, internal) ? pm.GetPowerGatingInstanceStatus(internal, instance)
                                                  : pm.GetPowerGatingStatus(internal);
        *status = yesNo(on);
        return 0;
    });
}

std::int32_t powerGatingInstanceState(std::uint32_t handle, std::int32_t id, std::uint32_t instance,
                                      std::uint32_t* state)
{
    return invoke(Site{"VESTREL_PM_GetPowerGatingInstanceState"}, handle, kPM, [&](PM& pm) -> std::int32_t {
        if (!state)
            return 1;
        const std::uint32_t internal = internalId(id);
        const bool powered = perInstance(pm, internal) ? pm.GetPowerGatingInstanceState(internal, instance)
                                                       : pm.GetPowerGatingState(internal);
        *state = powered ? 0 : 1;
        return 0;
    });
}

} // namespace hvx::api::mq2

extern "C" {

int32_t MQ2_PM_QueryPowerGatingInstanceCount(uint32_t handle, int32_t id, uint32_t* count)
{
    return pg("MQ2_PM_QueryPowerGatingInstanceCount", handle, [&](PM& pm) -> std::int32_t {
        if (!count)
            return 1;
        return pm.QueryPowerGatingInstanceCount(internalId(id), count) ? 0 : 1;
    });
}

int32_t MQ2_PM_QueryPowerGating(uint32_t handle, int32_t id, uint32_t* bits)
{
    return pg("MQ2_PM_QueryPowerGating", handle, [&](PM& pm) -> std::int32_t {
        if (!bits)
            return 1;
        const std::uint32_t internal = internalId(id);
        // Each bit is ORed in as soon as its query answered, so a later throw keeps the earlier bits.
        *bits = 0;
        if (pm.IsPowerGatingStatusSupported(internal))
            *bits |= PM::PG_CAP_STATUS;
        if (pm.QueryPowerGatingFlag8(internal))
            *bits |= PM::PG_CAP_FLAG8;
        if (pm.IsPowerGatingStateSupported(internal))
            *bits |= PM::PG_CAP_STATE;
        if (pm.QueryPowerGatingFlag10(internal))
            *bits |= PM::PG_CAP_FLAG10;
        return 0;
    });
}

int32_t MQ2_PM_QueryPowerGatingIpBlockName(uint32_t, int32_t id, const char** name)
{
    if (id < 0 || static_cast<std::size_t>(id) >= kPowerGating.size() || !name)
        return 1;
    *name = paddedNames()[static_cast<std::size_t>(id)].c_str();
    return 0;
}

int32_t MQ2_PM_GetPowerGatingStatus(uint32_t handle, int32_t id, uint32_t* status)
{
    return pg("MQ2_PM_GetPowerGatingStatus", handle, [&](PM& pm) -> std::int32_t {
        if (!status)
            return 1;
        *status = hvx::api::mq2::yesNo(pm.GetPowerGatingStatus(internalId(id)));
        return 0;
    });
}

int32_t MQ2_PM_GetPowerGatingInstanceStatus(uint32_t handle, int32_t id, uint32_t instance, uint32_t* status)
{
    std::shared_lock<hvx::api::FairSharedMutex> guard(hvx::api::deviceGuard());
    return hvx::api::mq2::powerGatingInstanceStatus(handle, id, instance, status);
}

int32_t MQ2_PM_GetPowerGatingType(uint32_t handle, int32_t id, int32_t* type)
{
    return pg("MQ2_PM_GetPowerGatingType", handle, [&](PM& pm) -> std::int32_t {
        if (!type)
            return 1;
        // Each answer is compared with one value; the control is asked again for the next.
        const std::uint32_t internal = internalId(id);
        if (pm.GetPowerGatingType(internal) == 1)
            *type = 1;
        else if (pm.GetPowerGatingType(internal) == 0)
            *type = 0;
        else if (pm.GetPowerGatingType(internal) == -1)
            *type = -1;
        return 0;
    });
}

int32_t MQ2_PM_GetPowerGatingInstanceType(uint32_t handle, int32_t id, uint32_t instance, int32_t* type)
{
    return pg("MQ2_PM_GetPowerGatingInstanceType", handle, [&](PM& pm) -> std::int32_t {
        if (!type)
            return 1;
        const std::uint32_t internal = internalId(id);
        const std::int32_t answer = perInstance(pm, internal) ? pm.GetPowerGatingInstanceType(internal, instance)
                                                              : pm.GetPowerGatingType(internal);
        if (typeKnown(answer))
            *type = answer;
        return 0;
    });
}

int32_t MQ2_PM_GetPowerGatingState(uint32_t handle, int32_t id, uint32_t* state)
{
    return pg("VESTREL_PM_GetPowerGatingState", handle, [&](PM& pm) -> std::int32_t {
        if (!state)
            return 1;
        *state = pm.GetPowerGatingState(internalId(id)) ? 0 : 1;
        return 0;
    });
}

int32_t VESTREL_PM_GetPowerGatingInstanceState(uint32_t handle, int32_t id, uint32_t instance, uint32_t* state)
{
    std::shared_lock<hvx::api::FairSharedMutex> guard(hvx::api::deviceGuard());
    return hvx::api::mq2::powerGatingInstanceState(handle, id, instance, state);
}

int32_t MQ2_PM_SetPowerGatingControl(uint32_t handle, int32_t id, int32_t enable)
{
    return pg("MQ2_PM_SetPowerGatingControl", handle, [&](PM& pm) -> std::int32_t {
        pm.SetPowerGatingControl(internalId(id), enable == 1);
        return 0;
    });
}

int32_t MQ2_PM_GetPowerGatingCount(uint32_t handle, int32_t id, uint32_t* count)
{
    return pg("MQ2_PM_GetPowerGatingCount", handle, [&](PM& pm) -> std::int32_t {
        if (!count)
            return 1;
        *count = pm.GetPowerGatingCount(internalId(id));
        return 0;
    });
}

int32_t MQ2_PM_GetPowerGatingPoweredOnTiles(uint32_t handle, int32_t id, uint32_t* count, char* buffer, uint32_t length)
{
    return pg("MQ2_PM_GetPowerGatingPoweredOnTiles", handle, [&](PM& pm) -> std::int32_t {
        if (!tileOutputsUsable(count, buffer, length))
            return 1;
        const std::uint32_t internal = internalId(id);
        if (pm.GetPowerGatingState(internal))
            *count = static_cast<std::uint32_t>(pm.GetPowerGatingPoweredOnTiles(internal, buffer, length));
        return 0;
    });
}

int32_t MQ2_PM_GetPowerGatingInstancePoweredOnTiles(uint32_t handle, int32_t id, uint32_t instance, uint32_t* count,
                                                    char* buffer, uint32_t length)
{
    return pg("MQ2_PM_GetPowerGatingInstancePoweredOnTiles", handle, [&](PM& pm) -> std::int32_t {
        if (!tileOutputsUsable(count, buffer, length))
            return 1;
        const std::uint32_t internal = internalId(id);
        if (perInstance(pm, internal)) {
            if (pm.GetPowerGatingInstanceState(internal, instance))
                *count = static_cast<std::uint32_t>(
                    pm.GetPowerGatingInstancePoweredOnTiles(internal, buffer, length, instance));
        } else if (pm.GetPowerGatingState(internal)) {
            *count = static_cast<std::uint32_t>(pm.GetPowerGatingPoweredOnTiles(internal, buffer, length));
        }
        return 0;
    });
}

} // extern "C"
