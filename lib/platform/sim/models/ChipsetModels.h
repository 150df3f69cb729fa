// Behaviour models of chipset and GPU register paths: the host bridge's SMN pair, the RLC mailbox, a
// firmware agent that rewrites a message register, the APB PHY command window and the JTAG engine
// with its TAP state machine.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/sim/Machine.h"

namespace hvx::platform::sim {

// The host bridge's SMN target byte (0xDC), index (0xE0) and data (0xE4): byte k of the data register
// reaches byte k of the SMN dword at the index (low two bits dropped) of die firstDie + (target & 0xF).
class HostBridgeSmn {
public:
    HostBridgeSmn(Machine& machine, PciFunction& hostBridge, unsigned firstDie = 0);
    std::uint32_t index() const { return m_index; }
    std::uint8_t target() const { return m_target; }

private:
    RegisterSpace& targetSpace();
    Machine& m_machine;
    unsigned m_firstDie;
    std::uint32_t m_index;
    std::uint8_t m_target;
};

// The south bridge's power-management index (0xCD6) and data (0xCD7) byte ports into a byte space.
class SouthBridgePm {
public:
    SouthBridgePm(RegisterSpace& ioPorts, RegisterSpace& pm);
    std::uint8_t index() const { return m_index; }

private:
    RegisterSpace& m_pm;
    std::uint8_t m_index = 0;
};

// RLC firmware: ready while the response register reads 0; a message write answers after
// readyAfterPolls response reads with the reply's code (0 done, 1 unknown, 2 prerequisite, other:
// failure) and writes the outputs.
struct RlcMailboxSpec {
    std::uint64_t messageAddress = 0;
    std::uint64_t responseAddress = 4;
    std::vector<std::uint64_t> inputAddresses;
    std::uint64_t outputAddress = 0x100;
    unsigned readyAfterPolls = 0;
};

class RlcMailbox {
public:
    RlcMailbox(RegisterSpace& space, RlcMailboxSpec spec);
    RlcMailbox& reply(std::uint32_t id, std::uint32_t response, std::vector<std::uint32_t> outputs = {});
    // The response never leaves the value the sender wrote (no answer).
    RlcMailbox& neverRespond(bool never = true);
    // The response register is held at this value before any message (mailbox busy); ~0 releases.
    RlcMailbox& busy(std::uint32_t value);
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> log() const { return m_log; }

private:
    RegisterSpace& m_space;
    RlcMailboxSpec m_spec;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::vector<std::uint32_t>>> m_replies;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> m_log;
    bool m_never = false;
    bool m_pending = false;
    unsigned m_polls = 0;
    std::uint32_t m_answer = 0;
    std::uint32_t m_busy = ~0u;
};

// Another agent writes its own message while a message is in flight: the message register reads
// `value` from the moment a reply is ready.
void otherAgentRewritesMessage(RegisterSpace& space, std::uint64_t messageAddress, std::uint32_t value);

// APB PHY window: command register (bit 31 write, 15:0 address, 23:16 data), status register (bit 0
// ready/done, 23:16 read data, bits 4-5 slave error). 8-bit PHY registers per select code.
struct ApbPhySpec {
    std::uint64_t statusAddress = 0;
    std::uint64_t commandAddress = 4;
    unsigned doneAfterPolls = 0; // status reads without bit 0 after a command
};

class ApbPhy {
public:
    ApbPhy(RegisterSpace& space, ApbPhySpec spec);
    ApbPhy& neverReady(bool never = true);
    ApbPhy& slaveError(bool error = true);
    std::uint8_t& phyRegister(std::uint32_t selectCode, std::uint32_t address)
    {
        return m_phy[(selectCode << 16) | address];
    }
    // Select code used: bits 28:24 of the command (second generation) or the caller-provided one.
    void setSelectSource(std::function<std::uint32_t(std::uint32_t command)> source) { m_select = std::move(source); }

private:
    RegisterSpace& m_space;
    ApbPhySpec m_spec;
    std::map<std::uint32_t, std::uint8_t> m_phy;
    std::function<std::uint32_t(std::uint32_t)> m_select;
    std::uint32_t m_status = 1;
    unsigned m_polls = 0;
    bool m_never = false;
    bool m_error = false;
};

// The JTAG engine of a GPU at byte offsets base + 0x00 (clock), 0x08 (status: bit 1 done, bit 5 error),
// 0x0C (TDI word), 0x10 (TMS word: writing it runs 32 test clocks), 0x18 (capture: TDO bits shifted in
// at bit 31). Behind it an IEEE 1149.1 TAP with an instruction register and data registers per instruction.
class JtagTap {
public:
    enum State {
        TestLogicReset,
        RunTestIdle,
        SelectDR,
        CaptureDR,
        ShiftDR,
        Exit1DR,
        PauseDR,
        Exit2DR,
        UpdateDR,
        SelectIR,
        CaptureIR,
        ShiftIR,
        Exit1IR,
        PauseIR,
        Exit2IR,
        UpdateIR
    };

