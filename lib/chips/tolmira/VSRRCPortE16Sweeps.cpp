// The two-point eye sweeps of the E16 PHY on the Vessar and Wyndral root ports: from the centre outward
// in one direction, one step at a time, counting the lane's errors for the measure time at each step,
// until a step fails; then back to the centre codes and a wait for receive-valid.
#include "chips/tolmira/VSRRCPort.h"

#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <cmath>
#include <iostream>

namespace {

constexpr std::uint32_t kRxAsicOut0 = 0x2042;
constexpr int kVerticalSteps = 256;
constexpr int kHorizontalSteps = 35;

hvx::platform::Clock& platformClock()
{
    return hvx::platform::Platform::current().clock();
}

} // namespace

double CVSRRCPort::VSR_E16_Vrtc_eye_swp_2p(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx,
                                           std::uint32_t dac_step, int pos_neg, double meas_time, std::string& text,
                                           std::int32_t maxSteps, std::uint32_t errorLimit,
                                           std::uint32_t logicalLaneIndex)
{
    return E16VerticalSweep(phy, lane, byp_rx, dac_step, pos_neg, meas_time, text, maxSteps, errorLimit,
                            logicalLaneIndex);
}

double CVSRRCPort::VSR_E16_Hrzt_eye_swp_2p(std::uint32_t phy, std::uint32_t lane, std::uint32_t rate_rx,
                                           std::uint32_t byp_rx, std::uint32_t phs_step, double meas_time,
                                           int pos_neg, std::string& text, std::int32_t maxSteps,
                                           std::uint32_t errorLimit, std::uint32_t logicalLaneIndex)
{
    return E16HorizontalSweep(phy, lane, rate_rx, byp_rx, phs_step, meas_time, pos_neg, text, maxSteps, errorLimit,
                              logicalLaneIndex);
}

void CVSRRCPort::WaitRxValid(std::uint32_t laneOffset, const char* sweep)
{
    auto& debug = CToolLog::Instance().Debug;
    const std::uint32_t address = EyeState().phy_acc_addr + laneOffset + kRxAsicOut0;
    std::uint32_t value = 0;
    for (int reads = 0; reads < 51; ++reads) {
        value = PHY_RD(0, address, 2);
        platformClock().sleepMicroseconds(100000);
        if (value & 2)
            break;
        debug << " ::" << Prefix() << sweep << " :while (phy_rx_valid == 0x0): reg_lane0_dig_asic_rx_asic_out_0.u32All: "
              << std::hex << value << std::dec << std::endl;
    }
    debug << " ::" << Prefix() << sweep << " :EXIT : reg_lane0_dig_asic_rx_asic_out_0.u32All: " << std::hex << value
          << " , address: " << address << std::dec << " , phy_rx_valid: " << ((value >> 1) & 1) << std::endl;
}

