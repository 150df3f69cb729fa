// The simulated security processor: hooks on the OSK registers read their commands from the frame
// buffer (or, in native memory mode, from host RAM by DMA), check the images and write the replies and
// fences back.
#include "platform/sim/models/OskEngineModel.h"

#include <algorithm>
#include <cstring>

namespace hvx::platform::sim {

namespace {

constexpr std::uint32_t kReady = 0x80000000u;
constexpr std::uint32_t kBootError = 0x80000001u;
constexpr std::uint32_t kRejected = 0x0000000Au;

std::uint32_t c2p(std::uint32_t n)
{
    return 0x40 + n;
}

// Boot-loader commands and the item type their image must carry.
struct BootType {
    std::uint32_t command;
    std::uint32_t type;
};
constexpr BootType kBootTypes[] = {{0x80000, 40000}, {0x10000000, 80000}, {0x10000, 1},     {0xB0000, 80001},
                                   {0xD0000, 80002}, {0xE0000, 80004},    {0xC0000, 80003}, {0xF0000, 80006},
                                   {0x20000000, 80007}, {0x20000, 2}};

// Locations the engine reaches: frame-buffer offsets, or host physical addresses marked with this bit.
constexpr std::uint64_t kHostMemory = 1ull << 63;

struct Engine {
    std::shared_ptr<OskEngine> osk;
    RegisterSpace* regs;
    RegisterSpace* fb;
    std::uint64_t mcBase;
    std::uint64_t fbSize;
    // Host RAM the GPU reaches by DMA in native memory mode: device addresses inside it are host
    // physical addresses.
    Machine* machine = nullptr;
    std::uint64_t hostBase = 0;
    std::uint64_t hostSize = 0;

    std::uint32_t reg(std::uint32_t n) const { return static_cast<std::uint32_t>(regs->peek(at(n))); }
    void setReg(std::uint32_t n, std::uint32_t v) const { regs->poke(at(n), v); }
    std::uint64_t at(std::uint32_t n) const { return (std::uint64_t{osk->spec.oskBase} + c2p(n)) * 4; }

    // The location of a device address: host RAM first, then the frame buffer above its MC base.
    bool toFb(std::uint64_t mc, std::uint64_t& offset) const
    {
        if (machine && hostSize && mc >= hostBase && mc - hostBase < hostSize) {
            offset = kHostMemory | mc;
            ++osk->hostMemoryAccesses;
            return true;
        }
        if (mc < mcBase || mc - mcBase >= fbSize)
            return false;
        offset = mc - mcBase;
        return true;
    }
    std::uint32_t word(std::uint64_t offset) const
    {
        if (offset & kHostMemory)
            return static_cast<std::uint32_t>(machine->physicalRead(offset & ~kHostMemory, 4));
        return static_cast<std::uint32_t>(fb->peek(offset));
    }
    void setWord(std::uint64_t offset, std::uint32_t v) const
    {
        if (offset & kHostMemory)
            machine->physicalWrite(offset & ~kHostMemory, 4, v);
        else
            fb->write(offset, 4, v);
    }
    std::vector<std::uint8_t> bytes(std::uint64_t offset, std::size_t count) const
    {
        std::vector<std::uint8_t> out((count + 3) & ~std::size_t{3});
        for (std::size_t i = 0; i < out.size(); i += 4) {
            const std::uint32_t w = word(offset + i);
            std::memcpy(out.data() + i, &w, 4);
        }
        out.resize(count);
        return out;
    }

    // Checks a synthetic image at an frame-buffer offset; the header's id on success. `size` 0 takes the
    // header's own size.
    bool checkImage(std::uint64_t offset, std::uint32_t size, std::uint32_t& id, std::vector<std::uint8_t>* copy) const
    {
        auto header = bytes(offset, 32);
        if (std::memcmp(header.data(), "HVXSYNTH", 8) != 0)
            return false;
        std::uint32_t byteSize = 0, crc = 0;
        std::memcpy(&id, header.data() + 12, 4);
        std::memcpy(&byteSize, header.data() + 16, 4);
        std::memcpy(&crc, header.data() + 20, 4);
        if (byteSize < 32 || byteSize > (64u << 20) || (size != 0 && size != byteSize))
            return false;
        auto whole = bytes(offset, byteSize);
        if (copy)
            *copy = whole;
        return oskCrc32(whole.data() + 32, whole.size() - 32) == crc;
    }

