// Generic behaviour models: an index/data register window and a firmware mailbox responder.
#pragma once

#include "platform/sim/RegisterSpace.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hvx::platform::sim {

// An index register and a data register in one space (I/O ports, MMIO, a PCI function's configuration
// space) that reach another space: an access of `width` at data + k reaches
// target address ((index & indexMask) >> indexShift) + targetBase + k.
struct WindowSpec {
    std::uint64_t indexAddress = 0;
    std::uint64_t dataAddress = 4;
    std::uint64_t indexMask = 0xFFFFFFFF;
    unsigned indexShift = 0;
    std::uint64_t targetBase = 0;
};

class IndexDataWindow {
public:
    IndexDataWindow(Space& site, Space& target, WindowSpec spec);
    std::uint64_t index() const { return m_index; }
    const WindowSpec& spec() const { return m_spec; }

private:
    std::uint64_t targetAddress(std::uint64_t dataAddress) const;
    Space& m_site;
    Space& m_target;
    WindowSpec m_spec;
    std::uint64_t m_index = 0;
};

// Mailbox codes firmware answers with.
namespace mailbox {
constexpr std::uint32_t kDone = 1;
constexpr std::uint32_t kPrerequisite = 0xFD;
constexpr std::uint32_t kUnknown = 0xFE;
constexpr std::uint32_t kFailed = 0xFF;
constexpr std::uint32_t kNever = 0xFFFFFFFF; // no answer ever comes
} // namespace mailbox

struct MailboxSpec {
    std::string name;
    std::uint64_t messageAddress = 0;
    std::uint64_t responseAddress = 4;
    std::uint64_t argumentAddress = 8; // input argument i at argumentAddress + 4 i
    unsigned argumentCount = 1;
    std::uint64_t outputAddress = ~0ull;               // output i at outputAddress + 4 i; ~0: the argument registers
    unsigned readyAfterPolls = 0;                      // response reads that still see 0 after a message
    std::uint64_t readyAfterNs = 0;                    // virtual time a message takes
    std::uint32_t defaultResponse = mailbox::kUnknown; // for ids without a reply
};

struct MailboxReply {
    std::uint32_t response = mailbox::kDone;
    std::vector<std::uint32_t> outputs;
    // When set, computes the outputs (and may change the response) from the inputs.
    std::function<void(const std::vector<std::uint32_t>& inputs, MailboxReply& reply)> handler;
};

struct MailboxMessage {
    std::uint32_t id = 0;
    std::vector<std::uint32_t> inputs;
    std::uint64_t time = 0;     // virtual ns
    std::uint32_t response = 0; // 0 while unanswered
};

// Firmware behind message / response / argument registers: a write to the message register starts a
// message; the response register reads 0 until it is ready, then the reply code, with the outputs
// written to the output registers. Starts ready (response 1).
class MailboxResponder {
public:
    MailboxResponder(RegisterSpace& space, MailboxSpec spec);

    MailboxResponder& reply(std::uint32_t id, MailboxReply reply);
    MailboxResponder& reply(std::uint32_t id, std::uint32_t response, std::vector<std::uint32_t> outputs = {});
    MailboxResponder& neverRespond(bool never = true);

    std::vector<MailboxMessage> log() const;
    void clearLog();
    const MailboxSpec& spec() const { return m_spec; }

private:
    std::uint64_t onResponseRead(std::uint64_t address, unsigned width);
    void onMessageWrite(std::uint64_t address, unsigned width, std::uint64_t value);

    RegisterSpace& m_space;
    MailboxSpec m_spec;
    std::map<std::uint32_t, MailboxReply> m_replies;
    std::vector<MailboxMessage> m_log;
    bool m_never = false;
    bool m_pending = false;
    unsigned m_polls = 0;
    std::uint64_t m_started = 0;
};

} // namespace hvx::platform::sim
