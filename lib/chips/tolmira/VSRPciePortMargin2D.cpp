// Two-dimensional margining of one lane of a Vessar or Wyndral root port through the E16 PHY's own eye
// hooks: the lane's place in the PHYs, the measure time, the centre codes of the trained receiver, the
// receiver overrides around four one-sided sweeps, and the row of the result record.
#include "chips/tolmira/VSRPciePortMargin.h"

#include "access/ToolLog.h"
#include "chips/tolmira/PhyEyeMargin2D.h"
#include "chips/tolmira/VSRRCPort.h"

#include <cmath>
#include <iostream>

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
    const auto hold = eye.Hold();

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

    const std::uint32_t dacStep = PhyEyeDacStep(m_uvStepSizeSet, m_uvStepSize);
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
    PhyEyePrintParameters(eye, m_dwellTimeSet, n, m_uerrcnt, measTime, m_uMaxTimingStep, m_uMaxVoltageStep);

    port->E16_pcie_margin_setup();
    PhyEyeLaneAccess access;
    access.laneBase = eye.phy_acc_addr + laneOffset;
    access.read = [port](std::uint32_t address) { return port->PHY_RD(0, address, 2); };
    access.write = [port](std::uint32_t address, std::uint32_t value) { port->PHY_WR(0, address, 2, value); };
    log.Debug << "\n " << Name() << "::MarginPerLane2D :"
              << " lane_addr_ofst: 0x" << std::hex << laneOffset << std::dec << " data rate: " << dataRate
              << " meas_time: " << measTime << " bit rate: " << bitRate << std::endl;
    const PhyEyeExtents extents = PhyEyeMeasureLane(
        eye, access, PhyEyeKind::E16,
        [&](const PhyEyeCentre& centre, bool horizontal, int direction, std::string& text) {
            log.Debug << " ::MarginPerLane2D : " << (horizontal ? "horizontal " : "vertical ") << direction
                      << " meas_time: " << measTime << " timing steps: " << m_uMaxTimingStep
                      << " voltage steps: " << m_uMaxVoltageStep << " error limit: " << m_uerrcnt << std::endl;
            return horizontal
                       ? HorizontalSweep(port, phy, phyLane, centre.rate, centre.bypass, measTime, direction, text,
                                         lane)
                       : VerticalSweep(port, phy, phyLane, centre.bypass, dacStep, direction, measTime, text, lane);
        });

    const MarginLaneDetail row = PhyEyeRow(extents);
    // A lane measured again replaces its row rather than piling rows up across runs.
    GetResultRecord().ClearLane(lane);
    GetResultRecord().AddLaneDetail(lane, row);
    std::cout << " PHY : " << phy << " LANE: " << lane % 4 << " [RIGHT : " << row.rightUI << "(UI) , LEFT: "
              << row.leftUI << "(UI) , TOP: " << row.top << "(LSB) , BOT: " << row.bottom << "(LSB)]" << std::endl;
    return 0;
}
