// The receiver eye scan of the C10 lanes: correlation search and centring per lane, then the sweep over
// 84 phase steps, 8 patterns and 256 DAC levels of every lane in parallel.
#include "chips/tarsa2x/phy/Tarsa21C10PHYControl.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <ostream>
#include <vector>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/files/OutputFile.h"

namespace {

constexpr std::uint32_t OVRD_IN_0 = 0x1007;
constexpr std::uint32_t ASIC_IN_0 = 0x1015;
constexpr std::uint32_t FSM_OVRD_CTL = 0x3020;
constexpr std::uint32_t RX_SCOPE = 0x10B4;
constexpr std::uint32_t DAC_CTRL_OVRD = 0x10B0;
constexpr std::uint32_t DAC_CTRL_SEL = 0x10B1;
constexpr std::uint32_t DAC_CTRL = 0x10AF;
constexpr std::uint32_t CAL_DAC_CTRL_EN = 0x10B8;
constexpr std::uint32_t STAT_LD_VAL_1 = 0x1080;
constexpr std::uint32_t STAT_DATA_MSK = 0x1081;
constexpr std::uint32_t STAT_MATCH_CTL0 = 0x1082;
constexpr std::uint32_t STAT_MATCH_CTL1 = 0x1083;
constexpr std::uint32_t STAT_1084 = 0x1084;
constexpr std::uint32_t STAT_CTL1 = 0x1085;
constexpr std::uint32_t STAT_SMPL_CNT1 = 0x1086;
constexpr std::uint32_t STAT_CNT_1 = 0x1088;
constexpr std::uint32_t STAT_CNT_3 = 0x108A;
constexpr std::uint32_t STAT_108E = 0x108E;
constexpr std::uint32_t STAT_MATCH_CTL2 = 0x108F;
constexpr std::uint32_t STAT_MATCH_CTL3 = 0x1090;
constexpr std::uint32_t STAT_1091 = 0x1091;
constexpr std::uint32_t STAT_1092 = 0x1092;
constexpr std::uint32_t STAT_CTL2 = 0x1093;

constexpr std::uint32_t kPollLimit = 1000000;
// Poll lines logged per wait; a wait that runs long logs only its first polls and its end.
constexpr std::uint32_t kLoggedPolls = 8;
const float kThreshold = 0.95f;
constexpr std::uint32_t kPhaseSteps = 84;
constexpr std::uint32_t kDacSteps = 256;
constexpr std::uint32_t kPatterns = 8;

struct Stage {
    const char* poll;
    const char* error;
    std::uint32_t delay;
};
const Stage kStages[9] = {
    {"", "", 0},
    {"First Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ",
     "ERROR: First: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ", 2},
    {"SECOND: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ",
     "ERROR: Second:: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ", 1},
    {"THIRD: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ",
     "ERROR: THIRD: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ", 2},
    {"FOURTH: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ",
     "ERROR: FOURTH:: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ", 1},
    {"FIFTH: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ",
     "ERROR: FIFTH:: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ", 1},
    {"SIXTH: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ",
     "ERROR: SIXTH: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ", 2},
    {"SEVENTH: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ",
     "ERROR: SEVENTH: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ", 2},
    {"EIGHTH: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ",
     "ERROR: EIGHTH:: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   ", 1},
};

// The matched fraction of a count; a count without samples matches nothing.
double ratio(std::uint32_t corr, std::uint32_t samples)
{
    return samples == 0 ? 0.0 : static_cast<double>(corr) / static_cast<double>(samples);
}

void rateAndWidth(std::uint32_t ovrd, std::uint32_t asic, std::uint32_t& rate, std::uint32_t& width)
{
    if (ovrd & 0x200) {
        width = (ovrd >> 10) & 3;
        rate = (ovrd >> 7) & 3;
    } else {
        width = (asic >> 9) & 3;
        rate = (asic >> 7) & 3;
    }
}

constexpr std::uint32_t kBitsPerWord[4] = {8, 10, 16, 20};

} // namespace

std::uint8_t CTarsa21C10PHYControl::C10PhaseCode(std::uint32_t phase)
{
    const std::uint32_t m = phase % 84;
    const std::uint32_t r = m % 14;
    const std::uint32_t f = r <= 7 ? r : 14 - r;
    return static_cast<std::uint8_t>(((m / 7) << 4) | (2 * f));
}

