// A register control whose UMC (kind 5) and channel (kind 6) sequences are in-memory register files:
// it records every write, answers the command-mode ready value after a set number of polls, and can
// refuse a window or fail the reads of one register.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "access/RegAccessSeq.h"
#include "controls/RegControl.h"

namespace hvx::test {

struct UmcWrite {
    std::uint32_t kind;
    std::uint32_t instance;
    std::uint32_t reg;
    std::uint32_t value;
    bool operator==(const UmcWrite&) const = default;
};

class FakeUmcRegControl : public CRegControl {
public:
    // Registers per (kind, instance).
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::map<std::uint32_t, std::uint32_t>> regs;
    std::vector<UmcWrite> writes;
    std::set<std::pair<std::uint32_t, std::uint32_t>> refused; // windows that cannot be made
    std::set<std::uint32_t> failingReads;                     // registers whose reads fail
    // Command-mode register: after a write of the command-mode value, reads show the ready value
    // from this poll on (1-based); 0 never.
    std::uint32_t commandModeReg = 0x15000;
    std::uint32_t readyOnPoll = 1;
    std::uint32_t readyValue = 0x30; // bits 7:4 = 3 (UMC 8.7)
    unsigned polls = 0;

    std::uint32_t& at(std::uint32_t kind, std::uint32_t instance, std::uint32_t reg) { return regs[{kind, instance}][reg]; }

    // Words written to one register in order.
    std::vector<std::uint32_t> written(std::uint32_t reg) const
    {
        std::vector<std::uint32_t> out;
        for (const UmcWrite& w : writes)
            if (w.reg == reg)
                out.push_back(w.value);
        return out;
    }

    bool GetRegAccessSeq(std::uint32_t type, CRegAccessSeq*& sequence, std::uint8_t instance) override
    {
        sequence = nullptr;
        if (refused.count({type, instance}) || (type != 5 && type != 6))
            return false;
        auto& slot = m_seqs[{type, instance}];
        if (!slot)
            slot = std::make_unique<Seq>(*this, type, instance);
        sequence = slot.get();
        return true;
    }

private:
    class Seq : public CRegAccessSeq {
    public:
        Seq(FakeUmcRegControl& owner, std::uint32_t kind, std::uint32_t instance)
            : m_owner(owner), m_kind(kind), m_instance(instance)
        {
        }
        bool SetupAccess() override { return true; }
        bool CleanupAccess() override { return true; }
        std::int32_t ReadRegister32(std::uint32_t reg, std::uint32_t* value, bool) override
        {
            if (m_owner.failingReads.count(reg))
                return REG_ACCESS_FAILED;
            if (reg == m_owner.commandModeReg && m_owner.m_armed) {
                ++m_owner.polls;
                // The first read after arming is the caller's own state read when the command state is clear;
                // count every read as a poll.
                if (m_owner.readyOnPoll != 0 && m_owner.polls >= m_owner.readyOnPoll) {
                    *value = m_owner.readyValue;
                    return REG_ACCESS_OK;
                }
                *value = 0;
                return REG_ACCESS_OK;
            }
            *value = m_owner.at(m_kind, m_instance, reg);
            return REG_ACCESS_OK;
        }
        std::int32_t WriteRegister32(std::uint32_t reg, std::uint32_t value, bool) override
        {
            m_owner.writes.push_back({m_kind, m_instance, reg, value});
            if (reg == m_owner.commandModeReg) {
                m_owner.m_armed = (value & 3) == 3;
                if (m_owner.m_armed)
                    m_owner.polls = 0; // counts the polls of the last sequence
            }
            m_owner.at(m_kind, m_instance, reg) = value;
            return REG_ACCESS_OK;
        }

    private:
        FakeUmcRegControl& m_owner;
        std::uint32_t m_kind, m_instance;
    };

    bool m_armed = false;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::unique_ptr<Seq>> m_seqs;
};

} // namespace hvx::test
