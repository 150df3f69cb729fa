// The port-to-core map of parts whose root ports are found by their bus pair: each port's header
// word in SMN (group << 20 | port << 12 | 0x018) holds the primary and secondary bus of the bridge it
// serves; the port's registers sit 0x40000 above the port's block, the core's at 0x80000 of the group.
#pragma once

#include <cstdint>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

struct PortCoreMapEntry {
    std::uint32_t portBase = 0; // SMN address of the port's register 0
    std::uint32_t coreBase = 0; // SMN address of the core's register 0
};

// Enters the bridge with buses primary/secondary as port `port` of core group `group` (0x1A3..0x1AD).
PortCoreMapEntry mapPortToCore(RegisterSpace& smn, std::uint32_t group, std::uint32_t port, unsigned primaryBus,
                               unsigned secondaryBus);

} // namespace hvx::platform::sim
