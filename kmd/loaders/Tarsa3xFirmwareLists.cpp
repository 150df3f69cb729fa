// The Tarsa31, Tarsa33 and Tarsa32 descriptor lists in their build order, their native, VF, SR-IOV and
// F32 load maps, and the sizes of their boot images.
#include "kmd/loaders/Tarsa3xFirmwareLists.h"

#include <initializer_list>
#include <map>

namespace tarsa3x {

namespace {

enum Start { None, Rs64, Mes };

struct Row {
    const char* engine;
    osk_firmware_id id;
    std::uint32_t dwords;
    const char* version;
    std::uint32_t secondary = 0;
    std::uint32_t tableOffset = 0, tableSize = 0;
    std::uint8_t flagA = 0;
    Start start = None;
    osk_firmware_id sharesImageOf = 0; // several descriptors point at one image
};

// Program-counter start addresses (high word, low word) of the RS64 and MES images.
constexpr std::uint32_t kRs64Hi = 0x70000, kRs64Lo = 0x3000;
constexpr std::uint32_t kMesHi = 0xFFFFFFFF, kMesLo = 0xF0005000;

void append(int family, std::vector<FirmwareDescriptor>& list, std::initializer_list<Row> rows)
{
    std::map<osk_firmware_id, const std::uint8_t*> images;
    for (const auto& d : list)
        images[d.firmwareId] = d.image;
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
        d.jumpTableSize = r.tableSize;
        d.flagA = r.flagA;
        if (r.start == Rs64) {
            d.startAddressHi = kRs64Hi;
            d.startAddressLo = kRs64Lo;
        } else if (r.start == Mes) {
            d.startAddressHi = kMesHi;
            d.startAddressLo = kMesLo;
        }
        images[r.id] = d.image;
        list.push_back(d);
    }
}

// Flag 1 for the first ids, 0 for the second, in that order.
LoadPairs pairs(std::initializer_list<osk_firmware_id> on, std::initializer_list<osk_firmware_id> off = {})
{
    LoadPairs p;
    for (auto id : on)
        p.emplace_back(id, true);
    for (auto id : off)
        p.emplace_back(id, false);
    return p;
}

const std::initializer_list<osk_firmware_id> kRs64 = {57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67};

LoadPairs f32Override()
{
    return pairs({3, 4, 7}, kRs64);
}

// Versions that differ between the Tarsa33 and Tarsa32 rows of the shared first part of their lists.
struct SharedVersions {
    const char *rlcG, *rlcV, *rlcP, *sdmaCtx, *sdmaCtl, *pfp, *me, *mec;
    std::uint32_t mecDwords, f32Level, rs64MeDwords;
};

void appendTarsa3Common(int family, std::vector<FirmwareDescriptor>& list, const SharedVersions& v)
{
    append(family, list,
           {{"SMU", 1, 65408, "0"},
            {"IMU_LX7_IRAM", 42, 16512, "0"},
            {"IMU_LX7_DRAM", 43, 16512, "0"},
            {"RLC_G", 9, 6272, v.rlcG, 1, 6144, 0, 1},
            {"RLC_V", 19, 3200, v.rlcV, 1, 3072, 0, 1},
            {"RLC_P", 27, 2176, v.rlcP, 1, 2048, 0, 1},
            {"SDMA_CTX", 44, 4352, v.sdmaCtx, 0, 4096, 128, 1},
            {"SDMA_CTL", 45, 4224, v.sdmaCtl, 0, 4096, 0, 1},
            {"CP PFP", 3, 65792, v.pfp, v.f32Level, 65536, 32},
            {"CP ME", 4, 65792, v.me, v.f32Level, 65536, 32},
            {"MEC", 7, v.mecDwords, v.mec, v.f32Level, 65536, 96},
            {"RS64 PFP", 57, 22740, "2530", 29, 0, 0, 0, Rs64},
            {"RS64 ME", 58, v.rs64MeDwords, "2390", 29, 0, 0, 0, Rs64},
            {"RS64 MEC", 59, 66752, "2600", 29, 0, 0, 0, Rs64},
            {"RS64 PFP P0 STACK", 60, 2392, "2530", 29},
            {"RS64 PFP P1 STACK", 61, 2392, "2530", 29, 0, 0, 0, None, 60},
            {"RS64 ME P0 STACK", 62, 2464, "2390", 29},
            {"RS64 ME P1 STACK", 63, 2464, "2390", 29, 0, 0, 0, None, 62},
            {"RS64 MEC P0 STACK", 64, 1364, "2600", 29},
            {"RS64 MEC P1 STACK", 65, 1364, "2600", 29, 0, 0, 0, None, 64},
            {"RS64 MEC P2 STACK", 66, 1364, "2600", 29, 0, 0, 0, None, 64},
            {"RS64 MEC P3 STACK", 67, 1364, "2600", 29, 0, 0, 0, None, 64}});
}

ChipFirmware tarsa31(std::uint8_t revision)
{
    ChipFirmware chip;
    append(11, chip.list,
           {{"SMU", 1, 65408, "0"},
            {"IMU_LX7_IRAM", 42, 16512, "0"},
            {"IMU_LX7_DRAM", 43, 16512, "0"},
            {"RLC_V", 19, 3200, "#34", 1, 3072, 0, 1},
            {"RLC_P", 27, 2176, "#25", 1, 2048, 0, 1},
            {"SDMA_CTX", 44, 4352, "#20", 0, 4096, 128, 1},
            {"SDMA_CTL", 45, 4224, "#24", 0, 4096, 0, 1},
            {"CP PFP", 3, 65792, "#86", 29, 65536, 128},
            {"CP ME", 4, 65792, "#92", 29, 65536, 128},
            {"MEC", 7, 66688, "#58", 29, 65536, 96},
            {"RS64 PFP", 57, 22740, "2530", 29, 0, 0, 0, Rs64},
            {"RS64 ME", 58, 43748, "2390", 29, 0, 0, 0, Rs64},
            {"RS64 MEC", 59, 66752, "2600", 29, 0, 0, 0, Rs64},
            {"RS64 PFP P0 STACK", 60, 2392, "2530", 29},
            {"RS64 PFP P1 STACK", 61, 2392, "2530", 29, 0, 0, 0, None, 60},
            {"RS64 ME P0 STACK", 62, 2464, "2390", 29},
            {"RS64 ME P1 STACK", 63, 2464, "2390", 29, 0, 0, 0, None, 62},
            {"RS64 MEC P0 STACK", 64, 1364, "2600", 29},
            {"RS64 MEC P1 STACK", 65, 1364, "2600", 29, 0, 0, 0, None, 64},
            {"RS64 MEC P2 STACK", 66, 1364, "2600", 29, 0, 0, 0, None, 64},
            {"RS64 MEC P3 STACK", 67, 1364, "2600", 29, 0, 0, 0, None, 64},
            {"JIR", 12, 98976, nullptr, 0, 0, 0, 1},
            {"JIR", 38, 98976, nullptr, 0, 0, 0, 1, None, 12},
            {"RLC_RLSRM", 22, 9160, "#0", 0, 0, 0, 1},
            {"RLC_RLGPM", 21, 640, "#0", 0, 0, 0, 1},
            {"RLC_LX6_IRAM", 28, 16512, "0"},
            {"RLC_LX6_DRAM", 29, 8320, "0"},
            {"MES", 25, 31324, "0", 0, 0, 0, 0, Mes},
            {"MES_STACK", 26, 16512, "0"},
            {"MES_KIQ", 52, 21688, "0", 0, 0, 0, 0, Mes},
            {"MES_KIQ_STACK", 53, 20480, "0"},
            {"UMSCH_UCODE", 55, 23156, "0"},
            {"UMSCH_DATA", 54, 5352, "0"}});
    // One RLC_G image of two, by revision; the second has its own bytes.
    FirmwareDescriptor rlc;
    if (IsSecondRlcVariant(revision)) {
        rlc = kmd::MakeDescriptor(11, "RLC_G", 9, 6272, "#13");
        rlc.image = kmd::BuiltInImage(11, kmd::ImageKind::MicroEngine, 0x109, 6272 * 4, "RLC_G");
    } else {
        rlc = kmd::MakeDescriptor(11, "RLC_G", 9, 6272, "#128");
    }
    rlc.secondaryVersion = 1;
    rlc.jumpTableOffset = 6144;
    rlc.flagA = 1;
    chip.list.push_back(rlc);
    chip.native = pairs({1, 42, 43, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 9, 27, 19, 28, 29, 21, 22, 44, 45},
                        {12, 38, 23});
    for (auto id : {25, 26, 52, 53, 54, 55})
        chip.native.emplace_back(id, true);
    chip.vf = pairs({2, 3, 4, 7, 10, 12, 38}, {1, 9, 21, 22, 23, 25, 26, 27, 28, 29, 42, 43});
    chip.sriov = pairs({1, 2, 3, 4, 7, 9, 10, 21, 22, 23, 19, 20, 42, 43}, {5, 11, 32, 33});
    chip.f32 = f32Override();
    return chip;
}

ChipFirmware tarsa33()
{
    ChipFirmware chip;
    appendTarsa3Common(12, chip.list, {"#97", "#21", "#22", "#18", "#21", "#86", "#92", "#58", 66688, 29, 43744});
    append(12, chip.list,
           {{"JIR", 12, 98976, nullptr, 0, 0, 0, 1},
            {"RLC_RLSRM", 22, 7528, "#0", 0, 0, 0, 1},
            {"RLC_RLGPM", 21, 640, "#0", 0, 0, 0, 1},
            {"RLC_LX6_IRAM", 28, 16512, "0"},
            {"RLC_LX6_DRAM", 29, 8320, "0"},
            {"MES", 25, 31324, "0", 0, 0, 0, 0, Mes},
            {"MES_STACK", 26, 16512, "0"},
            {"MES_KIQ", 52, 21768, "0", 0, 0, 0, 0, Mes},
            {"MES_KIQ_STACK", 53, 20480, "0"},
            {"UMSCH_UCODE", 55, 23156, "0"},
            {"UMSCH_DATA", 54, 5352, "0"}});
    chip.native = pairs({1, 9, 19, 21, 22, 25, 26, 27, 28, 29, 42, 43, 44, 45, 52, 53, 54, 55}, {12, 23, 38});
    for (auto id : kRs64)
        chip.native.emplace_back(id, true);
    chip.vf = pairs({2, 3, 4, 7, 10, 12, 38}, {1, 9, 21, 22, 23, 25, 26, 27, 28, 29, 42, 43});
    chip.sriov = pairs({1, 2, 3, 4, 7, 9, 10, 19, 20, 21, 22, 23, 42, 43}, {5, 11, 32, 33});
    chip.f32 = f32Override();
    return chip;
}

ChipFirmware tarsa32()
{
    ChipFirmware chip;
    appendTarsa3Common(18, chip.list, {"#100", "#50", "#23", "#23", "#27", "#92", "#93", "#60", 66888, 30, 43748});
    append(18, chip.list,
           {{"JIR", 12, 99008, nullptr, 0, 0, 0, 1},
            {"JIR1", 38, 99008, nullptr, 0, 0, 0, 1, None, 12},
            {"RLC_RLSRM", 22, 7592, "#0", 0, 0, 0, 1},
            {"RLC_RLGPM", 21, 640, "#0", 0, 0, 0, 1},
            {"MMSCH", 20, 12640, "0", 0, 0, 0, 1},
            {"RLC_LX6_IRAM", 28, 16512, "0"},
            {"RLC_LX6_DRAM", 29, 8320, "0"},
            {"MES", 25, 31480, "0", 0, 0, 0, 0, Mes},
            {"MES_STACK", 26, 16512, "0"},
            {"MES_KIQ", 52, 21720, "0", 0, 0, 0, 0, Mes},
            {"MES_KIQ_STACK", 53, 20480, "0"},
            {"UMSCH_UCODE", 55, 23156, "0"},
            {"UMSCH_DATA", 54, 5352, "0"},
            {"RLC_LX7_IRAM", 68, 16512, "0"},
            {"RLC_LX7_DRAM", 69, 8320, "0"}});
    chip.native = pairs({1, 9, 19, 21, 22, 25, 26, 27, 28, 29, 42, 43, 44, 45, 52, 53}, {12, 20, 23, 38, 54, 55, 68, 69});
    for (auto id : kRs64)
        chip.native.emplace_back(id, true);
    chip.vf = pairs({25, 26, 52, 53});
    for (auto id : kRs64)
        chip.vf.emplace_back(id, true);
    chip.sriov = pairs({1, 9, 19, 20, 21, 22, 25, 26, 27, 28, 29, 42, 43, 44, 45, 52, 53}, {12, 23, 38, 54, 55});
    for (auto id : kRs64)
        chip.sriov.emplace_back(id, true);
    chip.sriov.emplace_back(68, true);
    chip.sriov.emplace_back(69, true);
    chip.f32 = f32Override();
    return chip;
}

constexpr BootImageSizes kTarsa31{2304, 99200, 157584, 5888, 5216, 672, 0, 0, 0, 0};
constexpr BootImageSizes kTarsa33{2304, 99184, 141200, 4880, 4208, 672, 0, 0, 0, 0};
constexpr BootImageSizes kTarsa32{2304, 109216, 61696, 7488, 6224, 0, 94464, 33024, 28928, 16640};

} // namespace

bool IsSecondRlcVariant(std::uint8_t revision)
{
    return revision == 0xCE || revision == 0xCF || revision == 0xD6 || revision == 0xD8;
}

ChipFirmware BuildChipFirmware(int familyCode, std::uint8_t revision)
{
    switch (familyCode) {
    case 11:
        return tarsa31(revision);
    case 12:
        return tarsa33();
    case 18:
        return tarsa32();
    default:
        return {};
    }
}

const BootImageSizes* BootImages(int familyCode)
{
    switch (familyCode) {
    case 11:
        return &kTarsa31;
    case 12:
        return &kTarsa33;
    case 18:
        return &kTarsa32;
    default:
        return nullptr;
    }
}

} // namespace tarsa3x
