// Root-complex links: generic speed change, port-family recognition and the port-register paths.
#include "links/RCLinks.h"

#include <ostream>

#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"
#include "access/ToolLog.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"

using namespace hvx::links;

CRCGeneric::CRCGeneric(vestrel::CPCIDevice* device) : CPCIELinkGeneric(device)
{
    if (CPCIELinkGeneric::IsGen2Supported()) {
        m_Options.bGenericOffered = true;
        m_Options.bUseRetrain = true;
    }
}

bool CRCGeneric::SetPCIELinkSpeed(int speed, LinkOptions* options)
{
    CToolLog::Instance().Debug << std::dec << "CRCGeneric::SetPCIELinkSpeed(), linkspeed = " << speed
                               << ", bUseRetrain = " << (options && options->bUseRetrain ? 1 : 0) << std::endl;
    if (!m_pDevice || speed < 0 || speed > 4)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return false;
    const std::uint16_t control = caps.GetLinkControl();
    SetTargetLinkSpeed(speed);
    caps.SetLinkControl(static_cast<std::uint16_t>(control | 0x20));
    for (int poll = 0; poll < 200; ++poll) {
        if (!(caps.GetLinkStatus() & 0x800))
            break;
        SleepMs(5);
    }
    SleepMs(10);
    int current = -1;
    return GetPCIELinkSpeed(&current) && current == speed;
}

void CRCGeneric::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    if (!m_pDevice)
        return;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound)
        return;
    const char* text = "RC - UNKNOWN";
    switch (caps.GetDevicePortType()) {
    case 4: text = "RC - ROOT PORT"; break;
    case 5: text = "SW - UPSTREAM"; break;
    case 6: text = "SW - DOWNSTREAM"; break;
    case 7: text = "BR - PCIE to PCI"; break;
    case 8: text = "BR - PCI to PCIE"; break;
    default: break;
    }
    CopyName(buffer, capacity, text);
}

namespace {
bool InRange(std::uint16_t id, std::uint16_t low, std::uint16_t high)
{
    return id >= low && id <= high;
}
} // namespace

CRCTorvik2::CRCTorvik2(vestrel::CPCIDevice* device) : CRCGeneric(device)
{
    std::uint16_t id = 0xFFFF;
    PCI_readword(m_nSegment, m_Bn, m_nDevFn, 0x02, &id);
    m_nDeviceId = id;
    m_bRP5978 = InRange(id, 0x5978, 0x5981);
    m_bRP5A16 = InRange(id, 0x5A16, 0x5A21);
    m_bRP9603 = InRange(id, 0x9603, 0x960B);
    m_bRP1707 = InRange(id, 0x1707, 0x170D);
    m_bRP1512 = InRange(id, 0x1512, 0x1516);
    m_bRP1412 = InRange(id, 0x1412, 0x1418);
    m_bRP1522 = InRange(id, 0x1522, 0x1526);
    m_bRP1425 = id == 0x1425 || id == 0x1426;
    m_bRP1439 = id == 0x1439;
    m_bRP1A02 = id == 0x1A02;
    m_bRP157C = id == 0x157C;
    m_bRP1453 = id == 0x1453 || id == 0x145D;
    m_bRP1454 = id == 0x1454;
    m_bRP15D3 = id == 0x15D3;
    m_bRP15DB = id == 0x15DB || id == 0x15DC;
    m_bRP15FB = id == 0x15FB;
    m_bRP15FD = id == 0x15FD || id == 0x15FE;
    if (id == 0x1483 || id == 0x57A3) {
        if (CVendralFactory::Instance().FindPort(m_Bn, m_nDevFn))
            m_bRP1483 = true;
        else
            m_bRP1483Unmapped = true;
    }
    if (id == 0x1484 || id == 0x148D || id == 0x57AD)
        m_bRP1484 = true;
    if (id == 0x148D || id == 0x57AD)
        m_bRP1483 = true;
    m_bRP1633 = id == 0x1633 || id == 0x1634;
    m_bRP1635 = id == 0x1635;
    m_bRP1647 = id == 0x1647;
    m_bRP1648 = id == 0x1648;
    m_bRP14B8 = id == 0x14B8 || id == 0x14BA || id == 0x14CD;
    m_bRP14B9 = id == 0x14B9;
    m_bRP14A5 = id == 0x14A5 || id == 0x14AA || id == 0x14AB;
    m_bRP14A7 = id == 0x14A7;
    m_bRP43F4 = id == 0x43F4 || id == 0x43F5;
    m_bRP14DB = id == 0x14DB;
    m_bRP14DD = id == 0x14DD;
    m_bRP14ED = InRange(id, 0x14ED, 0x14EF);
    m_bRP14EB = id == 0x14EB;
    m_bRP150A = id == 0x150A || id == 0x150B || id == 0x1125 || id == 0x1126;
    m_bRP150C = id == 0x150C || InRange(id, 0x1130, 0x1132);
    if (IsGen2Supported()) {
        m_Options.bPrivateRegisterOffered = true;
        m_Options.bTargetSpeedOverrideOffered = true;
    }
}

