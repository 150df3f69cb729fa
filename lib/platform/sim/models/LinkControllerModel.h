// A port's link-controller block bound to one end of a link model, in any register space: width
// control (target, reconfigure, current width, renegotiation support), speed control with the field
// positions of the port's layout, LC_STATE0, and per-lane transmitter equalisation records. Optionally
// the advertised data rate, the state history of LC_STATE0-5 filled by each training, and the preset
// each lane trained to, which forced-preset fields set for every lane of an equalisation.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/sim/RegisterSpace.h"
#include "platform/sim/models/PcieLinkModel.h"

namespace hvx::platform::sim {

// A register whose force bit makes every lane of an equalisation at `rate` (PCI Express encoding; 0: any)
// train to the preset field.
struct ForcedPresetField {
    std::uint64_t address = 0;
    unsigned rate = 0;
    unsigned forceBit = 0;
    unsigned presetShift = 0;
};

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
    // LC_DATA_RATE_ADVERTISED in the speed register (width 0: none); speed code -> field value, empty:
    // the code itself.
    unsigned advertisedShift = 0, advertisedWidth = 0;
    std::vector<unsigned> advertisedCodes;
    // LC_STATE1-5 follow LC_STATE0 and, with LC_STATE0's upper bytes, hold the states of the last trainings,
    // newest first.
    bool history = false;
    // Lane presets: the status register shows in bits 3:0 the preset of the lane whose bit (16 + lane) is
    // set in the select register (0: none).
    std::uint64_t laneSelectRegister = 0;
    std::uint64_t laneStatusRegister = 0;
    unsigned defaultPreset = 7; // what lanes train to without a forced preset
    std::vector<ForcedPresetField> forcedPresets;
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
