// Bounded lookup of a video BIOS image's data tables, through the video BIOS image getters.
#include "controls/VbiosTables.h"

#include "vbios/VbiosImage.h"

namespace hvx::controls {

const std::uint8_t* RomHeader(const std::uint8_t* image, std::uint32_t size)
{
    return BRANOXBIOS_GetRomHeader(image, size);
}

DataTable FindDataTable(const std::uint8_t* image, std::uint32_t size, std::uint32_t entry)
{
    const BranoxImage rom{image, size};
    const std::uint32_t table = rom.dataTable(entry);
    if (table == 0)
        return {};
    return {image + table, size - table};
}

} // namespace hvx::controls
