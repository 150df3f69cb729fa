// The Vessar and Wyndral root ports: link-control changes around a margining run and the lane map of
// the core's link configuration.
#include "chips/tolmira/VSRRCPort.h"

#include "access/ToolLog.h"
#include "pci/PCICaps.h"

#include <vector>

namespace {

constexpr std::uint16_t kLinkControl = 0x10, kLinkControl2 = 0x30; // inside the PCI Express capability
constexpr std::uint16_t kAspmControl = 0x3, kHwAutoSpeedDisable = 0x20, kHwAutoWidthDisable = 0x200;

struct LinkControlPair {
    std::uint16_t control = 0;
    std::uint16_t control2 = 0;
};

// ASPM off, then hardware-autonomous speed and width changes disabled; answers what was there before.
LinkControlPair disableAutonomousChanges(vestrel::CPCIECaps& caps)
{
    LinkControlPair saved;
    saved.control = caps.ReadCapReg16(kLinkControl);
    if (saved.control & kAspmControl)
        caps.WriteCapReg16(kLinkControl, std::uint16_t(saved.control & ~kAspmControl));
    saved.control2 = caps.ReadCapReg16(kLinkControl2);
    if (!(saved.control2 & kHwAutoSpeedDisable))
        caps.WriteCapReg16(kLinkControl2, std::uint16_t(saved.control2 | kHwAutoSpeedDisable));
    const std::uint16_t control = caps.ReadCapReg16(kLinkControl);
    if (!(control & kHwAutoWidthDisable))
        caps.WriteCapReg16(kLinkControl, std::uint16_t(control | kHwAutoWidthDisable));
    return saved;
}

void describe(std::ostream& out, vestrel::CPCIDevice* device)
{
    out << std::hex << "BN = 0x" << unsigned(device->m_nBus) << ", DN = 0x" << unsigned(device->m_nDevice)
        << ", FN = 0x" << unsigned(device->m_nFunction) << ", VENDOR = 0x" << device->GetVendorID()
        << ", DEVICE = 0x" << device->GetDeviceID() << std::dec;
}

// The port widths of a link configuration from lane 0 upward; 40 and above (and unknown values) as 0.
std::vector<std::uint32_t> portWidths(std::uint32_t config)
{
    switch (config) {
    case 1: return {12, 4};
    case 2: return {12, 2, 2};
    case 3: return {12, 2, 1, 1};
    case 4: return {12, 1, 1, 1, 1};
    case 5: return {8, 8};
    case 6: return {8, 4, 4};
    case 7: return {8, 4, 2, 2};
    case 8: return {8, 4, 2, 1, 1};
    case 9: return {8, 4, 1, 1, 1, 1};
    case 10: return {8, 2, 2, 2, 2};
    case 11: return {8, 2, 2, 2, 1, 1};
    case 12: return {8, 2, 2, 1, 1, 1, 1};
    case 13:
    case 14: return {8, 2, 1, 1, 1, 1, 1, 1};
    case 15: return {4, 4, 4, 4};
    case 16: return {4, 4, 4, 2, 2};
    case 17: return {4, 4, 4, 2, 1, 1};
    case 18: return {4, 4, 4, 1, 1, 1, 1};
    case 19: return {4, 4, 2, 2, 2, 2};
    case 20: return {4, 4, 2, 2, 2, 1, 1};
    case 21:
    case 22:
    case 23: return {4, 4, 2, 2, 1, 1, 1, 1};
    case 24: return {4, 2, 2, 2, 2, 2, 2};
    default: break;
    }
    if (config >= 25 && config <= 30)
        return {4, 2, 2, 2, 2, 2, 1, 1};
    if (config >= 31 && config <= 39)
        return {2, 2, 2, 2, 2, 2, 2, 2};
    return {16};
}

} // namespace

