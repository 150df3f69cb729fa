// The ESM25 PHY eye operations of the Tarsa21 margining port: the PCIe block's error counters and lane
// select, the link check between steps, the transmitter preset, and the slicer and phase walks and
// sweeps of one lane over the Tarsa21 eye state.
#include "chips/tarsa2x/Tarsa21EPPort.h"

#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <iostream>

namespace {

constexpr std::uint32_t kCounterControl = 0x11180200;
constexpr std::uint32_t kSelectA = 0x11180204;
constexpr std::uint32_t kCount0 = 0x11180208;
constexpr std::uint32_t kCount1 = 0x1118020C;
constexpr std::uint32_t kSelectB = 0x1118021C;
constexpr std::uint32_t kCount2 = 0x11180220;
constexpr std::uint32_t kCount3 = 0x11180224;
constexpr std::uint32_t kLaneSelect = 0x111804E4;
constexpr std::uint32_t kRxAsicOut0 = 0x2042;

struct PresetCoefficients {
    double cn1;
    double cp1;
};

constexpr PresetCoefficients kPresets[10] = {{0, -0.25}, {0, -0.167},  {0, -0.2},     {0, -0.125},   {0, 0},
                                             {-0.1, 0},  {-0.125, 0}, {-0.1, -0.2}, {-0.125, -0.125}, {-0.166, 0}};

hvx::platform::Clock& platformClock()
{
    return hvx::platform::Platform::current().clock();
}

} // namespace

// ---- Counters, lane select, link check, transmitter preset.

bool CTarsa21EPPort::ESM25_pcie_margin_setup()
{
    auto& debug = CToolLog::Instance().Debug;
    debug << "CTarsa21EPPort::ESM25_pcie_margin_setup : Entry." << std::endl;
    SMNIND_WR(kCounterControl, 0, 4, (SMNIND_RD(kCounterControl, 0, 4) & ~1u) | 6u);
    SMNIND_WR(0x1118024C, 0, 4, SMNIND_RD(0x1118024C, 0, 4) & ~0xFFu);
    SMNIND_WR(0x11180250, 0, 4, SMNIND_RD(0x11180250, 0, 4) & ~0xFFu);
    SMNIND_WR(kSelectA, 0, 4, (SMNIND_RD(kSelectA, 0, 4) & ~0xFFFFu) | 0x1830u);
    SMNIND_WR(kSelectB, 0, 4, (SMNIND_RD(kSelectB, 0, 4) & ~0xFFFFu) | 0x2F01u);
    SMNIND_WR(0x090467AC, 0, 4, 0xFFFE002Du);
    SMNIND_WR(0x090467B0, 0, 4, 1u);
    debug << "CTarsa21EPPort::ESM25_pcie_margin_setup : Exit." << std::endl;
    return true;
}

bool CTarsa21EPPort::ESM25_pcie_clear_errors()
{
    auto& debug = CToolLog::Instance().Debug;
    debug << "CTarsa21EPPort::ESM25_pcie_clear_errors : Entry." << std::endl;
    SMNIND_WR(kCounterControl, 0, 4, (SMNIND_RD(kCounterControl, 0, 4) & ~1u) | 6u);
    debug << "CTarsa21EPPort::ESM25_pcie_clear_errors : Exit." << std::endl;
    return true;
}

bool CTarsa21EPPort::ESM25_pcie_enable_counter()
{
    auto& debug = CToolLog::Instance().Debug;
    debug << "CTarsa21EPPort::ESM25_pcie_enable_counter : Entry , (mmPCIE_LC_DEBUG_CNTL * 4):" << std::hex
          << kLaneSelect << std::dec << std::endl;
    SMNIND_WR(kCounterControl, 0, 4, SMNIND_RD(kCounterControl, 0, 4) | 1u);
    debug << "CTarsa21EPPort::ESM25_pcie_enable_counter : Exit ." << std::endl;
    return true;
}

bool CTarsa21EPPort::ESM25_pcie_disable_counter()
{
    auto& debug = CToolLog::Instance().Debug;
    debug << "CTarsa21EPPort::ESM25_pcie_disable_counter : Entry , (mmPCIE_PERF_COUNT_CNTL * 4):" << std::hex
          << kCounterControl << std::dec << std::endl;
    SMNIND_WR(kCounterControl, 0, 4, SMNIND_RD(kCounterControl, 0, 4) & ~1u);
    debug << "CTarsa21EPPort::ESM25_pcie_disable_counter : Exit , (mmPCIE_PERF_COUNT_CNTL * 4):" << std::hex
          << kCounterControl << std::dec << std::endl;
    return true;
}

