// The RLC model: safe-mode commands taken after a configurable number of polls.
#include "platform/sim/models/RlcModel.h"

namespace hvx::platform::sim {

std::shared_ptr<RlcModel> addRlcModel(RegisterSpace& regs, RlcModelSpec spec)
{
    auto model = std::make_shared<RlcModel>();
    model->regs = &regs;
    model->spec = spec;
    const std::uint64_t control = std::uint64_t{spec.segment1Base + 0x4C00} * 4;
    regs.poke(control, (regs.peek(control) & ~1ull) | (spec.running ? 1 : 0));
    const std::uint32_t safeMode[] = {spec.segment1Base + 0x4C05, spec.segment1Base + 0x4CA0,
                                      spec.segment1Base + 0x980, spec.segment0Base + 0xCC05};
    // The hooks keep the model alive for as long as the register space has them.
    const std::shared_ptr<RlcModel> m = model;
    for (std::uint32_t dword : safeMode) {
        const std::uint64_t address = std::uint64_t{dword} * 4;
        regs.reg(address)
            .onWrite([m, dword, address](std::uint64_t, unsigned, std::uint64_t value) {
                m->commands.push_back(static_cast<std::uint32_t>(value));
                m->regs->poke(address, value);
                if ((value & 1) && m->spec.pollsUntilTaken >= 0) {
                    m->pending = m->spec.pollsUntilTaken;
                    m->pendingRegister = dword;
                }
            })
            .onRead([m, dword, address](std::uint64_t, unsigned) -> std::uint64_t {
                if (m->pendingRegister == dword && m->pending >= 0) {
                    if (m->pending == 0) {
                        m->regs->poke(address, m->regs->peek(address) & ~1ull);
                        m->pending = -1;
                    } else {
                        --m->pending;
                    }
                }
                return m->regs->peek(address);
            });
    }
    return model;
}

} // namespace hvx::platform::sim
