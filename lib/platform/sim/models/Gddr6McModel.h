// The GDDR6 memory controller of a simulated Tarsa2x GPU: per-UMC register files reached through the
// aperture (UMC 0, writes steered by the broadcast select register) and the SMN (every UMC), the channel
// enable and address configuration, mode registers per DPM state updated by mode-register-set commands,
// the SRAM/configuration and APB PHY windows, and a sparse frame buffer behind MM_INDEX/MM_DATA.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/sim/RegisterSpace.h"
#include "platform/sim/models/Gddr6PhyLanes.h"

namespace hvx::platform::sim {

// The eye of one channel: how many steps its lanes may move off their trained values (Rx and Tx
// phases, GPU and DRAM Vref codes) before the EDC error counters count, and how many errors each step
// beyond a margin adds for a microsecond of traffic (read errors from the Rx and GPU Vref side, write errors
// from the Tx and DRAM Vref side). Errors follow the bursts the channel carries (eventsPerMicrosecond a
// microsecond and one a counter read), rounded up: a read right after a clear counts them too.
struct Gddr6Eye {
    unsigned rx = 0, tx = 0, gpuVref = 0, dramVref = 0;
    unsigned errorsPerStep = 1;
};

struct Gddr6McSpec {
    unsigned umcCount = 8;             // 1..8
    std::uint32_t channelMask = 0xFFFF; // enabled channels, bit UMC * 2 + sub-channel
    std::uint32_t channelSizeMB = 256;  // power of two, 16..4096
    std::uint64_t populatedMB = 0;      // memory that exists (0: channel size * enabled channels); above aliases
    std::uint32_t vendor = 6;           // bits 3:0 of MMIO 0x50
    std::uint32_t revision = 1;         // bits 7:4 of MMIO 0x50
    std::uint32_t interleave = 0;       // bits 11:9 of MMIO 0x7044: channel bits from position 8 + this
    std::uint32_t dpmState = 3;         // memory DPM state the UMCs start in (0..3)
    unsigned readyAfterPolls = 2;       // command-mode reads before the ready value shows
    std::uint32_t memoryClockMHz = 1000; // the channels' clock counters count this many per microsecond
    std::uint32_t eventsPerMicrosecond = 100; // what an enabled performance counter counts on virtual time
    // Eyes by channel (UMC * 2 + sub-channel); a channel without one counts EDC errors like any event.
    std::vector<Gddr6Eye> eyes;
    // Reads of a UMC's BIST completion register (0x15014) after a BIST start (a write to 0x1500F with
    // bit 1 set) before it reads 1; 0: the register holds whatever is written to it.
    unsigned bistDoneAfterPolls = 0;
    // EDC errors one single-shot injection adds to its channel's EDC counters.
    std::uint32_t injectedBurst = 16;
};

class Gddr6McModel {
public:
    // Register dword indexes of UMC 0 the model gives behaviour to.
    static constexpr std::uint32_t kUmcFirst = 0x14000;
    static constexpr std::uint32_t kUmcLast = 0x17FFF;
    static constexpr std::uint32_t kUmcStride = 0x40000;
    static constexpr std::uint32_t kChannelStride = 0x400;
    static constexpr std::uint32_t kSelectReg = 0x241B1E9; // SMN dword index of the broadcast select
    static constexpr std::uint32_t kEnable = 0x14041;
    static constexpr std::uint32_t kAddrCfg = 0x1400C;
    static constexpr std::uint32_t kAddrSel = 0x14010;
    static constexpr std::uint32_t kColSel = 0x14014;
    static constexpr std::uint32_t kDpmState = 0x14323;
    static constexpr std::uint32_t kCommandMode = 0x15000;
    static constexpr std::uint32_t kCommand = 0x1505B;
    static constexpr std::uint32_t kSramIndex = 0x15280, kSramData = 0x15281, kSramControl = 0x15286;
    static constexpr std::uint32_t kApbStatus = 0x15241, kApbSelect = 0x15242, kApbCommand = 0x15243;
    static constexpr std::uint32_t kMisc7 = 0x15056, kSelfRefresh = 0x1507D;
    static constexpr std::uint32_t kMisc8 = 0x15057, kMisc9 = 0x15058;
    static constexpr std::uint32_t kMsg0 = 0x15287, kRsp0 = 0x15288, kArg0 = 0x15289;
    // APB targets of the D-PHY: one write target reaching the four byte blocks (channel 0 byte 0, byte 1,
    // channel 1 byte 0, byte 1); reads come from a byte block.
    static constexpr std::uint32_t kDphyBroadcastTarget = 16;
    static constexpr std::uint32_t kDphyByteBlocks[4] = {30, 29, 27, 23};
    // The microcode message that takes up new ZCal offsets, echoed in the next register when done.
    static constexpr std::uint32_t kMsg5 = 0x15296, kMsg5Echo = 0x15297;
    static constexpr std::uint32_t kTempRequest = 0x15293, kTempStatus = 0x15294, kTempValue = 0x15295;

