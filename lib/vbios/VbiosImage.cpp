// Bounded reads of a video BIOS image and the getters of its ROM header, master tables and data tables.
#include "vbios/VbiosImage.h"

bool BranoxImage::read8(std::uint64_t offset, std::uint8_t& value) const
{
    if (!contains(offset, 1))
        return false;
    value = data[offset];
    return true;
}

bool BranoxImage::read16(std::uint64_t offset, std::uint16_t& value) const
{
    if (!contains(offset, 2))
        return false;
    value = static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
    return true;
}

bool BranoxImage::read32(std::uint64_t offset, std::uint32_t& value) const
{
    if (!contains(offset, 4))
        return false;
    value = static_cast<std::uint32_t>(data[offset]) | static_cast<std::uint32_t>(data[offset + 1]) << 8 |
            static_cast<std::uint32_t>(data[offset + 2]) << 16 | static_cast<std::uint32_t>(data[offset + 3]) << 24;
    return true;
}

bool BranoxImage::read64(std::uint64_t offset, std::uint64_t& value) const
{
    std::uint32_t low = 0, high = 0;
    if (!read32(offset, low) || !read32(offset + 4, high))
        return false;
    value = static_cast<std::uint64_t>(high) << 32 | low;
    return true;
}

std::uint32_t BranoxImage::romHeader() const
{
    std::uint16_t header = 0;
    if (!read16(kBranoxRomHeaderOffset, header) || header == 0 || !contains(header, kBranoxRomMasterDataTable + 2))
        return 0;
    return header;
}

std::uint32_t BranoxImage::masterCommandEntries() const
{
    const std::uint32_t header = romHeader();
    std::uint16_t table = 0;
    if (header == 0 || !read16(header + kBranoxRomMasterCommandTable, table) || table == 0 || !contains(table, 4))
        return 0;
    return table + 4u;
}

std::uint32_t BranoxImage::masterDataEntries() const
{
    const std::uint32_t header = romHeader();
    std::uint16_t table = 0;
    if (header == 0 || !read16(header + kBranoxRomMasterDataTable, table) || table == 0 || !contains(table, 4))
        return 0;
    return table + 4u;
}

bool BranoxImage::masterCommandEntry(std::uint32_t index, std::uint16_t& offset) const
{
    const std::uint32_t entries = masterCommandEntries();
    return entries != 0 && read16(entries + 2ull * index, offset);
}

bool BranoxImage::masterDataEntry(std::uint32_t index, std::uint16_t& offset) const
{
    const std::uint32_t entries = masterDataEntries();
    return entries != 0 && read16(entries + 2ull * index, offset);
}

std::uint32_t BranoxImage::dataTable(std::uint32_t index) const
{
    std::uint16_t offset = 0;
    if (!masterDataEntry(index, offset) || offset == 0 || !contains(offset, 4))
        return 0;
    return offset;
}

namespace {

const std::uint8_t* at(const BranoxImage& image, std::uint32_t offset, std::uint32_t length)
{
    return image.contains(offset, length) ? image.data + offset : nullptr;
}

// A ROM-header field holding an image offset.
const std::uint8_t* romField(const std::uint8_t* data, std::uint32_t size, std::uint32_t field)
{
    const BranoxImage image{data, size};
    const std::uint32_t header = image.romHeader();
    std::uint16_t offset = 0;
    if (header == 0 || !image.read16(header + field, offset))
        return nullptr;
    return at(image, offset, 1);
}

// A data table whose master entry 0 answers the image's first byte.
const std::uint8_t* tableOrImage(const std::uint8_t* data, std::uint32_t size, std::uint32_t index)
{
    const BranoxImage image{data, size};
    std::uint16_t offset = 0;
    if (!image.masterDataEntry(index, offset))
        return nullptr;
    return at(image, offset, 4);
}

// A data table that is null for an entry of 0.
const std::uint8_t* tableOrNull(const std::uint8_t* data, std::uint32_t size, std::uint32_t index)
{
    const BranoxImage image{data, size};
    const std::uint32_t offset = image.dataTable(index);
    return offset ? data + offset : nullptr;
}

} // namespace

const std::uint8_t* BRANOXBIOS_GetRomHeader(const std::uint8_t* data, std::uint32_t size)
{
    const BranoxImage image{data, size};
    const std::uint32_t header = image.romHeader();
    return header ? data + header : nullptr;
}

const std::uint8_t* BRANOXBIOS_GetMasterCmdTable(const std::uint8_t* data, std::uint32_t size)
{
    const BranoxImage image{data, size};
    const std::uint32_t entries = image.masterCommandEntries();
    return entries ? data + entries : nullptr;
}

const std::uint8_t* BRANOXBIOS_GetMasterDataTable(const std::uint8_t* data, std::uint32_t size)
{
    const BranoxImage image{data, size};
    const std::uint32_t entries = image.masterDataEntries();
    return entries ? data + entries : nullptr;
}

const std::uint8_t* BRANOXBIOS_GetPciDataStructure(const std::uint8_t* data, std::uint32_t size)
{
    const BranoxImage image{data, size};
    std::uint16_t offset = 0;
    if (!image.read16(kBranoxPciDataOffset, offset))
        return nullptr;
    return at(image, offset, 4);
}

const std::uint8_t* BRANOXBIOS_GetBoardIdText(const std::uint8_t* data, std::uint32_t size)
{
    return romField(data, size, kBranoxRomBoardIdText);
}

const std::uint8_t* BRANOXBIOS_GetBootMessages(const std::uint8_t* data, std::uint32_t size)
{
    return romField(data, size, kBranoxRomBootMessages);
}

#define BRANOX_TABLE_OR_IMAGE(name, index)                                                                             \
    const std::uint8_t* name(const std::uint8_t* data, std::uint32_t size) { return tableOrImage(data, size, index); }
#define BRANOX_TABLE_OR_NULL(name, index)                                                                              \
    const std::uint8_t* name(const std::uint8_t* data, std::uint32_t size) { return tableOrNull(data, size, index); }

BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetDataTable1, 1)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetDataTable2, 2)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetFirmwareInfo, 4)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetDataTable5, 5)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetDataTable6, 6)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetDataTable7, 7)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetDataTable8, 8)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetDataTable9, 9)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetDataTable10, 10)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetVramUsageTable, 11)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetDataTable13, 13)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetDataTable14, 14)
BRANOX_TABLE_OR_IMAGE(BRANOXBIOS_GetDataTable18, 18)
BRANOX_TABLE_OR_NULL(BRANOXBIOS_GetGavrelTable, 15)
BRANOX_TABLE_OR_NULL(BRANOXBIOS_GetDataTable25, 25)
BRANOX_TABLE_OR_NULL(BRANOXBIOS_GetDataTable26, 26)
BRANOX_TABLE_OR_NULL(BRANOXBIOS_GetDataTable29, 29)
BRANOX_TABLE_OR_NULL(BRANOXBIOS_GetDataTable30, 30)
BRANOX_TABLE_OR_NULL(BRANOXBIOS_GetDataTable31, 31)
BRANOX_TABLE_OR_NULL(BRANOXBIOS_GetVoltageObjectTable, 32)

bool BRANOXBIOS_IsInterpreterAvailable()
{
    return true;
}

bool BRANOXBIOS_IsImageParserAvailable()
{
    return true;
}
