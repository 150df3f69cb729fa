// Bounded lookup of a video BIOS image's data tables.
#include "controls/VbiosTables.h"

namespace hvx::controls {
namespace {

bool ReadWord(const std::uint8_t* image, std::uint32_t size, std::uint32_t offset, std::uint32_t& value)
{
    if (offset + 2 > size)
        return false;
    value = image[offset] | (image[offset + 1] << 8);
    return true;
}

} // namespace

const std::uint8_t* RomHeader(const std::uint8_t* image, std::uint32_t size)
{
    std::uint32_t offset = 0;
    if (image == nullptr || !ReadWord(image, size, 0x48, offset) || offset + 4 > size)
        return nullptr;
    return image + offset;
}

DataTable FindDataTable(const std::uint8_t* image, std::uint32_t size, std::uint32_t entry)
{
    std::uint32_t header = 0, master = 0, table = 0;
    if (image == nullptr || !ReadWord(image, size, 0x48, header) || !ReadWord(image, size, header + 0x20, master) ||
        master == 0 || !ReadWord(image, size, master + 4 + 2 * entry, table) || table == 0 || table >= size)
        return {};
    return {image + table, size - table};
}

} // namespace hvx::controls
