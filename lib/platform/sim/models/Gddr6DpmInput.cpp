// The memory DPM-state input of a simulated GDDR6 memory controller.
#include "platform/sim/models/Gddr6DpmInput.h"

#include <stdexcept>

#include "platform/sim/models/FirmwareDpmState.h"
#include "platform/sim/models/Gddr6McModel.h"

namespace hvx::platform::sim {

void followFirmwareDpm(FirmwareDpmState& firmware, const std::shared_ptr<Gddr6McModel>& model, std::uint32_t key,
                       std::vector<std::uint32_t> stateClocks)
{
    if (!model || stateClocks.empty() || stateClocks.size() > 8)
        throw std::invalid_argument("followFirmwareDpm: a model and 1 to 8 state clocks");
    const std::uint32_t initial = model->spec().dpmState;
    std::weak_ptr<Gddr6McModel> weak = model;
    FirmwareDpmState* state = &firmware;
    firmware.watchStore([weak, state, key, clocks = std::move(stateClocks), initial](std::uint32_t changed) {
        if (changed != key)
            return;
        std::shared_ptr<Gddr6McModel> mc = weak.lock();
        if (!mc)
            return;
        auto it = state->store.find(key);
        if (it == state->store.end()) {
            mc->setDpmState(initial);
            return;
        }
        unsigned best = 0;
        for (unsigned s = 1; s < clocks.size(); ++s) {
            const auto distance = [&](unsigned i) {
                return clocks[i] > it->second ? clocks[i] - it->second : it->second - clocks[i];
            };
            if (distance(s) < distance(best))
                best = s;
        }
        mc->setDpmState(best);
    });
}

} // namespace hvx::platform::sim
