// The firmware of a simulated Tarsa2x GPU behind its test mailbox: run state, firmware tables copied
// through a tools area in frame-buffer memory, and the simple query messages.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/sim/Models.h"
#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

struct SmuFirmwareSpec {
    std::uint64_t mcBase = 0xF400000000ull;  // memory-controller address of frame-buffer byte 0 (256-byte aligned)
    std::uint64_t toolsAreaOffset = 0x40000; // frame-buffer offset of the tools area
    std::uint32_t version = 0x00430010;      // answer of message 0x2
    std::uint32_t pmTableVersion = 0x003A0011; // answer of message 0x14 (power-management table layout)
    // The table index of the power-management table and, per limit message (0x33 PPT, 0x34 TDC, 0x35
    // temperature), the byte offset of the float in it that shows the limit the message sets.
    std::uint32_t pmTableIndex = 4;
    std::map<std::uint32_t, std::uint64_t> limitFields;
};

// Registers the model uses: SMN run flags and scratch, the MC base pair (register dword indexes).
struct SmuFirmwareRegs {
    static constexpr std::uint64_t kFirmwareFlags = 0x03B10024;
    static constexpr std::uint64_t kPubScratch0 = 0x03B10060;
    static constexpr std::uint64_t kMcBaseLow = 0xF60;
    static constexpr std::uint64_t kMcBaseHigh = 0xF62;
};

class SmuFirmwareModel {
public:
    // frameBuffer points to frameBufferSize bytes of the GPU's frame-buffer store (offset 0).
    SmuFirmwareModel(MailboxResponder& testMailbox, RegisterSpace& regs, RegisterSpace& smn, std::uint8_t* frameBuffer,
                     std::uint64_t frameBufferSize, SmuFirmwareSpec spec = {});

    // The firmware's own image of a table index (grown as needed by the transfers).
    std::vector<std::uint8_t>& table(std::uint32_t index) { return m_tables[index]; }
    // Running firmware (flag bit 0) with the given marker in scratch bits 23..16.
    void setRunning(bool running, std::uint8_t marker = 0);
    // How the firmware answers an upload of a table it answers in place (index 9): rewrites the area's
    // bytes. The default sets bit 0 of every dword.
    std::function<void(std::vector<std::uint8_t>& bytes)> inPlaceAnswer;
    // Bytes each transfer moves (the size of the firmware's image, else this).
    std::uint32_t transferSize = 0x1000;
    std::uint64_t toolsAreaAddress() const { return m_spec.mcBase + m_spec.toolsAreaOffset; }

    // GFXOFF: enabled by bit 4 of byte 6 of table 0; 0x37 disallows (counts up), 0x36 allows (counts down).
    bool gfxOffEnabled();
    std::int64_t gfxOffBalance() const { return m_gfxOffBalance; }
    // While GFXOFF is enabled and allowed, these registers (byte addresses of regs) read all ones.
    void gateGfxRegisters(const std::vector<std::uint64_t>& addresses);

private:
    // The SMN access messages 0x1F (address), 0x20 (read), 0x21 (write) and the limit messages.
    void bindTestMessages(MailboxResponder& testMailbox);
    void toDram(std::uint32_t index, MailboxReply& reply);
    void fromDram(std::uint32_t index, MailboxReply& reply);

    RegisterSpace& m_regs;
    RegisterSpace& m_smn;
    std::int64_t m_gfxOffBalance = 0;
    std::uint32_t m_smnAddress = 0;
    std::uint8_t* m_frameBuffer;
    std::uint64_t m_frameBufferSize;
    SmuFirmwareSpec m_spec;
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_tables;
};

} // namespace hvx::platform::sim
