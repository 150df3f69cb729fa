// Two-dimensional margining of one lane of the Tarsa21 port through the ESM25 PHY's own offsets: the
// lane's trained receiver as the centre, the overrides around four one-sided sweeps, and the row.
#include "chips/tarsa2x/Tarsa21PciePortMargin.h"

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21EPPort.h"

#include <iostream>
#include <mutex>

namespace {

constexpr std::uint32_t kFsmOvrdCtl = 0x6080;
constexpr std::uint32_t kRxOvrdIn0 = 0x200E;
constexpr std::uint32_t kRxOvrdIn1 = 0x2010;
constexpr std::uint32_t kRxAsicIn0 = 0x2032;
constexpr std::uint32_t kOvrdEqIn4 = 0x2024;
constexpr std::uint32_t kEqAsicIn2 = 0x2040;
constexpr std::uint32_t kTap1Status = 0x20C4;
constexpr std::uint32_t kSlicerOffsets[4] = {0x20CE, 0x20D0, 0x20D2, 0x20D4};

} // namespace

std::int32_t CTarsa21PciePortMargin::MarginPerLane2D(std::uint8_t lane, std::uint8_t /*receiver*/)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "::MarginPerLane2D :  lane " << unsigned(lane) << std::endl;
    CTarsa21EPPort* port = EPPort();
    if (!port) {
        log.Error << "::MarginPerLane2D :  l_pRCPort null  " << std::endl;
        return -1;
    }
    if (lane > 15) {
        // Beyond the port's four PHYs: its registers would be another block's.
        std::cout << "[ERROR] : MarginPerLane2D :  lane " << unsigned(lane) << " is beyond PHY lane 15" << std::endl;
        return -1;
    }
    PhyEyeState& eye = Tarsa21EyeState();
    // One lane's measurement at a time: the sweeps walk around the state's centre codes.
    std::lock_guard<std::recursive_mutex> hold(eye.mutex);
    eye.phy_acc_addr = 0x11E00000;
    const std::uint32_t phy = lane / 4, phyLane = lane & 3;
    const std::uint32_t laneOffset = Esm25LaneAddressOffset(phy, phyLane);

    std::uint32_t dacStep = 1;
    if (m_voltageStepSizeSet) {
        if (m_voltageStepSize == 1 || m_voltageStepSize == 2)
            dacStep = m_voltageStepSize;
        else
            log.Error << "::MarginPerLane2D :  m_uvStepSize is " << m_voltageStepSize << std::endl;
    }
    log.Debug << "::MarginPerLane2D :  lane " << phyLane << "  phy " << phy << ", dac_step " << dacStep << std::endl;
    const double rate = m_linkSpeed == 3 ? 8.0 : 16.0;
    const double dataRate = rate * 1e9;
    const std::uint32_t e = m_marginBerSet && m_marginBer >= 6 && m_marginBer <= 12 ? m_marginBer : 10;
    double bits = 0.0;
    GetRequiredBitCount(m_errCnt, e, bits);
    double dwell = bits / dataRate;
    if (m_dwellTimeSet)
        dwell = m_dwellTime;
    if (eye.printParameters) {
        if (!m_dwellTimeSet)
            std::cout << " Margin BER : 0x" << std::hex << e << std::dec << std::endl;
        std::cout << " Margin Max Err count : 0x" << std::hex << m_errCnt << std::dec << std::endl;
        std::cout << " Margin Max Dwell Time : " << dwell << std::endl;
        std::cout << " Margin Max Timing step : 0x" << std::hex << m_maxTimingSteps << std::dec << std::endl;
        std::cout << " Margin Max Voltage step : 0x" << std::hex << m_maxVoltageSteps << std::dec << std::endl;
        eye.printParameters = false;
    }

    CGraphicsDevice* gpu = port->GetPortContext();
    port->ESM25_pcie_margin_setup();
    const std::uint32_t at = eye.phy_acc_addr + laneOffset;
    auto rd = [&](std::uint32_t reg) { return port->PHY_RD(gpu, 0, at + reg, 2); };
    auto wr = [&](std::uint32_t reg, std::uint32_t value) { port->PHY_WR(gpu, 0, at + reg, 2, value); };

    const std::uint32_t fsmSaved = rd(kFsmOvrdCtl);
    wr(kFsmOvrdCtl, fsmSaved | 0x4000);
    log.Debug << "\n CTarsa21PciePortMargin::MarginPerLane2D : lane_addr_ofst " << std::hex << laneOffset
              << "  phy_rawlanen_dig_fsm_fsm_ovrd_ctl " << at + kFsmOvrdCtl << "  reg_rawlane0_dig_fsm_fsm_ovrd_ctl.val "
              << (fsmSaved | 0x4000) << std::dec << std::endl;
    log.Debug << "  ::MarginPerLane2D : rate " << rate << "  l_dmeas_time " << dwell << "  data_rate  " << dataRate
              << std::endl;

    const std::uint32_t ovrd = rd(kRxOvrdIn0);
    const std::uint32_t bypass = (ovrd >> 14) & 1 ? (ovrd >> 13) & 1 : (rd(kRxAsicIn0) >> 13) & 1;
    const std::uint32_t ovrd2 = rd(kRxOvrdIn0);
    const std::uint32_t rateRx = ((ovrd2 >> 10) & 3) == 1 ? (rd(kRxOvrdIn1) >> 8) & 7 : (rd(kRxAsicIn0) >> 7) & 7;
    const std::uint32_t eq4 = rd(kOvrdEqIn4);
    const std::uint32_t pmix = (eq4 >> 8) & 1 ? eq4 & 0xFF : rd(kEqAsicIn2) & 0xFF;
    std::int32_t tap1 = std::int32_t((rd(kTap1Status) >> 5) & 0xFF);
    if (tap1 >= 128)
        tap1 -= 256;
    log.Debug << " byp_rx " << bypass << " rate_rx " << rateRx << " pmix " << pmix << " tap1 " << tap1
              << " asm1_done " << ((rd(kTap1Status) >> 13) & 1) << std::endl;
    std::int64_t slicer[4] = {};
    for (int s = 0; s < (bypass ? 2 : 4); ++s)
        slicer[s] = rd(kSlicerOffsets[s]) & 0xFF;
    const std::int64_t deh = bypass ? 0 : slicer[0], del = bypass ? 0 : slicer[1];
    const std::int64_t doh = bypass ? 0 : slicer[2], dol = bypass ? 0 : slicer[3];
    eye.m_mcenter_code["center_slc_deh"] = deh + tap1;
    eye.m_mcenter_code["center_slc_del"] = del + tap1;
    eye.m_mcenter_code["center_slc_doh"] = doh + tap1;
    eye.m_mcenter_code["center_slc_dol"] = dol + tap1;
    eye.m_mcenter_code["center_slc_deb"] = bypass ? slicer[0] : 0;
    eye.m_mcenter_code["center_slc_dob"] = bypass ? slicer[1] : 0;
    eye.m_mcenter_code["center_pmix"] = pmix;
    for (const auto& [key, code] : eye.m_mcenter_code)
        log.Debug << "MarginPerLane2D :m_mcenter_code[" << key << "] " << code << std::endl;

    const std::uint32_t ovrdSaved = rd(kRxOvrdIn0);
    wr(kRxOvrdIn0, ovrdSaved | 0x30);
    log.Debug << "MarginPerLane2D :phy_lanen_dig_asic_rx_ovrd_in_0 " << std::hex << at + kRxOvrdIn0
              << "  reg_lane0_dig_asic_rx_ovrd_in_0.val " << (ovrdSaved | 0x30) << std::dec << std::endl;
    eye.RebuildCodeTables();

    std::string right = "N/A", left = "N/A", top = "N/A", bottom = "N/A";
    auto trace = [&](const char* call, const char* limitName, std::uint32_t limit) {
        log.Debug << __LINE__ << "  MarginPerLane2D : calling " << call << " :  rate " << rate << "  l_dmeas_time "
                  << dwell << " " << dataRate << limitName << limit << "  m_uerrcnt  " << m_errCnt << std::endl;
    };
    trace("Tarsa21_E25_Hrzt_eye_swp_2p +1", "  m_uMaxTimingStep ", m_maxTimingSteps);
    const double r = port->Tarsa21_E25_Hrzt_eye_swp_2p(gpu, phy, phyLane, rateRx, bypass, dwell, 1, 1, right,
                                                       m_maxTimingSteps, m_errCnt);
    trace("Tarsa21_E25_Hrzt_eye_swp_2p -1", "  m_uMaxTimingStep ", m_maxTimingSteps);
    const double l = port->Tarsa21_E25_Hrzt_eye_swp_2p(gpu, phy, phyLane, rateRx, bypass, dwell, 1, -1, left,
                                                       m_maxTimingSteps, m_errCnt);
    trace("Tarsa21_E25_Vrtc_eye_swp_2p 1", "  m_uMaxVoltageStep ", m_maxVoltageSteps);
    const double t = port->Tarsa21_E25_Vrtc_eye_swp_2p(gpu, phy, phyLane, bypass, dacStep, dwell, 1, top,
                                                       m_maxVoltageSteps, m_errCnt);
    trace("Tarsa21_E25_Vrtc_eye_swp_2p -1", "  m_uMaxVoltageStep ", m_maxVoltageSteps);
    const double b = port->Tarsa21_E25_Vrtc_eye_swp_2p(gpu, phy, phyLane, bypass, dacStep, dwell, -1, bottom,
                                                       m_maxVoltageSteps, m_errCnt);

    rd(kRxOvrdIn0);
    wr(kRxOvrdIn0, ovrdSaved);
    wr(kFsmOvrdCtl, fsmSaved);

    MarginLaneDetail row;
    row.top = float(t);
    row.failCauseTop = top;
    row.bottom = float(b);
    row.failCauseBottom = bottom;
    row.eyeHeight = row.top - row.bottom;
    row.leftUI = float(l / 35.0);
    row.leftStep = float(l);
    row.failCauseLeft = left;
    row.rightUI = float(r / 35.0);
    row.rightStep = float(r);
    row.failCauseRight = right;
    row.eyeWidthUI = row.rightUI - row.leftUI;
    row.eyeWidthStep = std::int32_t(r - l);
    row.passFail = double(row.eyeWidthUI) >= 0.3 && row.eyeHeight >= 20.0f ? "Pass" : "Fail";
    const std::uint8_t portLane = std::uint8_t(phy * 4 + phyLane);
    // A lane measured again replaces its row rather than piling rows up across runs.
    GetResultRecord().ClearLane(portLane);
    GetResultRecord().AddLaneDetail(portLane, row);
    std::cout << " PHY : " << phy << " LANE: " << phyLane << " [EYE RIGHT : " << r << " , EYE LEFT: " << l
              << " , EYE HIGH: " << t << ", EYE LOW: " << b << " ]" << std::endl;
    return 0;
}
