// What the Tarsa21 memory controller asks of the device's power-management (Gavrel) control, behind a
// seam: DPM feature and level queries, the PP mode and the forced memory DPM state.
#pragma once

#include <cstdint>
#include <functional>

class CGraphicsDevice;

namespace hvx::mc {

class McPowerQueries {
public:
    virtual ~McPowerQueries() = default;
    // Whether DPM feature `index` is enabled (1: memory-clock DPM).
    virtual bool IsDPMEnabled(std::uint32_t index) = 0;
    // The current DPM level of a clock domain (1: memory clock) and its per-domain flag.
    virtual std::uint32_t GetCurrentDpmLevel(std::uint32_t domain) = 0;
    virtual std::uint32_t GetDomainFlag(std::uint32_t domain) = 0;
    // The current power-management mode; false when it cannot be read.
    virtual bool GetPPMode(std::uint32_t* mode) = 0;
    // Holds a clock (1: memory clock) at a DPM state; 0 on success.
    virtual std::int32_t ForceDPMState(std::uint32_t clock, std::uint32_t state) = 0;
    // Lets the clock (1: memory clock) follow its DPM states again; 0 on success.
    virtual std::int32_t UnForceDPMState(std::uint32_t clock) = 0;
    // The power-management firmware's own override of the memory-controller microcode; true when done.
    virtual bool OverrideMCUcode(const char* path) = 0;
};

// The power queries of a device, or null when it has no power-management control. A provider installed
// here (tests) answers first; without one the queries forward to the device's Gavrel control, and null is
// answered when the device has none.
McPowerQueries* PowerQueriesOf(CGraphicsDevice* device);
using McPowerProvider = std::function<McPowerQueries*(CGraphicsDevice* device)>;
void SetPowerProvider(McPowerProvider provider);

} // namespace hvx::mc