void CTarsa21C10PHYControl::SetPhase(std::uint32_t base, std::uint32_t lane, std::int32_t phase)
{
    const std::uint32_t L = lane << 8;
    const std::uint32_t code = C10PhaseCode(static_cast<std::uint32_t>(phase));
    C10PHY_RMW(base, L | RX_SCOPE, 2, ~0x0FF0u & 0xFFFF, code << 4);
    C10PHY_RMW(base, L | RX_SCOPE, 2, ~0x8u & 0xFFFF, 0x8);
    C10PHY_RMW(base, L | RX_SCOPE, 2, ~0x8u & 0xFFFF, 0);
}

void CTarsa21C10PHYControl::SetCompareBit(std::uint32_t base, std::uint32_t lane, std::uint32_t bit)
{
    const std::uint32_t L = lane << 8;
    if (bit < 16) {
        C10PHY_WR(base, L | STAT_DATA_MSK, 2, 1u << bit);
        C10PHY_RMW(base, L | STAT_MATCH_CTL0, 2, ~0x3C00u & 0xFFFF, 0);
    } else {
        C10PHY_WR(base, L | STAT_DATA_MSK, 2, 0);
        C10PHY_RMW(base, L | STAT_MATCH_CTL0, 2, ~0x3C00u & 0xFFFF, (1u << (bit - 16)) << 10);
    }
}

bool CTarsa21C10PHYControl::Count(std::uint32_t base, std::uint32_t lane, int stage, std::uint32_t& corr,
                                  std::uint32_t& samples)
{
    auto& log = CToolLog::Instance();
    const std::uint32_t L = lane << 8;
    const Stage& s = kStages[stage];
    C10PHY_WR(base, L | STAT_LD_VAL_1, 2, C10PHY_RD(base, L | STAT_LD_VAL_1, 2) | 0xFFFF);
    std::uint32_t value = C10PHY_RD(base, L | STAT_CNT_1, 2);
    std::uint32_t polls = 0;
    while (!(value & 0x8000)) {
        if (++polls > kPollLimit) {
            log.Error << s.error << base << "      LANEN_DIG_RX_STAT_STAT_CNT_1   " << value << std::endl;
            return false;
        }
        value = C10PHY_RD(base, L | STAT_CNT_1, 2);
        if (polls <= kLoggedPolls)
            log.Debug << s.poll << base << "      LANEN_DIG_RX_STAT_STAT_CNT_1   " << value << std::endl;
        if (m_pTarsaDevice)
            m_pTarsaDevice->MicroSecondDelay(s.delay);
    }
    corr = C10PHY_RD(base, L | STAT_CNT_3, 2) & 0x7FFF;
    samples = C10PHY_RD(base, L | STAT_SMPL_CNT1, 2) & 0x7FFF;
    return true;
}

void CTarsa21C10PHYControl::C10setup_stats_block(std::uint32_t base, std::uint32_t lane)
{
    auto& log = CToolLog::Instance();
    const std::uint32_t L = lane << 8;
    log.Debug << "CTarsa21C10PHYControl::C10setup_stats_block() lane: " << lane << "     phybase: " << base
              << std::endl;
    C10PHY_RMW(base, L | STAT_LD_VAL_1, 2, 0x8000, 30000);
    log.Debug << "  reg_C10_PHY_LANEN_DIG_RX_STAT_LD_VAL_1.u32All  " << C10PHY_RD(base, L | STAT_LD_VAL_1, 2)
              << std::endl;
    C10PHY_WR(base, L | STAT_DATA_MSK, 2, 0x0001);
    log.Debug << "  reg_C10_PHY_LANEN_DIG_RX_STAT_DATA_MSK.u32All  " << C10PHY_RD(base, L | STAT_DATA_MSK, 2)
              << std::endl;
    C10PHY_WR(base, L | STAT_MATCH_CTL0, 2, 0x0000);
    log.Debug << "  reg_C10_PHY_LANEN_DIG_RX_STAT_MATCH_CTL0.u32All  " << C10PHY_RD(base, L | STAT_MATCH_CTL0, 2)
              << std::endl;
    C10PHY_RMW(base, L | STAT_MATCH_CTL1, 2, 0xF000, 0);
    log.Debug << "  reg_C10_PHY_LANEN_DIG_RX_STAT_MATCH_CTL1.u32All  " << C10PHY_RD(base, L | STAT_MATCH_CTL1, 2)
              << std::endl;
    C10PHY_RMW(base, L | STAT_MATCH_CTL2, 2, 0x8000, 0);
    log.Debug << "  reg_C10_PHY_LANEN_DIG_RX_STAT_MATCH_CTL2.u32All  " << C10PHY_RD(base, L | STAT_MATCH_CTL2, 2)
              << std::endl;
    C10PHY_RMW(base, L | STAT_MATCH_CTL3, 2, 0x8000, 0);
    log.Debug << "  reg_C10_PHY_LANEN_DIG_RX_STAT_MATCH_CTL3.u32All  " << C10PHY_RD(base, L | STAT_MATCH_CTL3, 2)
              << std::endl;
    C10PHY_RMW(base, L | STAT_1091, 2, 0x8000, 0);
    C10PHY_RMW(base, L | STAT_1092, 2, 0x8000, 0);
    C10PHY_RMW(base, L | STAT_1084, 2, 0x0001, 0x3030);
    C10PHY_RMW(base, L | STAT_CTL1, 2, 0x01FF, 0x247F);
    C10PHY_RMW(base, L | STAT_CTL2, 2, ~0x3u & 0xFFFF, 0);
    C10PHY_RMW(base, L | STAT_108E, 2, ~0x3Fu & 0xFFFF, 0x3B);
    log.Debug << "C10setup_stats_block" << __LINE__ << ": EXIT.    phybase: " << base << "    lane  " << lane
              << std::endl;
}

