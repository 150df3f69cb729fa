// Index/data window mapper and firmware mailbox responder.
#include "platform/sim/Models.h"

#include <mutex>

namespace hvx::platform::sim {

IndexDataWindow::IndexDataWindow(Space& site, Space& target, WindowSpec spec)
    : m_site(site), m_target(target), m_spec(spec)
{
    m_site.hook(
        m_spec.indexAddress,
        [this](std::uint64_t address, unsigned width) {
            unsigned shift = static_cast<unsigned>(address - m_spec.indexAddress) * 8;
            return (m_index >> shift) & (width >= 8 ? ~0ull : (1ull << (width * 8)) - 1);
        },
        [this](std::uint64_t address, unsigned width, std::uint64_t value) {
            unsigned shift = static_cast<unsigned>(address - m_spec.indexAddress) * 8;
            std::uint64_t lane = (width >= 8 ? ~0ull : (1ull << (width * 8)) - 1) << shift;
            m_index = (m_index & ~lane) | ((value << shift) & lane);
        });
    m_site.hook(
        m_spec.dataAddress,
        [this](std::uint64_t address, unsigned width) {
            std::uint64_t value = width >= 8 ? ~0ull : (1ull << (width * 8)) - 1;
            m_target.read(targetAddress(address), width, value);
            return value;
        },
        [this](std::uint64_t address, unsigned width, std::uint64_t value) {
            m_target.write(targetAddress(address), width, value);
        });
}

std::uint64_t IndexDataWindow::targetAddress(std::uint64_t dataAddress) const
{
    return ((m_index & m_spec.indexMask) >> m_spec.indexShift) + m_spec.targetBase + (dataAddress - m_spec.dataAddress);
}

MailboxResponder::MailboxResponder(RegisterSpace& space, MailboxSpec spec) : m_space(space), m_spec(std::move(spec))
{
    if (m_spec.outputAddress == ~0ull)
        m_spec.outputAddress = m_spec.argumentAddress;
    m_space.reg(m_spec.responseAddress).value(mailbox::kDone).onRead([this](std::uint64_t address, unsigned width) {
        return onResponseRead(address, width);
    });
    m_space.reg(m_spec.messageAddress).onWrite([this](std::uint64_t address, unsigned width, std::uint64_t value) {
        onMessageWrite(address, width, value);
    });
    for (unsigned i = 0; i < m_spec.argumentCount; ++i)
        m_space.reg(m_spec.argumentAddress + 4 * i);
}

MailboxResponder& MailboxResponder::reply(std::uint32_t id, MailboxReply reply)
{
    std::lock_guard<std::recursive_mutex> lock(m_space.core().mutex);
    m_replies[id] = std::move(reply);
    return *this;
}

MailboxResponder& MailboxResponder::reply(std::uint32_t id, std::uint32_t response, std::vector<std::uint32_t> outputs)
{
    MailboxReply r;
    r.response = response;
    r.outputs = std::move(outputs);
    return reply(id, std::move(r));
}

MailboxResponder& MailboxResponder::neverRespond(bool never)
{
    std::lock_guard<std::recursive_mutex> lock(m_space.core().mutex);
    m_never = never;
    return *this;
}

std::vector<MailboxMessage> MailboxResponder::log() const
{
    std::lock_guard<std::recursive_mutex> lock(m_space.core().mutex);
    return m_log;
}

void MailboxResponder::clearLog()
{
    std::lock_guard<std::recursive_mutex> lock(m_space.core().mutex);
    m_log.clear();
}

void MailboxResponder::onMessageWrite(std::uint64_t address, unsigned width, std::uint64_t value)
{
    // Store the id as a plain register would, then start the message.
    std::uint64_t key = m_spec.messageAddress;
    unsigned shift = static_cast<unsigned>(address - key) * 8;
    std::uint64_t lane = (width >= 8 ? ~0ull : (1ull << (width * 8)) - 1) << shift;
    std::uint64_t stored = (m_space.peek(key) & ~lane) | ((value << shift) & lane);
    m_space.poke(key, stored);
    MailboxMessage message;
    message.id = static_cast<std::uint32_t>(stored);
    for (unsigned i = 0; i < m_spec.argumentCount; ++i)
        message.inputs.push_back(static_cast<std::uint32_t>(m_space.peek(m_spec.argumentAddress + 4 * i)));
    message.time = m_space.core().clock.now();
    m_log.push_back(message);
    m_space.poke(m_spec.responseAddress, 0);
    m_pending = true;
    m_polls = 0;
    m_started = message.time;
    if (m_space.core().trace.enabled())
        m_space.core().trace.record(AccessKind::Mailbox, message.id, 4, message.id, true, -1, m_spec.name);
}

std::uint64_t MailboxResponder::onResponseRead(std::uint64_t address, unsigned width)
{
    std::uint64_t key = m_spec.responseAddress;
    if (m_pending && !m_never && !m_space.core().faults.mailboxesSilent()) {
        bool pollsDone = m_polls >= m_spec.readyAfterPolls;
        bool timeDone = m_space.core().clock.now() - m_started >= m_spec.readyAfterNs;
        ++m_polls;
        if (pollsDone && timeDone) {
            MailboxMessage& message = m_log.back();
            MailboxReply reply;
            auto it = m_replies.find(message.id);
            if (it != m_replies.end())
                reply = it->second;
            else
                reply.response = m_spec.defaultResponse;
            if (reply.handler)
                reply.handler(message.inputs, reply);
            if (reply.response != mailbox::kNever) {
                for (std::size_t i = 0; i < reply.outputs.size(); ++i)
                    m_space.poke(m_spec.outputAddress + 4 * i, reply.outputs[i]);
                m_space.poke(key, reply.response);
                message.response = reply.response;
                m_pending = false;
            }
        }
    }
    unsigned shift = static_cast<unsigned>(address - key) * 8;
    return (m_space.peek(key) >> shift) & (width >= 8 ? ~0ull : (1ull << (width * 8)) - 1);
}

} // namespace hvx::platform::sim
