// Clock gating and light sleep of a GPU's blocks by public feature id and instance, through the
// power-management control.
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

struct ClockGatingRow {
    std::uint32_t internal; // 0: the public id has no feature
    const char* name;
};

// Indexed by the public id.
constexpr std::array<ClockGatingRow, 29> kClockGating = {{
    {0, nullptr},
    {PM::CG_GFX_MGCG, "GFX Medium Grain Clock Gating"},
    {0, nullptr},
    {PM::CG_GFX_CGCG, "GFX Coarse Grain Clock Gating"},
    {PM::CG_GFX_CGLS, "GFX Coarse Grain Light Sleep"},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {PM::CG_MC_LS, "MC Light Sleep"},
    {PM::CG_MC_MGCG, "MC Medium Grain Clock Gating"},
    {PM::CG_DRMDMA_MGCG, "DRMDMA Medium Grain Clock Gating"},
    {0, nullptr},
    {PM::CG_SDMA_LS, "SDMA Light Sleep"},
    {PM::CG_BIF_LS, "BIF Light Sleep"},
    {PM::CG_JEZ_MGCG, "JEZ Medium Grain Clock Gating"},
    {PM::CG_JOQ_MGCG, "JOQ Medium Grain Clock Gating"},
    {PM::CG_SPU_MGCG, "SPU Medium Grain Clock Gating"},
    {PM::CG_XDMA_SCLK, "XDMA SClock Gating"},
    {PM::CG_XDMA_LS, "XDMA Light Sleep"},
    {PM::CG_HDP_MGCG, "HDP Medium Grain Clock Gating"},
    {PM::CG_HDP_LS, "HDP Light Sleep"},
    {PM::CG_DRM_LS, "DRM Light Sleep"},
    {PM::CG_SAMU_MGCG, "SAMU Medium Grain Clock Gating"},
    {PM::CG_SAMU_MGLS, "SAMU Medium Grain Light Sleep"},
    {PM::CG_ACP, "ACP Clock Gating"},
    {PM::CG_ATHUB, "ATHUB Clock Gating"},
    {PM::CG_UMC_MGCG, "UMC Medium Grain Clock Gating"},
    {PM::CG_ROM, "ROM Clock Gating"},
    {PM::CG_JIR_MGCG, "JIR Medium Grain Clock Gating"},
}};

constexpr std::size_t kNameWidth = 32;

const ClockGatingRow* rowOf(std::int32_t id)
{
    if (id < 0 || static_cast<std::size_t>(id) >= kClockGating.size())
        return nullptr;
    return &kClockGating[static_cast<std::size_t>(id)];
}

// The internal id of a public id; 0 (known to no control) for an id without a feature.
std::uint32_t internalId(std::int32_t id)
{
    const ClockGatingRow* row = rowOf(id);
    return row ? row->internal : 0;
}

const std::array<std::string, kClockGating.size()>& paddedNames()
{
    static const auto names = [] {
        std::array<std::string, kClockGating.size()> padded;
        for (std::size_t i = 0; i < kClockGating.size(); ++i)
            if (kClockGating[i].name) {
                padded[i] = kClockGating[i].name;
                padded[i].resize(kNameWidth, ' ');
            }
        return padded;
    }();
    return names;
}

bool perInstance(PM& pm, std::uint32_t internal)
{
    std::uint32_t count = 0;
    return pm.QueryClockGatingInstanceCount(internal, &count) && count > 1;
}

template <class Body> std::int32_t cg(const char* name, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::call(Site{name}, handle, kPM, std::forward<Body>(body));
}

} // namespace

extern "C" {

int32_t MQ2_PM_QueryClockGating(uint32_t handle, int32_t id, uint32_t* bits)
{
    return cg("VESTREL_PM_QueryClockGating", handle, [&](PM& pm) -> std::int32_t {
        if (!bits)
            return 1;
        const std::uint32_t internal = internalId(id);
        *bits = 0;
        if (pm.IsClockGatingStatusSupported(internal))
            *bits |= PM::CG_CAP_STATUS;
        if (pm.IsClockGatingStateSupported(internal))
            *bits |= PM::CG_CAP_STATE;
        if (pm.IsClockGatingControlSupported(internal))
            *bits |= PM::CG_CAP_CONTROL;
        return 0;
    });
}

int32_t MQ2_PM_QueryClockGatingInstanceCount(uint32_t handle, int32_t id, uint32_t* count)
{
    return cg("MQ2_PM_QueryClockGatingInstanceCount", handle, [&](PM& pm) -> std::int32_t {
        if (!count)
            return 1;
        return pm.QueryClockGatingInstanceCount(internalId(id), count) ? 0 : 1;
    });
}

int32_t MQ2_PM_QueryClockGatingIpBlockName(uint32_t handle, int32_t id, const char** name)
{
    std::shared_lock<hvx::api::FairSharedMutex> guard(hvx::api::deviceGuard());
    const ClockGatingRow* row = rowOf(id);
    if (!hvx::api::mq2::deviceOf<CGraphicsDevice>(handle) || !row || !row->name || !name)
        return 1;
    *name = paddedNames()[static_cast<std::size_t>(id)].c_str();
    return 0;
}

int32_t MQ2_PM_GetClockGatingStatus(uint32_t handle, int32_t id, uint32_t* status)
{
    return cg("MQ2_PM_GetClockGatingStatus", handle, [&](PM& pm) -> std::int32_t {
        if (!status)
            return 1;
        *status = hvx::api::mq2::yesNo(pm.GetClockGatingStatus(internalId(id)));
        return 0;
    });
}

int32_t MQ2_PM_GetClockGatingInstanceStatus(uint32_t handle, int32_t id, uint32_t instance, uint32_t* status)
{
    return cg("MQ2_PM_GetClockGatingInstanceStatus", handle, [&](PM& pm) -> std::int32_t {
        if (!status)
            return 1;
        const std::uint32_t internal = internalId(id);
        const bool on = perInstance(pm, internal) ? pm.GetClockGatingInstanceStatus(internal, instance)
                                                  : pm.GetClockGatingStatus(internal);
        *status = hvx::api::mq2::yesNo(on);
        return 0;
    });
}

int32_t MQ2_PM_GetClockGatingState(uint32_t handle, int32_t id, uint32_t* state)
{
    return cg("MQ2_PM_GetClockGatingState", handle, [&](PM& pm) -> std::int32_t {
        if (!state)
            return 1;
        *state = hvx::api::mq2::yesNo(pm.GetClockGatingState(internalId(id)));
        return 0;
    });
}

int32_t MQ2_PM_GetClockGatingInstanceState(uint32_t handle, int32_t id, uint32_t instance, uint32_t* state)
{
    return cg("MQ2_PM_GetClockGatingInstanceState", handle, [&](PM& pm) -> std::int32_t {
        if (!state)
            return 1;
        const std::uint32_t internal = internalId(id);
        const bool active = perInstance(pm, internal) ? pm.GetClockGatingInstanceState(internal, instance)
                                                      : pm.GetClockGatingState(internal);
        *state = hvx::api::mq2::yesNo(active);
        return 0;
    });
}

int32_t MQ2_PM_SetClockGatingControl(uint32_t handle, int32_t id, int32_t enable)
{
    return cg("MQ2_PM_SetClockGatingControl", handle, [&](PM& pm) -> std::int32_t {
        pm.SetClockGatingControl(internalId(id), enable == 1);
        return 0;
    });
}

} // extern "C"
