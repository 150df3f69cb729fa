// The E16 eye-code search of the Vessar and Wyndral root ports: the slicer walk (vertical) and the
// phase-mixer walk (horizontal) of one lane, from a start offset to a target offset around the centre
// codes of the family's eye state.
#include "chips/tolmira/VSRRCPort.h"

#include "access/ToolLog.h"
#include "chips/tolmira/PhyEyeSearch.h"

#include <string>

std::int32_t CVSRRCPort::VSR_E16_fpeye_margin_slc(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx,
                                                  int margin_slc_code, int margin_code, double* results, int count)
{
    return E16MarginSlc(phy, lane, byp_rx, margin_slc_code, margin_code, results, count);
}

std::int32_t CVSRRCPort::VSR_E16_fpeye_margin_iqc(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx,
                                                  int margin_phs_code, int margin_code)
{
    return E16MarginIqc(phy, lane, byp_rx, margin_phs_code, margin_code);
}

PhyEyeLaneAccess CVSRRCPort::E16Lane(std::uint32_t phy, std::uint32_t lane)
{
    PhyEyeLaneAccess access;
    access.laneBase = EyeState().phy_acc_addr + E16LaneAddressOffset(phy, lane);
    access.read = [this](std::uint32_t address) { return PHY_RD(0, address, 2); };
    access.write = [this](std::uint32_t address, std::uint32_t value) { PHY_WR(0, address, 2, value); };
    return access;
}

std::int32_t CVSRRCPort::E16MarginSlc(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx, int start,
                                      int target, double* results, int count)
{
    int rangeFlag = 0;
    const std::int32_t offset = PhyEyeSlicerWalk(EyeState(), E16Lane(phy, lane),
                                                 std::string(Prefix()) + "_E16_fpeye_margin_slc", phy, lane, byp_rx,
                                                 start, target, rangeFlag);
    if (results && count > 1) {
        results[0] = rangeFlag;
        results[1] = offset;
    }
    return offset;
}

std::int32_t CVSRRCPort::E16MarginIqc(std::uint32_t phy, std::uint32_t lane, std::uint32_t byp_rx, int start,
                                      int target)
{
    const PhaseWalk walk = PhyEyePhaseWalk(EyeState(), E16Lane(phy, lane),
                                           std::string(Prefix()) + "_E16_fpeye_margin_iqc", phy, lane, byp_rx, start,
                                           target);
    m_phaseWalkReached = walk.reached;
    m_phaseWalkLimited = walk.limited;
    return walk.result;
}
