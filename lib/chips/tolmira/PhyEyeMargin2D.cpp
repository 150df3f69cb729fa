// The two-dimensional lane measurement shared by the E16 and ESM25 PHYs.
#include "chips/tolmira/PhyEyeMargin2D.h"

#include "access/ToolLog.h"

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

// Reads the trained receiver of the lane and stores its centre codes in the family's state.
PhyEyeCentre captureCentre(PhyEyeState& eye, const PhyEyeLaneAccess& lane, PhyEyeKind kind)
{
    CToolLog& log = CToolLog::Instance();
    const auto rd = [&](std::uint32_t reg) { return lane.read(lane.laneBase + reg); };
    PhyEyeCentre centre;
    const std::uint32_t ovrd = rd(kRxOvrdIn0);
    const std::uint32_t asicIn = rd(kRxAsicIn0);
    // The ASIC's bypass bit: 14 on the E16, 13 on the ESM25; the override's bit 13 when bit 14 enables it.
    const unsigned asicBypassBit = kind == PhyEyeKind::E16 ? 14 : 13;
    centre.bypass = (ovrd >> 14) & 1 ? (ovrd >> 13) & 1 : (asicIn >> asicBypassBit) & 1;
    const std::uint32_t ovrd2 = rd(kRxOvrdIn0);
    centre.rate = ((ovrd2 >> 10) & 3) == 1 ? (rd(kRxOvrdIn1) >> 8) & 7 : (rd(kRxAsicIn0) >> 7) & 7;
    const std::uint32_t eq4 = rd(kOvrdEqIn4);
    centre.pmix = (eq4 >> 8) & 1 ? eq4 & 0xFF : rd(kEqAsicIn2) & 0xFF;
    const std::uint32_t tapRaw = rd(kTap1Status) & 0x1FFF;
    centre.tap1 = std::int32_t(tapRaw >> 5);
    if (centre.tap1 >= 128)
        centre.tap1 -= 256;
    log.Debug << " byp_rx: " << centre.bypass << " rate_rx: " << centre.rate << " pmix_code_b: " << centre.pmix
              << " dfe_tap1_code_b: 0x" << std::hex << tapRaw << std::dec << " tap1: " << centre.tap1
              << " asm1_done: " << ((rd(kTap1Status) >> 13) & 1) << std::endl;
    std::int64_t slicer[4] = {};
    for (int s = 0; s < (centre.bypass ? 2 : 4); ++s)
        slicer[s] = rd(kSlicerOffsets[s]) & 0xFF;
    // In bypass the data slicers sit at tap 1 and the two bypass slicers hold the trained offsets.
    const bool bypass = centre.bypass != 0;
    eye.m_mcenter_code["center_slc_deh"] = (bypass ? 0 : slicer[0]) + centre.tap1;
    eye.m_mcenter_code["center_slc_del"] = (bypass ? 0 : slicer[1]) + centre.tap1;
    eye.m_mcenter_code["center_slc_doh"] = (bypass ? 0 : slicer[2]) + centre.tap1;
    eye.m_mcenter_code["center_slc_dol"] = (bypass ? 0 : slicer[3]) + centre.tap1;
    eye.m_mcenter_code["center_slc_deb"] = bypass ? slicer[0] : 0;
    eye.m_mcenter_code["center_slc_dob"] = bypass ? slicer[1] : 0;
    eye.m_mcenter_code["center_pmix"] = centre.pmix;
    for (const auto& [key, code] : eye.m_mcenter_code)
        log.Debug << " m_mcenter_code[" << key << "] : " << code << std::endl;
    return centre;
}

} // namespace

void PhyEyePrintParameters(PhyEyeState& eye, bool dwellSet, std::uint32_t ber, std::uint32_t errorLimit, double dwell,
                           std::uint32_t maxTimingSteps, std::uint32_t maxVoltageSteps)
{
    if (!eye.printParameters)
        return;
    if (!dwellSet)
        std::cout << " Margin BER : 0x" << std::hex << ber << std::dec << std::endl;
    std::cout << " Margin Max Err count : 0x" << std::hex << errorLimit << std::dec << std::endl;
    std::cout << " Margin Max Dwell Time : " << dwell << std::endl;
    std::cout << " Margin Max Timing step : 0x" << std::hex << maxTimingSteps << std::dec << std::endl;
    std::cout << " Margin Max Voltage step : 0x" << std::hex << maxVoltageSteps << std::dec << std::endl;
    eye.printParameters = false;
}

std::uint32_t PhyEyeDacStep(bool set, std::uint32_t value)
{
    if (!set)
        return 1;
    if (value == 1 || value == 2)
        return value;
    CToolLog::Instance().Error << "::MarginPerLane2D :  m_uvStepSize is " << value << std::endl;
    return 1;
}

PhyEyeExtents PhyEyeMeasureLane(PhyEyeState& eye, const PhyEyeLaneAccess& lane, PhyEyeKind kind,
                                const PhyEyeSweep& sweep)
{
    CToolLog& log = CToolLog::Instance();
    const auto rd = [&](std::uint32_t reg) { return lane.read(lane.laneBase + reg); };
    const auto wr = [&](std::uint32_t reg, std::uint32_t value) { lane.write(lane.laneBase + reg, value); };

    const std::uint32_t fsmSaved = rd(kFsmOvrdCtl);
    wr(kFsmOvrdCtl, fsmSaved | 0x4000);
    log.Debug << " ::MarginPerLane2D : lane base 0x" << std::hex << lane.laneBase
              << " reg_rawlane0_dig_fsm_fsm_ovrd_ctl: 0x" << (fsmSaved | 0x4000) << std::dec << std::endl;
    const PhyEyeCentre centre = captureCentre(eye, lane, kind);

    const std::uint32_t ovrdSaved = rd(kRxOvrdIn0);
    wr(kRxOvrdIn0, ovrdSaved | 0x30);
    eye.RebuildCodeTables();

    PhyEyeExtents e;
    e.right = sweep(centre, true, 1, e.rightText);
    e.left = sweep(centre, true, -1, e.leftText);
    e.top = sweep(centre, false, 1, e.topText);
    e.bottom = sweep(centre, false, -1, e.bottomText);

    rd(kRxOvrdIn0);
    wr(kRxOvrdIn0, ovrdSaved);
    wr(kFsmOvrdCtl, fsmSaved);
    return e;
}

MarginLaneDetail PhyEyeRow(const PhyEyeExtents& e)
{
    MarginLaneDetail row;
    row.top = float(e.top);
    row.failCauseTop = e.topText;
    row.bottom = float(e.bottom);
    row.failCauseBottom = e.bottomText;
    row.eyeHeight = row.top - row.bottom;
    row.leftUI = float(e.left / 35.0);
    row.leftStep = float(e.left);
    row.failCauseLeft = e.leftText;
    row.rightUI = float(e.right / 35.0);
    row.rightStep = float(e.right);
    row.failCauseRight = e.rightText;
    row.eyeWidthUI = row.rightUI - row.leftUI;
    row.eyeWidthStep = std::int32_t(row.rightStep - row.leftStep);
    row.passFail = double(row.eyeWidthUI) >= 0.3 && row.eyeHeight >= 20.0f ? "Pass" : "Fail";
    return row;
}
