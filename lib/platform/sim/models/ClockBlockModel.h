// A clock block of the simulated machine: one PLL with its DFS slices (and optionally an AFLL) of a given
// clock IP version, hooked onto a register space at the addresses its description gives. The model holds
// the frequencies it outputs, so tests compare the program's readings with the model's state.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

enum class ClockIpVersion { V11, V12, V12_5, V13, V13_1 };

// Parses "11", "12", "12.5", "13", "13.1" or "14" (14 is 13.1's block); throws std::runtime_error otherwise.
ClockIpVersion parseClockIpVersion(const std::string& text);

struct ClockSliceSpec {
    // Register addresses as the program names them (see ClockPllSpec::scale).
    std::uint64_t regs[10] = {};
    bool present[10] = {};
    std::uint64_t counter = 0;
    bool hasCounter = false;
    std::uint64_t gate = 0;      // 13.1: gate register (bit 8); else register 7 bit 4
    std::uint64_t divStatus = 0; // 13.1: divider-status register; else register 9
    bool separateDivStatus = false;
    bool separateGate = false;
    bool hasDfs = true;
    bool bypassFromPll = false; // an active bypass runs from the PLL's bypass source register (12.5: for
                                // selects without a source of the slice's own, whatever this says)
    std::uint32_t code = 8;     // divider code in use at start
    std::uint32_t postDivider = 0;
    bool postDividerOff = true; // status bit 0
    std::uint32_t bypassSelect = 0;
    std::uint32_t bypassDivider = 0;
    std::vector<std::uint32_t> bypassTable; // 13.1: the board's bypass frequencies of selects 1-4
};

struct ClockAfllSpec {
    std::uint64_t regs[17] = {};
    std::int32_t threshold = 0; // RLADR codes at or above read droop
    std::int32_t noiseBand = 0; // codes in [threshold - band, threshold + band) read a noisy pattern
    bool stuck = false;         // the detector never changes
    std::uint32_t stuckValue = 0;
};

struct ClockPllSpec {
    std::string name;
    ClockIpVersion version = ClockIpVersion::V11;
    std::uint32_t reference = 10000; // 10 kHz units
    std::uint64_t scale = 4;         // byte address = program address * scale (4: dword indexes, 1: bytes)
    std::uint64_t regs[15] = {};
    bool present[15] = {};
    std::uint32_t req = 0x00001020;       // reg_clk_pll_req at start
    std::uint32_t refDivider = 0;         // register 5 bits 24-25
    std::uint32_t window = 0x1000;        // counter reference count (register 0 bits 0-23)
    unsigned relockReads = 0;             // status reads that still show unlocked after a feedback change
    std::uint64_t relockMicroseconds = 0; // or virtual time (whichever comes first; 0: reads only)
    unsigned handshakeReads = 0;          // register 13 reads that still show a handshake bit set
    unsigned changeReads = 1;             // divider-status reads that still show a code change running
    std::vector<ClockSliceSpec> slices;
    std::optional<ClockAfllSpec> afll;
};

class ClockBlockModel : public std::enable_shared_from_this<ClockBlockModel> {
public:
    // Builds the model and hooks it onto the space, which keeps it alive.
    static std::shared_ptr<ClockBlockModel> attach(RegisterSpace& space, ClockPllSpec spec);
    // The model of that name attached to the space, or null.
    static std::shared_ptr<ClockBlockModel> find(RegisterSpace& space, const std::string& name);
    ClockBlockModel(RegisterSpace& space, ClockPllSpec spec);
    ClockBlockModel(const ClockBlockModel&) = delete;
    ClockBlockModel& operator=(const ClockBlockModel&) = delete;

    // The model's state.
    std::uint32_t vco() const;                         // the PLL output (0 while off or unlocked)
    std::uint32_t sliceFrequency(std::size_t i) const; // before the post divider
    std::uint32_t sliceOutput(std::size_t i) const;    // after it
    std::uint32_t sliceCode(std::size_t i) const { return m_slices.at(i).code; }
    std::uint32_t sliceBypassSelect(std::size_t i) const;
    bool locked() const { return m_locked; }
    bool poweredUp() const { return m_powered; }
    std::uint32_t codeWrites() const { return m_codeWrites; }
    const ClockPllSpec& spec() const { return m_spec; }
    // The bytes the decoder bus received, by address, in order.
    const std::map<std::uint32_t, std::vector<std::uint8_t>>& decoderBus() const { return m_decoder; }
    std::vector<std::pair<std::uint32_t, std::uint8_t>> decoderStrobes() const { return m_strobes; }

    // Faults.
    ClockBlockModel& changeDoneStuck(bool on = true);      // status bit 16 always reads 0
    ClockBlockModel& changeNeverCompletes(bool on = true); // bit 16 never comes back after a code write
    ClockBlockModel& lockNeverComes(bool on = true);
    ClockBlockModel& handshakeNeverClears(bool on = true);
    ClockBlockModel& powerOff();                // the PLL reads off (powered down)
    ClockBlockModel& bypassPll(bool on = true); // status bits 4 set, 0 clear: output = reference

private:
    struct Slice {
        ClockSliceSpec spec;
        std::uint32_t code = 0;
        std::uint32_t pendingReads = 0; // divider-status reads until the change is done
        bool pending = false;
    };
    std::uint64_t addr(std::uint64_t programAddress) const { return programAddress * m_spec.scale; }
    std::uint32_t plain(std::uint64_t programAddress) const;
    std::uint32_t pllReg(unsigned i) const { return m_spec.present[i] ? plain(m_spec.regs[i]) : 0; }
    std::uint32_t reference(bool divided) const;
    std::uint32_t bypassSource(const Slice& s, std::uint32_t select) const;
    bool fromPll(const Slice& s, std::uint32_t select) const;
    std::uint32_t sliceStatus(std::size_t i);
    std::uint32_t divStatus(std::size_t i);
    void hookPll();
    void hookSlice(std::size_t i);
    void hookAfll();
    std::uint32_t droop() const;
    void checkRelock();
    std::uint32_t sliceBypassCtl(std::size_t i) const;

    RegisterSpace& m_space;
    ClockPllSpec m_spec;
    std::vector<Slice> m_slices;
    bool m_locked = true;
    bool m_powered = true;
    bool m_relocking = false;
    unsigned m_relockReads = 0;
    std::uint64_t m_relockStart = 0;
    std::uint32_t m_handshake = 0; // bits of register 13 still pending
    unsigned m_handshakeReads = 0;
    std::uint32_t m_codeWrites = 0;
    bool m_changeStuck = false;
    bool m_neverCompletes = false;
    bool m_neverLock = false;
    bool m_handshakeStuck = false;
    bool m_pllBypass = false;
    mutable unsigned m_noise = 0;
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_decoder;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> m_strobes;
};

class MachineBuilder;
// Attaches the clock blocks of a description's "clockBlocks" entry (a JSON array given as text).
void loadClockBlocks(const std::string& jsonArray, MachineBuilder& builder);

} // namespace hvx::platform::sim