    void bootCommand(std::uint32_t command)
    {
        OskBootCommand record;
        record.command = command;
        record.address = std::uint64_t{reg(36)} << 20;
        const BootType* type = nullptr;
        for (const auto& t : kBootTypes)
            if (t.command == command)
                type = &t;
        std::uint64_t offset = 0;
        if (command == 0x100000) {
            record.accepted = true; // memory training
        } else if (type && toFb(record.address, offset)) {
            std::uint32_t id = 0;
            const bool ok = checkImage(offset, 0, id, &record.bytes);
            record.itemId = id;
            // The debug and HAD drivers share one command.
            record.accepted = ok && (id == type->type || (command == 0xC0000 && id == 80005));
        }
        if (record.accepted && command == 0x20000)
            osk->secureOsRunning = true;
        osk->pending35 = record.accepted && !osk->faults.bootLoaderError ? kReady : (record.accepted ? kBootError : kRejected);
        osk->busy35 = osk->spec.bootPolls;
        osk->mailbox35 = command;
        osk->boot.push_back(std::move(record));
    }

    std::uint32_t read35()
    {
        if (osk->faults.bootLoaderNeverReady)
            return 0;
        if (osk->busy35 > 0) {
            --osk->busy35;
            return osk->mailbox35;
        }
        if (osk->mailbox35 != kReady && osk->pending35 != 0) {
            osk->mailbox35 = osk->pending35;
            osk->pending35 = 0;
        }
        return osk->mailbox35;
    }

    void ifwiDoorbell()
    {
        auto& o = *osk;
        const std::uint32_t command = o.ifwiCommand & 0x7FFFFFFFu;
        const std::uint32_t address = static_cast<std::uint32_t>(regs->peek(std::uint64_t{0x160B4} * 4));
        o.ifwiCommands.push_back(command);
        if (command == 0x20000)
            o.ifwiAddress = (o.ifwiAddress & ~0xFFFFFFFFull) | address;
        else if (command == 0x30000)
            o.ifwiAddress = (o.ifwiAddress & 0xFFFFFFFFull) | (std::uint64_t{address} << 32);
        std::uint64_t offset = 0;
        if (command == 0x40000 && toFb(o.ifwiAddress, offset))
            o.flash = bytes(offset, o.spec.flashBytes);
        if (!o.faults.flashNeverDone)
            o.ifwiCommand = command | 0x80000000u;
    }

    void execute(std::uint32_t oldPointer)
    {
        const std::uint64_t ringMc = (std::uint64_t{reg(70)} << 32) | reg(69);
        if (osk->ringCreated)
            execute(oldPointer, ringMc, reg(71), false);
    }