bool CRCTorvik2::IsGen2Supported()
{
    return m_bRP5978 || m_bRP9603 || m_bRP5A16 || m_bRP1707 || m_bRP1512 || m_bRP1412 || m_bRP1522 || m_bNBSBPort ||
           m_bRP1425 || m_bRP1439 || m_bRP157C || m_bRP1453 || m_bRP15D3 || m_bRP15FB || m_bRP1483Unmapped ||
           m_bRP1483 || m_bRP1633 || m_bRP1647 || m_bRP14B8 || m_bRP14DB || m_bRP14ED || m_bRP150A || m_bRP14A5;
}

bool CRCTorvik2::IsExcludedRootPort()
{
    return m_bRP1454 || m_bRP15DB || m_bRP15FD || m_bRP1484 || m_bRP1635 || m_bRP1648 || m_bRP14B9 || m_bRP14DD ||
           m_bRP14EB || m_bRP150C || m_bRP14A7;
}

bool CRCTorvik2::HasGen3SpeedLayout() const
{
    return m_bRP1412 || m_bNBSBPort || m_bRP1425 || m_bRP1439 || m_bRP157C || m_bRP1483Unmapped || m_bRP1647 ||
           m_bRP14B8 || m_bRP14DB || m_bRP14ED || m_bRP150A;
}

bool CRCTorvik2::UsesPlatformPortAccess() const
{
    return m_bRP1483Unmapped || m_bRP1483 || m_bRP1633 || m_bRP1647 || m_bRP14B8 || m_bRP14DB || m_bRP14ED ||
           m_bRP150A;
}

std::uint32_t CRCTorvik2::ReadPortReg(std::uint32_t offset)
{
    if (UsesPortRegisterMap()) {
        try {
            return PCIE_ReadPortRegByMap(m_Bn, m_nDevFn, offset);
        } catch (const std::exception&) {
            return 0xFFFFFFFF;
        }
    }
    if (UsesPlatformPortAccess())
        return PCIE_ReadPortReg(m_Bn, m_nDevFn, offset);
    if (UsesDualCorePortAccess())
        return PCIE_ReadPortRegDual(m_Bn, m_nDevFn, offset);
    if (!m_bUnhiddenIndirect)
        return PCIE_ReadPortIndReg(m_nSegment, m_Bn, m_nDevFn, offset / 4);
    return PCIE_ReadPortIndRegUnhidden(m_nSegment, m_Bn, m_nDevFn, offset / 4);
}

void CRCTorvik2::WritePortReg(std::uint32_t offset, std::uint32_t value)
{
    if (UsesPortRegisterMap()) {
        try {
            PCIE_WritePortRegByMap(m_Bn, m_nDevFn, offset, value);
        } catch (const std::exception&) {
        }
        return;
    }
    if (UsesPlatformPortAccess())
        return PCIE_WritePortReg(m_Bn, m_nDevFn, offset, value);
    if (UsesDualCorePortAccess())
        return PCIE_WritePortRegDual(m_Bn, m_nDevFn, offset, value);
    if (!m_bUnhiddenIndirect)
        return PCIE_WritePortIndReg(m_nSegment, m_Bn, m_nDevFn, offset / 4, value);
    PCIE_WritePortIndRegUnhidden(m_nSegment, m_Bn, m_nDevFn, offset / 4, value);
}

bool CRCTorvik2::GetShortReconfig()
{
    return (ReadPortReg(0x288) >> 11) & 1;
}

bool CRCTorvik2::IsRenegotiationSupported()
{
    const std::uint32_t value = ReadPortReg(0x288);
    return value != 0xFFFFFFFF && (value & 0x200);
}

bool CRCTorvik2::IsLinkSupported()
{
    if (IsExcludedRootPort())
        return false;
    std::uint16_t vendor = 0xFFFF;
    PCI_readword(m_nSegment, m_Bn, m_nDevFn, 0x00, &vendor);
    return IsKnownVendor(vendor);
}

void CRCTorvik2::SetShortReconfig(bool enable)
{
    const std::uint32_t value = ReadPortReg(0x288);
    WritePortReg(0x288, enable ? (value | 0x800) : (value & ~0x800u));
}

int CRCTorvik2::GetPCIELinkWidth()
{
    const std::uint32_t value = ReadPortReg(0x288);
    if (value == 0xFFFFFFFF)
        return 9;
    const int field = static_cast<int>((value >> 4) & 7);
    return field >= 1 && field <= 6 ? field : 9;
}