    // regs: the GPU's register aperture; smn: the space its SMN index/data pair reaches. The model takes
    // the spaces' fall-back hooks and the MM_INDEX/MM_DATA registers; the spaces keep it alive.
    static std::shared_ptr<Gddr6McModel> attach(RegisterSpace& regs, RegisterSpace& smn, Gddr6McSpec spec);
    // Throws std::invalid_argument for a spec out of range. Use attach().
    Gddr6McModel(RegisterSpace& regs, RegisterSpace& smn, Gddr6McSpec spec);

    const Gddr6McSpec& spec() const { return m_spec; }
    // A UMC register as the hardware holds it (no behaviour), and a store into it.
    std::uint32_t reg(unsigned umc, std::uint32_t index);
    void setReg(unsigned umc, std::uint32_t index, std::uint32_t value);
    // Mode register MR0..MR11 of a UMC in a DPM state.
    std::uint32_t modeRegister(unsigned umc, unsigned mr, unsigned state);
    // Words written to a UMC's command register, in order.
    std::vector<std::uint32_t> commands(unsigned umc);
    // The word of the frame buffer at a byte offset (after aliasing), and a store.
    std::uint32_t fbWord(std::uint64_t offset);
    void setFbWord(std::uint64_t offset, std::uint32_t value);
    std::size_t fbWordsStored();
    // An SRAM word (key = the window index: address for kind 10, 0xFE00 + 4 n for configuration word n).
    std::uint32_t sram(unsigned umc, std::uint32_t key);
    void setSram(unsigned umc, std::uint32_t key, std::uint32_t value);
    // A PHY register behind a UMC's APB window, by target id.
    std::uint32_t phy(unsigned umc, std::uint32_t target, std::uint32_t address);
    void setPhy(unsigned umc, std::uint32_t target, std::uint32_t address, std::uint32_t value);
    // Sets the memory DPM state of every UMC.
    void setDpmState(unsigned state);

