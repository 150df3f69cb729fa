// The video BIOS image structures the system reads, bounded little-endian reads and the table getters.
#pragma once

#include <cstdint>

// Common header of the ROM header, the master tables, every data table and every command table.
struct sHeader {
    std::uint16_t usLength;
    std::uint8_t ucTableFormatRevision;
    std::uint8_t ucTableContentRevision;
};

// Image offsets and ROM-header fields.
constexpr std::uint32_t kBranoxPciDataOffset = 0x18;
constexpr std::uint32_t kBranoxRomHeaderOffset = 0x48;
constexpr std::uint32_t kBranoxRomBoardIdText = 0x0C;
constexpr std::uint32_t kBranoxRomBootMessages = 0x10;
constexpr std::uint32_t kBranoxRomMasterCommandTable = 0x1E;
constexpr std::uint32_t kBranoxRomMasterDataTable = 0x20;
constexpr std::uint32_t kBranoxCmdTableHeaderSize = 6;

// An image and its size; every read is checked against the size.
struct BranoxImage {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;

    bool contains(std::uint64_t offset, std::uint64_t length) const
    {
        return data != nullptr && offset <= size && length <= size - offset;
    }
    // False (value untouched) when the bytes are not inside the image.
    bool read8(std::uint64_t offset, std::uint8_t& value) const;
    bool read16(std::uint64_t offset, std::uint16_t& value) const;
    bool read32(std::uint64_t offset, std::uint32_t& value) const;
    bool read64(std::uint64_t offset, std::uint64_t& value) const;
    // Image offset of the ROM header, of the first master command entry and of the first master data entry;
    // 0 when a field or the structure lies outside the image.
    std::uint32_t romHeader() const;
    std::uint32_t masterCommandEntries() const;
    std::uint32_t masterDataEntries() const;
    // The master entry of an index: its image offset, 0 when absent. False when the entry itself lies
    // outside the image.
    bool masterCommandEntry(std::uint32_t index, std::uint16_t& offset) const;
    bool masterDataEntry(std::uint32_t index, std::uint16_t& offset) const;
    // Image offset of the data table of an index whose common header lies inside the image; 0 otherwise.
    std::uint32_t dataTable(std::uint32_t index) const;
};

// Getters: each takes the image's first byte and its size and answers a pointer into the image, or null
// when the pointer or the structure it leads to would lie outside the image.
const std::uint8_t* BRANOXBIOS_GetRomHeader(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetMasterCmdTable(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetMasterDataTable(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetPciDataStructure(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetBoardIdText(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetBootMessages(const std::uint8_t* image, std::uint32_t size);

// Data tables that answer the image's first byte for an entry of 0.
const std::uint8_t* BRANOXBIOS_GetDataTable1(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable2(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetFirmwareInfo(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable5(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable6(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable7(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable8(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable9(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable10(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetVramUsageTable(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable13(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable14(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable18(const std::uint8_t* image, std::uint32_t size);
// Data tables that answer null for an entry of 0.
const std::uint8_t* BRANOXBIOS_GetGavrelTable(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable25(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable26(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable29(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable30(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetDataTable31(const std::uint8_t* image, std::uint32_t size);
const std::uint8_t* BRANOXBIOS_GetVoltageObjectTable(const std::uint8_t* image, std::uint32_t size);

// Two queries of the interface that answer true.
bool BRANOXBIOS_IsInterpreterAvailable();
bool BRANOXBIOS_IsImageParserAvailable();
