// The Tarsa48 and Tarsa44 descriptor lists in their build order, the default map and the F32 override.
#include "kmd/loaders/Tarsa4xFirmwareLists.h"

#include <initializer_list>
#include <map>

namespace tarsa4x {

namespace {

enum Start { None, Rs64, Mes };

struct Row {
    const char* engine;
    osk_firmware_id id;
    std::uint32_t dwords;
    const char* version;
    std::uint32_t secondary = 0;
    std::uint32_t tableOffset = 0;
    std::uint8_t flagA = 0;
    Start start = None;
    osk_firmware_id sharesImageOf = 0;
};

ChipFirmware build(int family, bool tarsa44)
{
    const std::initializer_list<Row> rows = {
        {"SMU", 1, 81792, "0"},
        {"IMU_LX7_IRAM", 42, 16512, "0"},
        {"IMU_LX7_DRAM", 43, 16512, "0"},
        {"RLC_G", 9, 6272, tarsa44 ? "#12444000" : "#12484000", 1000, 6144, 1},
        {"SDMA0", 44, tarsa44 ? 11392u : 11520u, tarsa44 ? "6821974" : "7289670", 0, 0, 1},
        {"RS64 PFP", 57, 22476, "2840", 29, 0, 0, Rs64},
        {"RS64 ME", 58, 40048, "2780", 29, 0, 0, Rs64},
        {"RS64 MEC", 59, 46264, "3060", 29, 0, 0, Rs64},
        {"RS64 PFP P0 STACK", 60, 16592, "2840", 29},
        {"RS64 PFP P1 STACK", 61, 16592, "2840", 29, 0, 0, None, 60},
        {"RS64 ME P0 STACK", 62, 16548, "2780", 29},
        {"RS64 ME P1 STACK", 63, 16548, "2780", 29, 0, 0, None, 62},
        {"RS64 MEC P0 STACK", 64, 16520, "3060", 29},
        {"RS64 MEC P1 STACK", 65, 16520, "3060", 29, 0, 0, None, 64},
        {"RS64 MEC P2 STACK", 66, 16520, "3060", 29, 0, 0, None, 64},
        {"RS64 MEC P3 STACK", 67, 16520, "3060", 29, 0, 0, None, 64},
        {"RLC_RLSRM", 22, tarsa44 ? 5868u : 5904u, "#0", 0, 0, 1},
        {"RLC_RLGPM", 21, 640, "#0", 0, 0, 1},
        {"RLC_LX6_IRAM", 28, 16512, "0"},
        {"RLC_LX6_DRAM", 29, 8320, "0"},
        {"MES", 25, 31756, "0", 0, 0, 0, Mes},
        {"MES_STACK", 26, 16512, "0"},
        {"MES_KIQ", 52, tarsa44 ? 20596u : 20628u, "0", 0, 0, 0, Mes},
        {"MES_KIQ_STACK", 53, 20480, "0"},
    };
    ChipFirmware chip;
    std::map<osk_firmware_id, const std::uint8_t*> images;
    for (const auto& r : rows) {
        FirmwareDescriptor d;
        if (r.sharesImageOf) {
            d.sizeDwords = r.dwords;
            d.versionText = r.version;
            d.engineName = r.engine;
            d.firmwareId = r.id;
            d.image = images[r.sharesImageOf];
        } else {
            d = kmd::MakeDescriptor(family, r.engine, r.id, r.dwords, r.version);
        }
        d.secondaryVersion = r.secondary;
        d.jumpTableOffset = r.tableOffset;
        d.flagA = r.flagA;
        if (r.start == Rs64) {
            d.startAddressHi = 0x70000;
            d.startAddressLo = 0x3000;
        } else if (r.start == Mes) {
            d.startAddressHi = 0xFFFFFFFF;
            d.startAddressLo = 0xF0005000;
        }
        images[r.id] = d.image;
        chip.list.push_back(d);
    }
    for (osk_firmware_id id : {1, 42, 43, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 9, 28, 29, 21, 22, 44, 25, 26, 52, 53})
        chip.native.emplace_back(id, true);
    for (osk_firmware_id id : {27, 19, 12, 38, 23, 54, 55})
        chip.native.emplace_back(id, false);
    for (osk_firmware_id id : {3, 4, 7})
        chip.f32.emplace_back(id, true);
    for (osk_firmware_id id = 57; id <= 67; ++id)
        chip.f32.emplace_back(id, false);
    return chip;
}

} // namespace

ChipFirmware BuildChipFirmware(int familyCode)
{
    if (familyCode != 21 && familyCode != 22)
        return {};
    return build(familyCode, familyCode == 22);
}

} // namespace tarsa4x
