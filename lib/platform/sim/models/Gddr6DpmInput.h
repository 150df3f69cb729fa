// The memory DPM-state input of a simulated GDDR6 memory controller: the firmware's forced memory clock
// moves the UMCs to the DPM state of that clock (and so retrains them); a release returns them to the
// state they started in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace hvx::platform::sim {

class FirmwareDpmState;
class Gddr6McModel;

// key: the firmware's clock index of the memory clock; stateClocks: the memory clock of DPM states 0, 1,
// ... (a forced clock picks the state with the nearest clock). The firmware state holds the model weakly.
void followFirmwareDpm(FirmwareDpmState& firmware, const std::shared_ptr<Gddr6McModel>& model, std::uint32_t key,
                       std::vector<std::uint32_t> stateClocks);

} // namespace hvx::platform::sim
