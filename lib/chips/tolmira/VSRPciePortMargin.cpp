// Receiver margining of a Vessar or Wyndral root port: construction, the one-dimensional run, readiness
// checks, command objects, parameters, the return to normal settings and the link-speed restore.
#include "chips/tolmira/VSRPciePortMargin.h"

#include "access/ToolLog.h"
#include "chips/tolmira/VSRMarginCommand.h"
#include "chips/tolmira/VSRRCPort.h"

#include <iostream>

namespace {

// Restores the port's link-control fields when a run leaves after setting them.
class FieldRestore {
public:
    explicit FieldRestore(CVSRRCPort* port) : m_port(port) { m_port->SetRecvMarginTestReqFields(); }
    ~FieldRestore() { Restore(); }
    FieldRestore(const FieldRestore&) = delete;
    FieldRestore& operator=(const FieldRestore&) = delete;
    void Restore()
    {
        if (m_port)
            m_port->RestoreRecvMarginTestReqFields();
        m_port = nullptr;
    }

private:
    CVSRRCPort* m_port;
};

} // namespace

CVSRPciePortMargin::CVSRPciePortMargin(CVSRRCPort* port) : CPcieGen4PortMargin(port), m_pRCPort(port)
{
    auto& debug = CToolLog::Instance().Debug;
    debug << "CVSRPciePortMargin" << "   " << __LINE__ << "    " << std::endl;
    std::uint32_t strap = 0, reversal = 0, reverseLanes = 0;
    port->ReadPortRegister(0x304, &strap, 4);
    if (strap & 1) {
        reverseLanes = 2;
    } else {
        port->ReadPortRegister(0x140, &reversal, 4);
        debug << "CVSRPciePortMargin" << " " << __LINE__ << " PORT_LANE_REVERSAL = " << (reversal & 1)
              << " PHY_LINK_WIDTH = " << ((reversal >> 1) & 0x3F) << std::endl;
        reverseLanes = reversal & 1;
    }
    debug << "CVSRPciePortMargin" << " " << __LINE__ << " STRAP_REVERSE_LANES : strapReverseLanes = " << reverseLanes
          << std::endl;
    port->SetStrapReverseLanes(reverseLanes);
    LinkDetails details;
    port->GetLinkDetails(details, DETAIL_MAX_LINK_WIDTH);
    port->SetMaxLinkWidth(details.maxLinkWidth);
    debug << " CVSRMarginCommand::CVSRMarginCommand : m_MaxLinkWidth " << port->GetMaxLinkWidth2()
          << "  linkDetails.linkmaxwidth " << port->GetPortLinkWidth2() << " m_bstrapReverseLanes "
          << port->GetStrapReverseLanes() << std::endl;
    std::uint32_t status2 = 0;
    port->ReadCoreRegister(0xA4, &status2, 4);
    port->SetLinkStatusWord(status2 >> 16);
    debug << " CVSRMarginCommand::CVSRMarginCommand : reg_PCIE_LC_STATUS2.u32All " << std::hex << status2
          << std::dec << std::endl;
    debug << "CVSRPciePortMargin" << " " << __LINE__ << "  CVSRPciePortMargin::CVSRPciePortMargin  : m_bstrapReverseLanes "
          << m_bstrapReverseLanes << "    pcieStrap.u32All  " << std::hex << strap << std::dec
          << "    pcieStrap.bits.STRAP_REVERSE_LANES  " << (strap & 1) << std::endl;
}

CVSRPciePortMargin::~CVSRPciePortMargin() = default;