std::int32_t CTarsa21C10PHYControl::C10find_correlation(std::uint32_t base, std::uint32_t lane)
{
    auto& log = CToolLog::Instance();
    const std::uint32_t L = lane << 8;
    const std::uint32_t ovrd = C10PHY_RD(base, L | OVRD_IN_0, 2);
    log.Debug << "Inittial: reg_LANEN_DIG_ASIC_RX_OVRD_IN_0.u32All  " << ovrd << std::endl;
    std::uint32_t rate = 0, width = 0;
    rateAndWidth(ovrd, (ovrd & 0x200) ? 0 : C10PHY_RD(base, L | ASIC_IN_0, 2), rate, width);
    const std::int32_t UI = 42 << rate;
    const std::int32_t pstep = 1 << rate;
    const std::uint32_t bitsPerWord = kBitsPerWord[width];
    log.Debug << "  Finding Correlation - UI: " << UI << "  pstep: " << pstep << "  rate  " << rate
              << "  bits_per_word  " << bitsPerWord << "  width  " << width << std::endl;
    log.Debug << "CTarsa21C10PHYControl::C10find_correlation - Pass 1 " << std::endl;

    std::uint32_t corr = 0, samples = 0;
    std::int32_t p = 0;
    std::int32_t offset = 0;
    std::uint32_t delay = 0, bit = 0;
    bool found = false;
    bool ended = false;
    for (offset = 0; offset < 2 * UI - 1 && !found && !ended; offset += pstep) {
        p = 4 * UI + offset;
        SetPhase(base, lane, p);
        for (delay = 0; delay < 8 && !found && !ended; ++delay) {
            C10PHY_RMW(base, L | STAT_CTL1, 2, ~0x1800u & 0xFFFF, (delay & 3) << 11);
            C10PHY_RMW(base, L | STAT_CTL2, 2, ~0x1u & 0xFFFF, delay >> 2);
            for (bit = 0; bit < bitsPerWord; ++bit) {
                SetCompareBit(base, lane, bit);
                if (!Count(base, lane, 1, corr, samples))
                    return -1;
                const double r = static_cast<double>(corr) / static_cast<double>(samples ? samples : 1);
                if (r > kThreshold) {
                    found = true;
                    break;
                }
                if (samples == 0) {
                    ended = true;
                    break;
                }
            }
            if (found)
                break;
        }
        if (found)
            break;
    }
    if (!found) {
        log.Error << "No opening found.  No correlation found, starting scope\tphase=   " << offset
                  << " data_delay: " << delay << " xdata_mask: " << bit << " corr: " << corr << " samples: " << samples
                  << std::endl;
        return -1;
    }
    log.Debug << "Correlation found, if(((double)corr/(double)samples)>thresh) \tphase=   " << offset << " data_delay: "
              << delay << " xdata_mask: " << bit << " corr: " << corr << " samples: " << samples
              << " thresh: " << kThreshold << std::endl;
    log.Debug << "Correlation found, starting scope\tphase=   " << offset << std::endl;

    auto samplesZero = [&]() {
        log.Error << "  :samples==0:   corr   " << corr << "      samples   " << 0 << std::endl;
        return -1;
    };
    // The limit walks give up after two UI: a stream that correlates everywhere has no edge to find.
    const std::int32_t walkLimit = 2 * UI / pstep;
    std::int32_t b = static_cast<std::int32_t>(bit);
    for (int pass = 1; pass <= 2; ++pass) {
        const std::int32_t s = p;
        std::int32_t steps = 0;
        while (ratio(corr, samples) > kThreshold) {
            if (++steps > walkLimit) {
                log.Error << "   Error During centering   " << std::endl;
                return -1;
            }
            p -= pstep;
            SetPhase(base, lane, p);
            if (!Count(base, lane, 2, corr, samples))
                return -1;
        }
        const std::int32_t low = p;
        log.Debug << "  limit_low  " << low << "  corr=  " << corr << "  samples=  " << samples << std::endl;
        while (p < s) {
            p += pstep;
            SetPhase(base, lane, p);
            if (!Count(base, lane, 3, corr, samples))
                return -1;
            log.Debug << "   corr   " << corr << "      samples   " << samples << std::endl;
        }
        if (samples == 0) {
            log.Error << "  :samples==0:   corr   " << corr << "      samples   " << 0 << std::endl;
            return samplesZero();
        }
        steps = 0;
        while (ratio(corr, samples) > kThreshold) {
            if (++steps > walkLimit) {
                log.Error << "   Error During centering   " << std::endl;
                return -1;
            }
            p += pstep;
            SetPhase(base, lane, p);
            if (!Count(base, lane, 4, corr, samples))
                return -1;
        }
        const std::int32_t high = p;
        const std::int32_t centre = (low + high) / 2;
        log.Debug << "  limit_high  " << high << "  corr=  " << corr << "  samples=  " << samples
                  << "  phase_center=  " << centre << std::endl;
        while (centre < p) {
            p -= pstep;
            SetPhase(base, lane, p);
            if (!Count(base, lane, 5, corr, samples))
                return -1;
            log.Debug << "  FIFTH:   corr   " << corr << "      samples   " << samples << std::endl;
        }
        if (samples == 0) {
            log.Error << "  ERROR: samples==0:  curr_phase  " << p << "  corr=  " << corr << "  samples=  " << 0
                      << std::endl;
            return samplesZero();
        }
        if (pass == 2)
            break;

        // Bit alignment: each compare-bit step moves the sampling phase one UI the other way.
        std::int32_t target, bitStep, phaseStep;
        if (b <= 4) {
            target = 5, bitStep = 1, phaseStep = -pstep;
        } else if (b <= 8) {
            target = 5, bitStep = -1, phaseStep = pstep;
        } else if (b <= 11) {
            target = 12, bitStep = 1, phaseStep = -pstep;
        } else {
            target = 12, bitStep = -1, phaseStep = pstep;
        }
        log.Debug << "  xdata_mask  " << b << "  mask_incdec=  " << bitStep << "  phase_incdec=  " << phaseStep
                  << "  align_bit  " << target << std::endl;
        bool alignmentEnded = false;
        while (b != target && !alignmentEnded) {
            b += bitStep;
            SetCompareBit(base, lane, static_cast<std::uint32_t>(b));
            for (int i = 0; i < 42; ++i) {
                p += phaseStep;
                SetPhase(base, lane, p);
                if (!Count(base, lane, 6, corr, samples))
                    return -1;
            }
            if (p < UI) {
                log.Debug << "  curr_phase<UI:  curr_phase   " << p << "      curr_phase +UI   " << p + UI << std::endl;
                p += UI;
            }
            if (samples == 0) {
                log.Error << "  :samples==0:   corr   " << corr << std::endl;
                alignmentEnded = true;
            } else {
                log.Debug << "   xdata_mask   " << b << "   curr_phase   " << p << "   corr   " << corr
                          << "      samples   " << samples << std::endl;
            }
        }
        // Range correction: a centre in the lower UI of the code range moves up one UI, one bit lower.
        if (p % 84 < UI) {
            SetCompareBit(base, lane, static_cast<std::uint32_t>(b - 1));
            for (int i = 0; i < 42; ++i) {
                p += pstep;
                SetPhase(base, lane, p);
                if (!Count(base, lane, 7, corr, samples))
                    return -1;
            }
            if (samples == 0) {
                log.Error << "  :samples==0:   corr   " << corr << "      samples   " << 0 << std::endl;
                return samplesZero();
            }
            log.Debug << "   end of 1st pass   (corr/samples) " << corr / samples << "   curr_phase   " << p
                      << "   corr   " << corr << "      samples   " << samples << std::endl;
            b -= 1;
        }
    }
    if (samples == 0)
        return samplesZero();
    if (ratio(corr, samples) < kThreshold) {
        log.Error << "  :((corr/samples)<thresh):   corr   " << corr << "      samples   " << samples
                  << "      thresh   " << kThreshold << std::endl;
        return -1;
    }
    for (int i = 0; i < 42; ++i) {
        p -= pstep;
        SetPhase(base, lane, p);
        if (!Count(base, lane, 8, corr, samples))
            return -1;
    }
    log.Debug << "SUCCESS: C10find_correlation exit.    phybase: " << base << "    lane  " << lane
              << "     curr_phase: " << p << std::endl;
    return p;
}