    // Faults. A frame-buffer word that keeps its value whatever is written; a UMC whose registers all
    // read all ones (and ignore writes); the command mode never becoming ready on a UMC.
    void stuckWord(std::uint64_t offset, std::uint32_t value);
    void absentUmc(unsigned umc);
    void neverReady(unsigned umc);
    // Training (mailbox function 1) on a UMC counts a failure, or never answers (silent).
    void failTraining(unsigned umc, bool silent = false);
    // A UMC that never confirms entering self-refresh.
    void neverSelfRefresh(unsigned umc);
    // The GDDR6 temperature a UMC's temperature mailbox answers; a mailbox that never answers; the PP mode
    // in which MISC3 bits 23:16 carry the temperature.
    void setTemperature(unsigned umc, std::uint32_t celsius);
    void silentTemperature(unsigned umc);
    void temperatureInMisc3(bool on);
    // The data lanes of a UMC (phases; tests move and read them directly).
    Gddr6PhyLanes& lanes(unsigned umc) { return m_umcs.at(umc).lanes; }
    // A UMC whose microcode never echoes UMC_MP_MSG5.
    void silentMsg5(unsigned umc);
    // A UMC whose BIST never reports completion.
    void neverBistDone(unsigned umc);
    // EDC errors injected into a sub-channel so far (single shots and the periodic injection).
    std::uint64_t injectedErrors(unsigned umc, unsigned sub);
    // Mailbox functions a UMC received, in order.
    std::vector<std::uint32_t> mailboxFunctions(unsigned umc);

private:
    // A channel's performance counters: count = stored + rate * time since stored, plus one per read of
    // the low word; an eye channel's EDC errors follow those bursts.
    struct Counter {
        std::uint64_t stored = 0;
        std::uint64_t since = 0; // virtual ns
        std::uint64_t reads = 0;
        std::uint64_t injectedBase = 0; // injected errors when the count was stored
    };
    // The BeqErrInj injection of a sub-channel: errors of the single shots and of the periodic injection
    // up to `since`, and the periodic injection's interval in microseconds (0: off).
    struct Injection {
        std::uint64_t errors = 0;
        std::uint64_t since = 0; // virtual ns
        std::uint32_t intervalUs = 0;
    };
    struct Umc {
        std::unordered_map<std::uint32_t, std::uint32_t> regs;
        std::unordered_map<std::uint32_t, std::uint32_t> sram;
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> phy;
        std::vector<std::uint32_t> commands;
        bool armed = false;
        unsigned polls = 0;
        bool neverReady = false;
        bool absent = false;
        bool failTraining = false, silentTraining = false, neverSelfRefresh = false;
        std::uint32_t pendingFunction = 0;
        unsigned responseReads = 0;
        bool silent = false;
        std::vector<std::uint32_t> functions;
        std::uint32_t temperature = 45;
        Counter counters[2][6]; // per sub-channel: five counters and the clock counter
        bool silentTemperature = false;
        bool silentMsg5 = false;
        bool bistRunning = false, neverBistDone = false;
        unsigned bistPolls = 0;
        Injection injection[2];
        Gddr6PhyLanes lanes;
    };
    bool m_tempInMisc3 = false;
    void mailbox(Umc& umc, std::uint32_t function);
    bool counterRead(Umc& umc, std::uint32_t index, std::uint32_t& value);
    // EDC errors for a microsecond of traffic on a sub-channel with an eye (qualifier 1 read, 2 write, else
    // both); -1 without an eye.
    std::int64_t eyeErrorRate(unsigned u, unsigned sub, std::uint32_t qualifier);
    void train(Umc& umc);
    // One training run of a UMC (microcode function 1 or a DPM switch): MISC7 to MISC9, the time stamps in
    // configuration words 79 to 94, the training result and failed-channel registers.
    void trainingRun(Umc& umc);
    bool counterWrite(Umc& umc, std::uint32_t index, std::uint32_t value);
    std::uint64_t injected(Umc& umc, unsigned sub);
    // A write to a BeqErrInj register: bit 4 a single shot, bit 6 the periodic injection on (off when clear).
    void inject(Umc& umc, unsigned sub, std::uint32_t value);

    std::uint32_t umcRead(unsigned umc, std::uint32_t index);
    void umcWrite(unsigned umc, std::uint32_t index, std::uint32_t value);
    void command(Umc& umc, std::uint32_t word);
    void apbCommand(Umc& umc, std::uint32_t value);
    std::uint64_t apertureRead(std::uint64_t address, unsigned width);
    void apertureWrite(std::uint64_t address, unsigned width, std::uint64_t value);
    std::uint64_t smnRead(std::uint64_t address, unsigned width);
    void smnWrite(std::uint64_t address, unsigned width, std::uint64_t value);
    std::uint64_t fbAddress();
    std::uint64_t alias(std::uint64_t offset) const;
    void initialise();

    RegisterSpace& m_regs;
    RegisterSpace& m_smn;
    Gddr6McSpec m_spec;
    std::vector<Umc> m_umcs;
    std::unordered_map<std::uint64_t, std::uint32_t> m_fb;
    std::map<std::uint64_t, std::uint32_t> m_stuck;
    std::uint32_t m_mmIndex = 0, m_mmIndexHi = 0;
    std::uint32_t m_failedChannels = 0;
};

} // namespace hvx::platform::sim