std::int32_t CVSRPciePortMargin::MarginLink(std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                                            int marginBer)
{
    CToolLog& log = CToolLog::Instance();
    if (receiver != 1) {
        log.Error << " Invalid Receiver specified " << unsigned(receiver) << std::endl;
        return -4;
    }
    if (!m_pRCPort->InitPhyLaneDetails()) {
        log.Error << " Port Initialization failed " << std::endl;
        return -1;
    }
    FieldRestore fields(m_pRCPort);
    if (!InitCheck()) {
        log.Error << " InitCheck failed " << std::endl;
        return -1;
    }
    ApplyBIOSPatch();
    ApplyPhyPatch();
    CreateAllCommands();
    const Lanes lanes = SelectLanes(laneMask);
    for (std::uint8_t lane : m_activeLanes)
        CheckPortReorderConstraint(lane);
    // A run reports its own measurements only.
    for (std::uint8_t lane : lanes)
        GetResultRecord().ClearLane(lane);

    if (InvariantParametersLanes(1, lanes) != 0) {
        log.Error << " PCIE Margin: Querying capabilities failed! " << std::endl;
        std::cout << " Querying capabilities failed! " << std::endl;
        return -5;
    }
    log.Debug << " PCIE Margin: QueryLaneCapabilites Successful! " << std::endl;
    if (ErrorCountLimitLanes(1, lanes, 5) != 0) {
        log.Error << " PCIE Margin: Setting Error Limit failed! Limit: " << 5 << std::endl;
        std::cout << " Setting Error Limit failed! Limit: " << 5 << std::endl;
        return -6;
    }
    std::uint8_t nbio = 0, core = 0, port = 0;
    m_pRCPort->GetPortDetails(nbio, core, port);
    if (marginBer < 1) {
        m_marginBer = 10;
    } else {
        log.Debug << " PCIE Margin BER: " << marginBer << std::endl;
        m_marginBer = marginBer;
        if (marginBer > 12) {
            std::cout << " Margin BER range max is 12. Setting margin BER to max: 12." << std::endl;
            m_marginBer = 12;
        }
    }
    m_waitTime = 100;
    std::cout << " Starting Margining Core: " << unsigned(core) << " Port: " << unsigned(port) << std::endl;

    std::int32_t status = 0;
    Lanes margined;
    for (std::uint8_t lane : lanes) {
        std::cout << " Margining Lane " << unsigned(lane) << std::endl;
        status = MarginingPerLaneIncremental(lane, 1);
        margined.push_back(lane);
        if (status == -7) {
            std::cout << " Speed downgrade happened while margining lane: " << unsigned(lane) << " Exiting margining "
                      << std::endl;
            // The lanes must not stay in margining, and what was measured so far is kept.
            GoToNormalAfterMarginLanes(1, lanes);
            WriteResultsCsv(margined, reportName);
            fields.Restore();
            return -7;
        }
        std::cout << std::endl;
    }
    GoToNormalAfterMarginLanes(1, lanes);
    fields.Restore();
    WriteResultsCsv(lanes, reportName);
    return status;
}

bool CVSRPciePortMargin::InitCheck()
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "InitCheck" << "   " << __LINE__ << "    " << Name() << "::InitCheck " << std::endl;
    if (!MarginingReady(m_pRCPort->GetMarginCaps(), 0))
        return false;
    log.Debug << "InitCheck" << ":" << __LINE__ << ":" << " EXIT" << std::endl;
    return true;
}

bool CVSRPciePortMargin::IsReadyFor2D()
{
    return LinkReadyFor2D("Not in Gen4/Gen3.Try at Gen4/Gen3 speed", m_linkSpeed);
}

void CVSRPciePortMargin::InitActiveLanes(std::uint8_t count)
{
    m_activeLanes.clear();
    CPcieGen4PortMargin::InitActiveLanes(count);
    CToolLog::Instance().Debug << "InitActiveLanes" << "   " << __LINE__ << "    " << Name() << "::InitActiveLanes "
                               << std::endl;
}

std::int32_t CVSRPciePortMargin::ApplyPhyPatch()
{
    CToolLog::Instance().Debug << "ApplyPhyPatch" << "   " << __LINE__ << "    " << Name() << "::ApplyPhyPatch "
                               << std::endl;
    return 0;
}

std::unique_ptr<CPCIEGen4MarginCommand> CVSRPciePortMargin::MakeCommand(CPCIEGen4MarginCommand::Command id,
                                                                        const CPCIEGen4MarginCommand::MarginConfig& row,
                                                                        std::uint8_t reverseLanes, std::uint8_t width)
{
    switch (id) {
    case CPCIEGen4MarginCommand::SET_ERROR_COUNT_LIMIT:
        return std::make_unique<CVSRSetErrLimitCommand>(id, m_pRCPort, row, reverseLanes, width);
    case CPCIEGen4MarginCommand::GO_TO_NORMAL:
        return std::make_unique<CVSRNormalSettingCommand>(id, m_pRCPort, row, reverseLanes, width);
    case CPCIEGen4MarginCommand::CLEAR_ERROR_LOG:
        return std::make_unique<CVSRClearErrLogCommand>(id, m_pRCPort, row, reverseLanes, width);
    default: return std::make_unique<CVSRMarginCommand>(id, m_pRCPort, row, reverseLanes, width);
    }
}

std::unique_ptr<CPCIEGen4MarginCommand> CWDLPciePortMargin::MakeCommand(CPCIEGen4MarginCommand::Command id,
                                                                        const CPCIEGen4MarginCommand::MarginConfig& row,
                                                                        std::uint8_t reverseLanes, std::uint8_t width)
{
    switch (id) {
    case CPCIEGen4MarginCommand::SET_ERROR_COUNT_LIMIT:
        return std::make_unique<CWDLSetErrLimitCommand>(id, m_pRCPort, row, reverseLanes, width);
    case CPCIEGen4MarginCommand::GO_TO_NORMAL:
        return std::make_unique<CWDLNormalSettingCommand>(id, m_pRCPort, row, reverseLanes, width);
    case CPCIEGen4MarginCommand::CLEAR_ERROR_LOG:
        return std::make_unique<CWDLClearErrLogCommand>(id, m_pRCPort, row, reverseLanes, width);
    default: return std::make_unique<CWDLMarginCommand>(id, m_pRCPort, row, reverseLanes, width);
    }
}

