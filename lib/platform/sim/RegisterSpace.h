// Register spaces of the simulated machine: sparse registers with per-register read and write hooks.
#pragma once

#include "platform/sim/Trace.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace hvx::platform::sim {

// A read hook answers the value of an access (address and width in bytes as the access made them);
// a write hook receives the value and replaces the plain store.
using ReadHook = std::function<std::uint64_t(std::uint64_t address, unsigned width)>;
using WriteHook = std::function<void(std::uint64_t address, unsigned width, std::uint64_t value)>;

// Anything registers live in: a register space or a PCI function's configuration space. Models such as
// the index/data window and the mailbox attach to a Space through hooks.
class Space {
public:
    virtual ~Space() = default;
    // Widths 1, 2, 4 or 8. False only for an access the space refuses (an unimplemented MSR).
    virtual bool read(std::uint64_t address, unsigned width, std::uint64_t& value) = 0;
    virtual bool write(std::uint64_t address, unsigned width, std::uint64_t value) = 0;
    // Hooks for the register that holds `address`; an empty function keeps that direction as it was.
    virtual void hook(std::uint64_t address, ReadHook onRead, WriteHook onWrite) = 0;
    virtual Core& core() = 0;

    std::uint32_t read32(std::uint64_t address);
    void write32(std::uint64_t address, std::uint32_t value);
};

class RegisterSpace;

// Fluent handle on one register, for building: space.reg(0x10).value(5).readOnly().onRead(...).
class RegisterRef {
public:
    RegisterRef(RegisterSpace& space, std::uint64_t key) : m_space(space), m_key(key) {}
    RegisterRef& value(std::uint64_t value);
    RegisterRef& writeMask(std::uint64_t mask); // bits a plain write changes
    RegisterRef& readOnly() { return writeMask(0); }
    RegisterRef& w1c(std::uint64_t mask); // bits a write of 1 clears (no longer plainly writable)
    RegisterRef& onRead(ReadHook hook);
    RegisterRef& onWrite(WriteHook hook);
    std::uint64_t get() const; // stored value, no hooks, not traced
    std::uint64_t address() const { return m_key; }

private:
    RegisterSpace& m_space;
    std::uint64_t m_key;
};

enum class Addressing {
    Bytes,   // addresses are byte addresses; a register covers `unit` bytes (MMIO, SMN, I/O ports)
    Indexed, // addresses are register numbers; every access covers one whole register (MSRs)
};

struct SpaceOptions {
    std::string name;
    AccessKind kind = AccessKind::Register;
    int unit = -1; // die / CPU number, for the trace
    Addressing addressing = Addressing::Bytes;
    unsigned registerBytes = 4;      // 4 or 8
    std::uint64_t unbackedValue = 0; // what a register never written nor defined reads
    bool strict = false;             // accesses to undefined registers fail (MSRs)
    std::uint64_t size = 0;          // 0: unbounded; else addresses at or above read unbacked
};

// Sparse register file. Undefined registers read `unbackedValue` and are created on first write
// (unless strict). Thread-safe through the machine's lock.
class RegisterSpace : public Space {
public:
    RegisterSpace(Core& core, SpaceOptions options);

    RegisterRef reg(std::uint64_t address); // defines the register when it does not exist
    bool defined(std::uint64_t address) const;
    void undefine(std::uint64_t address);
    // Stored value without hooks or trace (for models and tests).
    std::uint64_t peek(std::uint64_t address) const;
    void poke(std::uint64_t address, std::uint64_t value);
    // Hooks for accesses to registers that have none of their own (a whole-space model).
    void fallback(ReadHook onRead, WriteHook onWrite);

    bool read(std::uint64_t address, unsigned width, std::uint64_t& value) override;
    bool write(std::uint64_t address, unsigned width, std::uint64_t value) override;
    void hook(std::uint64_t address, ReadHook onRead, WriteHook onWrite) override;
    Core& core() override { return m_core; }

    // Fast 32-bit paths used by mappings.
    std::uint32_t load32(std::uint64_t address);
    void store32(std::uint64_t address, std::uint32_t value);

    const SpaceOptions& options() const { return m_options; }
    const std::string& name() const { return m_options.name; }

    struct Register {
        std::uint64_t key = 0;
        bool present = true; // false after undefine()
        std::uint64_t value = 0;
        std::uint64_t writeMask = ~0ull;
        std::uint64_t w1cMask = 0;
        ReadHook onRead;
        WriteHook onWrite;
    };

private:
    friend class RegisterRef;
    std::uint64_t keyOf(std::uint64_t address) const;
    Register* find(std::uint64_t key) const;
    Register& define(std::uint64_t key);
    bool readPart(std::uint64_t address, unsigned width, std::uint64_t& value);
    bool writePart(std::uint64_t address, unsigned width, std::uint64_t value);
    void rehash(std::size_t capacity);

    Core& m_core;
    SpaceOptions m_options;
    std::deque<Register> m_registers; // stable storage
    std::vector<Register*> m_slots;   // open-addressing index, power-of-two size
    std::size_t m_used = 0;
    ReadHook m_fallbackRead;
    WriteHook m_fallbackWrite;
};

} // namespace hvx::platform::sim