bool CTarsa21EPPort::ESM25_pcie_select_lane(std::uint32_t lane)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "CTarsa21EPPort::ESM25_pcie_select_lane : Entry : Lane : " << lane
              << ", (mmPCIE_LC_DEBUG_CNTL * 4):" << std::hex << kLaneSelect << std::dec << std::endl;
    if (lane > 15) {
        // No lane of the port: selecting none would let a sweep count nothing and report an open eye.
        log.Error << "CTarsa21EPPort::ESM25_pcie_select_lane : Lane " << lane << " is not a lane of the port (0..15)."
                  << std::endl;
        return false;
    }
    SMNIND_WR(kLaneSelect, 0, 4, (SMNIND_RD(kLaneSelect, 0, 4) & 0xFFFFu) | (1u << (16 + lane)));
    log.Debug << "CTarsa21EPPort::ESM25_pcie_select_lane : Exit : Lane : " << lane
              << ", (mmPCIE_LC_DEBUG_CNTL * 4):" << std::hex << kLaneSelect << std::dec << std::endl;
    return true;
}

std::uint64_t CTarsa21EPPort::ESM25_pcie_get_errcnt()
{
    auto& debug = CToolLog::Instance().Debug;
    // Called every poll of a dwell: its trace lines only when Debug lines are written.
    const bool traced = PortDebugTraced();
    if (traced)
        debug << "CTarsa21EPPort::ESM25_pcie_get_errcnt : Entry." << std::endl;
    SMNIND_WR(kCounterControl, 0, 4, SMNIND_RD(kCounterControl, 0, 4) | 2u);
    const std::uint64_t upper0 = (SMNIND_RD(kSelectA, 0, 4) >> 16) & 0xFF;
    const std::uint64_t count0 = SMNIND_RD(kCount0, 0, 4);
    const std::uint64_t upper1 = (SMNIND_RD(kSelectA, 0, 4) >> 24) & 0xFF;
    const std::uint64_t count1 = SMNIND_RD(kCount1, 0, 4);
    SMNIND_RD(kSelectB, 0, 4);
    SMNIND_RD(kCount2, 0, 4);
    const std::uint64_t upper3 = (SMNIND_RD(kSelectB, 0, 4) >> 24) & 0xFF;
    const std::uint64_t count3 = SMNIND_RD(kCount3, 0, 4);
    const std::uint64_t total = ((upper0 + upper1 + upper3) << 32) + count0 + count1 + count3;
    std::cout << "\n COUNTERS= " << total;
    if (traced)
        debug << "CTarsa21EPPort::ESM25_pcie_get_errcnt : Exit." << std::endl;
    return total;
}

