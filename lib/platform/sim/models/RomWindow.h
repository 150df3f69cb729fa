// A GPU's ROM behind an index/data register pair: the index takes a byte address, each data read returns
// the dword there and moves on by four bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

struct RomWindow {
    std::vector<std::uint8_t> image;
    std::uint64_t position = 0;
    unsigned indexWrites = 0;
};

// Hooks the pair at the two byte addresses of the space; reads past the image give 0.
std::shared_ptr<RomWindow> addRomWindow(RegisterSpace& space, std::uint64_t indexAddress, std::uint64_t dataAddress,
                                        std::vector<std::uint8_t> image);

// The bytes of a ROM image file; throws std::runtime_error when it cannot be read.
std::vector<std::uint8_t> readRomImageFile(const std::string& path);

} // namespace hvx::platform::sim
