// The eye-code search shared by the E16 and ESM25 PHYs.
#include "chips/tolmira/PhyEyeSearch.h"

#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <iostream>

namespace {

constexpr std::uint32_t kSlicerCode = 0x2176;
constexpr std::uint32_t kSlicerEnable = 0x217A;
constexpr std::uint32_t kSlicerSelect = 0x217C;
constexpr std::uint32_t kSlicerLoad = 0x2190;
constexpr std::uint32_t kIqcBypOvrd = 0x2188;
constexpr std::uint32_t kIqcBypAdjClk = 0x218A;
constexpr std::uint32_t kIqcDataOvrd = 0x218C;
constexpr std::uint32_t kIqcAdjClk = 0x218E;
constexpr int kPhaseCodes = 70;
constexpr int kIqcCodes = 80;
constexpr int kStepLimit = 160;

void delayUs(std::uint64_t us)
{
    hvx::platform::Platform::current().clock().sleepMicroseconds(us);
}

// A phase sum wrapped into 0 .. 69 (a left sweep near phase code 0 goes below 0).
int wrapPhase(std::int64_t sum)
{
    return int(((sum % kPhaseCodes) + kPhaseCodes) % kPhaseCodes);
}

} // namespace

void PhyEyeLaneAccess::Modify(std::uint32_t offset, std::uint32_t mask, std::uint32_t value) const
{
    const std::uint32_t old = read(laneBase + offset);
    write(laneBase + offset, (old & ~mask) | (value & mask));
}

std::int32_t PhyEyeSlicerWalk(PhyEyeState& eye, const PhyEyeLaneAccess& access, const std::string& fn,
                              std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx, int start, int target,
                              int& rangeFlag)
{
    auto& debug = CToolLog::Instance().Debug;
    debug << "\n ::" << fn << ", " << ", phy:" << phy << ",lane: " << lane << ", byp_rx:" << byp_rx
          << ", margin_slc_code: " << start << " , margin_code: " << target << " , lane_addr_ofst: " << std::hex
          << access.laneBase - eye.phy_acc_addr << std::dec << std::endl;
    access.Modify(kSlicerEnable, 1, 1);
    const int step = start < target ? 1 : start > target ? -1 : 0;
    rangeFlag = 0;
    int offset = start;
    struct Slicer {
        const char* key;
        std::uint32_t select;
    };
    static const Slicer kFour[4] = {{"center_slc_deh", 0x10}, {"center_slc_del", 0x11}, {"center_slc_doh", 0x12},
                                    {"center_slc_dol", 0x13}};
    static const Slicer kBypass[2] = {{"center_slc_deb", 0x17}, {"center_slc_dob", 0x19}};
    const Slicer* slicers = byp_rx ? kBypass : kFour;
    const int n = byp_rx ? 2 : 4;
    while (offset != target) {
        const int next = offset + step;
        std::int64_t codes[4] = {};
        bool outside = false;
        for (int s = 0; s < n; ++s) {
            codes[s] = eye.Centre(slicers[s].key) + next;
            outside = outside || codes[s] < 0 || codes[s] > 255;
        }
        if (byp_rx == 0) {
            debug << "\n ::" << fn << ": if (byp_rx == 0x0) : while (margin_slc_code != margin_code): margin_slc_deh_code : "
                  << codes[0] << ", margin_slc_del_code:" << codes[1] << ",m_mcenter_code[center_slc_deh]: "
                  << eye.Centre("center_slc_deh") << ", m_mcenter_code[center_slc_del]:" << eye.Centre("center_slc_del")
                  << ", margin_slc_code: " << next << " , margin_code: " << target << std::endl;
            debug << "\n ::" << fn << ": if (byp_rx == 0x0) : while (margin_slc_code != margin_code): margin_slc_doh_code : "
                  << codes[2] << ", margin_slc_dol_code:" << codes[3] << ",m_mcenter_code[center_slc_doh]: "
                  << eye.Centre("center_slc_doh") << ", m_mcenter_code[center_slc_dol]:" << eye.Centre("center_slc_dol")
                  << ", margin_slc_code: " << next << " , margin_code: " << target << std::endl;
        } else {
            debug << "\n ::" << fn << ": while (margin_slc_code != margin_code): margin_slc_deb_code : " << codes[0]
                  << ", margin_slc_dob_code:" << codes[1] << ",m_mcenter_code[center_slc_deb]: "
                  << eye.Centre("center_slc_deb") << ", m_mcenter_code[center_slc_dob]:" << eye.Centre("center_slc_dob")
                  << ", margin_slc_code: " << next << " , margin_code: " << target << std::endl;
        }
        if (outside) {
            // A code outside 0..255 would load as its low byte and throw the slicer to the far end of
            // its range: stop before it.
            rangeFlag = 1;
            break;
        }
        for (int s = 0; s < n; ++s) {
            access.Modify(kSlicerSelect, 0x3F, slicers[s].select);
            access.Modify(kSlicerCode, 0xFF, std::uint32_t(codes[s]));
            access.Modify(kSlicerLoad, 1, 1);
        }
        offset = next;
    }
    access.Modify(kSlicerEnable, 1, 0);
    return offset;
}

