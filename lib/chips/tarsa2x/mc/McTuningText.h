// Small text helpers of the Tarsa21 tuning parameters' log lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace hvx::mc {

// Lower-case hexadecimal without leading zeros.
inline std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Adds an offset to a code and keeps it within 0..max; offset 0 gives the code back unchanged.
inline std::uint32_t ClampedSum(std::int32_t code, std::int32_t offset, std::int32_t max)
{
    if (offset == 0)
        return static_cast<std::uint32_t>(code);
    const std::int64_t sum = static_cast<std::int64_t>(code) + offset;
    return static_cast<std::uint32_t>(sum < 0 ? 0 : sum > max ? max : sum);
}

} // namespace hvx::mc
