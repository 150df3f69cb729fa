// The port-to-core map entries.
#include "platform/sim/models/PortCoreMap.h"

namespace hvx::platform::sim {

PortCoreMapEntry mapPortToCore(RegisterSpace& smn, std::uint32_t group, std::uint32_t port, unsigned primaryBus,
                               unsigned secondaryBus)
{
    const std::uint32_t block = (group << 20) | ((port & 0xFF) << 12);
    smn.reg(block | 0x018).value((primaryBus & 0xFF) | ((secondaryBus & 0xFF) << 8));
    PortCoreMapEntry entry;
    entry.portBase = block | 0x40000u;
    entry.coreBase = (group << 20) | 0x80000u;
    return entry;
}

} // namespace hvx::platform::sim
