// The bring-up GPU model: hooks on the register space route the windows to the frame-buffer store and
// the per-die SMN spaces.
#include "platform/sim/models/BringupGpu.h"

#include <cstring>
#include <map>

namespace hvx::platform::sim {

struct BringupGpuState {
    std::uint32_t mmIndex = 0;
    std::uint32_t mmIndexHi = 0;
    std::uint32_t smnIndex = 0;
    std::uint32_t smnIndexHi = 0;
    std::uint32_t smnIndex2 = 0;
    std::uint64_t romPosition = 0;
    std::vector<std::uint8_t> rom;
    std::map<std::uint32_t, std::uint32_t> stuck;
};

namespace {

void writeFbBytes(RegisterSpace& fb, std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes.data() + i, std::min<std::size_t>(4, bytes.size() - i));
        fb.poke(offset + i, word);
    }
}

std::vector<std::uint8_t> scpmTable(std::uint32_t word)
{
    // Header (signature 0x0ED5, version 0x0100), directory with one entry id 6 at offset 0x300, the word.
    std::vector<std::uint8_t> t(0x304, 0);
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(t.data() + at, &v, 2); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(t.data() + at, &v, 4); };
    put16(0, 0x0ED5);
    put16(2, 0x0100);
    put16(4, 1);
    put32(8, 6);
    put16(12, 0x300);
    put16(14, 4);
    put32(0x300, word);
    return t;
}

} // namespace

std::uint32_t BringupGpu::reg(std::uint32_t dwordIndex) const
{
    return static_cast<std::uint32_t>(regs->peek(static_cast<std::uint64_t>(dwordIndex) * 4));
}

void BringupGpu::setReg(std::uint32_t dwordIndex, std::uint32_t value)
{
    regs->poke(static_cast<std::uint64_t>(dwordIndex) * 4, value);
}

std::uint32_t BringupGpu::fb32(std::uint64_t offset) const
{
    return static_cast<std::uint32_t>(fb->peek(offset));
}

void BringupGpu::setFb32(std::uint64_t offset, std::uint32_t value)
{
    fb->poke(offset, value);
}

void BringupGpu::stickRegister(std::uint32_t dwordIndex, std::uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(regs->core().mutex);
    auto st = state;
    RegisterSpace* space = regs;
    const std::uint64_t address = static_cast<std::uint64_t>(dwordIndex) * 4;
    if (!st->stuck.count(dwordIndex))
        regs->reg(address).onRead([st, space, dwordIndex, address](std::uint64_t, unsigned) -> std::uint64_t {
            auto stuck = st->stuck.find(dwordIndex);
            return stuck != st->stuck.end() ? stuck->second : space->peek(address);
        });
    st->stuck[dwordIndex] = value;
}

void BringupGpu::unstickRegister(std::uint32_t dwordIndex)
{
    std::lock_guard<std::recursive_mutex> lock(regs->core().mutex);
    state->stuck.erase(dwordIndex);
}