bool CTarsa21C10PHYControl::C10GetRXEyeStart(std::uint32_t records)
{
    auto& log = CToolLog::Instance();
    log.Debug << "  CTarsa21C10PHYControl::C10GetRXEyeStart:  m_lanes_num_size : " << m_lanes_num_size
              << "  m_lanes_num[0] : " << m_lanes_num[0] << std::endl;
    if (records < m_lanes_num_size) {
        log.Error << "CTarsa21C10PHYControl::C10GetRXEyeStart - " << records << " records for " << m_lanes_num_size
                  << " lanes" << std::endl;
        return false;
    }
    for (std::uint32_t i = 0; i < m_lanes_num_size; ++i) {
        const std::uint32_t n = m_lanes_num[i];
        if (!LaneInTable(n, "C10GetRXEyeStart"))
            return false;
        m_lane_valid[i] = LaneValid(n) != 0;
        log.Debug << (m_lane_valid[i]
                          ? "  CTarsa21C10PHYControl::C10GetRXEyeStart:  ID_GET_PHY_LANE_VALID_POWER_STATE PASSED: "
                            "m_lanes_num_size : "
                          : "  CTarsa21C10PHYControl::C10GetRXEyeStart:  ID_GET_PHY_LANE_VALID_POWER_STATE FAILED: "
                            "m_lanes_num_size : ")
                  << m_lanes_num_size << "  m_lanes_num[i] : " << n << std::endl;
        const VirtLinkDef& def = virtlinkdef[n];
        m_filenames[i] = std::string(def.name).substr(0, 127);
        m_baseaddrs[i] = def.phy_base_addr;
        m_lanes[i] = def.lane;
        m_phy_types[i] = def.phy_type;
        m_curr_phase[i] = -1;
        log.Debug << "CTarsa21C10PHYControl::C10GetRXEyeStart  m_baseaddrs[i] : " << std::hex << m_baseaddrs[i]
                  << "  m_lanes[i] : " << m_lanes[i] << std::dec << std::endl;
    }
    m_filenames[m_lanes_num_size] = "LAST";
    return C10rx_data_eye_start();
}

