// The Tarsa2x descriptor lists in their build order and the native, VF and SR-IOV load maps.
#include "kmd/loaders/Tarsa2xFirmwareLists.h"

namespace tarsa2x {

namespace {

struct Row {
    const char* engine;
    osk_firmware_id id;
    std::uint32_t dwords;
    const char* version;
    // Flags of the three maps: 1 load, 0 known, -1 absent.
    int native, vf, sriov;
};

ChipFirmware build(int family, std::initializer_list<Row> rows)
{
    ChipFirmware chip;
    for (const auto& r : rows) {
        if (r.engine)
            chip.list.push_back(kmd::MakeDescriptor(family, r.engine, r.id, r.dwords, r.version));
        if (r.native >= 0)
            chip.native.emplace_back(r.id, r.native == 1);
        if (r.vf >= 0)
            chip.vf.emplace_back(r.id, r.vf == 1);
        if (r.sriov >= 0)
            chip.sriov.emplace_back(r.id, r.sriov == 1);
    }
    return chip;
}

constexpr int X = -1;

} // namespace

ChipFirmware BuildChipFirmware(int familyCode)
{
    switch (familyCode) {
    case 3:
        return build(3, {{"SMU", 1, 60544, "0", 1, 0, 1},
                         {"RLC_G", 9, 6272, "#95", 1, 0, 1},
                         {"RLC_V", 19, 3200, "#40", X, X, 1},
                         {"RLC_P", 27, 2176, "#9", 1, 0, 1},
                         {"SDMA0", 10, 8448, "#83", 1, 1, 1},
                         {"SDMA1", 11, 8448, "#83", 0, X, 0},
                         {"SDMA2", 32, 8448, "#83", 0, X, 0},
                         {"SDMA3", 33, 8448, "#83", 0, X, 0},
                         {"CP CE", 2, 65760, "#37", 1, 1, 1},
                         {"CP PFP", 3, 65792, "#96", 1, 1, 1},
                         {"CP ME", 4, 65792, "#64", 1, 1, 1},
                         {"MEC", 7, 66892, "#112", 1, 1, 1},
                         {"JIR", 12, 142632, nullptr, 1, 1, X},
                         {"JIR", 38, 142632, nullptr, 1, 1, X},
                         {"RLC_RLSRM", 22, 4584, "#0", 1, 0, 1},
                         {"RLC_RLGPM", 21, 384, "#0", 1, 0, 1},
                         {"RLC_CNTL", 23, 148, "#0", 1, 0, 1},
                         {"MMSCH", 20, 2630, "0", X, X, 1},
                         {"RLC_LX6_IRAM", 28, 16512, "0", 1, 0, X},
                         {"RLC_LX6_DRAM", 29, 4224, "0", 1, 0, X},
                         {"MES", 25, 33772, "0", 1, 0, X},
                         {"MES_STACK", 26, 3676, "0", 1, 0, X},
                         {"DFC", 40, 1152, "0", X, X, 1},
                         {"CAP", 41, 176, "0", X, 1, X},
                         {nullptr, 5, 0, nullptr, X, X, 0}});
    case 4:
        return build(4, {{"SMU", 1, 60544, "0", 1, 0, 1},
                         {"RLC_G", 9, 6272, "#74", 1, 0, 1},
                         {"RLC_V", 19, 3200, "#15", X, X, 1},
                         {"RLC_P", 27, 2176, "#9", 1, 0, 1},
                         {"SDMA0", 10, 8448, "#80", 1, 1, 1},
                         {"SDMA1", 11, 8448, "#80", 0, X, 0},
                         {"CP CE", 2, 65760, "#37", 1, 1, 1},
                         {"CP PFP", 3, 65792, "#96", 1, 1, 1},
                         {"CP ME", 4, 65792, "#64", 1, 1, 1},
                         {"MEC", 7, 66892, "#112", 1, 1, 1},
                         {"JIR", 12, 127632, nullptr, 1, 0, X},
                         {"JIR", 38, 127632, nullptr, 0, 0, X},
                         {"RLC_RLSRM", 22, 6090, "#0", 1, 0, 1},
                         {"RLC_RLGPM", 21, 384, "#0", 1, 0, 1},
                         {"RLC_CNTL", 23, 148, "#0", 1, 0, 1},
                         {"MMSCH", 20, 11340, "0", X, X, 1},
                         {"RLC_LX6_IRAM", 28, 16512, "0", 1, 0, X},
                         {"RLC_LX6_DRAM", 29, 4224, "0", 1, 0, X},
                         {"MES", 25, 22168, "0", 0, 0, X},
                         {"MES_STACK", 26, 3508, "0", 0, 0, X},
                         {"DFC", 40, 4608, "0", X, X, 1},
                         {nullptr, 5, 0, nullptr, X, X, 0},
                         {nullptr, 32, 0, nullptr, X, X, 0},
                         {nullptr, 33, 0, nullptr, X, X, 0}});
    case 5:
        return build(5, {{"SMU", 1, 60544, "0", 1, 0, 1},
                         {"RLC_G", 9, 6272, "#86", 1, 0, 1},
                         {"RLC_V", 19, 3200, "#20", X, X, 1},
                         {"RLC_P", 27, 2176, "#9", 1, 0, X},
                         {"SDMA0", 10, 8448, "#76", 1, 1, 1},
                         {"SDMA1", 11, 8448, "#76", 0, X, 0},
                         {"CP CE", 2, 65760, "#37", 1, 1, 0},
                         {"CP PFP", 3, 65792, "#96", 1, 1, 0},
                         {"CP ME", 4, 65792, "#64", 1, 1, 0},
                         {"MEC", 7, 66892, "#112", 1, 1, 0},
                         {"JIR", 12, 127176, nullptr, 1, 1, X},
                         {"JIR", 38, 127176, nullptr, 0, 0, X},
                         {"RLC_RLSRM", 22, 6064, "#0", 1, 0, 1},
                         {"RLC_RLGPM", 21, 384, "#0", 1, 0, 1},
                         {"RLC_CNTL", 23, 148, "#0", 1, 0, 1},
                         {"RLC_LX6_IRAM", 28, 16512, "0", 1, 0, X},
                         {"RLC_LX6_DRAM", 29, 4224, "0", 1, 0, X},
                         {"MES", 25, 22168, "0", 0, 1, X},
                         {"MES_STACK", 26, 3508, "0", 0, 1, X},
                         {nullptr, 5, 0, nullptr, X, 1, 0},
                         {nullptr, 20, 0, nullptr, X, X, 0},
                         {nullptr, 32, 0, nullptr, X, X, 0},
                         {nullptr, 33, 0, nullptr, X, X, 0}});
    case 6:
        return build(6, {{"SMU", 1, 60544, "0", 1, 0, 1},
                         {"RLC_G", 9, 6272, "#36", 1, 0, 1},
                         {"RLC_P", 27, 2176, "#1", 1, 0, X},
                         {"SDMA0", 10, 8448, "#34", 1, 1, 1},
                         {"SDMA1", 11, 8448, "#34", 0, X, 0},
                         {"CP CE", 2, 65760, "#37", 1, 1, 0},
                         {"CP PFP", 3, 65792, "#96", 1, 1, 0},
                         {"CP ME", 4, 65792, "#64", 1, 1, 0},
                         {"MEC", 7, 66892, "#112", 1, 1, 0},
                         {"JIR", 12, 131632, nullptr, 1, 1, X},
                         {"JIR", 38, 131632, nullptr, 0, 0, X},
                         {"RLC_RLSRM", 22, 4598, "#0", 1, 0, 1},
                         {"RLC_RLGPM", 21, 384, "#0", 1, 0, 1},
                         {"RLC_CNTL", 23, 148, "#0", 1, 0, 1},
                         {"RLC_LX6_IRAM", 28, 16512, "0", 1, 0, X},
                         {"RLC_LX6_DRAM", 29, 4224, "0", 1, 0, X},
                         {nullptr, 5, 0, nullptr, X, 1, 0},
                         {nullptr, 19, 0, nullptr, X, X, 1},
                         {nullptr, 20, 0, nullptr, X, X, 0},
                         {nullptr, 25, 0, nullptr, 0, 1, X},
                         {nullptr, 26, 0, nullptr, 0, 1, X},
                         {nullptr, 32, 0, nullptr, X, X, 0},
                         {nullptr, 33, 0, nullptr, X, X, 0}});
    default:
        return {};
    }
}

} // namespace tarsa2x
