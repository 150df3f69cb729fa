// Generic register couplings: a field link (a write to a field of one register sets a field of another,
// optionally once a status bit has read busy for k reads) and a register alias (one value behind two
// addresses, possibly in two spaces).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

struct FieldLinkSpec {
    std::uint64_t source = 0; // byte address of the register written
    unsigned fieldShift = 0, fieldWidth = 8;
    // A selector field of the written value picks the target (width 0: always the first target).
    unsigned selectShift = 0, selectWidth = 0;
    std::vector<std::uint64_t> targets; // byte addresses, indexed by the selector value
    unsigned targetShift = 0;
    // Optional busy status: bit `statusBit` of `status` reads set for `busyReads` reads after a write; the
    // target is set when the bit clears. stuck: the bit never clears (and the target is never set).
    bool hasStatus = false;
    std::uint64_t status = 0;
    unsigned statusBit = 31;
    std::uint32_t busyReads = 0;
    bool stuck = false;
};

class FieldLinkModel : public std::enable_shared_from_this<FieldLinkModel> {
public:
    static std::shared_ptr<FieldLinkModel> attach(RegisterSpace& space, FieldLinkSpec spec);
    FieldLinkModel(RegisterSpace& space, FieldLinkSpec spec) : m_space(space), m_spec(std::move(spec)) {}
    void setStuck(bool stuck) { m_spec.stuck = stuck; }
    std::uint32_t statusReads() const { return m_statusReads; }

private:
    void hook();
    void apply();
    RegisterSpace& m_space;
    FieldLinkSpec m_spec;
    std::uint32_t m_busyLeft = 0;
    bool m_pending = false;
    std::uint64_t m_pendingTarget = 0;
    std::uint64_t m_pendingValue = 0;
    std::uint32_t m_statusReads = 0;
};

// One 32-bit value behind both addresses; reads and writes of either see the other.
void attachRegisterAlias(RegisterSpace& first, std::uint64_t firstAddress, RegisterSpace& second,
                         std::uint64_t secondAddress, std::uint32_t value);

class MachineBuilder;
// Attaches a description's "fieldLinks" list and "registerAliases" list (JSON lists given as text).
void loadFieldLinks(const std::string& jsonList, MachineBuilder& builder);
void loadRegisterAliases(const std::string& jsonList, MachineBuilder& builder);

} // namespace hvx::platform::sim
