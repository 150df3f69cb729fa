// Virtual-function configuration overrides of the memory-mapped access and the host-bridge register fix-up.
#pragma once

#include <cstdint>

class PCI;

namespace hvx::access {

// The fix-up of register 0x62 of device 0 function 0 of a bus: on a bridge of the maker with a type-0
// header, the register is set to (NOT value) AND 7, where value is what it held at the first visit in this
// process. Each bus is decided once per process; the write is skipped when the register already holds the
// target. Every caller that walks buses goes through here, so the outcome does not depend on how many
// devices share a bus or on who walks first. True when a write was made.
bool FixupHostBridgeRegister(PCI& pci, std::uint16_t segment, std::uint8_t bus);

// Tests only: forgets which buses were decided.
void ResetHostBridgeFixupForTests();

} // namespace hvx::access
