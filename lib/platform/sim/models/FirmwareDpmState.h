// Generic firmware DPM state behind a mailbox: a feature mask, a keyed store, answers by key and records
// of the last argument, each bound to message ids. Knows no chip: the description names the messages.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/sim/Models.h"

namespace hvx::platform::sim {

// Kept alive by the replies it binds (make it with std::make_shared).
class FirmwareDpmState : public std::enable_shared_from_this<FirmwareDpmState> {
public:
    // Key of an argument: bits 23..16; value: bits 15..0.
    static std::uint32_t keyOf(std::uint32_t argument) { return (argument >> 16) & 0xFF; }
    static std::uint32_t valueOf(std::uint32_t argument) { return argument & 0xFFFF; }

    // The feature mask: set bits (argument ORed in), clear bits, low and high words read.
    void bindMaskSet(MailboxResponder& mailbox, std::uint32_t id);
    void bindMaskClear(MailboxResponder& mailbox, std::uint32_t id);
    void bindMaskLow(MailboxResponder& mailbox, std::uint32_t id);
    void bindMaskHigh(MailboxResponder& mailbox, std::uint32_t id);
    // The keyed store: set stores the argument's value under its key, erase drops the key, answer gives
    // the stored value of the argument's key, else its seeded value, else 0.
    void bindStoreSet(MailboxResponder& mailbox, std::uint32_t id);
    void bindStoreErase(MailboxResponder& mailbox, std::uint32_t id);
    void bindStoreAnswer(MailboxResponder& mailbox, std::uint32_t id);
    // Records the last argument of a message, per key or as a whole.
    void bindRecordByKey(MailboxResponder& mailbox, std::uint32_t id);
    void bindRecord(MailboxResponder& mailbox, std::uint32_t id);
    // The fan: a forced PWM (argument bits 7..0) replaces the low byte of the duty register, the firmware's
    // own duty is kept until the unforce message gives it back. Both need fanSpace set.
    void bindFanPwmForce(MailboxResponder& mailbox, std::uint32_t id);
    void bindFanPwmUnforce(MailboxResponder& mailbox, std::uint32_t id);

    std::uint64_t mask = 0;
    std::map<std::uint32_t, std::uint32_t> store;
    std::map<std::uint32_t, std::uint32_t> seeds;
    // Message id -> key -> last argument.
    std::map<std::uint32_t, std::map<std::uint32_t, std::uint32_t>> keyedRecords;
    // Message id -> last argument (0 for a message sent without one).
    std::map<std::uint32_t, std::uint32_t> records;
    // The fan duty register (byte address in fanSpace) and the firmware's duty while a PWM is forced.
    RegisterSpace* fanSpace = nullptr;
    std::uint64_t fanDuty = 0;
    bool fanForced = false;
    std::uint32_t fanOwnDuty = 0;

    bool stored(std::uint32_t key) const { return store.count(key) != 0; }

    // Called after the store set or erased a key (a forced clock, a release), in the order added: what
    // else on the machine follows the firmware's choice of state.
    using StoreWatcher = std::function<void(std::uint32_t key)>;
    void watchStore(StoreWatcher watcher) { m_watchers.push_back(std::move(watcher)); }

private:
    void notifyStore(std::uint32_t key) const
    {
        for (const StoreWatcher& watcher : m_watchers)
            watcher(key);
    }
    std::vector<StoreWatcher> m_watchers;
};

// The firmware states one machine description bound to its mailboxes (the last loaded for each), so that
// other models of the description can follow them.
using FirmwareStatesByMailbox = std::map<const MailboxResponder*, std::shared_ptr<FirmwareDpmState>>;

} // namespace hvx::platform::sim
