// The simulated firmware table.
#include "platform/sim/models/FirmwareTableModel.h"

#include <cmath>
#include <cstring>

namespace hvx::platform::sim {

FirmwareTableModel::FirmwareTableModel(FirmwareTableSpec spec, std::uint8_t* memory,
                                       std::function<std::uint64_t()> now)
    : m_spec(std::move(spec)), m_pMemory(memory), m_now(std::move(now))
{
}

void FirmwareTableModel::Attach(MailboxResponder& mailbox)
{
    if (m_spec.versionMessage)
        mailbox.reply(m_spec.versionMessage, mailbox::kDone, {m_spec.version});
    if (m_spec.addressLowMessage)
        mailbox.reply(m_spec.addressLowMessage, mailbox::kDone, {static_cast<std::uint32_t>(m_spec.address)});
    if (m_spec.addressHighMessage)
        mailbox.reply(m_spec.addressHighMessage, mailbox::kDone, {static_cast<std::uint32_t>(m_spec.address >> 32)});
    if (m_spec.refreshMessage) {
        MailboxReply reply;
        reply.handler = [this](const std::vector<std::uint32_t>& inputs, MailboxReply& out) {
            if (!inputs.empty() && inputs[0] != m_spec.refreshArgument) {
                out.response = mailbox::kFailed;
                return;
            }
            Snapshot();
            out.outputs = {0};
        };
        mailbox.reply(m_spec.refreshMessage, reply);
    }
}

void FirmwareTableModel::Snapshot()
{
    ++m_nSnapshots;
    const double seconds = static_cast<double>(m_now()) / 1e9;
    for (const auto& f : m_spec.fields) {
        double v = f.value;
        switch (f.wave) {
        case FirmwareTableField::Wave::Constant: break;
        case FirmwareTableField::Wave::Ramp: v = f.value + f.rate * seconds; break;
        case FirmwareTableField::Wave::Sine:
            v = f.value + f.rate * std::sin(2 * M_PI * seconds * 1000.0 / (f.periodMs > 0 ? f.periodMs : 1));
            break;
        case FirmwareTableField::Wave::Counter: v = f.value + f.rate * m_nSnapshots; break;
        }
        std::uint8_t bytes[4] = {};
        std::uint32_t width = 4;
        switch (f.type) {
        case FirmwareTableField::Type::Float: {
            const float x = static_cast<float>(v);
            std::memcpy(bytes, &x, 4);
            break;
        }
        case FirmwareTableField::Type::UInt32: {
            const auto x = static_cast<std::uint32_t>(v);
            std::memcpy(bytes, &x, 4);
            break;
        }
        case FirmwareTableField::Type::UInt16: {
            const auto x = static_cast<std::uint16_t>(v);
            std::memcpy(bytes, &x, 2);
            width = 2;
            break;
        }
        case FirmwareTableField::Type::UInt8:
            bytes[0] = static_cast<std::uint8_t>(v);
            width = 1;
            break;
        }
        // Fields outside the table are left out.
        if (static_cast<std::uint64_t>(f.offset) + width <= m_spec.size)
            std::memcpy(m_pMemory + f.offset, bytes, width);
    }
}

} // namespace hvx::platform::sim