bool CTarsa21EPPort::ESM25_Check_Link_State(std::uint32_t /*lane*/, std::string* reason)
{
    auto& debug = CToolLog::Instance().Debug;
    LinkDetails details;
    GetLinkDetails(details, DETAIL_ALL);
    const std::uint32_t stored = GetPortParam1();
    // Called every poll of a dwell: its trace lines only when Debug lines are written.
    const bool traced = PortDebugTraced();
    if (traced) {
        debug << std::hex << "Link Speed: 0x" << unsigned(details.linkSpeed) << std::endl;
        debug << "Link Width: 0x" << unsigned(details.linkWidth) << std::endl;
        debug << "Link LTSSM State: 0x" << unsigned(details.linkState) << std::endl;
        debug << "Link Power State: 0x" << unsigned(details.powerState) << std::dec << std::endl;
    }
    std::uint32_t training = 0;
    ReadPortRegister(0x284, &training);
    const std::uint32_t state = (training >> 8) & 7;
    if (traced) {
        debug << std::hex << "The current LTTSM Power state: 0x" << state << std::endl;
        debug << "TPCIE_LC_TRAINING_CNTL: 0x" << training << std::dec << std::endl;
    }
    auto fail = [&](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (state != 4) {
        std::cout << "Error: The current LTTSM Power state not in L0. The state is: 0x" << std::hex << state << std::dec
                  << std::endl;
        return fail("LTTSM Power state not in L0");
    }
    if (details.linkSpeed < stored) {
        std::cout << "Link speed downgrade happened from speed : " << stored << " to speed "
                  << unsigned(details.linkSpeed) << std::endl;
        return fail("Link speed downgrade happened");
    }
    if (details.powerState != 0) {
        std::cout << "Power State is not 0x0. Try with ASPM disabled : " << unsigned(details.powerState) << std::endl;
        return fail("Power State is not 0x0");
    }
    if (details.linkState != kLtssmL0) {
        std::cout << "Link is not stable in L0.  Correct this and check again. Current State: 0x" << std::hex
                  << unsigned(details.linkState) << std::dec << std::endl;
        return fail("Link is not stable in L0");
    }
    if (traced)
        debug << "CTarsa21EPPort::ESM25_Check_Link_State - Successful." << std::endl;
    return true;
}

bool CTarsa21EPPort::ESM25_get_txeq(std::uint32_t lane, int, double* coefficients, int capacity, int rate,
                                    double unitInterval)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "CTarsa21EPPort::ESM25_get_txeq : Entry , lane:" << lane << std::endl;
    if (rate == 0) {
        if (unitInterval == 6.25e-11) {
            rate = 4;
        } else if (unitInterval == 1.25e-10) {
            rate = 3;
        } else {
            LinkDetails details;
            GetLinkDetails(details, DETAIL_LINK_SPEED);
            if (details.linkSpeed != 3 && details.linkSpeed != 4) {
                log.Error << "Not in Gen4/Gen3.Try at Gen4/Gen3 speed" << std::endl;
                return false;
            }
            rate = details.linkSpeed;
        }
    }
    std::cout << " ::ESM25_get_txeq : ui " << unitInterval << " lane   " << lane << " rate " << rate << std::endl;
    std::uint32_t preset = 0;
    if (rate == 3) {
        const std::uint32_t cntl4 = SMNIND_RD(0x111402D8, 0, 4);
        const std::uint32_t force = (cntl4 >> 17) & 1, forced = (cntl4 >> 18) & 0xF;
        std::uint32_t best = 0;
        if (force) {
            preset = forced;
        } else {
            SMNIND_WR(0x111402E4, 0, 4, SMNIND_RD(0x111402E4, 0, 4) & ~0x40000000u);
            best = SMNIND_RD(0x111402E4, 0, 4) & 0xF;
            preset = best;
        }
        std::cout << " ::ESM25_get_txeq : (rate==3): reg_PCIE_LC_CNTL4.bits.LC_FORCE_PRESET_IN_EQ_REQ_PHASE_8GT " << force
                  << " reg_PCIE_LC_CNTL4.bits.LC_FORCE_PRESET_VALUE_8GT   " << forced << " preset " << preset << std::endl;
        std::cout << " ::ESM25_get_txeq : (rate==3): reg_PCIE_LC_BEST_EQ_SETTINGS.bits.LC_BEST_PRESET " << best
                  << " preset " << preset << std::endl;
    } else {
        const std::uint32_t cntl8 = SMNIND_RD(0x11140374, 0, 4);
        const std::uint32_t force = (cntl8 >> 12) & 1, forced = (cntl8 >> 13) & 0xF;
        if (force) {
            preset = forced;
            std::cout << " ::ESM25_get_txeq : (rate==4):reg_PCIE_LC_CNTL8.bits.LC_FORCE_PRESET_IN_EQ_REQ_PHASE_16GT "
                      << force << " reg_PCIE_LC_CNTL8.bits.LC_FORCE_PRESET_VALUE_16GT   " << forced << " preset "
                      << preset << std::endl;
        } else {
            SMNIND_WR(0x111402E4, 0, 4, SMNIND_RD(0x111402E4, 0, 4) | 0x40000000u);
            preset = SMNIND_RD(0x111402E4, 0, 4) & 0xF;
            std::cout << " ::ESM25_get_txeq : (rate==4): reg_PCIE_LC_BEST_EQ_SETTINGS.bits.LC_BEST_PRESET   " << preset
                      << " preset " << preset << std::endl;
        }
    }
    if (preset > 9) {
        std::cout << "ERROR: invalid preset ()" << preset << std::endl;
        return false;
    }
    const double cn1 = kPresets[preset].cn1, cp1 = kPresets[preset].cp1, c0 = cn1 + 1.0 + cp1;
    if (coefficients && capacity > 3) {
        coefficients[0] = cn1;
        coefficients[1] = c0;
        coefficients[2] = cp1;
        coefficients[3] = double(preset);
    }
    std::cout << " ::ESM25_get_txeq : cn1 " << cn1 << " c0   " << c0 << " cp1 " << cp1 << " preset " << preset
              << std::endl;
    log.Debug << "CTarsa21EPPort::ESM25_get_txeq : Exit , lane:" << lane << std::endl;
    return true;
}

