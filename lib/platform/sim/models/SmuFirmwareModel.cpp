// The firmware of a simulated Tarsa2x GPU behind its test mailbox.
#include "platform/sim/models/SmuFirmwareModel.h"

#include <algorithm>
#include <cstring>

namespace hvx::platform::sim {

namespace {
constexpr std::uint32_t kTableAnsweredInPlace = 9;
}

SmuFirmwareModel::SmuFirmwareModel(MailboxResponder& testMailbox, RegisterSpace& regs, RegisterSpace& smn,
                                   std::uint8_t* frameBuffer, std::uint64_t frameBufferSize, SmuFirmwareSpec spec)
    : m_regs(regs), m_smn(smn), m_frameBuffer(frameBuffer), m_frameBufferSize(frameBufferSize), m_spec(spec)
{
    inPlaceAnswer = [](std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); i += 4)
            bytes[i] |= 1;
    };
    // base = ((high & 0xFFFF) << 40 | low) << 8
    const std::uint64_t base = m_spec.mcBase >> 8;
    regs.reg(SmuFirmwareRegs::kMcBaseLow * 4).value(base & 0xFFFFFFFFu);
    regs.reg(SmuFirmwareRegs::kMcBaseHigh * 4).value((base >> 40) & 0xFFFF);
    setRunning(true);
    const std::uint64_t area = toolsAreaAddress();
    testMailbox.reply(0x1, MailboxReply{1, {}, [](const std::vector<std::uint32_t>& in, MailboxReply& r) {
                                            r.outputs = {in.empty() ? 1u : in[0] + 1};
                                        }});
    testMailbox.reply(0x2, 1, {m_spec.version});
    testMailbox.reply(0x14, 1, {m_spec.pmTableVersion});
    testMailbox.reply(0x7, 1, {static_cast<std::uint32_t>(area >> 32)});
    testMailbox.reply(0x8, 1, {static_cast<std::uint32_t>(area)});
    testMailbox.reply(0x9, MailboxReply{1, {}, [this](const std::vector<std::uint32_t>& in, MailboxReply& r) {
                                            toDram(in.empty() ? 0 : in[0], r);
                                        }});
    testMailbox.reply(0x36, MailboxReply{1, {}, [this](const std::vector<std::uint32_t>&, MailboxReply&) {
                                             --m_gfxOffBalance;
                                         }});
    testMailbox.reply(0x37, MailboxReply{1, {}, [this](const std::vector<std::uint32_t>&, MailboxReply&) {
                                             ++m_gfxOffBalance;
                                         }});
    testMailbox.reply(0xA, MailboxReply{1, {}, [this](const std::vector<std::uint32_t>& in, MailboxReply& r) {
                                            fromDram(in.empty() ? 0 : in[0], r);
                                        }});
    bindTestMessages(testMailbox);
}

void SmuFirmwareModel::bindTestMessages(MailboxResponder& testMailbox)
{
    // The firmware reaches the same SMN space the host does, so a model behind an address answers both.
    testMailbox.reply(0x1F, MailboxReply{1, {}, [this](const std::vector<std::uint32_t>& in, MailboxReply&) {
                                             m_smnAddress = in.empty() ? 0 : in[0];
                                         }});
    testMailbox.reply(0x20, MailboxReply{1, {}, [this](const std::vector<std::uint32_t>&, MailboxReply& r) {
                                             r.outputs = {m_smn.read32(m_smnAddress)};
                                         }});
    testMailbox.reply(0x21, MailboxReply{1, {}, [this](const std::vector<std::uint32_t>& in, MailboxReply&) {
                                             m_smn.write32(m_smnAddress, in.empty() ? 0 : in[0]);
                                         }});
    // A limit set by message shows in the power-management table the host reads back.
    for (const auto& [id, offset] : m_spec.limitFields) {
        const std::uint64_t at = offset;
        testMailbox.reply(id, MailboxReply{1, {}, [this, at](const std::vector<std::uint32_t>& in, MailboxReply& r) {
                                               std::vector<std::uint8_t>& table = m_tables[m_spec.pmTableIndex];
                                               if (at + 4 > table.size()) {
                                                   r.response = mailbox::kFailed;
                                                   return;
                                               }
                                               const float limit = static_cast<float>(in.empty() ? 0 : in[0]);
                                               std::memcpy(table.data() + at, &limit, sizeof limit);
                                           }});
    }
}

bool SmuFirmwareModel::gfxOffEnabled()
{
    const std::vector<std::uint8_t>& features = m_tables[0];
    return features.size() > 6 && (features[6] & 0x10) != 0;
}

void SmuFirmwareModel::gateGfxRegisters(const std::vector<std::uint64_t>& addresses)
{
    for (std::uint64_t address : addresses) {
        m_regs.reg(address).onRead([this, address](std::uint64_t, unsigned) -> std::uint64_t {
            if (gfxOffEnabled() && m_gfxOffBalance <= 0)
                return 0xFFFFFFFFu;
            return m_regs.peek(address);
        });
    }
}

void SmuFirmwareModel::setRunning(bool running, std::uint8_t marker)
{
    m_smn.reg(SmuFirmwareRegs::kFirmwareFlags).value(running ? 1 : 0);
    m_smn.reg(SmuFirmwareRegs::kPubScratch0).value(static_cast<std::uint32_t>(marker) << 16);
}

void SmuFirmwareModel::toDram(std::uint32_t index, MailboxReply& reply)
{
    std::vector<std::uint8_t>& image = m_tables[index];
    const std::uint64_t size = image.empty() ? transferSize : image.size();
    if (m_spec.toolsAreaOffset + size > m_frameBufferSize) {
        reply.response = mailbox::kFailed;
        return;
    }
    std::uint8_t* area = m_frameBuffer + m_spec.toolsAreaOffset;
    std::memset(area, 0, size);
    std::copy(image.begin(), image.end(), area);
}

void SmuFirmwareModel::fromDram(std::uint32_t index, MailboxReply& reply)
{
    std::vector<std::uint8_t>& image = m_tables[index];
    const std::uint64_t size = image.empty() ? transferSize : image.size();
    if (m_spec.toolsAreaOffset + size > m_frameBufferSize) {
        reply.response = mailbox::kFailed;
        return;
    }
    std::uint8_t* area = m_frameBuffer + m_spec.toolsAreaOffset;
    image.assign(area, area + size);
    if (index == kTableAnsweredInPlace && inPlaceAnswer) {
        std::vector<std::uint8_t> answer = image;
        inPlaceAnswer(answer);
        std::copy(answer.begin(), answer.end(), area);
    }
}

} // namespace hvx::platform::sim