double CVSRRCPort::E16VerticalSweep(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx, std::uint32_t dac_step,
                                    int pos_neg, double meas_time, std::string& text, std::int32_t maxSteps,
                                    std::uint32_t errorLimit, std::uint32_t logicalLaneIndex)
{
    auto& debug = CToolLog::Instance().Debug;
    const std::uint32_t laneOffset = E16LaneAddressOffset(phy, lane);
    const std::uint32_t physicalLane = phy * 4 + lane;
    debug << "::" << Prefix() << "_E16_Vrtc_eye_swp_2p " << " phy: " << phy << " lane: " << lane << " byp_rx: " << byp_rx
          << " dac_step: " << dac_step << " pos_neg: " << pos_neg << " meas_time: " << meas_time
          << " maxSteps: " << maxSteps << " errorLimit: " << errorLimit << " lane_addr_ofst: 0x" << std::hex
          << laneOffset << std::dec << std::endl;
    std::cout << "\nSWEEPING LANE " << logicalLaneIndex << (pos_neg > 0 ? " VERTICAL +++ ..." : " VERTICAL --- ...");
    E16_pcie_select_lane(physicalLane);
    E16_pcie_clear_errors();
    E16_pcie_disable_counter();
    std::cout << "\nCurrent Vertical Position:\t";

    const int delta = int(dac_step) * pos_neg;
    const std::uint32_t rxOut = EyeState().phy_acc_addr + laneOffset + kRxAsicOut0;
    int i = 0, target = 0, position = 0, stopIndex = 0;
    std::int64_t lastPassed = 0;
    double results[2] = {0.0, 0.0};
    for (;;) {
        PHY_RD(0, rxOut, 2);
        E16MarginSlc(phy, lane, byp_rx, position, target, results, 2);
        position = int(results[1]);
        const int overflow = int(results[0]);
        std::cout << " margin_code : " << target << "." << std::endl << std::flush;

        bool stopped = false;
        std::uint64_t count = 0;
        const std::uint64_t start = platformClock().monotonicNanoseconds();
        for (;;) {
            platformClock().sleepMicroseconds(10);
            if (!E16_Check_Link_State(lane, &text)) {
                std::cout << "VERTICAL ..." << logicalLaneIndex << ", link_status cond: " << 0 << std::endl;
                stopped = true;
                break;
            }
            count = E16_pcie_get_errcnt();
            if (count >= errorLimit) {
                std::cout << "VERTICAL ..." << logicalLaneIndex << ", err_sta cond: " << count << std::endl;
                text = "Too many error";
                stopped = true;
                break;
            }
            if (IsTimeElapsed(start, meas_time))
                break;
        }
        if (stopped) {
            stopIndex = i;
            break;
        }
        count = E16_pcie_get_errcnt();
        std::cout << " err_sta : " << count << " ovr_flw : " << overflow << std::endl;
        if (!E16_Check_Link_State(lane, &text)) {
            std::cout << "VERTICAL ..." << logicalLaneIndex << ", link_status cond: " << 0 << std::endl;
            stopIndex = i;
            break;
        }
        if (count >= errorLimit || overflow == 1) {
            std::cout << "VERTICAL ..." << logicalLaneIndex << ", err_sta cond: " << count << std::endl;
            text = "Too many error";
            stopIndex = i;
            break;
        }
        lastPassed = target;
        if (maxSteps != 0 && i >= maxSteps) {
            std::cout << "[Saturation Limit Reached] VERTICAL ..." << logicalLaneIndex << ", maxstep cond: " << maxSteps
                      << std::endl;
            text = "Reached step limit";
            stopIndex = i;
            break;
        }
        E16_pcie_clear_errors();
        E16_pcie_enable_counter();
        target += delta;
        if (++i == kVerticalSteps) {
            stopIndex = kVerticalSteps - 1;
            break;
        }
    }
    if (stopIndex > 99)
        text = "Reached limit";
    // The extent is the last target that passed (after a step-limit stop or at the range end too).
    const double result = double(lastPassed);
    std::cout << (pos_neg > 0 ? "\nEYE HIGH:\t" : "\nEYE LOW:\t") << result << " LSB\n";
    E16MarginSlc(phy, lane, byp_rx, position, 0, results, 2);
    E16_pcie_clear_errors();
    E16_pcie_disable_counter();
    WaitRxValid(laneOffset, "_E16_Vrtc_eye_swp_2p");
    return result;
}