// ---- Slicer and phase walks, sweeps.

PhyEyeLaneAccess CTarsa21EPPort::Esm25Lane(CGraphicsDevice* device, std::uint32_t phy, std::uint32_t lane)
{
    PhyEyeLaneAccess access;
    access.laneBase = Tarsa21EyeState().phy_acc_addr + Esm25LaneAddressOffset(phy, lane);
    CGraphicsDevice* gpu = device ? device : p_lgfxDev;
    access.read = [this, gpu](std::uint32_t address) { return PHY_RD(gpu, 0, address, 2); };
    access.write = [this, gpu](std::uint32_t address, std::uint32_t value) { PHY_WR(gpu, 0, address, 2, value); };
    return access;
}

std::int32_t CTarsa21EPPort::Tarsa21_E25_fpeye_margin_slc(CGraphicsDevice* device, std::uint32_t phy,
                                                          std::uint32_t lane, std::uint32_t byp_rx, int margin_slc_code,
                                                          int margin_code, double* results, int count)
{
    int rangeFlag = 0;
    const std::int32_t offset = PhyEyeSlicerWalk(Tarsa21EyeState(), Esm25Lane(device, phy, lane),
                                                 "Tarsa21_E25_fpeye_margin_slc", phy, lane, byp_rx, margin_slc_code,
                                                 margin_code, rangeFlag);
    if (results && count >= 2) {
        results[0] = rangeFlag;
        results[1] = offset;
    }
    return offset;
}

std::int32_t CTarsa21EPPort::Tarsa21_E25_fpeye_margin_iqc(CGraphicsDevice* device, std::uint32_t phy,
                                                          std::uint32_t lane, std::uint32_t byp_rx, int margin_phs_code,
                                                          int margin_code)
{
    const PhaseWalk walk = PhyEyePhaseWalk(Tarsa21EyeState(), Esm25Lane(device, phy, lane),
                                           "Tarsa21_E25_fpeye_margin_iqc", phy, lane, byp_rx, margin_phs_code,
                                           margin_code);
    m_phaseWalkReached = walk.reached;
    m_phaseWalkLimited = walk.limited;
    return walk.result;
}

void CTarsa21EPPort::WaitRxValid(CGraphicsDevice* device, std::uint32_t address, const char* sweep)
{
    auto& debug = CToolLog::Instance().Debug;
    std::uint32_t value = 0;
    for (int reads = 0; reads < 51; ++reads) {
        value = PHY_RD(device, 0, address, 2);
        platformClock().sleepMicroseconds(100000);
        if (value & 2)
            break;
        debug << " ::" << sweep << " :while (phy_rx_valid == 0x0): reg_lane0_dig_asic_rx_asic_out_0.val: " << std::hex
              << value << ", addr_asic_rx_asic_out_0 :" << address << std::dec << "  phy_rx_valid " << ((value >> 1) & 1)
              << std::endl;
    }
    debug << " ::" << sweep << " :EXIT : reg_lane0_dig_asic_rx_asic_out_0.val: " << std::hex << value
          << ", addr_asic_rx_asic_out_0 :" << address << std::dec << "  phy_rx_valid " << ((value >> 1) & 1)
          << std::endl;
}

