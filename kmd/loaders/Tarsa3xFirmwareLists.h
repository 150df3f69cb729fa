// Built-in firmware lists, load maps and boot-image sizes of the Tarsa3x chips (family codes 11, 12, 18).
#pragma once

#include "kmd/FirmwareDescriptor.h"

#include <cstdint>
#include <vector>

namespace tarsa3x {

using LoadPairs = std::vector<std::pair<osk_firmware_id, bool>>;

struct ChipFirmware {
    std::vector<FirmwareDescriptor> list;
    LoadPairs native, vf, sriov;
    // Applied over the native map when the configuration asks for the F32 command processor.
    LoadPairs f32;
};

// The chip's list and maps; `revision` chooses between the two Tarsa31 RLC_G images. Empty for a code
// outside 11, 12 and 18.
ChipFirmware BuildChipFirmware(int familyCode, std::uint8_t revision);
// True for the Tarsa31 revisions that take the second RLC_G image.
bool IsSecondRlcVariant(std::uint8_t revision);

// Built-in boot images of a chip, in bytes; 0 where the chip has none.
struct BootImageSizes {
    std::uint32_t toc, sos, sysDrv, keyDbProduction, keyDbNonProduction, splTable;
    std::uint32_t socDrv, intfDrv, dbgDrv, rasDrv;
};
// Null outside 11, 12 and 18.
const BootImageSizes* BootImages(int familyCode);

} // namespace tarsa3x
