// The RLC of a simulated GPU's graphics core as the GC library talks to it: a control register whose
// bit 0 says the RLC runs, and the safe-mode registers where a command (bit 0) is taken after a few polls.
#pragma once

#include "platform/sim/RegisterSpace.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace hvx::platform::sim {

struct RlcModelSpec {
    std::uint32_t segment0Base = 0x1260; // dword bases of the graphics core's register segments 0 and 1
    std::uint32_t segment1Base = 0xA000;
    bool running = true;       // bit 0 of 1:0x4C00 at start
    int pollsUntilTaken = 2;   // reads of a safe-mode register before the command bit clears; -1 never
};

struct RlcModel {
    RegisterSpace* regs = nullptr;
    RlcModelSpec spec;
    std::vector<std::uint32_t> commands; // every value written to a safe-mode register, in order
    int pending = -1;                    // polls left of the command in flight
    std::uint32_t pendingRegister = 0;   // its dword address
};

// Hooks the safe-mode registers 1:0x4C05, 1:0x4CA0, 1:0x980 and 0:0xCC05 and sets the control register;
// the register space keeps the model.
std::shared_ptr<RlcModel> addRlcModel(RegisterSpace& regs, RlcModelSpec spec = {});

} // namespace hvx::platform::sim
