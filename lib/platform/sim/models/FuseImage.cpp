// A GPU's fuse array as registers.
#include "platform/sim/models/FuseImage.h"

#include <stdexcept>

namespace hvx::platform::sim {

FuseImage& FuseImage::set(std::uint32_t first, std::uint32_t last, std::uint64_t value)
{
    if (last < first || last - first >= 64)
        throw std::invalid_argument("fuse field span");
    for (std::uint32_t b = first; b <= last; ++b) {
        std::uint32_t& w = m_words[b / 32];
        const std::uint32_t bit = 1u << (b % 32);
        if ((value >> (b - first)) & 1)
            w |= bit;
        else
            w &= ~bit;
    }
    return *this;
}

void FuseImage::apply(RegisterSpace& space, std::uint32_t baseDword) const
{
    for (const auto& [index, value] : m_words)
        space.reg(4ull * (baseDword + index)).value(value);
}

std::uint32_t FuseImage::word(std::uint32_t index) const
{
    const auto it = m_words.find(index);
    return it == m_words.end() ? 0 : it->second;
}

} // namespace hvx::platform::sim
