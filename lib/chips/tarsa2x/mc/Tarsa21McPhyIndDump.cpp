// The Tarsa21 memory controller's PHY indirect register dump ("PHY_IND_DUMP.txt"): twelve selectable
// groups and a fixed block, one line per register and one column per selected UMC.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "controls/mc/McOutput.h"

namespace {

// Lanes and their place in a register kind's block.
enum Lane { DQB0L, DQB0H, DQB0_CNTL, DQB1L, DQB1H, DQB1_CNTL, ACMD, ADDR0, ADDR1, ADDR2 };
constexpr const char* kLaneNames[] = {"DQB0L",     "DQB0H", "DQB0_CNTL", "DQB1L", "DQB1H",
                                      "DQB1_CNTL", "ACMD",  "ADDR0",     "ADDR1", "ADDR2"};
// Data lanes from the kind's base; address lanes from the block address.
constexpr std::uint32_t kLaneOffset[] = {0, 1, 2, 4, 5, 6, 0xF, 3, 7, 0xB};
constexpr std::uint32_t kChannelStep = 0x10;

constexpr Lane kSixLane[] = {DQB0_CNTL, DQB1_CNTL, DQB0L, DQB0H, DQB1L, DQB1H};
constexpr Lane kAddressOrder[] = {ACMD, ADDR0, ADDR1, ADDR2};
constexpr Lane kPhaseOrder[] = {DQB0L, DQB0H, DQB1L, DQB1H, DQB0_CNTL, DQB1_CNTL};
constexpr Lane kByteLanes[] = {DQB0L, DQB0H, DQB1L, DQB1H};

// Register kinds and their base (data lanes) or block (address lanes) addresses.
struct Kind {
    const char* name;
    std::uint32_t base;
};
constexpr Kind CM_DAC_01_CTRL{"CM_DAC_01_CTRL", 0x150A0}, CM_DAC_23_CTRL{"CM_DAC_23_CTRL", 0x150A8},
    CM_CAL_CTRL{"CM_CAL_CTRL", 0x150C0}, DPHY_RX_DFE_DAC{"DPHY_RX_DFE_DAC", 0x150C8},
    TRN_RESULT_REG_OFFSET{"TRN_RESULT_REG_OFFSET", 0x150E0}, TRN_RESULT{"TRN_RESULT", 0x150E8},
    TESTMODE{"TESTMODE", 0x15100}, TX_SELF_PT{"TX_SELF_PT", 0x15108}, TX_EQ_BOOSTER{"TX_EQ_BOOSTER", 0x15120},
    PI_DCC_CTRL{"PI_DCC_CTRL", 0x15128}, TXDEEMP{"TXDEEMP", 0x15200}, CDR_EDGE_MODE{"CDR_EDGE_MODE", 0x15208},
    TXRXINIT{"TXRXINIT", 0x15140}, DLANE_PWR_CTRL{"DLANE_PWR_CTRL", 0x15148}, TXPHASE_MR{"TXPHASE_MR", 0x15180},
    RXPHASE_MR{"RXPHASE_MR", 0x15188}, RX_EQ{"RX_EQ", 0x151A0}, RX_VREF_DAC{"RX_VREF_DAC", 0x151A8},
    STRB_DATA_DLY{"STRB_DATA_DLY", 0x15220}, RX_ATB_SEL{"RX_ATB_SEL", 0x15228};
constexpr Kind kOffsetDac[4] = {{"OFFSET_DAC_0_CTRL", 0x151C0},
                                {"OFFSET_DAC_1_CTRL", 0x151C8},
                                {"OFFSET_DAC_2_CTRL", 0x151E0},
                                {"OFFSET_DAC_3_CTRL", 0x151E8}};
// Address-lane blocks.
constexpr Kind PHYS_TESTMODE{"PHYS_TESTMODE", 0x15100}, ADDR_TX_EQ_BOOSTER{"TX_EQ_BOOSTER", 0x15120},
    ADDR_TX_SELF_PT{"TX_SELF_PT", 0x15160}, TX_INIT{"TX_INIT", 0x15180}, RXCLKDLY{"RXCLKDLY", 0x151A0},
    TXCLKDLY{"TXCLKDLY", 0x151C0}, PHYC_TESTMODE{"PHYC_TESTMODE", 0x151E0};
// EDC lane registers (channel 0).
constexpr Kind kEdcOffsetDac[4] = {{"OFFSET_DAC_0_CTRL", 0x150C7},
                                   {"OFFSET_DAC_1_CTRL", 0x150CB},
                                   {"OFFSET_DAC_2_CTRL", 0x150CF},
                                   {"OFFSET_DAC_3_CTRL", 0x150E3}};
// RX_BIAS_CTRL lies outside the data-lane layout: channel-0 address by lane.
std::uint32_t rxBiasAddress(Lane lane)
{
    switch (lane) {
    case DQB0L:
        return 0x15203;
    case DQB0H:
        return 0x15207;
    case DQB0_CNTL:
        return 0x1520B;
    case DQB1L:
        return 0x15223;
    case DQB1H:
        return 0x15227;
    default:
        return 0x1522B; // DQB1_CNTL
    }
}

class Rows {
public:
    explicit Rows(std::vector<RegDumpEntry>& list) : m_list(list) {}
    void add(const std::string& label, std::uint32_t address)
    {
        m_list.push_back({label, static_cast<std::int32_t>(address)});
    }
    // One lane of a kind: its channel-0 row, then its channel-1 row.
    void lane(Lane l, const Kind& kind, const char* prefix = "")
    {
        for (std::uint32_t c = 0; c < 2; ++c)
            add(label(l, kind, c, prefix), kind.base + kLaneOffset[l] + c * kChannelStep);
    }
    template <std::size_t N> void lanes(const Lane (&order)[N], const Kind& kind)
    {
        for (Lane l : order)
            lane(l, kind);
    }
    // Phase order: the six channel-0 rows, then the six channel-1 rows.
    void phase(const Kind& kind)
    {
        for (std::uint32_t c = 0; c < 2; ++c)
            for (Lane l : kPhaseOrder)
                add(label(l, kind, c, "UMC_PHY_IND_"), kind.base + kLaneOffset[l] + c * kChannelStep);
    }
    static std::string label(Lane l, const Kind& kind, std::uint32_t channel, const char* prefix = "")
    {
        return std::string(prefix) + kLaneNames[l] + "_" + kind.name + "_CH" + std::to_string(channel);
    }

private:
    std::vector<RegDumpEntry>& m_list;
};

constexpr const char* kGroupNames[] = {"ADDRTXEQ", "TXEQ",  "RXEQ",    "VREF",   "DFE",      "STRBDLY",
                                       "TXDEEMP",  "PIDCC", "ADDRDLY", "PHYTRN", "TX PHASE", "RX PHASE"};
constexpr std::uint32_t kGroups = 12;

void fillGroup(std::uint32_t group, Rows& rows)
{
    switch (group) {
    case 0:
        rows.lanes(kAddressOrder, ADDR_TX_EQ_BOOSTER);
        break;
    case 1:
        rows.lanes(kSixLane, TX_EQ_BOOSTER);
        break;
    case 2:
        rows.lanes(kSixLane, RX_EQ);
        break;
    case 3:
        rows.lanes(kSixLane, RX_VREF_DAC);
        break;
    case 4:
        rows.lanes(kSixLane, DPHY_RX_DFE_DAC);
        for (Lane l : kByteLanes)
            for (const Kind& dac : kOffsetDac)
                rows.lane(l, dac);
        break;
    case 5:
        rows.lanes(kSixLane, STRB_DATA_DLY);
        break;
    case 6:
        rows.lanes(kSixLane, TXDEEMP);
        break;
    case 7:
        rows.lanes(kSixLane, PI_DCC_CTRL);
        break;
    case 8:
        for (Lane l : kAddressOrder) {
            if (l != ADDR0) {
                rows.lane(l, RXCLKDLY);
                continue;
            }
            for (std::uint32_t c = 0; c < 2; ++c)
                rows.add("ADD0_RXCLKDLY_CH" + std::to_string(c), RXCLKDLY.base + kLaneOffset[l] + c * kChannelStep);
        }
        rows.lanes(kAddressOrder, TXCLKDLY);
        break;
    case 9:
        rows.lanes(kSixLane, TRN_RESULT);
        rows.lanes(kSixLane, TRN_RESULT_REG_OFFSET);
        break;
    case 10:
        rows.phase(TXPHASE_MR);
        break;
    case 11:
        rows.phase(RXPHASE_MR);
        break;
    default:
        break;
    }
}

void fillFixedBlock(Rows& rows)
{
    rows.lanes(kSixLane, TXRXINIT);
    rows.lanes(kSixLane, CDR_EDGE_MODE);
    rows.lanes(kSixLane, DLANE_PWR_CTRL);
    rows.lanes(kAddressOrder, TX_INIT);
    rows.lanes(kAddressOrder, ADDR_TX_SELF_PT);
    for (Lane l : kAddressOrder) {
        rows.lane(l, PHYC_TESTMODE);
        rows.lane(l, PHYS_TESTMODE);
    }
    for (const Kind& dac : kEdcOffsetDac)
        for (std::uint32_t c = 0; c < 2; ++c)
            rows.add(std::string("EDC_") + dac.name + "_CH" + std::to_string(c), dac.base + c * kChannelStep);
    for (Lane l : kPhaseOrder)
        for (const Kind* kind : {&CM_CAL_CTRL, &CM_DAC_01_CTRL, &CM_DAC_23_CTRL})
            rows.lane(l, *kind);
    for (const Kind& dac : kOffsetDac)
        rows.lane(DQB0_CNTL, dac);
    for (std::size_t n = 0; n < 3; ++n)
        rows.lane(DQB1_CNTL, kOffsetDac[n]);
    rows.add(Rows::label(DQB1_CNTL, kOffsetDac[3], 0), kOffsetDac[3].base + kLaneOffset[DQB1_CNTL]);
    for (Lane l : {DQB0_CNTL, DQB1_CNTL, DQB0H, DQB0L, DQB1L, DQB1H})
        for (std::uint32_t c = 0; c < 2; ++c)
            rows.add(Rows::label(l, {"RX_BIAS_CTRL", 0}, c), rxBiasAddress(l) + c * kChannelStep);
    rows.lanes(kSixLane, TX_SELF_PT);
    rows.lanes(kSixLane, RX_ATB_SEL);
    rows.lanes(kSixLane, TESTMODE);
}

std::string cell(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

} // namespace

std::int32_t CTarsa21McControl::DumpPHYINDRegisters(std::uint32_t groupMask, std::uint32_t umcSelector)
{
    EnsureSetUp();
    static constexpr const char* kFile = "PHY_IND_DUMP.txt";
    std::ofstream file(kFile, std::ios::out | std::ios::trunc);
    if (!file) {
        hvx::mc::Out() << "Cannot create " << kFile << "\n";
        hvx::mc::Out().flush();
        return 0;
    }
    std::vector<std::uint32_t> umcs;
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
        if (IsUmcActive(u) && (umcSelector >= 0xFFFF || umcSelector == u))
            umcs.push_back(u);
    file << std::string(38, ' ');
    for (std::uint32_t u : umcs)
        file << cell("   UMC" + std::to_string(u), 12);
    file << "\n";
    auto write = [&] {
        for (const RegDumpEntry& row : m_RegDumpList) {
            file << cell(row.name, 37);
            for (std::uint32_t u : umcs) {
                char value[16];
                std::snprintf(value, sizeof value, "0x%08x",
                              UMCReg_Read_UMC(static_cast<std::uint32_t>(row.address), u));
                file << cell(value, 12);
            }
            file << "\n";
            file.flush();
        }
    };
    Rows rows(m_RegDumpList);
    for (std::uint32_t bit = 0; bit < 16; ++bit) {
        if (((groupMask >> bit) & 1) == 0)
            continue;
        m_RegDumpList.clear();
        fillGroup(bit, rows);
        if (bit < kGroups)
            file << std::string(24, '-') << " " << kGroupNames[bit] << " " << std::string(24, '-') << "\n";
        write();
    }
    m_RegDumpList.clear();
    file << std::string(50, '-') << "\n";
    fillFixedBlock(rows);
    write();
    file.close();
    hvx::mc::Out() << "Register dump file : PHY_IND_DUMP\n";
    hvx::mc::Out().flush();
    return 1;
}