double CTarsa21EPPort::Tarsa21_E25_Vrtc_eye_swp_2p(CGraphicsDevice* device, std::uint32_t phy, std::uint32_t lane,
                                                   std::uint32_t byp_rx, std::uint32_t dac_step, double dwell,
                                                   int direction, std::string& reason, std::uint32_t stepLimit,
                                                   std::uint32_t errorLimit)
{
    auto& debug = CToolLog::Instance().Debug;
    // The port lane: counting another PHY's lane would report that lane's eye.
    const std::uint32_t portLane = phy * 4 + lane;
    const std::uint32_t rxOut = Tarsa21EyeState().phy_acc_addr + Esm25LaneAddressOffset(phy, lane) + kRxAsicOut0;
    debug << "::Tarsa21_E25_Vrtc_eye_swp_2p , phy:" << phy << ",lane: " << lane << ", byp_rx:" << byp_rx
          << ", dac_step: " << dac_step << " , pos_neg: " << direction << std::endl;
    std::cout << "\nSWEEPING LANE " << portLane << (direction > 0 ? " VERTICAL +++ ..." : " VERTICAL --- ...");
    ESM25_pcie_select_lane(portLane);
    ESM25_pcie_clear_errors();
    ESM25_pcie_disable_counter();
    std::cout << "\nCurrent Vertical Position:\t";
    const int step = int(dac_step) * direction;
    int code = 0, position = 0;
    std::int64_t lastPassed = 0;
    bool stoppedEarly = false;
    // Dwell in 64-bit microseconds: a long dwell is waited in full.
    const std::uint64_t dwellUs = dwell > 0.0 ? std::uint64_t(dwell * 1e6) : 0;
    for (std::uint32_t index = 0; index < 256; ++index) {
        const std::uint32_t rx = PHY_RD(device, 0, rxOut, 2);
        if (!(rx & 2)) {
            std::cout << "VERTICAL ..." << portLane << ", rx.valid != 1 :  0x" << std::hex << rx << std::dec << std::endl;
            reason = "Rx Invalid";
            stoppedEarly = true;
            break;
        }
        double results[2] = {0.0, 0.0};
        Tarsa21_E25_fpeye_margin_slc(device, phy, lane, byp_rx, position, code, results, 2);
        position = int(results[1]);
        const int overflow = int(results[0]);
        std::cout << " margin_code : " << code << "." << std::endl;
        platformClock().sleepMicroseconds(dwellUs);
        // The full 64-bit total: a count of 2^32 + 3 must not pass a limit of 5.
        const std::uint64_t total = ESM25_pcie_get_errcnt();
        std::cout << " err_sta : " << total << " ovr_flw : " << overflow << std::endl;
        if (!ESM25_Check_Link_State(lane, &reason)) {
            std::cout << "VERTICAL ..." << portLane << ", link_status cond: " << 0 << std::endl;
            stoppedEarly = true;
            break;
        }
        if (total >= errorLimit || overflow == 1) {
            std::cout << "VERTICAL ..." << portLane << ", err_sta cond: " << total << std::endl;
            reason = "Too many error";
            stoppedEarly = true;
            break;
        }
        lastPassed = code;
        if (stepLimit != 0 && index >= stepLimit) {
            std::cout << "VERTICAL ..." << portLane << ", maxstep cond: " << stepLimit << std::endl;
            reason = "Reached step limit";
            stoppedEarly = true;
            break;
        }
        ESM25_pcie_clear_errors();
        ESM25_pcie_enable_counter();
        code += step;
    }
    if (!stoppedEarly)
        reason = "Reached limit";
    const double extent = double(lastPassed);
    std::cout << (direction > 0 ? "\nEYE HIGH:\t" : "\nEYE LOW:\t") << extent << " mV\n";
    Tarsa21_E25_fpeye_margin_slc(device, phy, lane, byp_rx, position, 0, nullptr, 0);
    ESM25_pcie_clear_errors();
    ESM25_pcie_disable_counter();
    WaitRxValid(device, rxOut, "Tarsa21_E25_Vrtc_eye_swp_2p");
    return extent;
}

