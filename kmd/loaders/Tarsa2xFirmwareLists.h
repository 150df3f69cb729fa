// Built-in firmware lists and load maps of the Tarsa2x chips (family codes 3 to 6).
#pragma once

#include "kmd/FirmwareDescriptor.h"

#include <vector>

namespace tarsa2x {

struct ChipFirmware {
    std::vector<FirmwareDescriptor> list;
    std::vector<std::pair<osk_firmware_id, bool>> native, vf, sriov;
};

// The chip's list and maps; empty for a code outside 3..6.
ChipFirmware BuildChipFirmware(int familyCode);

} // namespace tarsa2x
