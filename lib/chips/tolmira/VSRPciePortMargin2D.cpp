// Two-dimensional margining of one lane of a Vessar or Wyndral root port through the E16 PHY's own eye
// hooks: the lane's place in the PHYs, the measure time, the centre codes of the trained receiver, the
// receiver overrides around four one-sided sweeps, and the row of the result record.
#include "chips/tolmira/VSRPciePortMargin.h"

#include "access/ToolLog.h"
#include "chips/tolmira/VSRRCPort.h"

#include <cmath>
#include <iostream>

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

CVSRRCPort* CVSRPciePortMargin::EyePort() const
{
    // A Wyndral port is not measured with the Vessar state and names.
    if (!m_pRCPort || dynamic_cast<CWDLRCPort*>(m_pRCPort))
        return nullptr;
    return m_pRCPort;
}

CVSRRCPort* CWDLPciePortMargin::EyePort() const
{
    return dynamic_cast<CWDLRCPort*>(m_pRCPort);
}

double CVSRPciePortMargin::HorizontalSweep(CVSRRCPort* port, std::uint32_t phy, std::uint32_t lane, std::uint32_t rate,
                                           std::uint32_t bypass, double measTime, int direction, std::string& text,
                                           std::uint8_t logicalLane)
{
    return port->VSR_E16_Hrzt_eye_swp_2p(phy, lane, rate, bypass, 1, measTime, direction, text,
                                         std::int32_t(m_uMaxTimingStep), m_uerrcnt, logicalLane);
}

double CVSRPciePortMargin::VerticalSweep(CVSRRCPort* port, std::uint32_t phy, std::uint32_t lane, std::uint32_t bypass,
                                         std::uint32_t dacStep, int direction, double measTime, std::string& text,
                                         std::uint8_t logicalLane)
{
    return port->VSR_E16_Vrtc_eye_swp_2p(phy, lane, bypass, dacStep, direction, measTime, text,
                                         std::int32_t(m_uMaxVoltageStep), m_uerrcnt, logicalLane);
}

double CWDLPciePortMargin::HorizontalSweep(CVSRRCPort* port, std::uint32_t phy, std::uint32_t lane, std::uint32_t rate,
                                           std::uint32_t bypass, double measTime, int direction, std::string& text,
                                           std::uint8_t logicalLane)
{
    return static_cast<CWDLRCPort*>(port)->WDL_E16_Hrzt_eye_swp_2p(
        phy, lane, rate, bypass, 1, measTime, direction, text, std::int32_t(m_uMaxTimingStep), m_uerrcnt, logicalLane);
}

double CWDLPciePortMargin::VerticalSweep(CVSRRCPort* port, std::uint32_t phy, std::uint32_t lane, std::uint32_t bypass,
                                         std::uint32_t dacStep, int direction, double measTime, std::string& text,
                                         std::uint8_t logicalLane)
{
    return static_cast<CWDLRCPort*>(port)->WDL_E16_Vrtc_eye_swp_2p(
        phy, lane, bypass, dacStep, direction, measTime, text, std::int32_t(m_uMaxVoltageStep), m_uerrcnt, logicalLane);
}

