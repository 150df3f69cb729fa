// The root port's retrain register.
#include "platform/sim/models/RootPortRetrainModel.h"

namespace hvx::platform::sim {

struct RootPortRetrainModel::State {
    RegisterSpace& space;
    std::uint64_t address;
    unsigned readsUntilDone;
    unsigned left = 0;
    unsigned retrains = 0;
    bool never = false;
    State(RegisterSpace& s, std::uint64_t a, unsigned n) : space(s), address(a), readsUntilDone(n) {}
};

RootPortRetrainModel::RootPortRetrainModel(RegisterSpace& space, std::uint64_t address, unsigned readsUntilDone)
    : m_state(std::make_shared<State>(space, address & ~3ull, readsUntilDone))
{
    auto st = m_state;
    space.reg(st->address)
        .onWrite([st](std::uint64_t address, unsigned, std::uint64_t value) {
            if ((value & kRetrainBit) && !(st->space.peek(address) & kRetrainBit)) {
                ++st->retrains;
                st->left = st->readsUntilDone;
            }
            st->space.poke(address, value);
        })
        .onRead([st](std::uint64_t address, unsigned) -> std::uint64_t {
            std::uint64_t v = st->space.peek(address);
            if ((v & kRetrainBit) && !st->never) {
                if (st->left == 0) {
                    v &= ~std::uint64_t(kRetrainBit);
                    st->space.poke(address, v);
                } else {
                    --st->left;
                }
            }
            return v;
        });
}

void RootPortRetrainModel::neverDone(bool on)
{
    m_state->never = on;
}

unsigned RootPortRetrainModel::retrains() const
{
    return m_state->retrains;
}

} // namespace hvx::platform::sim
