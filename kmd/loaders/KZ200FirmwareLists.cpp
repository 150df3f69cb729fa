// The KZ200 descriptor list in its build order, its three maps, and the accelerators' boot-image sizes.
#include "kmd/loaders/KZ200FirmwareLists.h"

#include <initializer_list>
#include <map>

namespace kz200 {

namespace {

struct Row {
    const char* engine;
    osk_firmware_id id;
    std::uint32_t dwords;
    const char* version;
    std::uint32_t featureLevel = 0;
    std::uint32_t tableOffset = 0;
    std::uint32_t tableSize = 0;
    std::uint8_t attr0 = 0;
    std::uint8_t jumpTableImage = 0;
    bool checked = false;
    osk_firmware_id sharesImageOf = 0;
};

} // namespace

ChipFirmware BuildChipFirmware(int familyCode)
{
    if (familyCode != 8)
        return {};
    const std::initializer_list<Row> rows = {
        {"SMU", 1, 60608, "0"},
        {"RLC_G", 9, 4288, "#17", 1, 4096, 0, 1},
        {"RLC_V", 19, 3264, "#11", 1, 3072, 0, 1},
        {"SDMA0", 10, 8512, "#8", 0, 8192, 128, 1, 0, true},
        {"SDMA1", 11, 8512, "#8", 0, 8192, 128, 1, 0, true, 10},
        {"SDMA2", 32, 8512, "#8", 0, 8192, 128, 1, 0, true, 10},
        {"SDMA3", 33, 8512, "#8", 0, 8192, 128, 1, 0, true, 10},
        {"SDMA4", 34, 8512, "#8", 0, 8192, 128, 1, 0, true, 10},
        {"MEC", 7, 66792, "#73", 46, 65536, 288, 0, 0, true},
        {"MEC JT1", 5, 288, "#73", 46, 0, 288, 0, 1, true},
        {"MEC1", 8, 66792, "#73", 46, 65536, 288, 0, 0, true, 7},
        {"MEC2 JT1", 6, 288, "#73", 46, 0, 288, 0, 1, true, 5},
        {"JIR", 12, 105504, nullptr, 0, 0, 0, 1},
        {"JIR", 38, 105504, nullptr, 0, 0, 0, 1, 0, false, 12},
        {"RLC_RLSRM", 22, 3518, "#0", 0, 0, 0, 1},
        {"RLC_RLGPM", 21, 448, "#0", 0, 0, 0, 1},
        {"RLC_CNTL", 23, 216, "#0", 0, 0, 0, 1},
        {"MMSCH", 20, 2697, "0", 0, 0, 0, 1},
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
            d = kmd::MakeDescriptor(familyCode, r.engine, r.id, r.dwords, r.version);
        }
        d.secondaryVersion = r.featureLevel;
        d.jumpTableOffset = r.tableOffset;
        d.jumpTableSize = r.tableSize;
        d.flagA = r.attr0;
        d.jumpTableImageFlag = r.jumpTableImage;
        if (r.checked && d.image)
            d.extraWord = kmd::Crc32(d.image, d.sizeDwords * 4);
        images[r.id] = d.image;
        chip.list.push_back(d);
    }
    // Map assignment order: every id once.
    const osk_firmware_id order[] = {1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 32, 33, 34, 35, 36, 37, 12, 38, 21, 22, 23, 25, 26, 27, 28, 29};
    const std::map<osk_firmware_id, bool> native = {{1, true},   {2, false},  {3, false},  {4, false},  {5, true},
                                                    {7, true},   {6, false},  {8, true},   {9, true},   {10, true},
                                                    {11, true},  {32, true},  {33, true},  {34, true},  {35, false},
                                                    {36, false}, {37, false}, {12, true},  {38, true},  {21, true},
                                                    {22, true},  {23, true},  {25, false}, {26, false}, {27, false},
                                                    {28, false}, {29, false}};
    for (osk_firmware_id id : order) {
        chip.native.emplace_back(id, native.at(id));
        chip.vf.emplace_back(id, id == 5 || id == 7 || id == 8);
    }
    for (osk_firmware_id id : {1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 32, 33, 34, 35, 36, 37, 21, 22, 23, 19, 20})
        chip.sriov.emplace_back(id, !(id == 2 || id == 3 || id == 4 || id == 6 || id == 8 || (id >= 35 && id <= 37)));
    return chip;
}

const BootImageSizes* BootImages(int familyCode)
{
    static const BootImageSizes kz200{87168, 83024, 137360, 125072, 3632, 2960, 0, 0, 0, 0};
    static const BootImageSizes kz300{109440, 109440, 70144, 70144, 9136, 7360, 102912, 33280, 29184, 33280};
    static const BootImageSizes kz308{109440, 109440, 70144, 70144, 9728, 7952, 102912, 33280, 29184, 25088};
    static const BootImageSizes kz350{113600, 113600, 70144, 70144, 10320, 6176, 111104, 33280, 16896, 45568};
    switch (familyCode) {
    case 8:
        return &kz200;
    case 15:
        return &kz300;
    case 16:
        return &kz308;
    case 17:
        return &kz350;
    default:
        return nullptr;
    }
}

} // namespace kz200
