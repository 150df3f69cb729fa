// Built-in firmware lists, default load maps and TOC sizes of the SoC chips: the Tolmira class (family
// codes 7, 9, 10, 13) and the Xerrin class (14, 19, 20, 23, 24, 25). These chips have no VF or SR-IOV map.
#pragma once

#include "kmd/FirmwareDescriptor.h"

#include <cstdint>
#include <vector>

namespace soc {

using LoadPairs = std::vector<std::pair<osk_firmware_id, bool>>;

struct ChipFirmware {
    const char* initLine = nullptr; // the chip switch's Debug line
    std::vector<FirmwareDescriptor> list;
    LoadPairs native;
};

// The chip's list and map; Zorvat1 (20) takes its B0 set for an internal revision of 1 or 2. Empty (no
// line) for a code outside the two classes.
ChipFirmware BuildChipFirmware(int familyCode, std::uint8_t internalRev);

// Applied over the native map of a Xerrin-class chip when the configuration asks for the RS64 command
// processor: the F32 images off, the RS64 images and stacks on.
LoadPairs Rs64Adjustment();

// The chip's TOC image size in bytes; 0 outside the two classes.
std::uint32_t TocBytes(int familyCode);
// Zorvat1's B0 firmware set (TOC and RLC images) is chosen by these internal revisions.
inline bool IsZorvat1B0(int familyCode, std::uint8_t internalRev)
{
    return familyCode == 20 && (internalRev == 1 || internalRev == 2);
}

} // namespace soc
