// PCI Express extended capabilities: visibility of extended space, the bounded walk, and register fields.
#include "pci/PCIEECaps.h"

#include "access/ToolLog.h"
#include "pci/PCIDevice.h"

#include <iomanip>
#include <ostream>

namespace vestrel {

namespace {

// An id that ends an extended list: nothing is implemented there (0) or nothing answers (FFFFh).
bool EndsList(std::uint32_t id)
{
    return id == 0 || id == 0xFFFF;
}

// Walks the extended list from 100h for the first structure that `match` accepts; 0 when none. Newer
// capability ids are walked past like any other, so nothing behind them is hidden. The walk makes at
// most 958 moves and logs a pointer that does not move.
template <class Match> std::uint16_t WalkExtended(CPCIDevice* device, Match match, bool log)
{
    std::uint32_t offset = 0x100;
    std::uint32_t header = device->ReadPCIReg32(0x100);
    std::uint32_t id = header & 0xFFFF;
    if (EndsList(id))
        return 0;
    int budget = 959;
    for (;;) {
        if (log)
            CToolLog::Instance().Debug << " Current Caps ID = 0x" << std::hex << id << ", Caps Ptr = 0x" << offset
                                       << std::endl;
        if (match(static_cast<std::uint16_t>(offset), id))
            return static_cast<std::uint16_t>(offset);
        const std::uint32_t next = header >> 20;
        const std::uint32_t nextHeader = next ? device->ReadPCIReg32(static_cast<std::uint16_t>(next)) : 0;
        const std::uint32_t nextId = nextHeader & 0xFFFF;
        if (next == 0 || EndsList(nextId))
            return 0;
        if (next == offset) {
            CToolLog::Instance().Error << "CPCIEECaps::CPCIEECaps caps_ptr STUCK, unexpected condition, exiting loop"
                                       << std::endl;
            return 0;
        }
        if (--budget == 0) {
            CToolLog::Instance().Error << "CPCIEECaps::CPCIEECaps exceed max loop limit" << std::endl;
            return 0;
        }
        offset = next;
        header = nextHeader;
        id = nextId;
    }
}

} // namespace

CPCIEECaps::CPCIEECaps(CPCIDevice* device, std::uint16_t extCapId, std::uint16_t vendorSpecificId)
    : CPCICaps(device, extCapId, true)
{
    CToolLog& log = CToolLog::Instance();
    if (m_pDevice->GetHeaderType() > 1)
        return;
    if (!IsExtendedConfigSpaceVisible()) {
        log.Debug
            << "CPCIEECaps::CPCIEECaps failed to construct - extended configuration space not visible to this device"
            << std::endl;
        return;
    }
    log.PushSettings();
    log.SetPrefix("CPCIEECaps::CPCIECaps() ");
    log.Debug << "Bn=" << std::hex << unsigned(device->m_nBus) << " Dn=" << unsigned(device->m_nDevice)
              << " Fn=" << unsigned(device->m_nFunction) << ", Looking for CAP_ID = 0x" << extCapId
              << ", PCI capability supported" << std::endl;
    const std::uint16_t found = WalkExtended(
        m_pDevice,
        [&](std::uint16_t offset, std::uint32_t id) {
            return id == extCapId &&
                   (vendorSpecificId == 0 ||
                    m_pDevice->ReadPCIReg16(static_cast<std::uint16_t>(offset + 4)) == vendorSpecificId);
        },
        true);
    if (found) {
        m_nOffset = found;
        m_bFound = true;
    } else {
        // Advanced error reporting is looked for at 150h as well, where some functions place it
        // without a list that leads there.
        m_nOffset = 0x150;
        if (extCapId == 1 && (m_pDevice->ReadPCIReg32(0x150) & 0xFFFF) == 1) {
            m_bFound = true;
            log.Debug << " Cap Block Found, offset = 0x" << std::setfill('0') << std::setw(4) << std::hex << 0x150
                      << std::endl;
        } else {
            log.Debug << "CPCIEECaps::CPCIEECaps failed to construct - cannot find caps ptr" << std::endl;
        }
    }
    log.PopSettings();
}

bool CPCIEECaps::IsExtendedConfigSpaceVisible()
{
    CToolLog& log = CToolLog::Instance();
    bool visible = true;
    for (CPCIDeviceNode* node = m_pDevice->m_pParent; node; node = node->m_pParent) {
        auto* ancestor = dynamic_cast<CPCIDevice*>(node);
        if (!ancestor || ancestor->m_sName == "PCI_DEVICE_HOST_BRIDGE")
            break;
        log.Debug << "CPCIEECaps::IsExtendedConfigSpaceVisible() - NODE ID = (0x" << std::hex << std::setfill('0')
                  << std::setw(2) << unsigned(ancestor->m_nBus) << "," << std::setw(2) << unsigned(ancestor->m_nDevice)
                  << "," << std::setw(2) << unsigned(ancestor->m_nFunction) << ") " << ancestor->m_sName << std::endl;
        CPCIECaps pcie(ancestor);
        if (!pcie.m_bFound) {
            visible = false;
            break;
        }
    }
    log.Debug << "CPCIEECaps::IsExtendedConfigSpaceVisible() - Status = " << (visible ? 1 : 0) << std::endl;
    return visible;
}

// --- Advanced error reporting -------------------------------------------------------------------------

CPCIEEAdvancedErrorCaps::CPCIEEAdvancedErrorCaps(CPCIDevice* device) : CPCIEECaps(device, 0x0001, 0)
{
    m_nSize = 14;
}

std::uint32_t CPCIEEAdvancedErrorCaps::GetUncorrectableErrorStatus()
{
    return ReadCapReg32(0x04);
}
bool CPCIEEAdvancedErrorCaps::SetUncorrectableErrorStatus(std::uint32_t value)
{
    return WriteCapReg32(0x04, value);
}
std::uint32_t CPCIEEAdvancedErrorCaps::GetUncorrectableErrorMask()
{
    return ReadCapReg32(0x08);
}
bool CPCIEEAdvancedErrorCaps::SetUncorrectableErrorMask(std::uint32_t value)
{
    return WriteCapReg32(0x08, value);
}
std::uint32_t CPCIEEAdvancedErrorCaps::GetUncorrectableErrorSeverity()
{
    return ReadCapReg32(0x0C);
}
bool CPCIEEAdvancedErrorCaps::SetUncorrectableErrorSeverity(std::uint32_t value)
{
    return WriteCapReg32(0x0C, value);
}
bool CPCIEEAdvancedErrorCaps::IsUncorrectableMasked(UncorrectableBit bit)
{
    return Field32(0x08, bit, 1);
}
bool CPCIEEAdvancedErrorCaps::SetUncorrectableMask(UncorrectableBit bit, bool masked)
{
    return SetField32(0x08, bit, 1, masked);
}
bool CPCIEEAdvancedErrorCaps::IsUncorrectableSevere(UncorrectableBit bit)
{
    return Field32(0x0C, bit, 1);
}
bool CPCIEEAdvancedErrorCaps::SetUncorrectableSeverity(UncorrectableBit bit, bool fatal)
{
    return SetField32(0x0C, bit, 1, fatal);
}
std::uint32_t CPCIEEAdvancedErrorCaps::GetCorrectableErrorStatus()
{
    return ReadCapReg32(0x10);
}
bool CPCIEEAdvancedErrorCaps::SetCorrectableErrorStatus(std::uint32_t value)
{
    return WriteCapReg32(0x10, value);
}
std::uint32_t CPCIEEAdvancedErrorCaps::GetCorrectableErrorMask()
{
    return ReadCapReg32(0x14);
}
bool CPCIEEAdvancedErrorCaps::SetCorrectableErrorMask(std::uint32_t value)
{
    return WriteCapReg32(0x14, value);
}
bool CPCIEEAdvancedErrorCaps::IsCorrectableMasked(CorrectableBit bit)
{
    return Field32(0x14, bit, 1);
}
bool CPCIEEAdvancedErrorCaps::SetCorrectableMask(CorrectableBit bit, bool masked)
{
    return SetField32(0x14, bit, 1, masked);
}
std::uint32_t CPCIEEAdvancedErrorCaps::GetAdvancedErrorCapabilitiesControl()
{
    return ReadCapReg32(0x18);
}
bool CPCIEEAdvancedErrorCaps::SetAdvancedErrorCapabilitiesControl(std::uint32_t value)
{
    return WriteCapReg32(0x18, value);
}
bool CPCIEEAdvancedErrorCaps::IsECRCGenerationCapable()
{
    return Field32(0x18, 5, 1);
}
bool CPCIEEAdvancedErrorCaps::IsECRCGenerationEnabled()
{
    return Field32(0x18, 6, 1);
}
bool CPCIEEAdvancedErrorCaps::SetECRCGenerationEnable(bool enable)
{
    return SetField32(0x18, 6, 1, enable);
}
bool CPCIEEAdvancedErrorCaps::IsECRCCheckCapable()
{
    return Field32(0x18, 7, 1);
}
bool CPCIEEAdvancedErrorCaps::IsECRCCheckEnabled()
{
    return Field32(0x18, 8, 1);
}
bool CPCIEEAdvancedErrorCaps::SetECRCCheckEnable(bool enable)
{
    return SetField32(0x18, 8, 1, enable);
}
std::uint32_t CPCIEEAdvancedErrorCaps::GetHeaderLog(unsigned index)
{
    return index < 4 ? ReadCapReg32(static_cast<std::uint16_t>(0x1C + 4 * index)) : 0xFFFFFFFFu;
}
bool CPCIEEAdvancedErrorCaps::SetHeaderLog(unsigned index, std::uint32_t value)
{
    return index < 4 && WriteCapReg32(static_cast<std::uint16_t>(0x1C + 4 * index), value);
}
std::uint32_t CPCIEEAdvancedErrorCaps::GetRootErrorCommand()
{
    return ReadCapReg32(0x2C);
}
bool CPCIEEAdvancedErrorCaps::SetRootErrorCommand(std::uint32_t value)
{
    return WriteCapReg32(0x2C, value);
}
bool CPCIEEAdvancedErrorCaps::IsRootCorrectableReportingEnabled()
{
    return Field32(0x2C, 0, 1);
}
bool CPCIEEAdvancedErrorCaps::SetRootCorrectableReportingEnable(bool enable)
{
    return SetField32(0x2C, 0, 1, enable);
}
bool CPCIEEAdvancedErrorCaps::IsRootNonFatalReportingEnabled()
{
    return Field32(0x2C, 1, 1);
}
bool CPCIEEAdvancedErrorCaps::SetRootNonFatalReportingEnable(bool enable)
{
    return SetField32(0x2C, 1, 1, enable);
}
bool CPCIEEAdvancedErrorCaps::IsRootFatalReportingEnabled()
{
    return Field32(0x2C, 2, 1);
}
bool CPCIEEAdvancedErrorCaps::SetRootFatalReportingEnable(bool enable)
{
    return SetField32(0x2C, 2, 1, enable);
}
std::uint32_t CPCIEEAdvancedErrorCaps::GetRootErrorStatus()
{
    return ReadCapReg32(0x30);
}
bool CPCIEEAdvancedErrorCaps::SetRootErrorStatus(std::uint32_t value)
{
    return WriteCapReg32(0x30, value);
}
std::uint16_t CPCIEEAdvancedErrorCaps::GetCorrectableSourceID()
{
    return ReadCapReg16(0x34);
}
bool CPCIEEAdvancedErrorCaps::SetCorrectableSourceID(std::uint16_t value)
{
    return WriteCapReg16(0x34, value);
}
std::uint16_t CPCIEEAdvancedErrorCaps::GetUncorrectableSourceID()
{
    return ReadCapReg16(0x36);
}
bool CPCIEEAdvancedErrorCaps::SetUncorrectableSourceID(std::uint16_t value)
{
    return WriteCapReg16(0x36, value);
}

void CPCIEEAdvancedErrorCaps::SaveMasks()
{
    m_nSavedUncorrectableMask = GetUncorrectableErrorMask();
    m_nSavedCorrectableMask = GetCorrectableErrorMask();
}

void CPCIEEAdvancedErrorCaps::RestoreMasks()
{
    SetUncorrectableErrorMask(m_nSavedUncorrectableMask);
    SetCorrectableErrorMask(m_nSavedCorrectableMask);
}

void CPCIEEAdvancedErrorCaps::UnmaskAll()
{
    SetUncorrectableErrorMask(0);
    SetCorrectableErrorMask(0);
}

// --- Multicast ----------------------------------------------------------------------------------------

CPCIEEMulticastCaps::CPCIEEMulticastCaps(CPCIDevice* device) : CPCIEECaps(device, 0x0012, 0)
{
    m_nSize = 12;
}

std::uint16_t CPCIEEMulticastCaps::GetMulticastCapability()
{
    return ReadCapReg16(0x04);
}
bool CPCIEEMulticastCaps::IsMCECRCRegenerationSupported()
{
    return Field16(0x04, 15, 1);
}
std::uint16_t CPCIEEMulticastCaps::GetMulticastControl()
{
    return ReadCapReg16(0x06);
}
bool CPCIEEMulticastCaps::SetMulticastControl(std::uint16_t value)
{
    return WriteCapReg16(0x06, value);
}
std::uint64_t CPCIEEMulticastCaps::GetMCBaseAddress()
{
    return ReadCapReg64(0x08);
}
bool CPCIEEMulticastCaps::SetMCBaseAddress(std::uint64_t value)
{
    return WriteCapReg64(0x08, value);
}
std::uint64_t CPCIEEMulticastCaps::GetMCReceive()
{
    return ReadCapReg64(0x10);
}
bool CPCIEEMulticastCaps::SetMCReceive(std::uint64_t value)
{
    return WriteCapReg64(0x10, value);
}
std::uint64_t CPCIEEMulticastCaps::GetMCBlockAll()
{
    return ReadCapReg64(0x18);
}
bool CPCIEEMulticastCaps::SetMCBlockAll(std::uint64_t value)
{
    return WriteCapReg64(0x18, value);
}
std::uint64_t CPCIEEMulticastCaps::GetMCBlockUntranslated()
{
    return ReadCapReg64(0x20);
}
bool CPCIEEMulticastCaps::SetMCBlockUntranslated(std::uint64_t value)
{
    return WriteCapReg64(0x20, value);
}
std::uint64_t CPCIEEMulticastCaps::GetMCOverlayBAR()
{
    return ReadCapReg64(0x28);
}
bool CPCIEEMulticastCaps::SetMCOverlayBAR(std::uint64_t value)
{
    return WriteCapReg64(0x28, value);
}

// --- ARI ----------------------------------------------------------------------------------------------

CPCIEEARICaps::CPCIEEARICaps(CPCIDevice* device) : CPCIEECaps(device, 0x000E, 0)
{
    m_nSize = 2;
}

std::uint16_t CPCIEEARICaps::GetARICapability()
{
    return ReadCapReg16(0x04);
}
std::uint8_t CPCIEEARICaps::GetNextFunctionNumber()
{
    return static_cast<std::uint8_t>(Field16(0x04, 8, 8));
}
std::uint16_t CPCIEEARICaps::GetARIControl()
{
    return ReadCapReg16(0x06);
}

// --- SR-IOV -------------------------------------------------------------------------------------------

CPCIEESRIOVCaps::CPCIEESRIOVCaps(CPCIDevice* device) : CPCIEECaps(device, 0x0010, 0)
{
    m_nSize = 16;
}

// The control register (08h) is written on its own, 16 bits wide: the status register beside it holds
// the write-1-to-clear VF migration status.
std::uint32_t CPCIEESRIOVCaps::GetSRIOVCapabilities()
{
    return ReadCapReg32(0x04);
}
std::uint16_t CPCIEESRIOVCaps::GetSRIOVControl()
{
    return ReadCapReg16(0x08);
}
bool CPCIEESRIOVCaps::IsVFEnabled()
{
    return Field16(0x08, 0, 1);
}
bool CPCIEESRIOVCaps::SetVFEnable(bool enable)
{
    return SetField16(0x08, 0, 1, enable);
}
bool CPCIEESRIOVCaps::IsVFMemorySpaceEnabled()
{
    return Field16(0x08, 3, 1);
}
bool CPCIEESRIOVCaps::SetVFMemorySpaceEnable(bool enable)
{
    return SetField16(0x08, 3, 1, enable);
}
std::uint16_t CPCIEESRIOVCaps::GetSRIOVStatus()
{
    return ReadCapReg16(0x0A);
}
std::uint16_t CPCIEESRIOVCaps::GetInitialVFs()
{
    return ReadCapReg16(0x0C);
}
std::uint16_t CPCIEESRIOVCaps::GetTotalVFs()
{
    return ReadCapReg16(0x0E);
}
std::uint16_t CPCIEESRIOVCaps::GetNumVFs()
{
    return ReadCapReg16(0x10);
}
bool CPCIEESRIOVCaps::SetNumVFs(std::uint16_t value)
{
    return WriteCapReg16(0x10, value);
}
std::uint8_t CPCIEESRIOVCaps::GetFunctionDependencyLink()
{
    return static_cast<std::uint8_t>(Field32(0x10, 16, 8));
}
std::uint16_t CPCIEESRIOVCaps::GetFirstVFOffset()
{
    return ReadCapReg16(0x14);
}
std::uint16_t CPCIEESRIOVCaps::GetVFStride()
{
    return ReadCapReg16(0x16);
}
std::uint16_t CPCIEESRIOVCaps::GetVFDeviceID()
{
    return ReadCapReg16(0x1A);
}
std::uint32_t CPCIEESRIOVCaps::GetSupportedPageSizes()
{
    return ReadCapReg32(0x1C);
}
std::uint32_t CPCIEESRIOVCaps::GetSystemPageSize()
{
    return ReadCapReg32(0x20);
}
std::uint32_t CPCIEESRIOVCaps::GetVFBAR0()
{
    return ReadCapReg32(0x24);
}
bool CPCIEESRIOVCaps::SetVFBAR0(std::uint32_t value)
{
    return WriteCapReg32(0x24, value);
}
std::uint32_t CPCIEESRIOVCaps::GetVFBAR(unsigned index)
{
    return index < 6 ? ReadCapReg32(static_cast<std::uint16_t>(0x24 + 4 * index)) : 0xFFFFFFFFu;
}
std::uint32_t CPCIEESRIOVCaps::GetVFMigrationStateArrayOffset()
{
    return ReadCapReg32(0x3C);
}

// --- GPU virtualisation block ------------------------------------------------------------------------

CPCIEEGPUIOVCaps::CPCIEEGPUIOVCaps(CPCIDevice* device) : CPCIEECaps(device, 0x000B, 2)
{
    m_nSize = 104;
}

std::uint32_t CPCIEEGPUIOVCaps::GetReg0C()
{
    return ReadCapReg32(0x0C);
}
bool CPCIEEGPUIOVCaps::SetReg0C(std::uint32_t value)
{
    return WriteCapReg32(0x0C, value);
}
std::uint8_t CPCIEEGPUIOVCaps::GetReg0CByte0()
{
    return static_cast<std::uint8_t>(Field32(0x0C, 0, 8));
}
bool CPCIEEGPUIOVCaps::SetReg0CByte0(std::uint8_t value)
{
    return SetField32(0x0C, 0, 8, value);
}
bool CPCIEEGPUIOVCaps::SetReg0CByte1(std::uint8_t value)
{
    return SetField32(0x0C, 8, 8, value);
}
bool CPCIEEGPUIOVCaps::SetReg0CByte2(std::uint8_t value)
{
    return SetField32(0x0C, 16, 8, value);
}
std::uint32_t CPCIEEGPUIOVCaps::GetReg10()
{
    return ReadCapReg32(0x10);
}
std::uint8_t CPCIEEGPUIOVCaps::GetReg10Byte0()
{
    return static_cast<std::uint8_t>(Field32(0x10, 0, 8));
}

// --- L1 PM substates ----------------------------------------------------------------------------------

CPCIEEL1PMCaps::CPCIEEL1PMCaps(CPCIDevice* device) : CPCIEECaps(device, 0x001E, 0)
{
    m_nSize = 4;
}

std::uint32_t CPCIEEL1PMCaps::GetL1PMCapabilities()
{
    return ReadCapReg32(0x04);
}
bool CPCIEEL1PMCaps::IsASPML12Supported()
{
    return Field32(0x04, 2, 1);
}
bool CPCIEEL1PMCaps::IsASPML11Supported()
{
    return Field32(0x04, 3, 1);
}
std::uint32_t CPCIEEL1PMCaps::GetL1PMControl1()
{
    return ReadCapReg32(0x08);
}
bool CPCIEEL1PMCaps::IsASPML12Enabled()
{
    return Field32(0x08, 2, 1);
}
bool CPCIEEL1PMCaps::SetASPML12Enable(bool enable)
{
    return SetField32(0x08, 2, 1, enable);
}
bool CPCIEEL1PMCaps::IsASPML11Enabled()
{
    return Field32(0x08, 3, 1);
}
bool CPCIEEL1PMCaps::SetASPML11Enable(bool enable)
{
    return SetField32(0x08, 3, 1, enable);
}
std::uint32_t CPCIEEL1PMCaps::GetL1PMControl2()
{
    return ReadCapReg32(0x0C);
}

// --- CXL ----------------------------------------------------------------------------------------------

CPCIEECXLCaps::CPCIEECXLCaps(CPCIDevice* device) : CPCIEECaps(device, 0x0023, 0)
{
    m_nSize = 5;
}

bool CPCIEECXLCaps::IsCXLDevice()
{
    if (m_bFound)
        m_nSize = static_cast<std::uint16_t>(ReadCapReg32(0x04) >> 20);
    CPCIECaps pcie(m_pDevice);
    m_bCXL = false;
    if (pcie.m_bFound && pcie.GetDevicePortType() == 9) {
        const std::uint16_t offset = WalkExtended(
            m_pDevice,
            [&](std::uint16_t at, std::uint32_t id) {
                return id == 0x0023 && at >= m_nSearchStart &&
                       m_pDevice->ReadPCIReg16(static_cast<std::uint16_t>(at + 4)) == 0x1E98 &&
                       m_pDevice->ReadPCIReg16(static_cast<std::uint16_t>(at + 8)) == 0;
            },
            false);
        if (offset) {
            m_nOffset = offset;
            m_bCXL = true;
        }
    }
    return m_bCXL;
}

} // namespace vestrel
