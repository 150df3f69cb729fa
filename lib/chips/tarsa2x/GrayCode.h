// Reflected binary Gray code to plain binary, for delay values the memory controller reports in Gray code.
#pragma once

#include <cstdint>

// Bit i of the result is the XOR of bits i..31 of the value.
std::uint32_t GrayToBinary(std::uint32_t value);
// Each byte of the word converted alone; no bit crosses a byte boundary.
std::uint32_t GrayToBinaryPerByte(std::uint32_t word);