void CVSRRCPort::SetRecvMarginTestReqFields()
{
    auto& debug = CToolLog::Instance().Debug;
    if (!m_pPortPCIEDev)
        return;
    debug << "SetRecvMarginTestReqFields" << " " << __LINE__ << " : m_pPortPCIEDev : ";
    describe(debug, m_pPortPCIEDev);
    debug << std::endl;

    vestrel::CPCIECaps portCaps(m_pPortPCIEDev);
    if (portCaps.m_bFound) {
        debug << std::hex << " : Parent List A1 : Set: LINK_CNTL : " << portCaps.ReadCapReg16(kLinkControl)
              << ", LINK_CNTL2 : " << portCaps.ReadCapReg16(kLinkControl2) << std::dec << std::endl;
        const LinkControlPair saved = disableAutonomousChanges(portCaps);
        m_linkCtlValOrig = saved.control;
        m_linkCtlVal2Orig = saved.control2;
        debug << std::hex << " : Parent List A2 : Set: LINK_CNTL : " << portCaps.ReadCapReg16(kLinkControl)
              << ", LINK_CNTL2 : " << portCaps.ReadCapReg16(kLinkControl2) << ", m_linkCtlValOrig : "
              << m_linkCtlValOrig << ", m_linkCtlVal2Orig : " << m_linkCtlVal2Orig << std::dec << std::endl;
    }

    const std::list<vestrel::CPCIDevice*> children = m_ChildPorts;
    for (vestrel::CPCIDevice* child : children) {
        if (!child || child->m_nFunction != 0)
            continue;
        vestrel::CPCIECaps caps(child);
        if (!caps.m_bFound)
            continue;
        debug << " CHILD : pDev : ";
        describe(debug, child);
        debug << std::hex << " : CHILDREN List A : Set: LINK_CNTL : " << caps.ReadCapReg16(kLinkControl)
              << ", LINK_CNTL2 : " << caps.ReadCapReg16(kLinkControl2) << std::dec << std::endl;
        const LinkControlPair saved = disableAutonomousChanges(caps);
        m_linkCtlOrigChild[child] = {saved.control, saved.control2};
        debug << std::hex << " : CHILDREN List A : Set: LINK_CNTL : " << caps.ReadCapReg16(kLinkControl)
              << ", LINK_CNTL2 : " << caps.ReadCapReg16(kLinkControl2) << ", m_linkCtlValOrigChild : "
              << saved.control << ", m_linkCtlVal2OrigChild : " << saved.control2 << std::dec << std::endl;
    }
    debug << "SetRecvMarginTestReqFields" << " " << __LINE__ << "  EXIT  " << std::endl;
}

void CVSRRCPort::RestoreRecvMarginTestReqFields()
{
    auto& debug = CToolLog::Instance().Debug;
    if (!m_pPortPCIEDev)
        return;
    debug << "RestoreRecvMarginTestReqFields" << " " << __LINE__ << " : m_pPortPCIEDev : ";
    describe(debug, m_pPortPCIEDev);
    debug << std::endl;

    vestrel::CPCIECaps portCaps(m_pPortPCIEDev);
    if (portCaps.m_bFound) {
        debug << std::hex << " : Parent List B1 : Restore : LINK_CNTL : " << portCaps.ReadCapReg16(kLinkControl)
              << ", LINK_CNTL2 : " << portCaps.ReadCapReg16(kLinkControl2) << std::dec << std::endl;
        portCaps.WriteCapReg16(kLinkControl, std::uint16_t(m_linkCtlValOrig));
        portCaps.WriteCapReg16(kLinkControl2, std::uint16_t(m_linkCtlVal2Orig));
        debug << std::hex << " : Parent List B2 : Restore : LINK_CNTL : " << portCaps.ReadCapReg16(kLinkControl)
              << ", LINK_CNTL2 : " << portCaps.ReadCapReg16(kLinkControl2) << std::dec << std::endl;
    }

    const std::list<vestrel::CPCIDevice*> children = m_ChildPorts;
    for (vestrel::CPCIDevice* child : children) {
        if (!child || child->m_nFunction != 0)
            continue;
        vestrel::CPCIECaps caps(child);
        auto saved = m_linkCtlOrigChild.find(child);
        // A child that was never set (added after the set, or without the capability) is left alone.
        if (!caps.m_bFound || saved == m_linkCtlOrigChild.end())
            continue;
        debug << " : CHILDREN List B1 : ";
        describe(debug, child);
        debug << std::endl;
        caps.WriteCapReg16(kLinkControl, saved->second.control);
        caps.WriteCapReg16(kLinkControl2, saved->second.control2);
        debug << std::hex << " : CHILDREN List B2 : Restore: LINK_CNTL : " << caps.ReadCapReg16(kLinkControl)
              << ", LINK_CNTL2 : " << caps.ReadCapReg16(kLinkControl2) << std::dec << std::endl;
    }
    debug << "RestoreRecvMarginTestReqFields" << " " << __LINE__ << "  EXIT  " << std::endl;
}

std::int32_t CVSRRCPort::InitPhyLaneDetails()
{
    auto& debug = CToolLog::Instance().Debug;
    debug << "MarginLink Details of Quadrant:  " << unsigned(m_Nbio) << " Core: " << unsigned(m_Core)
          << " Port: " << unsigned(m_Port) << std::endl;
    if (!m_bPortReordered)
        debug << " " << Name() << "::InitPhyLaneDetails : Not reordered " << std::endl;
    return 1;
}

void CVSRRCPort::LaneMapLookupTable(std::uint32_t linkConfig)
{
    std::uint32_t lane = 0, port = 0;
    for (std::uint32_t width : portWidths(linkConfig)) {
        for (std::uint32_t inPort = 0; inPort < width && lane < 16; ++inPort, ++lane)
            m_LaneMap[lane] = {port, inPort};
        ++port;
    }
    auto& debug = CToolLog::Instance().Debug;
    debug << std::hex;
    for (const auto& [physical, entry] : m_LaneMap) {
        debug << "LaneMapLookupTable" << " " << __LINE__ << "    first  " << physical;
        for (std::uint32_t value : entry)
            debug << "  tempVec  " << value << " tempVec[1]  ";
        debug << "  link_config  " << linkConfig << std::endl;
    }
    debug << std::dec;
}
