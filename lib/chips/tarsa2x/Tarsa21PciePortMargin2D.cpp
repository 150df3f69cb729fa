// Two-dimensional margining of one lane of the Tarsa21 port through the ESM25 PHY's own offsets: the
// lane's trained receiver as the centre, the overrides around four one-sided sweeps, and the row.
#include "chips/tarsa2x/Tarsa21PciePortMargin.h"

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21EPPort.h"
#include "chips/tolmira/PhyEyeMargin2D.h"

#include <iostream>
#include <mutex>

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
    const auto hold = eye.Hold();
    eye.phy_acc_addr = 0x11E00000;
    const std::uint32_t phy = lane / 4, phyLane = lane & 3;
    const std::uint32_t laneOffset = Esm25LaneAddressOffset(phy, phyLane);

    const std::uint32_t dacStep = PhyEyeDacStep(m_voltageStepSizeSet, m_voltageStepSize);
    log.Debug << "::MarginPerLane2D :  lane " << phyLane << "  phy " << phy << ", dac_step " << dacStep << std::endl;
    const double rate = m_linkSpeed == 3 ? 8.0 : 16.0;
    const double dataRate = rate * 1e9;
    const std::uint32_t e = m_marginBerSet && m_marginBer >= 6 && m_marginBer <= 12 ? m_marginBer : 10;
    double bits = 0.0;
    GetRequiredBitCount(m_errCnt, e, bits);
    double dwell = bits / dataRate;
    if (m_dwellTimeSet)
        dwell = m_dwellTime;
    PhyEyePrintParameters(eye, m_dwellTimeSet, e, m_errCnt, dwell, m_maxTimingSteps, m_maxVoltageSteps);

    CGraphicsDevice* gpu = port->GetPortContext();
    port->ESM25_pcie_margin_setup();
    PhyEyeLaneAccess access;
    access.laneBase = eye.phy_acc_addr + laneOffset;
    access.read = [port, gpu](std::uint32_t address) { return port->PHY_RD(gpu, 0, address, 2); };
    access.write = [port, gpu](std::uint32_t address, std::uint32_t value) { port->PHY_WR(gpu, 0, address, 2, value); };
    log.Debug << "\n CTarsa21PciePortMargin::MarginPerLane2D : lane_addr_ofst " << std::hex << laneOffset << std::dec
              << "  ::MarginPerLane2D : rate " << rate << "  l_dmeas_time " << dwell << "  data_rate  " << dataRate
              << std::endl;
    const PhyEyeExtents extents = PhyEyeMeasureLane(
        eye, access, PhyEyeKind::ESM25,
        [&](const PhyEyeCentre& centre, bool horizontal, int direction, std::string& text) {
            log.Debug << __LINE__ << "  MarginPerLane2D : calling "
                      << (horizontal ? "Tarsa21_E25_Hrzt_eye_swp_2p " : "Tarsa21_E25_Vrtc_eye_swp_2p ") << direction
                      << " :  rate " << rate << "  l_dmeas_time " << dwell << " " << dataRate << "  m_uMaxTimingStep "
                      << m_maxTimingSteps << "  m_uMaxVoltageStep " << m_maxVoltageSteps << "  m_uerrcnt  " << m_errCnt
                      << std::endl;
            return horizontal ? port->Tarsa21_E25_Hrzt_eye_swp_2p(gpu, phy, phyLane, centre.rate, centre.bypass, dwell,
                                                                  1, direction, text, m_maxTimingSteps, m_errCnt)
                              : port->Tarsa21_E25_Vrtc_eye_swp_2p(gpu, phy, phyLane, centre.bypass, dacStep, dwell,
                                                                  direction, text, m_maxVoltageSteps, m_errCnt);
        });

    const MarginLaneDetail row = PhyEyeRow(extents);
    const std::uint8_t portLane = std::uint8_t(phy * 4 + phyLane);
    // A lane measured again replaces its row rather than piling rows up across runs.
    GetResultRecord().ClearLane(portLane);
    GetResultRecord().AddLaneDetail(portLane, row);
    std::cout << " PHY : " << phy << " LANE: " << phyLane << " [EYE RIGHT : " << extents.right
              << " , EYE LEFT: " << extents.left << " , EYE HIGH: " << extents.top << ", EYE LOW: " << extents.bottom
              << " ]" << std::endl;
    return 0;
}