std::int32_t CVSRPciePortMargin::MarginPerLane2D(std::uint8_t lane, std::uint8_t /*receiver*/)
{
    CToolLog& log = CToolLog::Instance();
    const bool vessar = std::string(Name()) == "CVSRPciePortMargin";
    if (vessar)
        log.Debug << "::MarginPerLane2D :  lane " << unsigned(lane) << std::endl;
    CVSRRCPort* port = EyePort();
    if (!port) {
        log.Error << "::MarginPerLane2D :  l_pRCPort null  " << std::endl;
        return -1;
    }
    PhyEyeState& eye = FamilyEyeState();
    // One lane's measurement at a time per family: the sweeps walk around the state's centre codes.
    std::lock_guard<std::recursive_mutex> hold(eye.mutex);

    const std::uint32_t start = port->GetPortPhylaneStart();
    const std::uint32_t pos = start + lane;
    const std::uint32_t phy = pos / 4, phyLane = pos % 4;
    eye.phy_acc_addr = port->GetCore() == 1 ? 0x11B00000 : 0x11A00000;
    const std::uint32_t laneOffset = E16LaneAddressOffset(phy, phyLane);
    auto placement = [&](std::ostream& out, const char* prefix) {
        out << prefix << ", lane " << lane % 4 << ", logicalLaneIndex " << unsigned(lane) << ", phy " << phy
            << ", portPhylaneStart " << start << ", phyLane " << phyLane << ", physicalLanePos " << pos
            << ", phy_acc_addr : 0x" << std::hex << eye.phy_acc_addr << std::dec << std::endl;
    };
    if (pos > 15) {
        placement(std::cout, "[ERROR] : MarginPerLane2D :  ");
        return -1;
    }
    placement(log.Debug, "::MarginPerLane2D :  ");

    std::uint32_t dacStep = 1;
    if (m_uvStepSizeSet) {
        dacStep = m_uvStepSize;
        if (dacStep != 1 && dacStep != 2) {
            log.Error << "::MarginPerLane2D :  m_uvStepSize is " << m_uvStepSize << std::endl;
            dacStep = 1;
        }
    }
    log.Debug << ", dac_step : 0x" << std::hex << dacStep << std::dec << std::endl;
    const double dataRate = m_linkSpeed == 3 ? 8.0 : 16.0;
    const double bitRate = dataRate * 1e9;
    std::uint32_t n = std::uint32_t(m_marginBer);
    double bits = 0.0;
    if (m_marginBerSet && n >= 4 && n <= 15) {
        if (n >= 6 && n <= 12)
            GetRequiredBitCount(m_uerrcnt, n, bits);
        else
            bits = 3.0 * std::pow(10.0, double(n));
    } else {
        n = 10;
        GetRequiredBitCount(m_uerrcnt, 10, bits);
    }
    double measTime = bits / bitRate;
    if (m_dwellTimeSet)
        measTime = m_dwellTime;
    if (eye.printParameters) {
        if (!m_dwellTimeSet)
            std::cout << " Margin BER : 0x" << std::hex << n << std::dec << std::endl;
        std::cout << " Margin Max Err count : 0x" << std::hex << m_uerrcnt << std::dec << std::endl;
        std::cout << " Margin Max Dwell Time : " << measTime << std::endl;
        std::cout << " Margin Max Timing step : 0x" << std::hex << m_uMaxTimingStep << std::dec << std::endl;
        std::cout << " Margin Max Voltage step : 0x" << std::hex << m_uMaxVoltageStep << std::dec << std::endl;
        eye.printParameters = false;
    }

    port->E16_pcie_margin_setup();
    const std::uint32_t at = eye.phy_acc_addr + laneOffset;
    auto rd = [&](std::uint32_t reg) { return port->PHY_RD(0, at + reg, 2); };
    auto wr = [&](std::uint32_t reg, std::uint32_t value) { port->PHY_WR(0, at + reg, 2, value); };

    const std::uint32_t fsmSaved = rd(kFsmOvrdCtl);
    wr(kFsmOvrdCtl, fsmSaved | 0x4000);
    log.Debug << "\n " << Name() << "::MarginPerLane2D :" << " lane_addr_ofst: 0x" << std::hex << laneOffset
              << " reg_rawlane0_dig_fsm_fsm_ovrd_ctl: 0x" << eye.phy_acc_addr + kFsmOvrdCtl << " value: 0x"
              << (fsmSaved | 0x4000) << std::dec << " data rate: " << dataRate << " meas_time: " << measTime
              << " bit rate: " << bitRate << std::endl;

    // The trained receiver: bypass, rate, phase-mixer code, tap 1 and the slicer offsets.
    const std::uint32_t ovrd = rd(kRxOvrdIn0);
    const std::uint32_t asicIn = rd(kRxAsicIn0);
    const std::uint32_t bypass = (ovrd >> 14) & 1 ? (ovrd >> 13) & 1 : (asicIn >> 14) & 1;
    const std::uint32_t ovrd2 = rd(kRxOvrdIn0);
    const std::uint32_t rate = ((ovrd2 >> 10) & 3) == 1 ? (rd(kRxOvrdIn1) >> 8) & 7 : (rd(kRxAsicIn0) >> 7) & 7;
    const std::uint32_t eq4 = rd(kOvrdEqIn4);
    const std::uint32_t pmix = (eq4 >> 8) & 1 ? eq4 & 0xFF : rd(kEqAsicIn2) & 0xFF;
    const std::uint32_t tapRaw = rd(kTap1Status) & 0x1FFF;
    std::int32_t tap1 = std::int32_t(tapRaw / 32);
    if (tap1 >= 128)
        tap1 -= 256;
    log.Debug << " byp_rx: " << bypass << " rate_rx: " << rate << " pmix_code_b: " << pmix
              << " dfe_tap1_code_b: 0x" << std::hex << tapRaw << std::dec << " tap1: " << tap1
              << " asm1_done: " << ((rd(kTap1Status) >> 13) & 1) << std::endl;
    std::int64_t slicer[4] = {};
    const int slicers = bypass ? 2 : 4;
    for (int s = 0; s < slicers; ++s)
        slicer[s] = rd(kSlicerOffsets[s]) & 0xFF;
    if (!bypass) {
        eye.m_mcenter_code["center_slc_deh"] = slicer[0] + tap1;
        eye.m_mcenter_code["center_slc_del"] = slicer[1] + tap1;
        eye.m_mcenter_code["center_slc_doh"] = slicer[2] + tap1;
        eye.m_mcenter_code["center_slc_dol"] = slicer[3] + tap1;
        eye.m_mcenter_code["center_slc_deb"] = 0;
        eye.m_mcenter_code["center_slc_dob"] = 0;
    } else {
        for (const char* key : {"center_slc_deh", "center_slc_del", "center_slc_doh", "center_slc_dol"})
            eye.m_mcenter_code[key] = tap1;
        eye.m_mcenter_code["center_slc_deb"] = slicer[0];
        eye.m_mcenter_code["center_slc_dob"] = slicer[1];
    }
    eye.m_mcenter_code["center_pmix"] = pmix;
    for (const auto& [key, code] : eye.m_mcenter_code)
        log.Debug << " m_mcenter_code[" << key << "] : " << code << std::endl;

    const std::uint32_t ovrdSaved = rd(kRxOvrdIn0);
    wr(kRxOvrdIn0, ovrdSaved | 0x30);
    eye.RebuildCodeTables();

    std::string right = "N/A", left = "N/A", top = "N/A", bottom = "N/A";
    auto trace = [&](const char* which) {
        log.Debug << " ::MarginPerLane2D : " << which << " data rate: " << dataRate << " meas_time: " << measTime
                  << " bit rate: " << bitRate << " timing steps: " << m_uMaxTimingStep
                  << " voltage steps: " << m_uMaxVoltageStep << " error limit: " << m_uerrcnt << std::endl;
    };
    trace("right");
    const double rightStep = HorizontalSweep(port, phy, phyLane, rate, bypass, measTime, 1, right, lane);
    trace("left");
    const double leftStep = HorizontalSweep(port, phy, phyLane, rate, bypass, measTime, -1, left, lane);
    trace("top");
    const double topLsb = VerticalSweep(port, phy, phyLane, bypass, dacStep, 1, measTime, top, lane);
    trace("bottom");
    const double bottomLsb = VerticalSweep(port, phy, phyLane, bypass, dacStep, -1, measTime, bottom, lane);

    rd(kRxOvrdIn0);
    wr(kRxOvrdIn0, ovrdSaved);
    wr(kFsmOvrdCtl, fsmSaved);

    MarginLaneDetail row;
    row.top = float(topLsb);
    row.failCauseTop = top;
    row.bottom = float(bottomLsb);
    row.failCauseBottom = bottom;
    row.eyeHeight = row.top - row.bottom;
    row.leftUI = float(leftStep / 35.0);
    row.leftStep = float(leftStep);
    row.failCauseLeft = left;
    row.rightUI = float(rightStep / 35.0);
    row.rightStep = float(rightStep);
    row.failCauseRight = right;
    row.eyeWidthUI = row.rightUI - row.leftUI;
    row.eyeWidthStep = std::int32_t(row.rightStep - row.leftStep);
    row.passFail = double(row.eyeWidthUI) >= 0.3 && row.eyeHeight >= 20.0f ? "Pass" : "Fail";
    // A lane measured again replaces its row rather than piling rows up across runs.
    GetResultRecord().ClearLane(lane);
    GetResultRecord().AddLaneDetail(lane, row);
    std::cout << " PHY : " << phy << " LANE: " << lane % 4 << " [RIGHT : " << row.rightUI << "(UI) , LEFT: "
              << row.leftUI << "(UI) , TOP: " << row.top << "(LSB) , BOT: " << row.bottom << "(LSB)]" << std::endl;
    return 0;
}
