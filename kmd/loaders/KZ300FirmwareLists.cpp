// The KZ300-class descriptor lists in their build order and their native, VF and SR-IOV maps.
#include "kmd/loaders/KZ300FirmwareLists.h"

namespace kz300 {

namespace {

struct Chip {
    const char* line;
    const char *rlc, *sdma, *mec;
    std::uint32_t mecDwords, mecLevel, srmDwords, rlcvDwords;
    const char* rlcv;
    std::uint32_t mmschDwords, jirDwords;
    bool jir, jir1;
};

FirmwareDescriptor descriptor(int family, const char* engine, osk_firmware_id id, std::uint32_t dwords,
                              const char* version, const std::uint8_t* shared = nullptr)
{
    FirmwareDescriptor d;
    if (shared || dwords == 0) {
        d.engineName = engine;
        d.firmwareId = id;
        d.sizeDwords = dwords;
        d.versionText = version;
        d.image = shared;
        return d;
    }
    return kmd::MakeDescriptor(family, engine, id, dwords, version);
}

ChipFirmware build(int family, const Chip& c)
{
    ChipFirmware chip;
    chip.initLine = c.line;
    auto& l = chip.list;
    auto push = [&](FirmwareDescriptor d, std::uint32_t level, std::uint32_t offset, std::uint32_t size,
                    std::uint8_t attr0, bool checked, std::uint8_t attr2 = 0) {
        d.secondaryVersion = level;
        d.jumpTableOffset = offset;
        d.jumpTableSize = size;
        d.flagA = attr0;
        d.jumpTableImageFlag = attr2;
        if (checked && d.image)
            d.extraWord = kmd::Crc32(d.image, d.sizeDwords * 4);
        l.push_back(d);
        return l.back().image;
    };
    push(descriptor(family, "RLC_G", 9, 6336, c.rlc), 1, 6144, 0, 1, false);
    const std::uint8_t* sdma = push(descriptor(family, "SDMA0", 10, 8512, c.sdma), 0, 8192, 128, 1, true);
    push(descriptor(family, "SDMA1", 11, 8512, c.sdma, sdma), 0, 8192, 128, 1, true);
    push(descriptor(family, "SDMA2", 32, 8512, c.sdma, sdma), 0, 8192, 128, 1, true);
    push(descriptor(family, "SDMA3", 33, 8512, c.sdma, sdma), 0, 8192, 128, 1, true);
    push(descriptor(family, "MEC", 7, c.mecDwords, c.mec), c.mecLevel, 65536, 288, 0, true);
    push(descriptor(family, "MEC JT1", 5, 288, c.mec), c.mecLevel, 0, 288, 0, true, 1);
    if (c.jir1) {
        const std::uint8_t* jir = push(descriptor(family, "JIR", 12, c.jirDwords, nullptr), 0, 0, 0, 1, false);
        push(descriptor(family, "JIR", 38, c.jirDwords, nullptr, jir), 0, 0, 0, 1, false);
    }
    push(descriptor(family, "RLC_RLSRM", 22, c.srmDwords, "#0"), 0, 0, 0, 1, false);
    push(descriptor(family, "RLC_RLGPM", 21, 448, "#0"), 0, 0, 0, 1, false);
    push(descriptor(family, "RLC_CNTL", 23, 208, "#0"), 0, 0, 0, 1, false);
    push(descriptor(family, "RLC_V", 19, c.rlcvDwords, c.rlcv), 1, 3072, 0, 1, false);
    push(descriptor(family, "MMSCH", 20, c.mmschDwords, "0"), 0, 0, 0, 1, false);
    push(descriptor(family, "P2S_TABLE", 97, 0, "0"), 0, 0, 0, 0, false);
    push(descriptor(family, "REG_ACC_WL", 98, 0, "0"), 0, 0, 0, 0, false);
    if (c.jir && !c.jir1)
        push(descriptor(family, "JIR", 12, c.jirDwords, nullptr), 0, 0, 0, 1, false);

    for (osk_firmware_id id : {5, 7, 9, 10, 11, 32, 33, 21, 22, 23, 19, 20})
        chip.sriov.emplace_back(id, true);
    chip.vf = {{5, true}, {7, true}};
    for (osk_firmware_id id : {5, 7, 9, 10, 11, 32, 33, 21, 22, 23, 97, 98})
        chip.native.emplace_back(id, true);
    if (family == 17)
        chip.native.emplace_back(12, false);
    return chip;
}

} // namespace

ChipFirmware BuildChipFirmware(int familyCode)
{
    switch (familyCode) {
    case 15:
        return build(15, {" KZ300: Initializing A0 microcodes ", "#65", "#24", "#178", 66832, 50, 1376, 3264, "#26", 3332,
                          94924, true, true});
    case 16:
        return build(16, {" KZ308: Initializing A0 microcodes ", "#64", "#24", "#166", 66832, 50, 2548, 3392, "#26", 3404,
                          0, false, false});
    case 17:
        return build(17, {" KZ350: Initializing A0 microcodes ", "#37", "#11", "#15", 66948, 49, 1376, 3264, "#7", 3580,
                          109524, true, false});
    default:
        return {};
    }
}

} // namespace kz300
