// Generic firmware DPM state behind a mailbox.
#include "platform/sim/models/FirmwareDpmState.h"

namespace hvx::platform::sim {

namespace {
std::uint32_t first(const std::vector<std::uint32_t>& inputs)
{
    return inputs.empty() ? 0 : inputs[0];
}
} // namespace

void FirmwareDpmState::bindMaskSet(MailboxResponder& mailbox, std::uint32_t id)
{
    mailbox.reply(id, MailboxReply{mailbox::kDone, {}, [self = shared_from_this()](const std::vector<std::uint32_t>& in, MailboxReply&) {
                                       self->mask |= first(in);
                                   }});
}

void FirmwareDpmState::bindMaskClear(MailboxResponder& mailbox, std::uint32_t id)
{
    mailbox.reply(id, MailboxReply{mailbox::kDone, {}, [self = shared_from_this()](const std::vector<std::uint32_t>& in, MailboxReply&) {
                                       self->mask &= ~static_cast<std::uint64_t>(first(in));
                                   }});
}

void FirmwareDpmState::bindMaskLow(MailboxResponder& mailbox, std::uint32_t id)
{
    mailbox.reply(id, MailboxReply{mailbox::kDone, {}, [self = shared_from_this()](const std::vector<std::uint32_t>&, MailboxReply& r) {
                                       r.outputs = {static_cast<std::uint32_t>(self->mask)};
                                   }});
}

void FirmwareDpmState::bindMaskHigh(MailboxResponder& mailbox, std::uint32_t id)
{
    mailbox.reply(id, MailboxReply{mailbox::kDone, {}, [self = shared_from_this()](const std::vector<std::uint32_t>&, MailboxReply& r) {
                                       r.outputs = {static_cast<std::uint32_t>(self->mask >> 32)};
                                   }});
}

void FirmwareDpmState::bindStoreSet(MailboxResponder& mailbox, std::uint32_t id)
{
    mailbox.reply(id, MailboxReply{mailbox::kDone, {}, [self = shared_from_this()](const std::vector<std::uint32_t>& in, MailboxReply&) {
                                       self->store[keyOf(first(in))] = valueOf(first(in));
                                       self->notifyStore(keyOf(first(in)));
                                   }});
}

void FirmwareDpmState::bindStoreErase(MailboxResponder& mailbox, std::uint32_t id)
{
    mailbox.reply(id, MailboxReply{mailbox::kDone, {}, [self = shared_from_this()](const std::vector<std::uint32_t>& in, MailboxReply&) {
                                       self->store.erase(keyOf(first(in)));
                                       self->notifyStore(keyOf(first(in)));
                                   }});
}

void FirmwareDpmState::bindStoreAnswer(MailboxResponder& mailbox, std::uint32_t id)
{
    mailbox.reply(id, MailboxReply{mailbox::kDone, {}, [self = shared_from_this()](const std::vector<std::uint32_t>& in, MailboxReply& r) {
                                       const std::uint32_t key = keyOf(first(in));
                                       auto it = self->store.find(key);
                                       if (it != self->store.end()) {
                                           r.outputs = {it->second};
                                           return;
                                       }
                                       auto seed = self->seeds.find(key);
                                       r.outputs = {seed == self->seeds.end() ? 0u : seed->second};
                                   }});
}

void FirmwareDpmState::bindRecordByKey(MailboxResponder& mailbox, std::uint32_t id)
{
    mailbox.reply(id, MailboxReply{mailbox::kDone, {}, [self = shared_from_this(), id](const std::vector<std::uint32_t>& in, MailboxReply&) {
                                       self->keyedRecords[id][keyOf(first(in))] = first(in);
                                   }});
}

void FirmwareDpmState::bindRecord(MailboxResponder& mailbox, std::uint32_t id)
{
    mailbox.reply(id, MailboxReply{mailbox::kDone, {}, [self = shared_from_this(), id](const std::vector<std::uint32_t>& in, MailboxReply&) {
                                       self->records[id] = first(in);
                                   }});
}

void FirmwareDpmState::bindFanPwmForce(MailboxResponder& mailbox, std::uint32_t id)
{
    mailbox.reply(id, MailboxReply{mailbox::kDone, {}, [self = shared_from_this()](const std::vector<std::uint32_t>& in, MailboxReply&) {
                                       const std::uint64_t duty = self->fanSpace->peek(self->fanDuty);
                                       if (!self->fanForced)
                                           self->fanOwnDuty = static_cast<std::uint32_t>(duty & 0xFF);
                                       self->fanForced = true;
                                       self->fanSpace->poke(self->fanDuty, (duty & ~0xFFull) | (first(in) & 0xFF));
                                   }});
}

void FirmwareDpmState::bindFanPwmUnforce(MailboxResponder& mailbox, std::uint32_t id)
{
    mailbox.reply(id, MailboxReply{mailbox::kDone, {}, [self = shared_from_this()](const std::vector<std::uint32_t>&, MailboxReply&) {
                                       if (!self->fanForced)
                                           return;
                                       self->fanForced = false;
                                       const std::uint64_t duty = self->fanSpace->peek(self->fanDuty);
                                       self->fanSpace->poke(self->fanDuty, (duty & ~0xFFull) | self->fanOwnDuty);
                                   }});
}

} // namespace hvx::platform::sim