PhaseWalk PhyEyePhaseWalk(PhyEyeState& eye, const PhyEyeLaneAccess& access, const std::string& fn,
                          std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx, int start, int target)
{
    auto& debug = CToolLog::Instance().Debug;
    debug << "::" << fn << ", phy:" << phy << ",lane: " << lane << ", byp_rx:" << byp_rx
          << ", margin_phs_code: " << start << " , margin_code: " << target << std::endl;
    const std::uint32_t at = access.laneBase;
    PhaseWalk walk;
    debug << std::hex << "::" << fn << " addr_ana_rx_ana_iqc_data_ovrd : " << at + kIqcDataOvrd << std::endl;
    debug << "::" << fn << " addr_ana_rx_ana_iqc_adj_clk : " << at + kIqcAdjClk << std::endl;
    debug << "::" << fn << " addr_ana_rx_ana_iqc_byp_ovrd : " << at + kIqcBypOvrd << std::endl;
    debug << "::" << fn << " addr_ana_rx_ana_iqc_byp_adj_clk : " << at + kIqcBypAdjClk << std::dec << std::endl;
    walk.reached = start;

    const std::int64_t centrePmix = eye.Centre("center_pmix");
    int index = 0;
    for (int i = 0; i < kIqcCodes; ++i) {
        debug << "::" << fn << " i : " << i << ", m_ipmix_code_space[i]:" << eye.m_ipmix_code_space[i]
              << "  m_mcenter_code[std::string(center_pmix)] " << centrePmix << std::endl;
        if (eye.m_ipmix_code_space[i] == centrePmix) {
            index = i;
            debug << " i : " << i << " , \t center_pmix/pmix_code_space : " << eye.m_ipmix_code_space[i] << std::endl;
            break;
        }
    }
    const int u = eye.m_iphs_code_space[index];
    int p = wrapPhase(std::int64_t(u) + start);
    int v = eye.m_iiqc_code_space[p];
    const int w = start < target ? 1 : start > target ? -1 : 0;
    debug << " margin_phs_code: " << start << " , margin_code: " << target << std::endl;
    debug << " center_phs_code: " << u << " , phs_code: " << p << " , iqc_code: " << v << " , inc_dec: " << w
          << std::endl;
    std::cout << "margin_phs_code " << start << "   margin_code " << target << std::endl;

    int m = start;
    if (start != target) {
        int j = 1, k = 0;
        m = start + w;
        for (;;) {
            const int nextP = wrapPhase(std::int64_t(u) + m);
            const int nextV = eye.m_iiqc_code_space[nextP];
            debug << "while (margin_phs_code != margin_code): margin_phs_code " << m << ", next_phs_code," << nextP
                  << ", next_iqc_code," << nextV << ", inc_dec " << w << "  (iqc_code + inc_dec) " << v + w
                  << std::endl;
            while (v != nextV) {
                int t = v + w;
                if ((w < 0 && t < nextV) || (w > 0 && t > nextV))
                    debug << " WARNING : inc_dec " << w << " , iqc_code " << t << " ,next_iqc_code  " << nextV
                          << std::endl;
                if (w < 0 && t < nextV && t == -1) {
                    t = eye.m_iiqc_code_space[kPhaseCodes - 1];
                    debug << " WARNING: changed (iqc_code = 78;) : inc_dec " << w << " , iqc_code " << -1
                          << " ,next_iqc_code  " << nextV << "   m_iiqc_code_space[((2*phs_step_pmix) -1)]  " << t
                          << std::endl;
                }
                delayUs(1);
                v = ((t % kIqcCodes) + kIqcCodes) % kIqcCodes;
                if (++k > kStepLimit) {
                    std::cout << " Error counterLower : exit " << k << std::endl;
                    walk.limited = true;
                    walk.result = -1;
                    return walk;
                }
                const std::uint32_t code = std::uint32_t(eye.m_ipmix_code_space[v]);
                if (byp_rx == 0) {
                    access.Modify(kIqcDataOvrd, 0x100, 0x100);
                    debug << "addr_ana_rx_ana_iqc_data_ovrd," << std::hex << access.read(at + kIqcDataOvrd)
                          << std::dec << std::endl;
                    delayUs(100000);
                    std::cout << "iqc_data_adj'" << code << std::endl;
                    access.Modify(kIqcDataOvrd, 0xFF, code);
                    delayUs(100000);
                    access.Modify(kIqcAdjClk, 1, 1);
                    delayUs(100000);
                    access.Modify(kIqcDataOvrd, 0x100, 0);
                    delayUs(100000);
                } else {
                    access.Modify(kIqcBypOvrd, 0x100, 0x100);
                    access.Modify(kIqcBypOvrd, 0xFF, code);
                    access.Modify(kIqcBypAdjClk, 1, 1);
                    access.Modify(kIqcBypOvrd, 0x100, 0);
                }
            }
            walk.reached = m;
            if (m == target)
                break;
            if (++j >= kStepLimit + 1) {
                std::cout << " Error counterUpper : exit " << j << std::endl;
                walk.limited = true;
                walk.result = -1;
                return walk;
            }
            m += w;
        }
    }
    walk.reached = m;
    walk.result = m;
    debug << "\n ::" << fn << " exit ,  margin_phs_code : " << m << std::endl;
    return walk;
}
