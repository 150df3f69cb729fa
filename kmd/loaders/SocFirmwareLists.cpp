// The SoC descriptor lists in their build order and their default maps.
#include "kmd/loaders/SocFirmwareLists.h"

#include <initializer_list>
#include <map>

namespace soc {

namespace {

struct Row {
    const char* engine;
    osk_firmware_id id;
    std::uint32_t dwords;
    const char* version;
    std::uint32_t featureLevel = 0; // the descriptor's secondary version
    std::uint32_t tableOffset = 0;
    std::uint32_t tableSize = 0;
    std::uint8_t attr0 = 0;
    bool checked = false; // the image carries a check value
    osk_firmware_id sharesImageOf = 0;
};

constexpr std::uint32_t kRs64StartHi = 0x00070000, kRs64StartLo = 0x00003000;
constexpr std::uint32_t kMesStartHi = 0xFFFFFFFF, kMesStartLo = 0xF0005000;

// Builds the descriptors of `rows` for `family` and appends them to `list`. `imageKey` is or-ed into the
// provider's id, so that a chip's second firmware set has bytes of its own.
void append(std::vector<FirmwareDescriptor>& list, int family, int imageKey, std::initializer_list<Row> rows)
{
    std::map<osk_firmware_id, const std::uint8_t*> images;
    for (const auto& r : rows) {
        FirmwareDescriptor d;
        d.engineName = r.engine;
        d.firmwareId = r.id;
        if (r.dwords != 0) {
            d.sizeDwords = r.dwords;
            d.versionText = r.version;
            if (r.sharesImageOf)
                d.image = images[r.sharesImageOf];
            else
                d.image = kmd::BuiltInImage(family, kmd::ImageKind::MicroEngine,
                                            static_cast<std::uint32_t>(r.id) | static_cast<std::uint32_t>(imageKey),
                                            r.dwords * 4, r.engine);
        }
        d.secondaryVersion = r.featureLevel;
        d.jumpTableOffset = r.tableOffset;
        d.jumpTableSize = r.tableSize;
        d.flagA = r.attr0;
        if (r.checked && d.image)
            d.extraWord = kmd::Crc32(d.image, d.sizeDwords * 4);
        if (r.id >= 57 && r.id <= 59) {
            d.startAddressHi = kRs64StartHi;
            d.startAddressLo = kRs64StartLo;
        } else if (r.id == 25 || r.id == 52) {
            d.startAddressHi = kMesStartHi;
            d.startAddressLo = kMesStartLo;
        }
        images[r.id] = d.image;
        list.push_back(d);
    }
}

// ---- Tolmira class ----

struct TolmiraChip {
    const char *rlc, *sdma, *ce, *pfp, *me, *mec;
    std::uint32_t cpLevel, mecDwords, jirDwords, srmDwords;
    bool isp;
    bool jirLoaded;
};

ChipFirmware tolmiraClass(int family, const char* line, const TolmiraChip& c)
{
    ChipFirmware chip;
    chip.initLine = line;
    append(chip.list, family, 0,
           {{"RLC_G", 9, 6272, c.rlc, 1, 6144, 0, 1},
            {"SDMA0", 10, 8448, c.sdma, 0, 8192, 128, 1, true},
            {"CP CE", 2, 65760, c.ce, c.cpLevel, 65536, 24, 0, true},
            {"CP PFP", 3, 65792, c.pfp, c.cpLevel, 65536, 32, 0, true},
            {"CP ME", 4, 65792, c.me, c.cpLevel, 65536, 32, 0, true},
            {"MEC", 7, c.mecDwords, c.mec, c.cpLevel, 65536, 224, 0, true},
            {"JIR", 12, c.jirDwords, nullptr, 0, 0, 0, 1}});
    if (c.isp)
        append(chip.list, family, 0, {{"ISP", 15, 311827, nullptr, 0, 0, 0, 1}});
    append(chip.list, family, 0,
           {{"RLC_RLSRM", 22, c.srmDwords, "#0", 0, 0, 0, 1},
            {"RLC_RLGPM", 21, 384, "#0", 0, 0, 0, 1},
            {"RLC_CNTL", 23, 148, "#0", 0, 0, 0, 1},
            {"RLC_LX6_IRAM", 28, 16512, "0"},
            {"RLC_LX6_DRAM", 29, 16512, "0"}});
    chip.native = {{1, false},  {2, true},  {3, true},  {4, true},  {7, true},   {9, true},   {10, true},
                   {11, false}, {32, false}, {33, false}, {12, c.jirLoaded}, {38, false}, {15, false}, {21, true},
                   {22, true},  {23, true},  {25, false}, {26, false}, {27, false}, {28, true},  {29, true}};
    return chip;
}

ChipFirmware tolmira()
{
    ChipFirmware chip;
    chip.initLine = " Tolmira: Initializing A0 microcodes ";
    append(chip.list, 7, 0,
           {{"RLC_G", 9, 6272, "#100", 1, 6144, 0, 1},
            {"RLC_P", 27, 2176, "#9", 1, 2048, 0, 1},
            {"SDMA0", 10, 8448, "#70", 0, 8192, 128, 1, true},
            {"CP CE", 2, 65760, "#37", 44, 65536, 24, 0, true},
            {"CP PFP", 3, 65792, "#108", 44, 65536, 32, 0, true},
            {"CP ME", 4, 65792, "#64", 44, 65536, 32, 0, true},
            {"MEC", 7, 66752, "#129", 44, 65536, 224, 0, true},
            {"JIR", 12, 127176, nullptr, 0, 0, 0, 1},
            {"ISP", 15, 311827, nullptr, 0, 0, 0, 1},
            {"RLC_RLSRM", 22, 4474, "#0", 0, 0, 0, 1},
            {"RLC_RLGPM", 21, 384, "#0", 0, 0, 0, 1},
            {"RLC_CNTL", 23, 148, "#0", 0, 0, 0, 1},
            {"RLC_LX6_IRAM", 28, 16512, "0"},
            {"RLC_LX6_DRAM", 29, 4224, "0"}});
    chip.native = {{1, false}, {2, true},   {3, true},   {4, true},  {7, true},  {9, true},   {10, true},
                   {11, false}, {32, false}, {33, false}, {12, false}, {38, false}, {15, false}, {21, true},
                   {22, true},  {23, true},  {25, false}, {26, false}, {27, true},  {28, true},  {29, true}};
    return chip;
}

// ---- Xerrin class ----

struct XerrinChip {
    const char *rlc, *sdmaCtx, *sdmaCtl, *pfp, *me, *mec, *rlcp;
    std::uint32_t mecDwords, srmDwords, mesDwords, kiqDwords;
    const char *vpeCtx = nullptr, *vpeCtl = nullptr;
};

void xerrinRlcG(std::vector<FirmwareDescriptor>& list, int family, const XerrinChip& c)
{
    append(list, family, 0, {{"RLC_G", 9, 6272, c.rlc, 1, 6144, 0, 1}});
}
void xerrinSdma(std::vector<FirmwareDescriptor>& list, int family, const XerrinChip& c)
{
    append(list, family, 0,
           {{"SDMA_CTX", 44, 4352, c.sdmaCtx, 0, 4096, 128, 1, true},
            {"SDMA_CTL", 45, 4352, c.sdmaCtl, 0, 4096, 0, 1, true}});
}
void xerrinF32(std::vector<FirmwareDescriptor>& list, int family, const XerrinChip& c)
{
    append(list, family, 0,
           {{"CP PFP", 3, 65792, c.pfp, 35, 65536, 32, 0, true},
            {"CP ME", 4, 65792, c.me, 35, 65536, 32, 0, true},
            {"MEC", 7, c.mecDwords, c.mec, 35, 65536, 224, 0, true}});
}
void xerrinRs64(std::vector<FirmwareDescriptor>& list, int family)
{
    append(list, family, 0,
           {{"RS64 PFP", 57, 14444, "379", 29},
            {"RS64 ME", 58, 9736, "366", 29},
            {"RS64 MEC", 59, 66888, "379", 29},
            {"RS64 PFP P0 STACK", 60, 1720, "379", 29},
            {"RS64 PFP P1 STACK", 61, 1720, "379", 29, 0, 0, 0, false, 60},
            {"RS64 ME P0 STACK", 62, 1408, "366", 29},
            {"RS64 ME P1 STACK", 63, 1408, "366", 29, 0, 0, 0, false, 62},
            {"RS64 MEC P0 STACK", 64, 2216, "379", 29},
            {"RS64 MEC P1 STACK", 65, 2216, "379", 29, 0, 0, 0, false, 64},
            {"RS64 MEC P2 STACK", 66, 2216, "379", 29, 0, 0, 0, false, 64},
            {"RS64 MEC P3 STACK", 67, 2216, "379", 29, 0, 0, 0, false, 64}});
}
void xerrinJir(std::vector<FirmwareDescriptor>& list, int family)
{
    append(list, family, 0, {{"JIR", 12, 127176, nullptr, 0, 0, 0, 1}});
}
void xerrinRestoreLists(std::vector<FirmwareDescriptor>& list, int family, int key, std::uint32_t srmDwords)
{
    append(list, family, key, {{"RLC_RLSRM", 22, srmDwords, "#0", 0, 0, 0, 1}, {"RLC_RLGPM", 21, 640, "#0", 0, 0, 0, 1}});
}
void xerrinLx6(std::vector<FirmwareDescriptor>& list, int family, int key)
{
    append(list, family, key, {{"RLC_LX6_IRAM", 28, 16512, "0"}, {"RLC_LX6_DRAM", 29, 8320, "0"}});
}
void xerrinImu(std::vector<FirmwareDescriptor>& list, int family)
{
    append(list, family, 0, {{"IMU_LX7_IRAM", 42, 16512, "0"}, {"IMU_LX7_DRAM", 43, 16512, "0"}});
}
void xerrinRlcP(std::vector<FirmwareDescriptor>& list, int family, int key, const char* version)
{
    append(list, family, key, {{"RLC_P", 27, 2176, version, 1, 2048, 0, 1}});
}
void xerrinMes(std::vector<FirmwareDescriptor>& list, int family, const XerrinChip& c)
{
    append(list, family, 0,
           {{"MES", 25, c.mesDwords, "0"},
            {"MES_STACK", 26, 16512, "0"},
            {"MES_KIQ", 52, c.kiqDwords, "0"},
            {"MES_KIQ_STACK", 53, 20896, "0"}});
}
void xerrinIsp(std::vector<FirmwareDescriptor>& list, int family)
{
    append(list, family, 0, {{"ISP", 15, 311827, nullptr, 0, 0, 0, 1}});
}
void xerrinUmsch(std::vector<FirmwareDescriptor>& list, int family)
{
    append(list, family, 0, {{"UMSCH_UCODE", 55, 25364, "0"}, {"UMSCH_DATA", 54, 5368, "0"}});
}
void xerrinVpe(std::vector<FirmwareDescriptor>& list, int family, const XerrinChip& c)
{
    append(list, family, 0,
           {{"VPE_CTX", 70, 3232, c.vpeCtx, 0, 3072, 32, 1, true},
            {"VPE_CTL", 71, 3200, c.vpeCtl, 0, 3072, 0, 1, true},
            {"VPE_", 72, 0, nullptr}});
}

LoadPairs xerrinMap(bool vpe)
{
    LoadPairs map;
    for (osk_firmware_id id : {3, 4, 7, 9, 21, 22, 25, 26, 27, 28, 29, 42, 43, 44, 45, 52, 53})
        map.emplace_back(id, true);
    for (osk_firmware_id id : {1, 12, 15, 23, 38})
        map.emplace_back(id, false);
    for (osk_firmware_id id = 57; id <= 67; ++id)
        map.emplace_back(id, false);
    if (vpe)
        for (osk_firmware_id id : {70, 71, 72})
            map.emplace_back(id, false);
    return map;
}

ChipFirmware xerrin(int family, const char* line, const XerrinChip& c)
{
    ChipFirmware chip;
    chip.initLine = line;
    auto& l = chip.list;
    xerrinRlcG(l, family, c);
    xerrinSdma(l, family, c);
    xerrinF32(l, family, c);
    xerrinRs64(l, family);
    xerrinJir(l, family);
    xerrinRestoreLists(l, family, 0, c.srmDwords);
    xerrinLx6(l, family, 0);
    xerrinImu(l, family);
    xerrinRlcP(l, family, 0, c.rlcp);
    xerrinMes(l, family, c);
    xerrinIsp(l, family);
    xerrinUmsch(l, family);
    chip.native = xerrinMap(false);
    return chip;
}

// Cendril (with JIR, ISP and VPE) and the Fraskel chips (without).
ChipFirmware laterXerrin(int family, const char* line, const XerrinChip& c, bool full)
{
    ChipFirmware chip;
    chip.initLine = line;
    auto& l = chip.list;
    xerrinRlcG(l, family, c);
    xerrinSdma(l, family, c);
    xerrinF32(l, family, c);
    if (full)
        xerrinJir(l, family);
    xerrinRestoreLists(l, family, 0, c.srmDwords);
    xerrinLx6(l, family, 0);
    xerrinImu(l, family);
    xerrinRlcP(l, family, 0, c.rlcp);
    xerrinMes(l, family, c);
    if (full) {
        xerrinIsp(l, family);
        xerrinVpe(l, family, c);
    }
    chip.native = xerrinMap(true);
    return chip;
}

// The B0 images of Zorvat1 are told apart from the A0 ones by this bit of the provider's id.
constexpr int kZorvat1B0Images = 0x10000;

ChipFirmware zorvat1(bool b0)
{
    ChipFirmware chip;
    chip.initLine = b0 ? " Zorvat1: Initializing B0 microcodes " : " Zorvat1: Initializing A0 microcodes ";
    auto& l = chip.list;
    const int key = b0 ? kZorvat1B0Images : 0;
    const XerrinChip c{"#73", "#11", "#11", "#41", "#29", "#29", "#6", 66752, 7648, 31372, 25796, "#26", "#41"};
    // The RLC list of the revision, then the common list.
    append(l, 20, key, {{"RLC_G", 9, 6272, b0 ? "#290522436" : "#73", 1, 6144, 0, 1}});
    xerrinRlcP(l, 20, key, b0 ? "#290522436" : "#6");
    xerrinRestoreLists(l, 20, key, b0 ? 7680 : 7648);
    xerrinLx6(l, 20, key);
    xerrinSdma(l, 20, c);
    xerrinF32(l, 20, c);
    xerrinJir(l, 20);
    xerrinImu(l, 20);
    xerrinMes(l, 20, c);
    xerrinIsp(l, 20);
    xerrinVpe(l, 20, c);
    chip.native = xerrinMap(true);
    return chip;
}

} // namespace

ChipFirmware BuildChipFirmware(int familyCode, std::uint8_t internalRev)
{
    switch (familyCode) {
    case 7:
        return tolmira();
    case 9:
        return tolmiraClass(9, " Vessar: Initializing A0 microcodes ",
                            {"#82", "#47", "#37", "#96", "#64", "#110", 43, 66892, 127176, 4640, true, false});
    case 10:
        return tolmiraClass(10, " Corvel: Initializing A0 microcodes ",
                            {"#31", "#9", "#3", "#15", "#14", "#22", 38, 66752, 132392, 4384, false, true});
    case 13:
        return tolmiraClass(13, " Wyndral: Initializing A0 microcodes ",
                            {"#16", "#8", "#2", "#6", "#4", "#8", 38, 66860, 127176, 4376, false, false});
    case 14:
        return xerrin(14, " Xerrin: Initializing A0 microcodes ",
                      {"#128", "#20", "#21", "#49", "#40", "#40", "#15", 66872, 5276, 31356, 25028});
    case 19:
        return xerrin(19, " Xerrin2: Initializing A0 microcodes ",
                      {"#29", "#11", "#14", "#12", "#6", "#10", "#4", 66888, 5768, 31356, 25028});
    case 20:
        return zorvat1(IsZorvat1B0(familyCode, internalRev));
    case 23:
        return laterXerrin(23, " Cendril: Initializing A0 microcodes ",
                           {"#290653445", "#10", "#12", "#41", "#29", "#29", "#290653445", 66752, 6276, 31444, 25828,
                            "#17", "#19"},
                           true);
    case 24:
        return laterXerrin(24, " Fraskel: Initializing A0 microcodes ",
                           {"#290587908", "#10", "#12", "#14", "#11", "#14", "#290587908", 66872, 6540, 31420, 25564},
                           false);
    case 25:
        return laterXerrin(25, " Fraskel2e: Initializing A0 microcodes ",
                           {"#290718977", "#6", "#7", "#6", "#5", "#6", "#290718977", 66872, 6528, 31420, 25564},
                           false);
    default:
        return {};
    }
}

LoadPairs Rs64Adjustment()
{
    LoadPairs pairs = {{3, false}, {4, false}, {7, false}};
    for (osk_firmware_id id = 57; id <= 67; ++id)
        pairs.emplace_back(id, true);
    return pairs;
}

std::uint32_t TocBytes(int familyCode)
{
    switch (familyCode) {
    case 7:
    case 9:
    case 10:
    case 13:
        return 1536;
    case 14:
    case 19:
    case 20:
    case 23:
    case 24:
    case 25:
        return 2304;
    default:
        return 0;
    }
}

} // namespace soc
