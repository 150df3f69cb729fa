// SHA-256 of a byte buffer, for the log lines that record which image files replaced built-in firmware.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kmd {
// Lower-case hexadecimal digest, as sha256sum prints it.
std::string Sha256Hex(const std::uint8_t* data, std::size_t length);
} // namespace kmd