void CVSRPciePortMargin::CreateAllCommands()
{
    m_bstrapReverseLanes = m_pRCPort->GetStrapReverseLanes() != 0 ? 1 : 0;
    CToolLog::Instance().Debug << "CreateAllCommands" << "  " << Name() << "::CreateAllCommands: " << __LINE__
                               << "     m_bstrapReverseLanes  " << m_bstrapReverseLanes << std::endl;
    for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 12, 13, 14}) {
        CPCIEGen4MarginCommand::MarginConfig row;
        if (!CPCIEGen4MarginCommand::GetMarginConfig(id, row))
            continue;
        m_commands[id] = MakeCommand(CPCIEGen4MarginCommand::Command(id), row, std::uint8_t(m_bstrapReverseLanes),
                                     std::uint8_t(m_activeLanes.size()));
    }
}

bool CVSRPciePortMargin::CheckPortReorderConstraint(std::uint8_t /*lane*/)
{
    auto& debug = CToolLog::Instance().Debug;
    const std::uint32_t coreStart = m_pRCPort->GetCorePhylaneStart(), portStart = m_pRCPort->GetPortPhylaneStart();
    debug << " " << Name() << "::CheckPortReorderConstraint : Core Lane Start: " << std::hex << coreStart
          << " Port Lane Start: " << portStart << std::dec << "    portNo   " << unsigned(m_pRCPort->GetRCPort())
          << std::endl;
    const bool applies = m_pRCPort->IsPortReordered() && coreStart != portStart;
    debug << " " << Name() << "::CheckPortReorderConstraint : CheckCondition: " << std::hex << applies
          << " reversalStatus: " << m_pRCPort->GetLaneReverseStatus() << std::dec << "    maxlinkWidth   "
          << m_pRCPort->GetMaxLinkWidth() << "    portWidth   " << m_pRCPort->GetPortLinkWidth() << std::endl;
    return true;
}

void CVSRPciePortMargin::SetMarginParameter(std::uint32_t id, const void* value)
{
    auto& debug = CToolLog::Instance().Debug;
    const std::string prefix = std::string(Name()) + "::SetMarginParameter: ";
    const auto u32 = [&](std::uint32_t& member, bool& flag, std::uint32_t fallback, const char* name) {
        flag = value != nullptr;
        member = value ? *static_cast<const std::uint32_t*>(value) : fallback;
        debug << prefix << name << member;
        if (value)
            debug << ", para1 " << *static_cast<const std::uint32_t*>(value);
        debug << std::endl;
    };
    switch (id) {
    case ID_SET_PCIE_MARGIN_BER: {
        std::uint32_t ber = 0;
        u32(ber, m_marginBerSet, 10, "ID_SET_PCIE_MARGIN_BER: ");
        m_marginBer = std::int32_t(ber);
        break;
    }
    case ID_SET_PCIE_MARGIN_DWELL_TIME:
        m_dwellTimeSet = value != nullptr;
        m_dwellTime = value ? *static_cast<const double*>(value) : 0.0;
        debug << prefix << "ID_SET_PCIE_MARGIN_DWELL_TIME: " << m_dwellTime << std::endl;
        break;
    case ID_SET_PCIE_MARGIN_ERR_CNT: u32(m_uerrcnt, m_uerrcntSet, 1, "ID_SET_PCIE_MARGIN_ERR_CNT: "); break;
    case ID_SET_MARGIN_MAX_NUM_TIMING_STEPS:
        u32(m_uMaxTimingStep, m_uMaxTimingStepSet, 0xFFFFFF, "ID_SET_MARGIN_MAX_NUM_TIMING_STEPS: ");
        break;
    case ID_SET_MARGIN_MAX_NUM_VOLTAGE_STEPS:
        u32(m_uMaxVoltageStep, m_uMaxVoltageStepSet, 0xFFFFFF, "ID_SET_MARGIN_MAX_NUM_VOLTAGE_STEPS: ");
        break;
    case ID_SET_MARGIN_VOLTAGE_STEP_SIZE: u32(m_uvStepSize, m_uvStepSizeSet, 1, "ID_SET_MARGIN_VOLTAGE_STEP_SIZE: "); break;
    case ID_SET_MARGIN_PARALLEL:
        m_bParallel = true;
        debug << prefix << "ID_SET_MARGIN_PARALLEL." << std::endl;
        break;
    default: break;
    }
}

std::int32_t CVSRPciePortMargin::GoToNormalAfterMarginLanes(std::uint8_t receiver, const Lanes& lanes)
{
    return NormalSequence(receiver, lanes, {0, 14, 0, 13});
}

std::int32_t CVSRPciePortMargin::RestoreLinkSpeed()
{
    CToolLog::Instance().Debug << "RestoreLinkSpeed"
                               << "   " << __LINE__ << "    " << Name() << "::RestoreLinkSpeed" << std::endl;
    return RetrainToGen4(kRestoreTimeoutNs);
}
