// A root port's link-retrain register in an SMN space (the port register at 0x2D4 of this maker's
// ports): software sets bit 30 to start a retrain and the port clears it when the retrain is done, here
// after a given number of reads. Fault: the bit never clears.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

class RootPortRetrainModel {
public:
    static constexpr std::uint32_t kRetrainBit = 1u << 30;
    RootPortRetrainModel(RegisterSpace& space, std::uint64_t address, unsigned readsUntilDone = 2);
    void neverDone(bool on = true);
    unsigned retrains() const; // times bit 30 was set

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace hvx::platform::sim
