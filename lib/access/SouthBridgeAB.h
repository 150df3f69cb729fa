// The south bridge's AB register window: A-Link, AB bridge and root-complex registers through one
// index/data pair of I/O ports.
#pragma once

#include <cstdint>

class SB_ABRegBar {
public:
    // The AB window's base port, found on the first call: 0 when no south bridge with the window is
    // present (the access functions then do nothing, and say so once on the tool log).
    static std::uint32_t IOBase();
    // Tests only: forgets the base so the next call searches again.
    static void ResetForTests();
};

std::uint32_t AXINDCregr32(std::uint32_t reg);
void AXINDCregw32(std::uint32_t reg, std::uint32_t value);
std::uint32_t AXINDPregr32(std::uint32_t reg);
void AXINDPregw32(std::uint32_t reg, std::uint32_t value);
std::uint32_t AXCFGregr32(std::uint32_t reg);
void AXCFGregw32(std::uint32_t reg, std::uint32_t value);
std::uint16_t AXCFGregr16(std::uint32_t reg);
void AXCFGregw16(std::uint32_t reg, std::uint16_t value);
std::uint8_t AXCFGregr8(std::uint32_t reg);
void AXCFGregw8(std::uint32_t reg, std::uint8_t value);
std::uint32_t ABCFGregr32(std::uint32_t reg);
void ABCFGregw32(std::uint32_t reg, std::uint32_t value);
std::uint32_t RCINDCregr32(std::uint32_t reg);
void RCINDCregw32(std::uint32_t reg, std::uint32_t value);
std::uint32_t RCINDPregr32(std::uint32_t port, std::uint32_t reg);
void RCINDPregw32(std::uint32_t port, std::uint32_t reg, std::uint32_t value);

namespace hvx::access {
// The south bridge's indirect byte registers behind the index port 0xCD6 and the data port 0xCD7. Each
// call holds the one in-process lock of the pair (the AB window's discovery takes it too) and writes back
// the index it found, so no other user of the pair sees its index moved.
std::uint8_t SB_ReadIndirectByte(std::uint8_t index);
void SB_WriteIndirectByte(std::uint8_t index, std::uint8_t value);
} // namespace hvx::access
