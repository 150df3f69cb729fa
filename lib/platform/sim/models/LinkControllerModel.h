// A port's link-controller block bound to one end of a link model, in any register space: width
// control (target, reconfigure, current width, renegotiation support), speed control with the field
// positions of the port's layout, LC_STATE0, and per-lane transmitter equalisation records.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/sim/RegisterSpace.h"
#include "platform/sim/models/PcieLinkModel.h"

namespace hvx::platform::sim {

struct LinkControllerSpec {
    std::uint64_t widthRegister = 0x288; // addresses in the space (base included)
    std::uint64_t speedRegister = 0x290;
    std::uint64_t stateRegister = 0x294;
    std::uint64_t initiateRegister = 0x290; // where the initiate bit lives (a trigger register on some)
    unsigned enableBit = 3;
    unsigned targetShift = 4, targetWidth = 2;
    // Target field value -> speed code (0 = 2.5 GT/s); empty: the value is the code.
    std::vector<unsigned> targetCodes;
    unsigned initiateBit = 10;
    unsigned currentShift = 14, currentWidth = 2;
    std::vector<unsigned> currentCodes; // speed code -> field value; empty: the code itself
    // An initiate with the enable bit clear trains to Link Control 2 of 1: the port, 2: the function
    // below (the private-register method); 0: always to the target field.
    unsigned linkControl2Target = 0;
    bool renegotiation = true;          // width register bit 9
    std::uint32_t speedValue = 0;       // other bits of the speed register at start
};

class LinkControllerModel {
public:
    // The model lives as long as the register hooks it installs (the machine's life); this object is
    // a handle on it.
    LinkControllerModel(RegisterSpace& space, PcieLinkModel link, LinkControllerSpec spec);
    // Faults: the initiate or the reconfigure bit never clears.
    void initiateStuck(bool on = true);
    void reconfigureStuck(bool on = true);
    // Writes seen at the initiate register with the initiate bit set.
    unsigned speedChanges() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// A GPU's busy register (bit 31 of MMIO 0x8010): set for the next `reads` reads, then clear; ~0u keeps
// it set.
void gpuBusy(RegisterSpace& registers, unsigned reads, std::uint64_t address = 0x8010);

} // namespace hvx::platform::sim
