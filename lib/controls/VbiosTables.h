// Bounded lookup of a video BIOS image's data tables as the control bases read them, over the video BIOS
// image getters.
#pragma once

#include <cstdint>

namespace hvx::controls {

// Data-table entries the control bases use.
constexpr std::uint32_t kFirmwareInfoEntry = 4;
constexpr std::uint32_t kGavrelTableEntry = 15;
constexpr std::uint32_t kVoltageObjectInfoEntry = 32;

struct DataTable {
    const std::uint8_t* data = nullptr;
    // Bytes from the table's start to the end of the image.
    std::uint32_t available = 0;
    explicit operator bool() const { return data != nullptr; }
};

// The ROM header: image + the 16-bit offset at byte 0x48; null when it or its fields lie outside the image.
const std::uint8_t* RomHeader(const std::uint8_t* image, std::uint32_t size);
// The table of a data-table entry: the list of 16-bit offsets starts 4 bytes after the master data table
// (16-bit offset at byte 0x20 of the ROM header). Empty for an entry of 0, any offset outside the image or
// a table whose common header does not fit.
DataTable FindDataTable(const std::uint8_t* image, std::uint32_t size, std::uint32_t entry);

} // namespace hvx::controls
