// The Tarsa21 memory controller's AC timing screen and DRAM timing dump.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "access/ToolLog.h"
#include "controls/ClockControl.h"
#include "controls/mc/McOutput.h"
#include "device/Device.h"

namespace {

// Timing registers (dword indexes of DPM state 0; state s's copy lies 64 s on).
enum Timing : std::uint32_t {
    kDramConfiguration = 0x14080,
    kT1 = 0x14081, kT2, kT3, kT4, kT5, kT6, kT7, kT8, kT9, kT10,
    kT12 = 0x1408C, kT13, kT14, kT15, kT16, kT17,
    kT20 = 0x14094, kT21, kT22, kT23,
    kTrfc = 0x14098,
};

std::uint32_t bits(std::uint32_t value, unsigned low, unsigned high)
{
    return (value >> low) & ((high - low >= 31) ? 0xFFFFFFFFu : ((1u << (high - low + 1)) - 1));
}

std::string line(const char* format, int value)
{
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::uint32_t CTarsa21McControl::TimingRegister(std::uint32_t index)
{
    return UMCReg_Read(index + (UMCReg_Read(0x14323) & 7) * 64);
}

bool CTarsa21McControl::DisplayAcParams(const char* selector)
{
    EnsureSetUp();
    std::ostream& out = hvx::mc::Out();
    if (selector != nullptr) {
        if (std::strcmp(selector, "cl") == 0)
            out << line("CAS Latency (Current=%d): ", int(bits(TimingRegister(kT1), 0, 5)));
        else if (std::strcmp(selector, "wl") == 0)
            out << line("Write Latency (Current=%d): ", int(bits(UMCReg_Read(0x1505F), 0, 2)));
        out.flush();
        return true;
    }
    std::uint32_t engine = 0, memory = 0;
    CClockControl* clocks = m_pGraphicsDevice->GetClockControl();
    if (clocks == nullptr || !clocks->GetClocks(&engine, &memory, ClockReadFlags{}, false)) {
        // Without the clocks the screen shows 0.00 for both.
        CToolLog::Instance().Error << "CTarsa21McControl::DisplayAcParams() - the clocks could not be read"
                                   << std::endl;
        engine = memory = 0;
    }
    m_nSclk = engine;
    m_nMclk = memory;
    const std::uint32_t config = TimingRegister(kDramConfiguration);
    const bool bankGroups = bits(config, 8, 8) != 0;
    const int clock = int(bits(config, 0, 6));
    const std::uint32_t t1 = TimingRegister(kT1), t2 = TimingRegister(kT2), t3 = TimingRegister(kT3),
                        t4 = TimingRegister(kT4), t5 = TimingRegister(kT5), t6 = TimingRegister(kT6),
                        t7 = TimingRegister(kT7), t8 = TimingRegister(kT8), t9 = TimingRegister(kT9),
                        t12 = TimingRegister(kT12), t13 = TimingRegister(kT13), t14 = TimingRegister(kT14),
                        t16 = TimingRegister(kT16), t17 = TimingRegister(kT17), t20 = TimingRegister(kT20),
                        t21 = TimingRegister(kT21), trfc = TimingRegister(kTrfc);
    const std::uint32_t wl = UMCReg_Read(0x1505F);
    char text[160];
    std::snprintf(text, sizeof text, "Current AC Parameters Setting (%.2fM / %.2fE):\n", m_nMclk / 100.0,
                  m_nSclk / 100.0);
    std::string screen = text;
    screen += std::string("   Bank Group        : ") + (bankGroups ? "Enabled" : "Disabled") + "\n";
    screen += line("   Gbps              : %d\n", clock * 400 / 1000);
    screen += line("   DRAM Clock        : %dMHz\n", clock * 50);
    screen += line("   CL(CAS Latency)   = %d Clock (ASIC)\n", int(bits(t1, 0, 5)));
    std::snprintf(text, sizeof text, "   WL(Write Latency) = %d Clock (ASIC) / %d Clock (DRAM)\n", int(bits(t5, 0, 5)),
                  int(bits(wl, 0, 2)));
    screen += text;
    std::snprintf(text, sizeof text, "   Burst Length      = %d (ASIC) / %d (DRAM)\n",
                  1 << bits(UMCReg_Read(0x14040), 8, 9), 16);
    screen += text;
    const std::uint32_t wtrs = bits(t5, 8, 12), ccds = bits(t8, 16, 19) + 1;
    const struct {
        const char* format;
        std::uint32_t value;
    } rows[] = {
        {"   tRAS              = %d \n", bits(t1, 8, 14)},
        {"   tRC               = %d \n", bits(t2, 0, 7)},
        {"   tRFC              = %d \n", bits(trfc, 0, 10)},
        {"   tRFCPB            = %d \n", bits(t20, 0, 10)},
        {"   tRREFD            = %d \n", bits(t7, 8, 13)},
        {"   tREF              = %d \n", bits(t12, 0, 15)},
        {"   tRCDRD            = %d \n", bits(t1, 16, 21)},
        {"   tRCDWR            = %d \n", bits(t1, 24, 29)},
        {"   tRP               = %d \n", bits(t2, 16, 21)},
        {"   tRRDS             = %d \n", bits(t3, 0, 4)},
        {"   tRRDL             = %d Clock\n", bankGroups ? bits(t3, 8, 12) : bits(t3, 0, 4)},
        {"   tWR               = %d Clock\n", bits(t6, 0, 6)},
        {"   tWTRS             = %d \n", wtrs},
        {"   tWTRL             = %d \n", bankGroups ? bits(t5, 16, 22) : wtrs},
        {"   tFAW              = %d \n", bits(t4, 0, 6)},
        {"   tCCDS             = %d \n", ccds},
        {"   tCCDL             = %d \n", bankGroups ? bits(t8, 24, 27) + 1 : ccds},
        {"   tCRCRL            = %d \n", bits(t7, 4, 6)},
        {"   tCRCWL            = %d \n", bits(t7, 15, 19)},
        {"   tCKE              = %d \n", bits(t21, 24, 28)},
        {"   tCKSRE            = %d \n", bits(t17, 5, 10)},
        {"   tCKSRX            = %d \n", bits(t17, 11, 16)},
        {"   tRTP              = %d \n", bits(t3, 24, 28)},
        {"   tMRD              = %d \n", bits(t13, 0, 5)},
        {"   tMOD              = %d \n", bits(t13, 8, 13)},
        {"   tXS               = %d \n", bits(t14, 0, 10)},
        {"   tXSMRS            = %d \n", bits(t16, 0, 10)},
        {"   tPD               = %d \n", bits(t17, 0, 4)},
        {"   tXP               = %d \n", bits(t21, 0, 5)},
        {"   tCPDED            = %d \n", bits(t21, 16, 19)},
        {"   PwrDownDly        = %d \n", bits(t17, 17, 24)},
        {"   tPPD              = %d \n", bits(t7, 0, 2)},
        {"   tCCDMW            = %d \n", bits(t9, 0, 4) + 1},
    };
    for (const auto& row : rows)
        screen += line(row.format, int(row.value));
    out << screen;
    out.flush();
    return true;
}

void CTarsa21McControl::DumpDramTimings()
{
    EnsureSetUp();
    struct Field {
        const char* label;
        std::uint32_t reg;
        unsigned low, high;
    };
    static constexpr Field kFields[] = {
        {"DRAMTIMING1.TCL (CL) = ", kT1, 0, 5},
        {"DRAMTIMING1.TRAS (tRAS) = ", kT1, 8, 14},
        {"DRAMTIMING1.TRCDRD (tRCDRD) = ", kT1, 16, 21},
        {"DRAMTIMING1.TRCDWR (tRCDWR) = ", kT1, 24, 29},
        {"DRAMTIMING2.TRCAB (tRCAB) = ", kT2, 0, 7},
        {"DRAMTIMING2.TRCPB (tRCPB) = ", kT2, 8, 15},
        {"DRAMTIMING2.TRPAB (tRPAB) = ", kT2, 16, 21},
        {"DRAMTIMING2.TRPPB (tRPPB) = ", kT2, 24, 29},
        {"DRAMTIMING3.TRRDS (tRRDS) = ", kT3, 0, 4},
        {"DRAMTIMING3.TRRDL (tRRDL) = ", kT3, 8, 12},
        {"DRAMTIMING3.TRTP (tRTP) = ", kT3, 24, 28},
        {"DRAMTIMING4.T32aw (t32AW) = ", kT4, 8, 16},
        {"DRAMTIMING4.TFAW (tFAW) = ", kT4, 0, 6},
        {"DRAMTIMING5.TCWL (WL) = ", kT5, 0, 5},
        {"DRAMTIMING5.TWTRS (tWTRS) = ", kT5, 8, 12},
        {"DRAMTIMING5.TWTRL (tWTRL) = ", kT5, 16, 22},
        {"DRAMTIMING6.TWR (tWR) = ", kT6, 0, 6},
        {"DRAMTIMING7.TPPD (tPPD) = ", kT7, 0, 2},
        {"DRAMTIMING7.TCRCRL (tCRCRL) = ", kT7, 4, 6},
        {"DRAMTIMING7.TRREFD (tRREFD) = ", kT7, 8, 13},
        {"DRAMTIMING7.TCRCRWL (tCRCRWL) = ", kT7, 15, 19},
        {"DRAMTIMING7.TRCPAGE (tMAW) = ", kT7, 20, 31},
        {"DRAMTIMING8.TRDRDDD = ", kT8, 0, 3},
        {"DRAMTIMING8.TRDRDSD (tCCDR-(BL/2-1)) = ", kT8, 8, 11},
        {"DRAMTIMING8.TRDRDSC (tCCDS-(BL/2-1)) = ", kT8, 16, 19},
        {"DRAMTIMING8.TRDRDSCL (tCCDL-(BL/2-1)) = ", kT8, 24, 27},
        {"DRAMTIMING8.TRDRDBAN = ", kT8, 30, 31},
        {"DRAMTIMING9.TWRWRMW = ", kT9, 0, 4},
        {"DRAMTIMING9.TWRWRSC (tCCDS-(BL/2-1)) = ", kT9, 16, 19},
        {"DRAMTIMING9.TWRWRSCL (tCCDL-(BL/2-1)) = ", kT9, 24, 29},
        {"DRAMTIMING9.TWRWRBAN = ", kT9, 30, 31},
        {"DRAMTIMING10.TWRRD = ", kT10, 0, 3},
        {"DRAMTIMING10.TRDWR = ", kT10, 8, 13},
        {"DRAMTIMING10.RRSPDLY = ", kT10, 16, 21},
        {"DRAMTIMING10.TREFTTADJ = ", kT10, 22, 28},
        {"DRAMTIMING12.TREF (tREFI) = ", kT12, 0, 15},
        {"DRAMTIMING13.TMRD (tMRD) = ", kT13, 0, 5},
        {"DRAMTIMING13.TMOD (tMOD) = ", kT13, 8, 13},
        {"DRAMTIMING14.TDIIK (tDIIK) = ", kT14, 16, 26},
        {"DRAMTIMING14.TXS (tXS) = ", kT14, 0, 10},
        {"DRAMTIMING15.ALERTCRCDLY = ", kT15, 0, 6},
        {"DRAMTIMING15.ALERTPARDLY = ", kT15, 8, 14},
        {"DRAMTIMING15.CMDPARLATENCY (PL) = ", kT15, 16, 19},
        {"DRAMTIMING15.RANKBUSYDLY = ", kT15, 24, 30},
        {"DRAMTIMING16.TXSMRS (tXSMRS) = ", kT16, 0, 10},
        {"DRAMTIMING17.TPD (tPD) = ", kT17, 0, 4},
        {"DRAMTIMING17.TCKSRE (tCKSRE) = ", kT17, 5, 10},
        {"DRAMTIMING17.TCKSRX (tCKSRX) = ", kT17, 11, 16},
        {"DRAMTIMING17.PwrDownDly = ", kT17, 17, 24},
        {"DRAMTIMING17.AGGRPWRDOWNDLY = ", kT17, 25, 30},
        {"DRAMTIMING20.TSTAG = ", kT20, 16, 23},
        {"DRAMTIMING20.TRFCPB (tRFCSB) = ", kT20, 0, 10},
        {"DRAMTIMING21.TXP (tXP) = ", kT21, 0, 5},
        {"DRAMTIMING21.TCPDED (tCPDED) = ", kT21, 16, 19},
        {"DRAMTIMING21.TCKE (tCKE) = ", kT21, 24, 28},
        {"DRAMTIMING22.TRDDATA_EN (CL-2) = ", kT22, 0, 6},
        {"DRAMTIMING22.TPHY_WRLAT (WL-2) = ", kT22, 8, 12},
        {"DRAMTIMING22.TPHY_RDLAT = ", kT22, 16, 21},
        {"DRAMTIMING22.TPHY_WRDATA = ", kT22, 24, 26},
        {"DRAMTIMING22.TPARIN_LAT = ", kT22, 28, 29},
        {"DRAMTIMING23.CKESTAGDLY = ", kT23, 16, 19},
        {"DRAMTIMING23.LPEXITDLY (LpExitDly) = ", kT23, 8, 13},
        {"DRAMTIMING23.LPDLY (LpDly) = ", kT23, 0, 5},
        {"TRFCTIMNGCS01.TRFC (tRFC) = ", kTrfc, 0, 10},
    };
    const std::uint32_t config = TimingRegister(kDramConfiguration);
    std::string text = std::string("Bank Group ") + (bits(config, 8, 8) != 0 ? "Enabled" : "Disabled") + "\n";
    text += "DRAM Clock = " + std::to_string(bits(config, 0, 6) * 50) + "\n";
    // Each register is read once, in the order its first field is listed.
    std::uint32_t values[0x20] = {};
    bool read[0x20] = {};
    for (const Field& field : kFields) {
        const std::uint32_t slot = field.reg - kDramConfiguration;
        if (!read[slot]) {
            values[slot] = TimingRegister(field.reg);
            read[slot] = true;
        }
        text += field.label + std::to_string(bits(values[slot], field.low, field.high)) + "\n";
    }
    std::ostream& out = hvx::mc::Out();
    out << text;
    out.flush();
}
