// The ROM index/data window of a simulated GPU.
#include "platform/sim/models/RomWindow.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace hvx::platform::sim {

std::shared_ptr<RomWindow> addRomWindow(RegisterSpace& space, std::uint64_t indexAddress, std::uint64_t dataAddress,
                                        std::vector<std::uint8_t> image)
{
    auto rom = std::make_shared<RomWindow>();
    rom->image = std::move(image);
    space.reg(indexAddress).onWrite([rom](std::uint64_t, unsigned, std::uint64_t value) {
        rom->position = value;
        ++rom->indexWrites;
    });
    space.reg(dataAddress).onRead([rom](std::uint64_t, unsigned) -> std::uint64_t {
        std::uint32_t value = 0;
        if (rom->position + 4 <= rom->image.size())
            std::memcpy(&value, rom->image.data() + rom->position, 4);
        rom->position += 4;
        return value;
    });
    return rom;
}

std::vector<std::uint8_t> readRomImageFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace hvx::platform::sim