void CTarsa21C10PHYControl::ReleaseOverride(std::size_t i)
{
    C10PHY_RMW(m_baseaddrs[i], (m_lanes[i] << 8) | FSM_OVRD_CTL, 2, ~0x4000u & 0xFFFF, 0);
}

bool CTarsa21C10PHYControl::C10rx_data_eye_start()
{
    auto& log = CToolLog::Instance();
    log.Debug << "CTarsa21C10PHYControl::C10rx_data_eye_start() Entry." << std::endl;
    bool status = false;
    for (std::size_t i = 0; i < LANE_SLOTS; ++i) {
        if (m_filenames[i] == "LAST") {
            m_lane_itrnum = static_cast<std::int32_t>(i);
            break;
        }
        if (!m_lane_valid[i]) {
            log.Debug << "CTarsa21C10PHYControl::C10rx_data_eye_start() Not valid for lane: " << i << " skipping.."
                      << std::endl;
            continue;
        }
        const std::uint32_t base = m_baseaddrs[i];
        const std::uint32_t lane = m_lanes[i];
        const std::uint32_t L = lane << 8;
        log.Debug << "CTarsa21C10PHYControl::C10rx_data_eye_start() In progress for lane: " << lane
                  << "  lane_itr: " << i << std::endl;
        const std::uint32_t ovrd = C10PHY_RD(base, L | OVRD_IN_0, 2);
        const std::uint32_t rate = (ovrd & 0x200) ? (ovrd >> 7) & 3 : (C10PHY_RD(base, L | ASIC_IN_0, 2) >> 7) & 3;
        m_phase_step[i] = 1u << rate;
        log.Debug << "  UI[lane_itr]l: " << 2 * (42 << rate) << "  sample_point[lane_itr]  " << 1 << std::endl;
        auto logged = [&](const char* name, std::uint32_t reg, std::uint32_t written) {
            log.Debug << "  reg_" << name << ".u32All  " << written << "  C10PHY_RD (m_baseaddrs[lane_itr]," << name
                      << "|(lane<<8), 2)  " << C10PHY_RD(base, L | reg, 2) << std::endl;
        };
        C10PHY_RMW(base, L | FSM_OVRD_CTL, 2, ~0x4000u & 0xFFFF, 0x4000);
        logged("RAWLANEN_DIG_FSM_FSM_OVRD_CTL", FSM_OVRD_CTL, 0x4000);
        C10PHY_RMW(base, L | RX_SCOPE, 2, ~0x1001u & 0xFFFF, 0x1000);
        logged("LANEN_DIG_ANA_RX_SCOPE", RX_SCOPE, 0x1000);
        C10PHY_RMW(base, L | RX_SCOPE, 2, ~0x6u & 0xFFFF, 0x2);
        logged("LANEN_DIG_ANA_RX_SCOPE", RX_SCOPE, 0x2);
        C10PHY_RMW(base, L | RX_SCOPE, 2, ~0x1007u & 0xFFFF, 0x1003);
        logged("LANEN_DIG_ANA_RX_SCOPE", RX_SCOPE, 0x1003);
        C10PHY_RMW(base, L | DAC_CTRL_OVRD, 2, ~0x1u & 0xFFFF, 0);
        logged("LANEN_DIG_ANA_RX_DAC_CTRL_OVRD", DAC_CTRL_OVRD, 0);
        C10PHY_RMW(base, L | DAC_CTRL_OVRD, 2, ~0x1u & 0xFFFF, 1);
        logged("LANEN_DIG_ANA_RX_DAC_CTRL_OVRD", DAC_CTRL_OVRD, 1);
        C10PHY_RMW(base, L | DAC_CTRL_SEL, 2, ~0x1Fu & 0xFFFF, 0x17);
        logged("LANEN_DIG_ANA_RX_DAC_CTRL_SEL", DAC_CTRL_SEL, 0x17);
        C10PHY_RMW(base, L | DAC_CTRL, 2, ~0xFFu & 0xFFFF, 0x03);
        logged("LANEN_DIG_ANA_RX_DAC_CTRL", DAC_CTRL, 0x03);
        C10PHY_RMW(base, L | CAL_DAC_CTRL_EN, 2, ~0x1u & 0xFFFF, 1);
        C10PHY_RMW(base, L | CAL_DAC_CTRL_EN, 2, ~0x1u & 0xFFFF, 0);
        logged("LANEN_DIG_ANA_RX_ANA_CAL_DAC_CTRL_EN", CAL_DAC_CTRL_EN, 0);
        C10PHY_RMW(base, L | DAC_CTRL_SEL, 2, ~0x1Fu & 0xFFFF, 0x18);
        logged("LANEN_DIG_ANA_RX_DAC_CTRL_SEL", DAC_CTRL_SEL, 0x18);
        C10PHY_RMW(base, L | DAC_CTRL, 2, ~0xFFu & 0xFFFF, 0x80);
        C10PHY_RMW(base, L | CAL_DAC_CTRL_EN, 2, ~0x1u & 0xFFFF, 1);
        C10PHY_RMW(base, L | CAL_DAC_CTRL_EN, 2, ~0x1u & 0xFFFF, 0);
        logged("LANEN_DIG_ANA_RX_ANA_CAL_DAC_CTRL_EN", CAL_DAC_CTRL_EN, 0);
        C10setup_stats_block(base, lane);
        log.Debug << "lane is " << lane << std::endl;
        bool correlated = false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_curr_phase[i] = C10find_correlation(base, lane);
            log.Debug << " m_curr_phase[lane_itr] = " << m_curr_phase[i] << "  loop " << attempt << std::endl;
            if (m_curr_phase[i] != -1) {
                log.Debug << "CTarsa21C10PHYControl::C10rx_data_eye_start(): Found Correlation for lane: " << lane
                          << " at phase m_curr_phase[lane_itr] " << m_curr_phase[i] << std::endl;
                log.Debug << "CTarsa21C10PHYControl::C10rx_data_eye_start(): Found Correlation for, lane: " << lane
                          << "    m_curr_phase[lane_itr]  " << m_curr_phase[i] << std::endl;
                correlated = true;
                status = true;
                break;
            }
        }
        if (!correlated) {
            log.Error << "CTarsa21C10PHYControl::C10rx_data_eye_start(): Failed to correlate: lane: " << lane
                      << std::endl;
            m_lane_valid[i] = false;
            // A lane that is not scanned gets its state machine back.
            ReleaseOverride(i);
        }
    }
    log.Debug << "CTarsa21C10PHYControl::C10rx_data_eye_start() Completed for all lanes: status " << status
              << std::endl;
    return status;
}