    void execute(std::uint32_t oldPointer, std::uint64_t ringMc, std::uint32_t ringBytes, bool vf)
    {
        OskRingCommand record;
        record.viaVfRing = vf;
        std::uint64_t ringFb = 0;
        if (!toFb(ringMc, ringFb))
            return;
        record.frameOffset = oldPointer % 1024 == 0 ? 0 : std::uint64_t{oldPointer} * 4;
        if (record.frameOffset + 64 > ringBytes)
            return;
        const std::uint64_t frame = ringFb + record.frameOffset;
        const std::uint64_t cmdMc = (std::uint64_t{word(frame + 4)} << 32) | word(frame);
        const std::uint64_t fenceMc = (std::uint64_t{word(frame + 16)} << 32) | word(frame + 12);
        record.fenceValue = word(frame + 20);
        std::uint64_t cmd = 0, fence = 0;
        if (!toFb(cmdMc, cmd) || !toFb(fenceMc, fence))
            return;
        record.cmdId = word(cmd + 8);
        for (unsigned i = 0; i < 16; ++i)
            record.payload.push_back(word(cmd + 28 + i * 4));
        std::uint32_t status = 0;
        auto p = [&](unsigned byteOffset) { return record.payload[(byteOffset - 28) / 4]; };
        switch (record.cmdId) {
        case 1:
        case 4:
            if (record.cmdId == 1)
                osk->taCommandBuffers[osk->nextSession] = (std::uint64_t{p(44)} << 32) | p(40);
            osk->sessions.push_back(osk->nextSession);
            setWord(cmd + 868, osk->nextSession++);
            break;
        case 3: {
            osk->invokes.emplace_back(p(28), p(32));
            auto found = osk->taCommandBuffers.find(p(28));
            std::uint64_t buffer = 0;
            if (found == osk->taCommandBuffers.end() ||
                std::find(osk->sessions.begin(), osk->sessions.end(), p(28)) == osk->sessions.end()) {
                status = kRejected;
            } else if (toFb(found->second, buffer)) {
                const std::uint32_t words[] = {0, 0, p(32), 0, 0, 0, 2, 8, 8, 0x3B000, 1, 1, 0};
                for (unsigned i = 2; i < 13; ++i)
                    setWord(buffer + i * 4, words[i]);
            }
            break;
        }
        case 2: {
            // Unloading a session that is not loaded is refused.
            auto found = std::find(osk->sessions.begin(), osk->sessions.end(), p(28));
            if (found == osk->sessions.end())
                status = kRejected;
            else
                osk->sessions.erase(found);
            break;
        }
        case 6: {
            record.fwSize = p(36);
            std::uint64_t image = 0;
            std::uint32_t id = 0;
            const std::uint64_t imageMc = (std::uint64_t{p(32)} << 32) | p(28);
            if (!toFb(imageMc, image) || p(40) == 0 || !checkImage(image, p(36), id, nullptr)) {
                status = kRejected;
                break;
            }
            record.imageId = id;
            if (p(40) == 18)
                osk->pmfwRunning = true;
            const std::uint64_t address = osk->spec.fwLoadBase + osk->nextLoadAddress;
            osk->nextLoadAddress += (std::uint64_t{p(36)} + 0xFFF) & ~std::uint64_t{0xFFF};
            setWord(cmd + 872, static_cast<std::uint32_t>(address));
            setWord(cmd + 876, static_cast<std::uint32_t>(address >> 32));
            break;
        }
        case 14:
            setWord(cmd + 32, osk->spec.tmrSize);
            break;
        case 32:
            setWord(cmd + 880, osk->spec.tmrSize);
            break;
        case 33:
            osk->autoLoadStarted = true;
            break;
        default:
            break;
        }
        if (osk->faults.failCommandId != 0 && osk->faults.failCommandId == record.cmdId)
            status = osk->faults.failStatus;
        record.status = status;
        setWord(cmd + 864, status);
        if (!osk->faults.fenceNeverWritten)
            setWord(fence, record.fenceValue);
        osk->ring.push_back(std::move(record));
    }
};

} // namespace

std::uint32_t oskCrc32(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

OskEngineSpec OskEngineSpec::tarsa3x(int familyCode)
{
    OskEngineSpec spec;
    spec.bootLoadStatusReg = 0xEE82;
    spec.bootLoadDoneBits = 0x80000008u;
    spec.haltRegisters = {{0xF89A, 1}, {0xF8BA, 1}, {0xA803, 0x15000000}, {0xA802, 0x40000000}};
    spec.smuFlagsSmn = familyCode == 12 ? 0x3B10028 : 0x3B10024;
    spec.smuScratchSmn = familyCode == 12 ? 0x3B10090 : 0x3B10088;
    return spec;
}

OskEngineSpec OskEngineSpec::tarsa4x()
{
    OskEngineSpec spec;
    spec.bootLoadStatusReg = 0xEE7C;
    spec.bootLoadDoneBits = 0x80000008u;
    spec.haltRegisters = {{0xA803, 0x15000000}, {0xA802, 0x40000000}};
    spec.smuScratchSmn = 0x3B10050;
    spec.sdmaLiteLoadedReg = 0x11429;
    return spec;
}

OskEngineSpec OskEngineSpec::soc(int familyCode)
{
    OskEngineSpec spec;
    spec.secureOsRunning = true;
    const bool xerrinClass = familyCode == 14 || familyCode == 19 || familyCode == 20 || familyCode >= 23;
    if (xerrinClass) {
        spec.bootLoadStatusReg = 0xEE7E;
        spec.bootLoadDoneBits = 0x80000008u;
        spec.haltRegisters = {{0xF89A, 0x2001}, {0xA803, 0x15000000}, {0xA802, 0x40000000}};
    } else {
        spec.haltRegisters = {{0x128A, 1}, {0x21B6, 0x15000000}, {0x21B5, 0x50000000}};
    }
    return spec;
}

OskEngineSpec OskEngineSpec::kz200()
{
    OskEngineSpec spec;
    spec.haltRegisters = {{0x128A, 1},          {0x188A, 1},          {0x1E02A, 1}, {0x1E42A, 1},
                          {0x1E82A, 1},         {0x21B6, 0x15000000}, {0x208D, 0x50000000}};
    spec.smuScratchSmn = 0x3B10078;
    spec.vfMailboxDoorbell = 0xECCC;
    return spec;
}

OskEngineSpec OskEngineSpec::accelerator(int familyCode, unsigned aids, std::uint32_t xcds)
{
    OskEngineSpec spec;
    spec.haltRegisters.clear();
    spec.vfMailboxDoorbell = familyCode == 26 ? 0xA98D : 0xECCC;
    spec.secureOsRunning = familyCode == 26;
    spec.aids = aids;
    spec.xcds = xcds;
    spec.familyCode = familyCode;
    return spec;
}

std::vector<std::uint32_t> OskEngine::commandIds() const
{
    std::vector<std::uint32_t> ids;
    for (const auto& c : ring)
        ids.push_back(c.cmdId);
    return ids;
}

std::vector<std::uint32_t> OskEngine::bootCommands() const
{
    std::vector<std::uint32_t> commands;
    for (const auto& c : boot)
        commands.push_back(c.command);
    return commands;
}

std::shared_ptr<OskEngine> addOskEngine(BringupGpu& gpu, const BringupGpuSpec& gpuSpec, const OskEngineSpec& spec)
{
    auto osk = std::make_shared<OskEngine>();
    osk->spec = spec;
    osk->secureOsRunning = spec.secureOsRunning;
    auto engine = std::make_shared<Engine>();
    engine->osk = osk;
    engine->regs = gpu.regs;
    engine->fb = gpu.fb;
    engine->mcBase = std::uint64_t{gpuSpec.hdpBase} << 8;
    engine->fbSize = std::uint64_t{gpuSpec.fbSizeMiB} << 20;
    engine->machine = gpu.machine;
    engine->hostBase = gpuSpec.hostRamBase;
    engine->hostSize = gpuSpec.hostRamSize;
    RegisterSpace* regs = gpu.regs;
    auto at = [engine](std::uint32_t n) { return engine->at(n); };

    regs->reg(at(35))
        .onRead([engine](std::uint64_t, unsigned) -> std::uint64_t { return engine->read35(); })
        .onWrite([engine](std::uint64_t, unsigned, std::uint64_t v) {
            engine->bootCommand(static_cast<std::uint32_t>(v));
        });
    regs->reg(at(73))
        .onRead([engine](std::uint64_t, unsigned) -> std::uint64_t {
            auto& o = *engine->osk;
            if (o.faults.bootLoaderNeverReady)
                return 0;
            if (o.busy73 > 0) {
                --o.busy73;
                return o.mailbox73;
            }
            o.mailbox73 = kReady;
            return o.mailbox73;
        })
        .onWrite([engine](std::uint64_t, unsigned, std::uint64_t v) {
            auto& o = *engine->osk;
            if (v == 1) { // the doorbell of the IFWI mailbox
                engine->ifwiDoorbell();
                return;
            }
            OskBootCommand record;
            record.command = static_cast<std::uint32_t>(v);
            record.address = (std::uint64_t{engine->reg(75)} << 32) | engine->reg(74);
            record.accepted = true;
            o.boot.push_back(record);
            o.mailbox73 = record.command;
            o.busy73 = o.spec.bootPolls;
        });
    regs->reg(at(81)).onRead([engine](std::uint64_t, unsigned) -> std::uint64_t {
        auto& o = *engine->osk;
        if (o.secureOsRunning && !o.faults.secureOsSilent)
            ++o.signOfLife;
        return o.signOfLife;
    });
    regs->reg(at(64))
        .onRead([engine](std::uint64_t, unsigned) -> std::uint64_t {
            const auto& o = *engine->osk;
            return o.faults.ringNeverReady || !o.secureOsRunning ? 0 : kReady;
        })
        .onWrite([engine](std::uint64_t, unsigned, std::uint64_t v) {
            auto& o = *engine->osk;
            if (v == 0x20000) {
                o.ringCreated = true;
                ++o.ringCreates;
                o.writePointer = 0;
                engine->setReg(67, 0);
                engine->setReg(68, 0);
            } else if (v == 0xC0000) {
                o.ringCreated = false;
                ++o.ringDestroys;
            }
        });
    regs->reg(at(67))
        .onRead([engine](std::uint64_t, unsigned) -> std::uint64_t { return engine->osk->writePointer; })
        .onWrite([engine](std::uint64_t, unsigned, std::uint64_t v) {
            auto& o = *engine->osk;
            const std::uint32_t old = o.writePointer;
            o.writePointer = static_cast<std::uint32_t>(v);
            engine->execute(old);
            engine->setReg(68, o.writePointer);
        });
    regs->reg(at(101))
        .onRead([engine](std::uint64_t, unsigned) -> std::uint64_t {
            const auto& o = *engine->osk;
            return o.faults.ringNeverReady ? (o.vfCommand & 0x7FFFFFFFu) : o.vfCommand;
        })
        .onWrite([engine](std::uint64_t, unsigned, std::uint64_t v) {
            auto& o = *engine->osk;
            o.vfCommand = static_cast<std::uint32_t>(v) | 0x80000000u;
            if (v == 0x20000) {
                o.vfRingAddress = (std::uint64_t{engine->reg(103)} << 32) | engine->reg(102);
                o.vfRingCreated = true;
                ++o.vfRingCreates;
                o.vfLastPointer = 0;
                engine->setReg(102, 0);
                engine->setReg(103, 0);
            } else if (v == 0xC0000) {
                o.vfRingCreated = false;
                ++o.vfRingDestroys;
            } else if (v == 0x90000 && o.vfRingCreated) {
                const std::uint32_t old = o.vfLastPointer;
                o.vfLastPointer = engine->reg(102);
                engine->execute(old, o.vfRingAddress, 4096, true);
                engine->setReg(103, o.vfLastPointer);
            }
        });
    regs->reg(std::uint64_t{spec.bootLoadStatusReg} * 4).onRead([engine](std::uint64_t, unsigned) -> std::uint64_t {
        auto& o = *engine->osk;
        if (!o.autoLoadStarted || o.faults.autoLoadNeverDone)
            return 0;
        if (o.autoLoadReads < o.spec.autoLoadPolls) {
            ++o.autoLoadReads;
            return 0x80000000u;
        }
        // The autoload has started the RLC.
        engine->regs->poke(std::uint64_t{0xEC00} * 4, engine->regs->peek(std::uint64_t{0xEC00} * 4) | 1);
        return o.spec.bootLoadDoneBits;
    });
    regs->reg(std::uint64_t{0xEC04} * 4).value(0);
    for (auto [reg, value] : spec.haltRegisters)
        regs->reg(std::uint64_t{reg} * 4).value(value);
    osk->miniPmfwRunning = spec.miniPmfwSignature != 0;
    if (!gpu.smn.empty()) {
        RegisterSpace* smn = gpu.smn[0];
        // The mini PMFW answers as running firmware with its signature; a loaded PMFW replaces it.
        smn->reg(spec.smuFlagsSmn).onRead([engine](std::uint64_t, unsigned) -> std::uint64_t {
            return engine->osk->pmfwRunning || engine->osk->miniPmfwRunning ? 1 : 0;
        });
        smn->reg(spec.smuScratchSmn).value(std::uint64_t{spec.miniPmfwSignature} << 16);
        smn->reg(spec.smuScratchSmn).onRead([engine, smn, at = spec.smuScratchSmn](std::uint64_t, unsigned) -> std::uint64_t {
            const auto& o = *engine->osk;
            if (o.pmfwRunning && o.miniPmfwRunning)
                return smn->peek(at) & ~0xFF0000ull;
            return smn->peek(at);
        });
    }
    regs->reg(std::uint64_t{spec.sdmaLiteLoadedReg} * 4).onRead([engine](std::uint64_t, unsigned) -> std::uint64_t {
        return engine->osk->sdmaLiteLoaded ? 1 : 0;
    });
    regs->reg(std::uint64_t{0x16061} * 4)
        .onRead([engine](std::uint64_t, unsigned) -> std::uint64_t {
            auto& o = *engine->osk;
            if (o.sdmaLiteStarts == 0 || o.faults.sdmaLiteNeverDone)
                return 0;
            if (o.sdmaLiteReads < o.spec.sdmaLitePolls) {
                ++o.sdmaLiteReads;
                return 0xA0000;
            }
            o.sdmaLiteLoaded = true;
            return 0x80000000u;
        })
        .onWrite([engine](std::uint64_t, unsigned, std::uint64_t v) {
            auto& o = *engine->osk;
            if (v == 0xA0000) {
                ++o.sdmaLiteStarts;
                o.sdmaLiteReads = 0;
            }
        });
    for (unsigned a = 0; a < spec.aids && a < gpu.smn.size(); ++a) {
        RegisterSpace* die = gpu.smn[a];
        if (a == 0)
            die->reg(0x5A08C).value(spec.aids == 4 ? 0x4 : 0);
        const std::uint32_t presence = ((spec.xcds >> (2 * a)) & 1u ? 1u << 28 : 0) | ((spec.xcds >> (2 * a + 1)) & 1u ? 1u << 29 : 0);
        die->reg(spec.familyCode == 17 ? 0x5D6F0 : 0x5D6EC).value(presence);
        for (std::uint32_t halt : {0x4988u, 0x6188u, 0x65008u, 0x66008u})
            die->reg(halt).value(1);
        for (std::uint32_t x = 0; x < 2; ++x) {
            const std::uint32_t offset = x * 0x40000;
            die->reg((spec.familyCode == 26 ? 0x2A008 : 0x8234) + offset).value(0x50000000);
            die->reg(0x3B000 + offset).value(0);
            die->reg(0x3B200 + offset).value(0);
            die->reg(0x3ED18 + offset).value(1);
            die->reg(0x3B1A4 + offset).value(0x42);
        }
    }
    if (spec.vfMailboxDoorbell != 0) {
        regs->reg(std::uint64_t{0xC041} * 4)
            .onRead([engine](std::uint64_t, unsigned) -> std::uint64_t {
                auto& o = *engine->osk;
                if (o.vfMailboxBusy > 0 && !o.faults.vfMailboxStuck)
                    --o.vfMailboxBusy;
                return o.vfMailboxBusy > 0 || o.faults.vfMailboxStuck ? o.vfMailboxCommand | 0x80000000u
                                                                       : o.vfMailboxCommand & 0x7FFFFFFFu;
            })
            .onWrite([engine](std::uint64_t, unsigned, std::uint64_t v) {
                engine->osk->vfMailboxCommand = static_cast<std::uint32_t>(v);
            });
        regs->reg(std::uint64_t{spec.vfMailboxDoorbell} * 4).onWrite([engine](std::uint64_t, unsigned, std::uint64_t v) {
            auto& o = *engine->osk;
            if (v != 1)
                return;
            const std::uint32_t target = o.vfMailboxCommand & 0x7FFFFFFFu;
            const auto value = static_cast<std::uint32_t>(engine->regs->peek(std::uint64_t{0xC040} * 4));
            o.vfMailboxWrites.emplace_back(target, value);
            if (!o.faults.vfMailboxStuck)
                engine->regs->poke(std::uint64_t{target} * 4, value);
            o.vfMailboxBusy = o.spec.vfMailboxPolls;
        });
    }
    regs->reg(std::uint64_t{0x160B3} * 4)
        .onRead([engine](std::uint64_t, unsigned) -> std::uint64_t { return engine->osk->ifwiCommand; })
        .onWrite([engine](std::uint64_t, unsigned, std::uint64_t v) {
            engine->osk->ifwiCommand = static_cast<std::uint32_t>(v);
        });
    return osk;
}

} // namespace hvx::platform::sim
