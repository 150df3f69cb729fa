// The builder of the repository's stand-in for the trusted application of the Tarsa21 register unlock
// (lib/chips/tarsa2x/mc/data/tarsa21-unlock-standin.bin), and the check with which the tests' security
// processor accepts it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace hvx::test {

constexpr std::size_t kUnlockImageBytes = 12544;
constexpr char kUnlockImageMagic[16] = "HALVEX-TA-STAND";

inline std::uint32_t unlockImageChecksum(const std::uint8_t* bytes, std::size_t n)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < n; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// A 16-byte name, the size and a format number, a body of pseudo-random bytes and a checksum over all
// that comes before it in the last four bytes.
inline std::vector<std::uint8_t> tarsa21UnlockStandIn()
{
    std::vector<std::uint8_t> image(kUnlockImageBytes, 0);
    std::memcpy(image.data(), kUnlockImageMagic, sizeof kUnlockImageMagic);
    auto put = [&](std::size_t at, std::uint32_t value) {
        for (unsigned i = 0; i < 4; ++i)
            image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(16, static_cast<std::uint32_t>(kUnlockImageBytes));
    put(20, 1);
    std::uint32_t state = 0x7A21u;
    for (std::size_t i = 24; i < kUnlockImageBytes - 4; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image[i] = static_cast<std::uint8_t>(state);
    }
    put(kUnlockImageBytes - 4, unlockImageChecksum(image.data(), kUnlockImageBytes - 4));
    return image;
}

inline bool isTarsa21UnlockStandIn(const std::uint8_t* image, std::size_t size)
{
    if (image == nullptr || size != kUnlockImageBytes || std::memcmp(image, kUnlockImageMagic, 16) != 0)
        return false;
    std::uint32_t stored = 0;
    for (unsigned i = 0; i < 4; ++i)
        stored |= static_cast<std::uint32_t>(image[size - 4 + i]) << (8 * i);
    return stored == unlockImageChecksum(image, size - 4);
}

} // namespace hvx::test