std::string CTarsa21C10PHYControl::LaneBaseName(std::size_t i) const
{
    // A GPU of this family has no package or die number: both are 0.
    return m_file_prefix + "PKG0_DIE0_" + m_filenames[i] + m_file_suffix;
}

bool CTarsa21C10PHYControl::C10GetRXEyeCollect(C10EyeLaneRecord* records, std::uint32_t recordCount)
{
    CToolLog::Instance().Debug << "  CTarsa21C10PHYControl::C10GetRXEyeCollect:   " << std::endl;
    return C10rx_data_eye_collect(records, recordCount);
}

bool CTarsa21C10PHYControl::C10rx_data_eye_collect(C10EyeLaneRecord* records, std::uint32_t recordCount)
{
    auto& log = CToolLog::Instance();
    log.Debug << "  CTarsa21C10PHYControl::C10rx_data_eye_collect:   m_lanes_num_size: " << m_lanes_num_size
              << "   m_lanes_num[0]  " << m_lanes_num[0] << "   m_lanes[0]  " << m_lanes[0] << std::endl;
    const std::size_t lanes = static_cast<std::size_t>(m_lane_itrnum);
    if (records == nullptr || recordCount < lanes) {
        log.Error << "CTarsa21C10PHYControl::C10rx_data_eye_collect - " << recordCount << " records for " << lanes
                  << " lanes" << std::endl;
        return false;
    }
    std::string planeText[4];
    log.Debug << "CTarsa21C10PHYControl::C10rx_data_eye_collect start" << std::endl;
    log.Debug << "CTarsa21C10PHYControl::C10rx_data_eye_collect: mode " << 2 << "  patterns " << kPatterns
              << "   pattern_mask  " << 14 << std::endl;
    log.Debug << "|----------------PROGRESS----------------|" << std::endl;

    std::vector<bool> active(lanes, false);
    for (std::size_t i = 0; i < lanes; ++i)
        active[i] = m_lane_valid[i] && m_phy_types[i] == "C10";
    std::vector<std::vector<std::uint32_t>> evenCount(lanes, std::vector<std::uint32_t>(kDacSteps, 0));
    char line[16];
    for (std::uint32_t k = 0; k < kPhaseSteps; ++k) {
        if (k % 2 == 0)
            std::cout << "." << std::flush;
        for (std::size_t i = 0; i < lanes; ++i) {
            if (!active[i]) {
                log.Error << "CTarsa21C10PHYControl::C10rx_data_eye_collect continue:  patterns: " << kPatterns
                          << "   phase_itr  " << k << "   m_lane_itrnum  " << m_lane_itrnum << std::endl;
                continue;
            }
            SetPhase(m_baseaddrs[i], m_lanes[i], static_cast<std::int32_t>(k * m_phase_step[i]) + m_curr_phase[i]);
        }
        log.Debug << "CTarsa21C10PHYControl::C10rx_data_eye_collect Running patterns for phase_itr : " << k
                  << std::endl;
        for (std::uint32_t t = 0; t < kPatterns; ++t) {
            for (std::size_t i = 0; i < lanes; ++i)
                if (active[i])
                    C10PHY_RMW(m_baseaddrs[i], (m_lanes[i] << 8) | STAT_MATCH_CTL0, 2, ~0x3FFu & 0xFFFF,
                               (t << 6) | 0x00E);
            for (std::uint32_t v = 0; v < kDacSteps; ++v) {
                for (std::uint32_t repeat = 0; repeat < m_samples_per_step; ++repeat) {
                    for (std::size_t i = 0; i < lanes; ++i) {
                        if (!active[i])
                            continue;
                        const std::uint32_t base = m_baseaddrs[i];
                        const std::uint32_t L = m_lanes[i] << 8;
                        C10PHY_RMW(base, L | DAC_CTRL, 2, ~0xFFu & 0xFFFF, v);
                        C10PHY_RMW(base, L | CAL_DAC_CTRL_EN, 2, ~0x1u & 0xFFFF, 1);
                        C10PHY_RMW(base, L | CAL_DAC_CTRL_EN, 2, ~0x1u & 0xFFFF, 0);
                        C10PHY_WR(base, L | STAT_LD_VAL_1, 2, C10PHY_RD(base, L | STAT_LD_VAL_1, 2) | 0xFFFF);
                    }
                    for (std::size_t i = 0; i < lanes; ++i) {
                        if (!active[i])
                            continue;
                        const std::uint32_t base = m_baseaddrs[i];
                        const std::uint32_t L = m_lanes[i] << 8;
                        std::uint32_t polls = 0;
                        bool done = false;
                        while (polls++ <= kPollLimit)
                            if (C10PHY_RD(base, L | STAT_CNT_1, 2) & 0x8000) {
                                done = true;
                                break;
                            }
                        if (!done) {
                            // A lane whose count never ends is dropped from the scan; the others go on.
                            log.Error << "CTarsa21C10PHYControl::C10rx_data_eye_collect: timed out wating for pattern "
                                         "patterns m_filenames[lane_itr] "
                                      << m_filenames[i] << " lane : " << m_lanes[i] << "     pattern  " << t
                                      << "     dac_itr  " << v << std::endl;
                            active[i] = false;
                            m_lane_valid[i] = false;
                            ReleaseOverride(i);
                            records[i].words[2] = 0;
                            continue;
                        }
                        const std::uint32_t cnt = C10PHY_RD(base, L | STAT_CNT_3, 2) & 0x7FFF;
                        const std::uint32_t samples = C10PHY_RD(base, L | STAT_SMPL_CNT1, 2) & 0x7FFF;
                        if (t % 2 == 0) {
                            evenCount[i][v] = cnt;
                            continue;
                        }
                        const std::int32_t value = static_cast<std::int32_t>(samples) -
                                                   static_cast<std::int32_t>((static_cast<double>(samples) -
                                                                              static_cast<double>(cnt) +
                                                                              static_cast<double>(evenCount[i][v])) *
                                                                             0.5);
                        std::snprintf(line, sizeof line, "%04x\n", static_cast<unsigned>(value) & 0xFFFFFFFFu);
                        planeText[t >> 1] += line;
                        records[i].words[3 + ((t - 1) / 2) * C10EyeLaneRecord::PLANE_WORDS + 256 * k + v] = value;
                    }
                }
            }
        }
    }
    std::cout << std::endl;
    bool status = false;
    std::string error;
    for (std::size_t i = 0; i < lanes; ++i) {
        records[i].words[0] = static_cast<std::int32_t>(kDacSteps);
        records[i].words[1] = static_cast<std::int32_t>(kPhaseSteps);
        if (!active[i]) {
            records[i].words[2] = 0;
            continue;
        }
        ReleaseOverride(i);
        records[i].words[2] = 1;
        RxEqRecord eq{};
        C10rxeq_read(m_baseaddrs[i], m_lanes[i], nullptr, &eq);
        std::memcpy(&records[i].words[3 + 4 * C10EyeLaneRecord::PLANE_WORDS], eq.words, sizeof eq.words);
        status = true;
        if (!m_write_files)
            continue;
        const std::string baseName = LaneBaseName(i);
        static const char* const kExtensions[4] = {".DFE00", ".DFE01", ".DFE10", ".DFE11"};
        for (int q = 0; q < 4; ++q) {
            std::string text;
            text.reserve(C10EyeLaneRecord::PLANE_WORDS * 5);
            for (std::size_t w = 0; w < C10EyeLaneRecord::PLANE_WORDS; ++w) {
                std::snprintf(line, sizeof line, "%04x\n",
                              static_cast<unsigned>(records[i].words[3 + q * C10EyeLaneRecord::PLANE_WORDS + w]));
                text += line;
            }
            if (!hvx::files::WriteRegularFile(baseName + kExtensions[q], text, false, error))
                log.Error << "CTarsa21C10PHYControl::C10rx_data_eye_collect - cannot write " << baseName
                          << kExtensions[q] << ": " << error << std::endl;
        }
        C10rxeq_read(m_baseaddrs[i], m_lanes[i], baseName.c_str(), nullptr);
    }
    static const char* const kPlaneFiles[4] = {"TARSAEYE.00X", "TARSAEYE.01X", "TARSAEYE.10X", "TARSAEYE.11X"};
    for (int q = 0; q < 4; ++q)
        if (!hvx::files::WriteRegularFile(kPlaneFiles[q], planeText[q], false, error))
            log.Error << "CTarsa21C10PHYControl::C10rx_data_eye_collect - cannot write " << kPlaneFiles[q] << ": "
                      << error << std::endl;
    return status;
}
