// Lane Margining commands on the Vessar and Wyndral root ports.
#include "chips/tolmira/VSRMarginCommand.h"

#include "access/ToolLog.h"
#include "chips/tolmira/VSRRCPort.h"
#include "pci/PCIEECaps.h"

template <class Base>
CTolmiraMarginCommand<Base>::CTolmiraMarginCommand(CPCIEGen4MarginCommand::Command id, CVSRRCPort* port,
                                                   const CPCIEGen4MarginCommand::MarginConfig& row,
                                                   std::uint8_t reverseLanes, std::uint8_t linkWidth,
                                                   const char* className)
    : Base(id, port, row, reverseLanes, linkWidth),
      m_pRootPort(port),
      m_MaxLinkWidth(port ? std::uint8_t(port->GetMaxLinkWidth()) : 0),
      m_className(className)
{
    CToolLog::Instance().Debug << " " << m_className << "::" << m_className << " : m_MaxLinkWidth " << std::hex
                               << unsigned(m_MaxLinkWidth) << "  m_LinkWidth " << unsigned(linkWidth) << std::dec
                               << std::endl;
}

template <class Base>
int CTolmiraMarginCommand<Base>::RegisterLane(std::uint8_t lane, const char* operation)
{
    // A lane outside the link would wrap when mirrored and reach configuration registers beyond the
    // capability's lane registers.
    if (lane >= m_MaxLinkWidth || lane >= CPCIEGen4MarginCommand::kRegisterLanes) {
        CToolLog::Instance().Error << m_className << "::" << operation << " Margin Command = " << this->m_name
                                   << " Lane: " << unsigned(lane) << " outside the link (maximum width "
                                   << unsigned(m_MaxLinkWidth) << ")." << std::endl;
        return -1;
    }
    return m_pRootPort->GetLaneReverseStatus() == 1 ? m_MaxLinkWidth - 1 - lane : lane;
}

template <class Base>
std::int32_t CTolmiraMarginCommand<Base>::WriteCommand(std::uint8_t receiver, std::uint8_t payload, std::uint8_t lane)
{
    CToolLog& log = CToolLog::Instance();
    const auto id = this->m_id;
    if ((id == CPCIEGen4MarginCommand::NO_COMMAND && receiver != 0) ||
        (id == CPCIEGen4MarginCommand::ACCESS_RETIMER && receiver != 2 && receiver != 4)) {
        log.Error << m_className << "::WriteRegister " << " Margin Command = " << this->m_name
                  << " with Receiver Number = " << unsigned(receiver) << " combination not valid." << std::endl;
        return -2;
    }
    if (!m_pRootPort)
        return -1;
    std::uint8_t value = 0;
    this->GetPayload(payload, value);
    log.Debug << " Write command " << this->m_name << " Lane: " << unsigned(lane) << " Receiver_number "
              << unsigned(receiver) << " Margin Type " << std::hex << unsigned(this->m_marginType)
              << " Margin Payload " << unsigned(value) << std::dec << std::endl;
    const int registerLane = RegisterLane(lane, "WriteRegister");
    if (registerLane < 0)
        return -1;
    log.Debug << "WriteCommand " << __LINE__ << " " << m_className << "::WriteCommand  : ReverseLaneStatus  "
              << m_pRootPort->GetLaneReverseStatus() << " Lane: " << registerLane << "  m_LinkWidth  "
              << unsigned(this->m_laneCount) << "  m_MaxLinkWidth  " << unsigned(m_MaxLinkWidth) << std::endl;
    const std::uint16_t control =
        std::uint16_t((receiver & 7u) | (unsigned(this->m_marginType) & 7u) << 3 | unsigned(value) << 8);
    vestrel::CPCIEECaps* caps = m_pRootPort->GetMarginCaps();
    if (!caps) {
        log.Debug << "WriteCommand " << __LINE__ << " PCIEE_CAP_ID_MARGINING_ENH_CAP_LIST NOT VALID" << std::endl;
        return -1;
    }
    caps->WriteCapReg16(std::uint16_t(0x08 + 4 * registerLane), control);
    return 0;
}

template <class Base>
bool CTolmiraMarginCommand<Base>::ReadStatus(std::uint8_t lane, std::uint8_t receiver, std::uint8_t& outReceiver,
                                             std::uint8_t& outType, std::uint8_t& outPayload)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "  " << m_className << "::ReadStatus :" << " " << __LINE__ << " Margin recevierNum "
              << unsigned(receiver) << " lane " << unsigned(lane) << std::endl;
    if (!m_pRootPort)
        return false;
    vestrel::CPCIEECaps* caps = m_pRootPort->GetMarginCaps();
    const std::uint32_t reversal = m_pRootPort->GetLaneReverseStatus();
    log.Debug << "ReadStatus " << __LINE__ << " portDev->GetPortMuxed() " << unsigned(m_pRootPort->GetPortMuxed())
              << "  laneReversalStatus  " << reversal << std::endl;
    if (!caps)
        return false;
    // The status of the lane the command was written to.
    const int registerLane = RegisterLane(lane, "ReadStatus");
    if (registerLane < 0)
        return false;
    std::uint16_t entries[2];
    for (auto& entry : entries)
        entry = caps->ReadCapReg16(std::uint16_t(0x0A + 4 * registerLane));

    const auto matches = [&](std::uint16_t entry) {
        return ((entry >> 3) & 7u) == this->m_marginType && (entry & 7u) == receiver;
    };
    int found = -1;
    if (receiver == 0) {
        found = matches(entries[0]) ? 0 : -1;
        log.Debug << "ReadStatus " << __LINE__ << " " << m_className
                  << (found == 0 ? "::ReadStatus  :  else(0 == recevierNum): break"
                                 : "::ReadStatus  : 0 == recevierNum. break ")
                  << std::endl;
    } else {
        for (int i = 0; i < 2 && found < 0; ++i) {
            log.Debug << " " << m_className << "::ReadStatus  : else of (0 == recevierNum): StrapReverseLanes  "
                      << reversal << "  marginLaneStatus.u32All  " << std::hex << entries[i] << "  m_Type  "
                      << unsigned(this->m_marginType) << std::dec << std::endl;
            if (matches(entries[i])) {
                found = i;
                log.Debug << "ReadStatus " << __LINE__ << " " << m_className << "::ReadStatus  : else: break "
                          << std::endl;
            }
        }
    }
    if (found < 0) {
        for (int i = 0; i < 2; ++i)
            log.Debug << " Lane Status Resp Payload [ " << i << " ] :" << std::hex << entries[i] << std::dec
                      << std::endl;
        return false;
    }
    outReceiver = std::uint8_t(entries[found] & 7u);
    outType = std::uint8_t((entries[found] >> 3) & 7u);
    outPayload = std::uint8_t(entries[found] >> 8);
    log.Debug << " Margin Status: Receiver Number " << unsigned(outReceiver) << std::endl;
    log.Debug << " Margin Status: Margin Type " << unsigned(outType) << std::endl;
    log.Debug << " Margin Status: Margin Payload " << unsigned(outPayload) << std::endl;
    return true;
}

template class CTolmiraMarginCommand<CPCIEGen4MarginCommand>;
template class CTolmiraMarginCommand<CPCIEGen4SetErrLimitCommand>;
template class CTolmiraMarginCommand<CPCIEGen4NormalSettingCommand>;
template class CTolmiraMarginCommand<CPCIEGen4ClearErrLogCommand>;