    JtagTap(RegisterSpace& space, std::uint64_t base = 0x1600, unsigned irLength = 8);
    // A data register of `length` bits selected by `instruction`, captured with `captureValue`.
    JtagTap& dataRegister(std::uint32_t instruction, unsigned length, std::uint64_t captureValue = 0);
    JtagTap& idcode(std::uint32_t instruction, std::uint32_t value) { return dataRegister(instruction, 32, value); }
    // A data register of any width: Capture-DR asks `capture` for the bits to shift out (bit k leaves on
    // the k-th shift; zeros past its end); Update-DR hands `update` every bit shifted in since, in order.
    using CaptureBits = std::function<std::vector<bool>()>;
    using UpdateBits = std::function<void(const std::vector<bool>&)>;
    JtagTap& callbackRegister(std::uint32_t instruction, CaptureBits capture, UpdateBits update);
    // Every completed scan, in order: instruction updates (ir true, width the IR length) and data-register
    // updates (the instruction in force and the number of bits shifted).
    struct Scan {
        bool ir;
        std::uint32_t instruction;
        unsigned width;
    };
    const std::vector<Scan>& scans() const { return m_scans; }
    // Runs the 32 test clocks of one TMS word (what a write of the TMS register does).
    void clockWord(std::uint32_t tms) { run(tms); }
    void clearScans() { m_scans.clear(); }
    // Faults: the status shows the error bit / never shows done.
    JtagTap& engineError(bool on = true);
    JtagTap& neverDone(bool on = true);

    State state() const { return m_state; }
    std::uint32_t instruction() const { return m_instruction; }
    // Bits of the last Update-DR of an instruction's register (low 64 bits).
    std::uint64_t updated(std::uint32_t instruction) const;
    unsigned sequences() const { return m_sequences; }

private:
    struct DataRegister {
        unsigned length = 1;
        std::uint64_t capture = 0;
        std::vector<bool> shift;
        std::vector<bool> updated;
        // Any width: the callbacks and the bits of the scan in progress.
        CaptureBits onCapture;
        UpdateBits onUpdate;
        std::vector<bool> captured;
        std::vector<bool> shiftedIn;
    };
    void run(std::uint32_t tms);
    bool clock(bool tms, bool tdi);
    DataRegister& selected();
    void record(const Scan& scan);

    RegisterSpace& m_space;
    std::uint64_t m_base;
    unsigned m_irLength;
    State m_state = TestLogicReset;
    std::uint32_t m_instruction = 0;
    std::vector<bool> m_irShift;
    std::map<std::uint32_t, DataRegister> m_registers;
    DataRegister m_bypass;
    DataRegister* m_selected = nullptr; // the register of m_instruction; null: look it up again
    std::uint32_t m_tdi = 0;
    std::uint32_t m_capture = 0;
    bool m_error = false;
    bool m_neverDone = false;
    unsigned m_sequences = 0;
    unsigned m_shiftCount = 0;
    std::vector<Scan> m_scans;
};

} // namespace hvx::platform::sim
