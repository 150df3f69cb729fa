// The GPU virtualisation block of a simulated GPU's physical function: a vendor-specific extended
// capability (id 0x0B, vendor-specific id 2) with a command register at configuration offset 0x624, a
// status register at 0x628 and the active-function register at 0x634.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace hvx::platform::sim {

class PciFunction;

struct GpuIovSpec {
    unsigned capability = 0x618; // offset of the vendor-specific extended capability (0x5D0 to 0x618)
    int pollsUntilDone = 2;      // the read of the command register that shows busy clear; -1 never completes
};

// A command is taken when it is written with bit 4 (busy) set: busy and the status code stay up until the
// command register has been read `pollsUntilDone` times, then the command acts. RUN_GPU (4) makes its
// function active; CONTEXT_SWITCH (5) moves on to the next function in the schedule (the PF, then the
// enabled VFs in order); INIT_GPU (7), IDLE_GPU (1) and SAVE_GPU_STATE (2) keep the active function.
struct GpuIovModel {
    GpuIovSpec spec;
    PciFunction* function = nullptr;
    std::uint32_t command = 0;           // last value written to 0x624, busy bit as it reads
    int pending = -1;                    // polls left of the command in flight
    std::uint32_t active = 0;            // active function id: 0 the PF, 0x80 + n VF n
    std::vector<std::uint32_t> commands; // every command word written, in order
};

// Writes the capability header, links it into the extended capability list and hooks the registers.
std::shared_ptr<GpuIovModel> addGpuIovModel(PciFunction& function, GpuIovSpec spec = {});

} // namespace hvx::platform::sim