double CTarsa21EPPort::Tarsa21_E25_Hrzt_eye_swp_2p(CGraphicsDevice* device, std::uint32_t phy, std::uint32_t lane,
                                                   std::uint32_t rate_rx, std::uint32_t byp_rx, double dwell,
                                                   std::uint32_t phs_step, int direction, std::string& reason,
                                                   std::uint32_t stepLimit, std::uint32_t errorLimit)
{
    auto& debug = CToolLog::Instance().Debug;
    const std::uint32_t portLane = phy * 4 + lane;
    const std::uint32_t laneBase = Tarsa21EyeState().phy_acc_addr + Esm25LaneAddressOffset(phy, lane);
    const std::uint32_t rxOut = laneBase + kRxAsicOut0;
    debug << "Tarsa21_E25_Hrzt_eye_swp_2p : SWEEPING LANE HORIZONTAL +++ ..., phy:" << phy << ",lane: " << lane
          << ", byp_rx:" << byp_rx << ", phs_step: " << phs_step << " , pos_neg: " << direction
          << " , meas_time: " << dwell << std::endl;
    std::cout << (direction > 0 ? "\nSWEEPING LANE  HORIZONTAL +++ ..." : "\nSWEEPING LANE  HORIZONTAL --- ...")
              << portLane;
    debug << "Tarsa21_E25_Hrzt_eye_swp_2p : addr_asic_rx_ovrd_in_0 : " << std::hex << laneBase + 0x200E
          << ", addr_asic_rx_asic_out_0:" << rxOut << std::dec << " , pos_neg: " << direction
          << " , meas_time: " << dwell << std::endl;
    ESM25_pcie_select_lane(portLane);
    ESM25_pcie_clear_errors();
    ESM25_pcie_disable_counter();
    std::cout << "\nCurrent Horizontal Position:\t";
    const int step = int(phs_step) * direction;
    int code = 0, phase = 0;
    std::int64_t lastPassed = 0;
    bool stoppedEarly = false;
    const std::uint64_t dwellUs = dwell > 0.0 ? std::uint64_t(dwell * 1e6) : 0;
    for (std::uint32_t index = 0; index < 35; ++index) {
        const std::uint32_t rx = PHY_RD(device, 0, rxOut, 2);
        if (!(rx & 2)) {
            std::cout << "HORIZONTAL ..." << portLane << ", rx.valid != 1 :  0x" << std::hex << rx << std::dec
                      << std::endl;
            reason = "Rx Invalid";
            stoppedEarly = true;
            break;
        }
        const int target = int(double(1u << (rate_rx & 7)) * double(code));
        const int reached = Tarsa21_E25_fpeye_margin_iqc(device, phy, lane, byp_rx, phase, target);
        if (reached == -1 && PhaseWalkLimited()) {
            // The walk ended at its step limit: the phase stands where it stopped, not at -1.
            phase = PhaseWalkReached();
            reason = "Reached limit";
            stoppedEarly = true;
            break;
        }
        phase = reached;
        debug << "::Tarsa21_E25_Hrzt_eye_swp_2p : margin_code :" << target << " rate_rx " << rate_rx << " phs_step "
              << phs_step << "  phs_iter " << index << "  margin_phs_code " << phase << std::endl;
        platformClock().sleepMicroseconds(dwellUs);
        const std::uint64_t total = ESM25_pcie_get_errcnt();
        if (!ESM25_Check_Link_State(lane, &reason)) {
            std::cout << "HORIZONTAL ..." << portLane << ", link_status cond: " << 0 << std::endl;
            stoppedEarly = true;
            break;
        }
        if (total >= errorLimit) {
            std::cout << "HORIZONTAL ..." << portLane << ", err_sta cond: " << total << std::endl;
            reason = "Too many error";
            stoppedEarly = true;
            break;
        }
        lastPassed = code;
        if (stepLimit != 0 && index >= stepLimit) {
            std::cout << "HORIZONTAL ..." << portLane << ", maxstep cond: " << stepLimit << std::endl;
            reason = "Reached step limit";
            stoppedEarly = true;
            break;
        }
        ESM25_pcie_clear_errors();
        ESM25_pcie_enable_counter();
        code += step;
    }
    if (!stoppedEarly)
        reason = "Reached limit";
    const double extent = double(lastPassed);
    std::cout << "\nCurrent Phase:\t" << extent;
    std::cout << (direction > 0 ? "\nEYE WIDE+:\t" : "\nEYE WIDE-:\t") << extent << " UI\n";
    debug << " ::Tarsa21_E25_Hrzt_eye_swp_2p : calling Tarsa21_E25_fpeye_margin_iqc back in steps : meas_time: "
          << dwell << std::endl;
    Tarsa21_E25_fpeye_margin_iqc(device, phy, lane, byp_rx, phase, 0);
    debug << " ::Tarsa21_E25_Hrzt_eye_swp_2p : calling Tarsa21_E25_ClrPhyPrbsRxLbertErr Reset RX LBERT error counter : "
             "meas_time: "
          << dwell << std::endl;
    ESM25_pcie_clear_errors();
    ESM25_pcie_disable_counter();
    WaitRxValid(device, rxOut, "Tarsa21_E25_Hrzt_eye_swp_2p");
    return extent;
}
