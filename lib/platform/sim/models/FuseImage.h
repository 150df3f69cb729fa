// A GPU's fuse array as registers: fields set by absolute fuse bit number, bit b at register dword
// base + b / 32, bit b % 32.
#pragma once

#include <cstdint>
#include <map>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

class FuseImage {
public:
    // Bits first..last (inclusive, at most 64) take the low bits of value.
    FuseImage& set(std::uint32_t first, std::uint32_t last, std::uint64_t value);
    // Writes every touched fuse register into the space (byte address 4 * (baseDword + b / 32)).
    void apply(RegisterSpace& space, std::uint32_t baseDword = 0x17400) const;
    std::uint32_t word(std::uint32_t index) const;

private:
    std::map<std::uint32_t, std::uint32_t> m_words;
};

} // namespace hvx::platform::sim