double CVSRRCPort::E16HorizontalSweep(std::uint32_t phy, std::uint32_t lane, std::uint32_t rate_rx,
                                      std::uint32_t byp_rx, std::uint32_t phs_step, double meas_time, int pos_neg,
                                      std::string& text, std::int32_t maxSteps, std::uint32_t errorLimit,
                                      std::uint32_t logicalLaneIndex)
{
    auto& debug = CToolLog::Instance().Debug;
    const std::uint32_t laneOffset = E16LaneAddressOffset(phy, lane);
    const std::uint32_t physicalLane = phy * 4 + lane;
    const std::uint32_t base = EyeState().phy_acc_addr + laneOffset;
    debug << Prefix() << "_E16_Hrzt_eye_swp_2p : " << " phy: " << phy << " lane: " << lane << " rate_rx: " << rate_rx
          << " byp_rx: " << byp_rx << " phs_step: " << phs_step << " meas_time: " << meas_time
          << " pos_neg: " << pos_neg << " maxSteps: " << maxSteps << " errorLimit: " << errorLimit << std::hex
          << " lane_addr_ofst: 0x" << laneOffset << " reg_lanex_dig_asic_rx_ovrd_in_0: 0x" << base + 0x200E
          << " reg_lane0_dig_asic_rx_asic_out_0: 0x" << base + kRxAsicOut0 << std::dec << std::endl;
    std::cout << (pos_neg > 0 ? "\nSWEEPING LANE  HORIZONTAL +++ ..." : "\nSWEEPING LANE  HORIZONTAL --- ...")
              << logicalLaneIndex << std::endl;
    E16_pcie_select_lane(physicalLane);
    E16_pcie_clear_errors();
    E16_pcie_disable_counter();
    if (std::string(Prefix()) == "VSR")
        std::cout << "\nCurrent Horizontal Position:\t";

    const int delta = int(phs_step) * pos_neg;
    int i = 0, position = 0, code = 0, stopIndex = 0;
    std::int64_t lastPassed = 0;
    bool limited = false;
    for (;;) {
        const int target = int(std::pow(2.0, double(rate_rx)) * double(position));
        const int reached = E16MarginIqc(phy, lane, byp_rx, code, target);
        if (reached == -1 && PhaseWalkLimited()) {
            // The walk ended at its step limit: the phase stands where it stopped, not at -1.
            code = PhaseWalkReached();
            limited = true;
            stopIndex = i;
            break;
        }
        code = reached;
        debug << "::" << Prefix() << "_E16_Hrzt_eye_swp_2p : margin_code :" << " target: " << target
              << " rate_rx: " << rate_rx << " phs_step: " << phs_step << " i: " << i << " reached: " << code
              << std::endl;

        bool stopped = false;
        std::uint64_t count = 0;
        const std::uint64_t start = platformClock().monotonicNanoseconds();
        for (;;) {
            platformClock().sleepMicroseconds(10);
            if (!E16_Check_Link_State(lane, &text)) {
                std::cout << "HORIZONTAL ..." << logicalLaneIndex << ", link_status cond: " << 0 << std::endl;
                stopped = true;
                break;
            }
            count = E16_pcie_get_errcnt();
            if (count >= errorLimit) {
                std::cout << "HORIZONTAL ..." << logicalLaneIndex << ", err_sta cond: " << count << std::endl;
                text = "Too many error";
                stopped = true;
                break;
            }
            if (IsTimeElapsed(start, meas_time))
                break;
        }
        if (stopped) {
            stopIndex = i;
            break;
        }
        count = E16_pcie_get_errcnt();
        if (!E16_Check_Link_State(lane, &text)) {
            std::cout << "HORIZONTAL ..." << logicalLaneIndex << ", link_status cond: " << 0 << std::endl;
            stopIndex = i;
            break;
        }
        if (count >= errorLimit) {
            std::cout << "HORIZONTAL ..." << logicalLaneIndex << ", err_sta cond: " << count << std::endl;
            text = "Too many error";
            stopIndex = i;
            break;
        }
        lastPassed = position;
        if (maxSteps != 0 && i >= maxSteps) {
            std::cout << "[Saturation Limit Reached] HORIZONTAL ..." << logicalLaneIndex << ", maxstep cond: " << maxSteps
                      << std::endl;
            text = "Reached step limit";
            stopIndex = i;
            break;
        }
        E16_pcie_clear_errors();
        E16_pcie_enable_counter();
        position += delta;
        if (++i == kHorizontalSteps) {
            stopIndex = kHorizontalSteps - 1;
            break;
        }
    }
    if (stopIndex > 24 || limited)
        text = "Reached limit";
    const double result = double(lastPassed);
    std::cout << "\nCurrent Phase:\t" << result;
    std::cout << (pos_neg > 0 ? "\nEYE WIDE+:\t" : "\nEYE WIDE-:\t") << result / 35.0 << " (UI)\n";
    debug << " ::" << Prefix() << "_E16_Hrzt_eye_swp_2p : calling " << Prefix()
          << "_E16_fpeye_margin_iqc back in steps : meas_time: " << meas_time << std::endl;
    E16MarginIqc(phy, lane, byp_rx, code, 0);
    debug << " ::" << Prefix() << "_E16_Hrzt_eye_swp_2p : calling " << Prefix()
          << "_E16_ClrPhyPrbsRxLbertErr Reset RX LBERT error counter : meas_time: " << meas_time << std::endl;
    E16_pcie_clear_errors();
    E16_pcie_disable_counter();
    WaitRxValid(laneOffset, "_E16_Hrzt_eye_swp_2p");
    return result;
}
