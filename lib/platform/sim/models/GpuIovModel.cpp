// The GPU virtualisation block of a simulated physical function.
#include "platform/sim/models/GpuIovModel.h"

#include "platform/sim/PciModel.h"

#include <set>
#include <stdexcept>

namespace hvx::platform::sim {
namespace {

constexpr unsigned kCommand = 0x624;
constexpr unsigned kStatus = 0x628;
constexpr unsigned kActive = 0x634;
constexpr std::uint32_t kBusy = 1u << 4;

// Appends the capability at `cap` to the end of the extended capability list (unless it is listed).
void linkCapability(PciFunction& f, unsigned cap)
{
    if (cap == 0x100)
        return;
    unsigned offset = 0x100;
    std::set<unsigned> seen;
    for (;;) {
        const std::uint32_t header = f.raw32(offset);
        if (header == 0 || header == 0xFFFFFFFF)
            throw std::invalid_argument("GPU virtualisation capability is not reachable: no extended capability at 0x100");
        const unsigned next = header >> 20;
        if (next == cap)
            return;
        if (next < 0x100 || !seen.insert(offset).second) {
            f.set32(offset, (header & 0x000FFFFF) | std::uint32_t(cap) << 20);
            return;
        }
        offset = next;
    }
}

// The functions a context switch visits in turn: the PF, then each enabled VF.
std::uint32_t nextInSchedule(const GpuIovModel& m)
{
    unsigned vfs = 0;
    if (const auto& sriov = m.function->sriovSpec(); sriov && (m.function->raw16(sriov->capability + 0x08) & 1))
        vfs = m.function->raw16(sriov->capability + 0x10);
    if (m.active == 0)
        return vfs > 0 ? 0x80 : 0;
    const std::uint32_t next = m.active + 1;
    return next < 0x80 + vfs ? next : 0;
}

void complete(GpuIovModel& m)
{
    m.pending = -1;
    m.command &= ~kBusy;
    const std::uint32_t code = m.command & 0xF;
    const std::uint32_t function = (m.command >> 8) & 0xFF;
    if (code == 4)
        m.active = function;
    else if (code == 5)
        m.active = nextInSchedule(m);
}

} // namespace

std::shared_ptr<GpuIovModel> addGpuIovModel(PciFunction& f, GpuIovSpec spec)
{
    const unsigned cap = spec.capability;
    // The capability's 0x68 bytes hold the registers from the command register to the active function.
    if ((cap & 3) || cap + 0x0C > kCommand || cap + 0x68 < kActive + 4)
        throw std::out_of_range("GPU virtualisation capability offset");
    if ((f.raw32(cap) & 0xFFFF) != 0x000B)
        f.set32(cap, 0x0001000B); // id 0x0B, version 1, last in the list
    f.set32(cap + 4, 0x06800002);    // vendor-specific id 2, revision 0, length 0x68
    linkCapability(f, cap);
    auto model = std::make_shared<GpuIovModel>();
    model->spec = spec;
    model->function = &f;
    GpuIovModel* m = model.get();
    f.hook(
        kCommand,
        [model](std::uint64_t, unsigned) -> std::uint64_t {
            if (model->pending > 0 && --model->pending == 0)
                complete(*model);
            return model->command;
        },
        [m](std::uint64_t, unsigned, std::uint64_t value) {
            m->command = std::uint32_t(value);
            if (!(m->command & kBusy))
                return;
            m->commands.push_back(m->command);
            m->pending = m->spec.pollsUntilDone < 0 ? -1 : m->spec.pollsUntilDone;
            if (m->spec.pollsUntilDone == 0)
                complete(*m);
        });
    f.hook(
        kStatus, [m](std::uint64_t, unsigned) -> std::uint64_t { return (m->command & kBusy) ? (m->command & 0xF) : 0; },
        [](std::uint64_t, unsigned, std::uint64_t) {});
    f.hook(
        kActive,
        [m](std::uint64_t, unsigned) -> std::uint64_t {
            return m->active >= 0x80 ? (0x80000000u | (m->active & 0x1F)) : 0;
        },
        [](std::uint64_t, unsigned, std::uint64_t) {});
    return model;
}

} // namespace hvx::platform::sim
