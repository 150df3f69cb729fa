// Built-in firmware lists and maps of the KZ300-class accelerators: KZ300 (family code 15), KZ308 (16)
// and KZ350 (17). The two tables (P2S_TABLE 97, REG_ACC_WL 98) have no built-in image: only a file
// named in "firmware.ucfg" gives them content.
#pragma once

#include "kmd/FirmwareDescriptor.h"

#include <vector>

namespace kz300 {

using LoadPairs = std::vector<std::pair<osk_firmware_id, bool>>;

struct ChipFirmware {
    const char* initLine = nullptr;
    std::vector<FirmwareDescriptor> list;
    LoadPairs native, vf, sriov;
};

// Empty (no line) for a code other than 15, 16, 17.
ChipFirmware BuildChipFirmware(int familyCode);

} // namespace kz300
