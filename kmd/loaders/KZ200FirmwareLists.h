// Built-in firmware of the KZ200 accelerator (family code 8): its descriptor list, its native, VF and
// SR-IOV maps, and the boot images of the accelerator families' load helper (codes 8, 15, 16, 17).
#pragma once

#include "kmd/FirmwareDescriptor.h"

#include <cstdint>
#include <vector>

namespace kz200 {

using LoadPairs = std::vector<std::pair<osk_firmware_id, bool>>;

struct ChipFirmware {
    std::vector<FirmwareDescriptor> list;
    LoadPairs native, vf, sriov;
};

// Empty for a code other than 8.
ChipFirmware BuildChipFirmware(int familyCode);

// Sizes in bytes of an accelerator's boot images (0: the family has none).
struct BootImageSizes {
    std::uint32_t sos, sosAlternate, sysDrv, sysDrvAlternate, keyDbProduction, keyDbNonProduction;
    std::uint32_t socDrv, intfDrv, rasDrv, hadDrv;
};
// Null for a code other than 8, 15, 16, 17.
const BootImageSizes* BootImages(int familyCode);

} // namespace kz200
