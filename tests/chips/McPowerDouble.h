// A recording stand-in for the power-management control's memory queries, installed as the memory
// controller's power provider for the life of one test.
#pragma once

#include "chips/tarsa2x/mc/McPowerSeam.h"

#include <string>
#include <utility>
#include <vector>

namespace hvx::test {

class McPowerDouble : public hvx::mc::McPowerQueries {
public:
    bool dpmEnabled = true;
    std::uint32_t level = 2, flag = 0, ppMode = 0;
    bool ppModeReadable = true;
    std::int32_t forceResult = 0;
    bool overrideResult = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> forced;
    std::vector<std::uint32_t> released;
    std::vector<std::string> overrides;

    McPowerDouble()
    {
        hvx::mc::SetPowerProvider([this](CGraphicsDevice*) { return this; });
    }
    ~McPowerDouble() override { hvx::mc::SetPowerProvider(nullptr); }
    McPowerDouble(const McPowerDouble&) = delete;
    McPowerDouble& operator=(const McPowerDouble&) = delete;

    bool IsDPMEnabled(std::uint32_t index) override { return index == 1 && dpmEnabled; }
    std::uint32_t GetCurrentDpmLevel(std::uint32_t) override { return level; }
    std::uint32_t GetDomainFlag(std::uint32_t) override { return flag; }
    bool GetPPMode(std::uint32_t* mode) override
    {
        if (ppModeReadable && mode)
            *mode = ppMode;
        return ppModeReadable;
    }
    std::int32_t ForceDPMState(std::uint32_t clock, std::uint32_t state) override
    {
        forced.emplace_back(clock, state);
        return forceResult;
    }
    std::int32_t UnForceDPMState(std::uint32_t clock) override
    {
        released.push_back(clock);
        return forceResult;
    }
    bool OverrideMCUcode(const char* path) override
    {
        overrides.emplace_back(path ? path : "");
        return overrideResult;
    }
};

// A device without a power-management control, for the life of one scope: the seam answers null.
class NoPowerControl {
public:
    NoPowerControl()
    {
        hvx::mc::SetPowerProvider([](CGraphicsDevice*) -> hvx::mc::McPowerQueries* { return nullptr; });
    }
    ~NoPowerControl() { hvx::mc::SetPowerProvider(nullptr); }
    NoPowerControl(const NoPowerControl&) = delete;
    NoPowerControl& operator=(const NoPowerControl&) = delete;
};

} // namespace hvx::test
