// Reflected binary Gray code to plain binary.
#include "chips/tarsa2x/GrayCode.h"

std::uint32_t GrayToBinary(std::uint32_t value)
{
    std::uint32_t result = value;
    for (std::uint32_t shifted = value >> 1; shifted != 0; shifted >>= 1)
        result ^= shifted;
    return result;
}

std::uint32_t GrayToBinaryPerByte(std::uint32_t word)
{
    std::uint32_t result = 0;
    for (unsigned shift = 0; shift < 32; shift += 8)
        result |= (GrayToBinary((word >> shift) & 0xFF) & 0xFF) << shift;
    return result;
}
