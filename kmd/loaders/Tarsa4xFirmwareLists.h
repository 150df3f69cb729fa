// Built-in firmware lists, default load maps and boot-image sizes of the Tarsa4x chips (family codes 21
// and 22). The family has no built-in VF or SR-IOV map.
#pragma once

#include "kmd/FirmwareDescriptor.h"

#include <cstdint>
#include <vector>

namespace tarsa4x {

using LoadPairs = std::vector<std::pair<osk_firmware_id, bool>>;

struct ChipFirmware {
    std::vector<FirmwareDescriptor> list;
    LoadPairs native;
    // Applied over the native map when the configuration asks for the F32 command processor.
    LoadPairs f32;
};

// Empty for a code other than 21 and 22.
ChipFirmware BuildChipFirmware(int familyCode);

// Boot images (bytes), the same sizes on both chips; each chip has its own images.
constexpr std::uint32_t kTocBytes = 2304, kSosBytes = 125472, kSysDrvBytes = 78272;
constexpr std::uint32_t kKeyDbProductionBytes = 6816, kKeyDbNonProductionBytes = 5552, kSplBytes = 832;
constexpr std::uint32_t kSocDrvBytes = 103792, kIntfDrvBytes = 37280, kHadDrvBytes = 53344, kIpKeyMgrDrvBytes = 12848;
// The power-play table images of the override, numbered 1 to 12.
constexpr std::uint32_t kPpTableBytes = 0x18E0;

} // namespace tarsa4x