BringupGpu addBringupGpu(MachineBuilder& b, const BringupGpuSpec& spec)
{
    using namespace bringup;
    BringupGpu gpu;
    gpu.state = std::make_shared<BringupGpuState>();
    auto st = gpu.state;
    st->rom = spec.vbiosImage;

    const std::string name = spec.name + std::to_string(spec.bus);
    auto& fn = b.pci(spec.segment, spec.bus, spec.device, spec.function);
    fn.ids(spec.vendorId, spec.deviceId).classCode(0x030000, spec.revision);
    fn.bar(0, spec.fbBase, spec.fbBarSize, BarKind::Mem64Prefetch);
    // Registers on the 32-bit BAR 5 where they fit below 4 GiB, as the GPUs place them; a description that puts
    // them higher gets a 64-bit BAR 2 instead.
    if (spec.registerBase + spec.registerSize <= 0x100000000ull && spec.registerBase + spec.registerSize > spec.registerBase)
        fn.bar(5, spec.registerBase, spec.registerSize, BarKind::Mem32);
    else
        fn.bar(2, spec.registerBase, spec.registerSize, BarKind::Mem64);
    fn.writable(0x04, 1, 0x07); // I/O, memory and bus-master enables
    gpu.function = &fn;
    gpu.machine = &b.machine();

    gpu.regs = &b.mmio(spec.registerBase, spec.registerSize, name + "-regs");
    SpaceOptions fbOptions;
    fbOptions.name = name + "-fb";
    fbOptions.kind = AccessKind::Memory;
    fbOptions.size = static_cast<std::uint64_t>(spec.fbSizeMiB) << 20;
    gpu.fb = &b.space(fbOptions);
    b.mapSpace(spec.fbBase, spec.fbBarSize, *gpu.fb, name + "-fb-bar");
    // Sparse store: a word is kept only once something other than zero is written to it, so clearing
    // megabytes of frame buffer costs no memory.
    RegisterSpace* store = gpu.fb;
    gpu.fb->fallback([](std::uint64_t, unsigned) -> std::uint64_t { return 0; },
                     [store](std::uint64_t address, unsigned width, std::uint64_t value) {
                         if (value == 0)
                             return;
                         const std::uint64_t key = address & ~3ull;
                         const unsigned shift = static_cast<unsigned>(address & 3) * 8;
                         const std::uint64_t mask = (width >= 4 ? 0xFFFFFFFFull : (1ull << (width * 8)) - 1) << shift;
                         store->poke(key, (store->peek(key) & ~mask) | ((value << shift) & mask));
                     });
    for (unsigned die = 0; die < std::max(1u, spec.dies); ++die) {
        SpaceOptions smn;
        smn.name = name + "-smn" + std::to_string(die);
        smn.unit = static_cast<int>(die);
        gpu.smn.push_back(&b.space(smn));
    }

    RegisterSpace* regs = gpu.regs;
    RegisterSpace* fb = gpu.fb;
    std::vector<RegisterSpace*> smnSpaces = gpu.smn;
    auto at = [](std::uint32_t dword) { return static_cast<std::uint64_t>(dword) * 4; };

    // MM_INDEX (bit 31 selects the frame buffer) / MM_INDEX_HI / MM_DATA.
    regs->reg(at(kMmIndex))
        .onWrite([st](std::uint64_t, unsigned, std::uint64_t v) { st->mmIndex = static_cast<std::uint32_t>(v); })
        .onRead([st](std::uint64_t, unsigned) -> std::uint64_t { return st->mmIndex; });
    regs->reg(at(kMmIndexHi))
        .onWrite([st](std::uint64_t, unsigned, std::uint64_t v) { st->mmIndexHi = static_cast<std::uint32_t>(v); })
        .onRead([st](std::uint64_t, unsigned) -> std::uint64_t { return st->mmIndexHi; });
    auto mmTarget = [st](std::uint64_t& address) {
        if (!(st->mmIndex & 0x80000000u)) {
            address = st->mmIndex;
            return false; // a register
        }
        address = (static_cast<std::uint64_t>(st->mmIndexHi) << 31) | (st->mmIndex & 0x7FFFFFFFu);
        return true;
    };
    regs->reg(at(kMmData))
        .onRead([regs, fb, mmTarget](std::uint64_t, unsigned) -> std::uint64_t {
            std::uint64_t address = 0, value = 0xFFFFFFFF;
            if (mmTarget(address))
                fb->read(address, 4, value);
            else
                regs->read(address, 4, value);
            return value;
        })
        .onWrite([regs, fb, mmTarget](std::uint64_t, unsigned, std::uint64_t v) {
            std::uint64_t address = 0;
            if (mmTarget(address))
                fb->write(address, 4, v);
            else
                regs->write(address, 4, v);
        });

    // SMN pair with the die select; the second pair reaches die 0.
    auto dieSpace = [st, smnSpaces]() -> RegisterSpace* {
        const unsigned die = (st->smnIndexHi & 4) ? (st->smnIndexHi & 3) : 0;
        return die < smnSpaces.size() ? smnSpaces[die] : nullptr;
    };
    regs->reg(at(kSmnIndex))
        .onWrite([st](std::uint64_t, unsigned, std::uint64_t v) { st->smnIndex = static_cast<std::uint32_t>(v); })
        .onRead([st](std::uint64_t, unsigned) -> std::uint64_t { return st->smnIndex; });
    regs->reg(at(kSmnIndexHi))
        .onWrite([st](std::uint64_t, unsigned, std::uint64_t v) { st->smnIndexHi = static_cast<std::uint32_t>(v); })
        .onRead([st](std::uint64_t, unsigned) -> std::uint64_t { return st->smnIndexHi; });
    regs->reg(at(kSmnData))
        .onRead([st, dieSpace](std::uint64_t, unsigned) -> std::uint64_t {
            std::uint64_t value = 0xFFFFFFFF;
            if (RegisterSpace* space = dieSpace())
                space->read(st->smnIndex, 4, value);
            return value;
        })
        .onWrite([st, dieSpace](std::uint64_t, unsigned, std::uint64_t v) {
            if (RegisterSpace* space = dieSpace())
                space->write(st->smnIndex, 4, v);
        });
    RegisterSpace* smn0 = smnSpaces[0];
    regs->reg(at(kSmnIndex2)).onWrite([st](std::uint64_t, unsigned, std::uint64_t v) {
        st->smnIndex2 = static_cast<std::uint32_t>(v);
    });
    regs->reg(at(kSmnData2))
        .onRead([st, smn0](std::uint64_t, unsigned) -> std::uint64_t {
            std::uint64_t value = 0xFFFFFFFF;
            smn0->read(st->smnIndex2, 4, value);
            return value;
        })
        .onWrite([st, smn0](std::uint64_t, unsigned, std::uint64_t v) { smn0->write(st->smnIndex2, 4, v); });

    // ROM window over the video BIOS image.
    regs->reg(at(kRomIndex)).onWrite([st](std::uint64_t, unsigned, std::uint64_t v) { st->romPosition = v; });
    regs->reg(at(kRomData)).onRead([st](std::uint64_t, unsigned) -> std::uint64_t {
        std::uint32_t value = 0;
        if (st->romPosition + 4 <= st->rom.size())
            std::memcpy(&value, st->rom.data() + st->romPosition, 4);
        st->romPosition += 4;
        return value;
    });

    regs->reg(at(kMemSize)).value(spec.fbSizeMiB);
    regs->reg(at(kHdpBase)).value(spec.hdpBase);
    regs->reg(at(kHdpBaseHi)).value(spec.hdpBaseHi);
    regs->reg(at(kDeviceState)).value(0);

    if (spec.scpm)
        writeFbBytes(*fb, (static_cast<std::uint64_t>(spec.fbSizeMiB) << 20) - 0x100000, scpmTable(spec.scpmWord));

    // Host memory of a real machine's size is kept sparsely: only what is written takes room.
    constexpr std::uint64_t kMaxBackedHostRam = 64ull << 20;
    if (spec.hostRamSize > kMaxBackedHostRam)
        b.sparseRam(spec.hostRamBase, spec.hostRamSize, name + "-host-ram");
    else if (spec.hostRamSize)
        b.ram(spec.hostRamBase, spec.hostRamSize, spec.hostRamSize, name + "-host-ram");
    if (!spec.procCmdline.empty())
        b.file("/proc/cmdline", spec.procCmdline);
    if (!spec.procIomem.empty())
        b.file("/proc/iomem", spec.procIomem);
    return gpu;
}

} // namespace hvx::platform::sim
