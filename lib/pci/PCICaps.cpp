// PCI capability objects: the bounded capability-list walk and the PCI Express and power-management fields.
#include "pci/PCICaps.h"

#include "access/ToolLog.h"
#include "pci/PCIDevice.h"

#include <iomanip>
#include <ostream>
#include <sstream>

namespace vestrel {

namespace {
bool ValidPointer(std::uint32_t p)
{
    return p >= 0x40 && p <= 0xFE;
}
} // namespace

CPCICaps::CPCICaps(CPCIDevice* device, std::uint16_t capId, bool extended) : m_pDevice(device), m_nCapID(capId)
{
    CToolLog& log = CToolLog::Instance();
    if (m_pDevice->GetHeaderType() > 1) {
        log.Debug << "CPCICaps::CPCICaps failed to construct - header type is not 0 or 1" << std::endl;
        return;
    }
    if (extended)
        return;
    if (!((m_pDevice->ReadPCIReg32(0x04) >> 20) & 1)) {
        log.Debug << "CPCICaps::CPCICaps failed to construct - capabilities list not present" << std::endl;
        return;
    }
    // The two low bits of every list pointer are reserved: a function may set them, so they are masked.
    std::uint32_t p = m_pDevice->ReadPCIReg32(0x34) & 0xFC;
    std::uint32_t header = m_pDevice->ReadPCIReg32(static_cast<std::uint16_t>(p));
    if (!ValidPointer(p)) {
        log.Warning << "CPCICaps() - CapID pointer = " << std::dec << p << " is invalid" << std::endl;
        log.Debug << "CPCICaps::CPCICaps - encountered capability block pointer less than 64" << std::endl;
        return;
    }
    if ((header & 0xFF) != 0) {
        if ((header & 0xFF) == capId) {
            m_nOffset = static_cast<std::uint16_t>(p);
            m_bFound = true;
            return;
        }
        int budget = 47;
        for (;;) {
            const std::uint32_t q = (header >> 8) & 0xFC;
            header = m_pDevice->ReadPCIReg32(static_cast<std::uint16_t>(q));
            if (q == p) {
                log.Error << "CPCICaps() - CAP PTR does not change, something is wrong!" << std::endl;
                break;
            }
            if (--budget == 0) {
                log.Error << "CPCICaps() - exceed max loop limit" << std::endl;
                break;
            }
            if ((header & 0xFF) == 0 || q == 0)
                break;
            if (!ValidPointer(q)) {
                log.Warning << "CPCICaps() - CapID pointer = " << std::dec << q << " is invalid" << std::endl;
                log.Debug << "CPCICaps::CPCICaps - encountered capability block pointer less than 64" << std::endl;
                break;
            }
            if ((header & 0xFF) == capId) {
                m_nOffset = static_cast<std::uint16_t>(q);
                m_bFound = true;
                return;
            }
            p = q;
        }
    }
    log.Debug << "CPCICaps::CPCICaps failed to construct - capabilities block does not exist" << std::endl;
}

std::uint32_t CPCICaps::ReadCapReg32(std::uint16_t offset)
{
    return m_bFound ? m_pDevice->ReadPCIReg32(static_cast<std::uint16_t>(m_nOffset + offset)) : 0xFFFFFFFFu;
}

bool CPCICaps::WriteCapReg32(std::uint16_t offset, std::uint32_t value)
{
    return m_bFound && m_pDevice->WritePCIReg32(static_cast<std::uint16_t>(m_nOffset + offset), value);
}

std::uint16_t CPCICaps::ReadCapReg16(std::uint16_t offset)
{
    return m_bFound ? m_pDevice->ReadPCIReg16(static_cast<std::uint16_t>(m_nOffset + offset)) : 0xFFFF;
}

bool CPCICaps::WriteCapReg16(std::uint16_t offset, std::uint16_t value)
{
    return m_bFound && m_pDevice->WritePCIReg16(static_cast<std::uint16_t>(m_nOffset + offset), value);
}

std::uint64_t CPCICaps::ReadCapReg64(std::uint16_t offset)
{
    return m_bFound ? m_pDevice->ReadPCIReg64(static_cast<std::uint16_t>(m_nOffset + offset)) : ~std::uint64_t(0);
}

bool CPCICaps::WriteCapReg64(std::uint16_t offset, std::uint64_t value)
{
    return m_bFound && m_pDevice->WritePCIReg64(static_cast<std::uint16_t>(m_nOffset + offset), value);
}

std::uint32_t CPCICaps::Field32(std::uint16_t offset, unsigned low, unsigned width)
{
    const std::uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    return (ReadCapReg32(offset) >> low) & mask;
}

std::uint16_t CPCICaps::Field16(std::uint16_t offset, unsigned low, unsigned width)
{
    const std::uint32_t mask = width >= 16 ? 0xFFFFu : (1u << width) - 1;
    return static_cast<std::uint16_t>((ReadCapReg16(offset) >> low) & mask);
}

bool CPCICaps::SetField16(std::uint16_t offset, unsigned low, unsigned width, std::uint32_t value,
                          std::uint16_t clearMask)
{
    if (!m_bFound)
        return false;
    const std::uint32_t mask = (width >= 16 ? 0xFFFFu : (1u << width) - 1) << low;
    std::uint32_t reg = ReadCapReg16(offset);
    reg = (reg & ~mask & ~static_cast<std::uint32_t>(clearMask)) | ((value << low) & mask);
    return WriteCapReg16(offset, static_cast<std::uint16_t>(reg));
}

bool CPCICaps::SetField32(std::uint16_t offset, unsigned low, unsigned width, std::uint32_t value,
                          std::uint32_t clearMask)
{
    if (!m_bFound)
        return false;
    const std::uint32_t mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1) << low;
    std::uint32_t reg = ReadCapReg32(offset);
    reg = (reg & ~mask & ~clearMask) | ((value << low) & mask);
    return WriteCapReg32(offset, reg);
}

std::ostream& operator<<(std::ostream& stream, CPCICaps& caps)
{
    const auto flags = stream.flags();
    const char fill = stream.fill();
    stream << std::dec << "** PCI capability block, ID = " << caps.m_nCapID << std::endl;
    stream << "Size = " << std::dec << caps.m_nSize << " dwords, offset = " << std::hex << std::setfill('0')
           << std::setw(4) << caps.m_nOffset << std::endl;
    stream << "===============" << std::endl;
    for (std::uint16_t i = 0; i < caps.m_nSize; ++i) {
        const std::uint16_t offset = static_cast<std::uint16_t>(4 * i);
        stream << std::hex << std::setfill('0') << std::setw(4) << offset << " : " << std::setw(8)
               << caps.ReadCapReg32(offset) << std::endl;
    }
    stream.fill(fill);
    stream.flags(flags);
    return stream;
}

// --- PCI Express capability -------------------------------------------------------------------------

namespace {
constexpr std::uint16_t kCapReg = 0x02, kDevCap = 0x04, kDevCtl = 0x08, kDevSta = 0x0A, kLinkCap = 0x0C,
                        kLinkCtl = 0x10, kLinkSta = 0x12, kSlotCap = 0x14, kSlotCtl = 0x18, kSlotSta = 0x1A,
                        kRootCtl = 0x1C, kDevCap2 = 0x24, kDevCtl2 = 0x28, kLinkCap2 = 0x2C, kLinkCtl2 = 0x30,
                        kLinkSta2 = 0x32;
} // namespace

CPCIECaps::CPCIECaps(CPCIDevice* device) : CPCICaps(device, 0x10)
{
    m_nSize = 9;
}

std::uint16_t CPCIECaps::GetPCIECapabilitiesReg()
{
    return ReadCapReg16(kCapReg);
}
std::uint8_t CPCIECaps::GetCapabilityVersion()
{
    return static_cast<std::uint8_t>(Field16(kCapReg, 0, 4));
}
std::uint8_t CPCIECaps::GetDevicePortType()
{
    return static_cast<std::uint8_t>(Field16(kCapReg, 4, 4));
}
std::string CPCIECaps::GetDevicePortTypeText()
{
    return DevicePortTypeText(GetDevicePortType());
}
bool CPCIECaps::IsSlotImplemented()
{
    return Field16(kCapReg, 8, 1);
}
std::uint8_t CPCIECaps::GetInterruptMessageNumber()
{
    return static_cast<std::uint8_t>(Field16(kCapReg, 9, 5));
}

std::string CPCIECaps::DevicePortTypeText(std::uint8_t type)
{
    switch (type) {
    case 0:
        return "END POINT";
    case 1:
        return "LEGACY END POINT";
    case 4:
        return "ROOT PORT";
    case 5:
        return "SWITCH - UP";
    case 6:
        return "SWITCH - DOWN";
    case 7:
        return "BRIDGE - PCIE to PCI";
    case 8:
        return "BRIDGE - PCI to PCIE";
    case 9:
        return "RC INTEGRATED EP";
    case 10:
        return "RC EVENT CTRL";
    default:
        return "RC - UNKNOWN";
    }
}

std::uint32_t CPCIECaps::GetDeviceCapabilities()
{
    return ReadCapReg32(kDevCap);
}
bool CPCIECaps::SetDeviceCapabilities(std::uint32_t value)
{
    return WriteCapReg32(kDevCap, value);
}
std::uint8_t CPCIECaps::GetMaxPayloadSizeSupported()
{
    return static_cast<std::uint8_t>(Field32(kDevCap, 0, 3));
}
std::uint8_t CPCIECaps::GetPhantomFunctionsSupported()
{
    return static_cast<std::uint8_t>(Field32(kDevCap, 3, 2));
}
bool CPCIECaps::IsExtendedTagFieldSupported()
{
    return Field32(kDevCap, 5, 1);
}
std::uint8_t CPCIECaps::GetEndpointL0sAcceptableLatency()
{
    return static_cast<std::uint8_t>(Field32(kDevCap, 6, 3));
}
std::uint8_t CPCIECaps::GetEndpointL1AcceptableLatency()
{
    return static_cast<std::uint8_t>(Field32(kDevCap, 9, 3));
}
bool CPCIECaps::IsAttentionButtonPresent()
{
    return Field32(kDevCap, 12, 1);
}
bool CPCIECaps::IsAttentionIndicatorPresent()
{
    return Field32(kDevCap, 13, 1);
}
bool CPCIECaps::IsPowerIndicatorPresent()
{
    return Field32(kDevCap, 14, 1);
}
bool CPCIECaps::IsRoleBasedErrorReporting()
{
    return Field32(kDevCap, 15, 1);
}
std::uint8_t CPCIECaps::GetCapturedSlotPowerLimitValue()
{
    return static_cast<std::uint8_t>(Field32(kDevCap, 18, 8));
}
std::uint8_t CPCIECaps::GetCapturedSlotPowerLimitScale()
{
    return static_cast<std::uint8_t>(Field32(kDevCap, 26, 2));
}

std::uint16_t CPCIECaps::GetDeviceControl()
{
    return ReadCapReg16(kDevCtl);
}
bool CPCIECaps::SetDeviceControl(std::uint16_t value)
{
    return WriteCapReg16(kDevCtl, value);
}
bool CPCIECaps::IsCorrectableErrorReportingEnabled()
{
    return Field16(kDevCtl, 0, 1);
}
bool CPCIECaps::SetCorrectableErrorReportingEnable(bool enable)
{
    return SetField16(kDevCtl, 0, 1, enable);
}
bool CPCIECaps::IsNonFatalErrorReportingEnabled()
{
    return Field16(kDevCtl, 1, 1);
}
bool CPCIECaps::SetNonFatalErrorReportingEnable(bool enable)
{
    return SetField16(kDevCtl, 1, 1, enable);
}
bool CPCIECaps::IsFatalErrorReportingEnabled()
{
    return Field16(kDevCtl, 2, 1);
}
bool CPCIECaps::SetFatalErrorReportingEnable(bool enable)
{
    return SetField16(kDevCtl, 2, 1, enable);
}
bool CPCIECaps::IsUnsupportedRequestReportingEnabled()
{
    return Field16(kDevCtl, 3, 1);
}
bool CPCIECaps::SetUnsupportedRequestReportingEnable(bool enable)
{
    return SetField16(kDevCtl, 3, 1, enable);
}
bool CPCIECaps::IsRelaxedOrderingEnabled()
{
    return Field16(kDevCtl, 4, 1);
}
bool CPCIECaps::SetRelaxedOrderingEnable(bool enable)
{
    return SetField16(kDevCtl, 4, 1, enable);
}
std::uint8_t CPCIECaps::GetMaxPayloadSize()
{
    return static_cast<std::uint8_t>(Field16(kDevCtl, 5, 3));
}
bool CPCIECaps::SetMaxPayloadSize(std::uint8_t value)
{
    return SetField16(kDevCtl, 5, 3, value & 7u);
}
bool CPCIECaps::IsExtendedTagFieldEnabled()
{
    return Field16(kDevCtl, 8, 1);
}
bool CPCIECaps::SetExtendedTagFieldEnable(bool enable)
{
    return SetField16(kDevCtl, 8, 1, enable);
}
bool CPCIECaps::IsPhantomFunctionsEnabled()
{
    return Field16(kDevCtl, 9, 1);
}
bool CPCIECaps::SetPhantomFunctionsEnable(bool enable)
{
    return SetField16(kDevCtl, 9, 1, enable);
}
bool CPCIECaps::IsAuxPowerPMEnabled()
{
    return Field16(kDevCtl, 10, 1);
}
bool CPCIECaps::SetAuxPowerPMEnable(bool enable)
{
    return SetField16(kDevCtl, 10, 1, enable);
}
bool CPCIECaps::IsNoSnoopEnabled()
{
    return Field16(kDevCtl, 11, 1);
}
bool CPCIECaps::SetNoSnoopEnable(bool enable)
{
    return SetField16(kDevCtl, 11, 1, enable);
}
std::uint8_t CPCIECaps::GetMaxReadRequestSize()
{
    return static_cast<std::uint8_t>(Field16(kDevCtl, 12, 3));
}
bool CPCIECaps::SetMaxReadRequestSize(std::uint8_t value)
{
    return SetField16(kDevCtl, 12, 3, value & 7u);
}
std::uint16_t CPCIECaps::GetDeviceStatus()
{
    return ReadCapReg16(kDevSta);
}
bool CPCIECaps::SetDeviceStatus(std::uint16_t value)
{
    return WriteCapReg16(kDevSta, value);
}
bool CPCIECaps::ClearDeviceStatus(std::uint16_t mask)
{
    return WriteCapReg32(0x08, (static_cast<std::uint32_t>(mask) << 16) | GetDeviceControl());
}
bool CPCIECaps::IsCorrectableErrorDetected()
{
    return Field16(kDevSta, 0, 1);
}
bool CPCIECaps::IsNonFatalErrorDetected()
{
    return Field16(kDevSta, 1, 1);
}
bool CPCIECaps::IsFatalErrorDetected()
{
    return Field16(kDevSta, 2, 1);
}
bool CPCIECaps::IsUnsupportedRequestDetected()
{
    return Field16(kDevSta, 3, 1);
}
bool CPCIECaps::IsAuxPowerDetected()
{
    return Field16(kDevSta, 4, 1);
}
bool CPCIECaps::IsTransactionsPending()
{
    return Field16(kDevSta, 5, 1);
}

std::uint32_t CPCIECaps::GetLinkCapabilities()
{
    return ReadCapReg32(kLinkCap);
}
std::uint8_t CPCIECaps::GetMaxLinkSpeed()
{
    return static_cast<std::uint8_t>(Field32(kLinkCap, 0, 4));
}
std::uint8_t CPCIECaps::GetLinkCapMaxLinkSpeed()
{
    return GetMaxLinkSpeed();
}
std::uint8_t CPCIECaps::GetMaxLinkWidth()
{
    return static_cast<std::uint8_t>(Field32(kLinkCap, 4, 6));
}
std::uint8_t CPCIECaps::GetLinkCapMaxLinkWidth()
{
    return GetMaxLinkWidth();
}
bool CPCIECaps::IsASPML0sSupported()
{
    return Field32(kLinkCap, 10, 1);
}
bool CPCIECaps::IsASPML1Supported()
{
    return Field32(kLinkCap, 11, 1);
}

std::uint16_t CPCIECaps::GetLinkControl()
{
    return ReadCapReg16(kLinkCtl);
}
bool CPCIECaps::SetLinkControl(std::uint16_t value)
{
    return WriteCapReg16(kLinkCtl, value);
}
bool CPCIECaps::IsASPML0sEnabled()
{
    return Field16(kLinkCtl, 0, 1);
}
bool CPCIECaps::SetASPML0sEnable(bool enable)
{
    return SetField16(kLinkCtl, 0, 1, enable);
}
bool CPCIECaps::IsASPML1Enabled()
{
    return Field16(kLinkCtl, 1, 1);
}
bool CPCIECaps::SetASPML1Enable(bool enable)
{
    return SetField16(kLinkCtl, 1, 1, enable);
}
bool CPCIECaps::IsLinkDisabled()
{
    return Field16(kLinkCtl, 4, 1);
}
bool CPCIECaps::SetLinkDisable(bool disable)
{
    return SetField16(kLinkCtl, 4, 1, disable);
}
bool CPCIECaps::IsRetrainLink()
{
    return Field16(kLinkCtl, 5, 1);
}
bool CPCIECaps::SetRetrainLink(bool retrain)
{
    return SetField16(kLinkCtl, 5, 1, retrain);
}
std::uint16_t CPCIECaps::GetLinkStatus()
{
    return ReadCapReg16(kLinkSta);
}
bool CPCIECaps::SetLinkStatus(std::uint16_t value)
{
    return WriteCapReg16(kLinkSta, value);
}
std::uint8_t CPCIECaps::GetCurrentLinkSpeed()
{
    return static_cast<std::uint8_t>(Field16(kLinkSta, 0, 4));
}
std::uint8_t CPCIECaps::GetNegotiatedLinkWidth()
{
    return static_cast<std::uint8_t>(Field16(kLinkSta, 4, 6));
}
bool CPCIECaps::IsLinkTraining()
{
    return Field16(kLinkSta, 11, 1);
}

std::uint32_t CPCIECaps::GetSlotCapabilities()
{
    return ReadCapReg32(kSlotCap);
}
bool CPCIECaps::SetSlotCapabilities(std::uint32_t value)
{
    return WriteCapReg32(kSlotCap, value);
}
bool CPCIECaps::IsSlotAttentionButtonPresent()
{
    return Field32(kSlotCap, 0, 1);
}
bool CPCIECaps::IsPowerControllerPresent()
{
    return Field32(kSlotCap, 1, 1);
}
bool CPCIECaps::IsMRLSensorPresent()
{
    return Field32(kSlotCap, 2, 1);
}
bool CPCIECaps::IsSlotAttentionIndicatorPresent()
{
    return Field32(kSlotCap, 3, 1);
}
bool CPCIECaps::IsSlotPowerIndicatorPresent()
{
    return Field32(kSlotCap, 4, 1);
}
bool CPCIECaps::IsHotPlugSurprise()
{
    return Field32(kSlotCap, 5, 1);
}
bool CPCIECaps::IsHotPlugCapable()
{
    return Field32(kSlotCap, 6, 1);
}
std::uint8_t CPCIECaps::GetSlotPowerLimitValue()
{
    return static_cast<std::uint8_t>(Field32(kSlotCap, 7, 8));
}
std::uint8_t CPCIECaps::GetSlotPowerLimitScale()
{
    return static_cast<std::uint8_t>(Field32(kSlotCap, 15, 2));
}
bool CPCIECaps::IsElectromechanicalInterlockPresent()
{
    return Field32(kSlotCap, 17, 1);
}
bool CPCIECaps::IsNoCommandCompletedSupported()
{
    return Field32(kSlotCap, 18, 1);
}
std::uint16_t CPCIECaps::GetPhysicalSlotNumber()
{
    return static_cast<std::uint16_t>(Field32(kSlotCap, 19, 13));
}

std::string CPCIECaps::GetSlotPowerLimitText()
{
    const std::uint32_t capabilities = GetSlotCapabilities();
    return SlotPowerLimitText((capabilities >> 7) & 0xFF, (capabilities >> 15) & 3);
}

std::string CPCIECaps::SlotPowerLimitText(std::uint32_t value, std::uint32_t scale)
{
    if (value < 0xF0 || scale != 0) {
        static const double kScale[4] = {1.0, 0.1, 0.01, 0.001};
        std::ostringstream text;
        text << value * kScale[scale & 3] << "W";
        return text.str();
    }
    switch (value) {
    case 0xF0:
        return "250W";
    case 0xF1:
        return "275W";
    case 0xF2:
        return "300W";
    default:
        return "reserved";
    }
}

std::uint16_t CPCIECaps::GetSlotControl()
{
    return ReadCapReg16(kSlotCtl);
}
bool CPCIECaps::SetSlotControl(std::uint16_t value)
{
    return WriteCapReg16(kSlotCtl, value);
}
bool CPCIECaps::IsAttentionButtonPressedEnabled()
{
    return Field16(kSlotCtl, 0, 1);
}
bool CPCIECaps::SetAttentionButtonPressedEnable(bool enable)
{
    return SetField16(kSlotCtl, 0, 1, enable);
}
bool CPCIECaps::IsPowerFaultDetectedEnabled()
{
    return Field16(kSlotCtl, 1, 1);
}
bool CPCIECaps::SetPowerFaultDetectedEnable(bool enable)
{
    return SetField16(kSlotCtl, 1, 1, enable);
}
bool CPCIECaps::IsMRLSensorChangedEnabled()
{
    return Field16(kSlotCtl, 2, 1);
}
bool CPCIECaps::SetMRLSensorChangedEnable(bool enable)
{
    return SetField16(kSlotCtl, 2, 1, enable);
}
bool CPCIECaps::IsPresenceDetectChangedEnabled()
{
    return Field16(kSlotCtl, 3, 1);
}
bool CPCIECaps::SetPresenceDetectChangedEnable(bool enable)
{
    return SetField16(kSlotCtl, 3, 1, enable);
}
bool CPCIECaps::IsCommandCompletedInterruptEnabled()
{
    return Field16(kSlotCtl, 4, 1);
}
bool CPCIECaps::SetCommandCompletedInterruptEnable(bool enable)
{
    return SetField16(kSlotCtl, 4, 1, enable);
}
bool CPCIECaps::IsHotPlugInterruptEnabled()
{
    return Field16(kSlotCtl, 5, 1);
}
bool CPCIECaps::SetHotPlugInterruptEnable(bool enable)
{
    return SetField16(kSlotCtl, 5, 1, enable);
}
std::uint8_t CPCIECaps::GetAttentionIndicatorControl()
{
    return static_cast<std::uint8_t>(Field16(kSlotCtl, 6, 2));
}
bool CPCIECaps::SetAttentionIndicatorControl(std::uint8_t value)
{
    return SetField16(kSlotCtl, 6, 2, value);
}
std::uint8_t CPCIECaps::GetPowerIndicatorControl()
{
    return static_cast<std::uint8_t>(Field16(kSlotCtl, 8, 2));
}
bool CPCIECaps::SetPowerIndicatorControl(std::uint8_t value)
{
    return SetField16(kSlotCtl, 8, 2, value);
}
bool CPCIECaps::IsPowerControllerControl()
{
    return Field16(kSlotCtl, 10, 1);
}
bool CPCIECaps::SetPowerControllerControl(bool value)
{
    return SetField16(kSlotCtl, 10, 1, value);
}
bool CPCIECaps::IsElectromechanicalInterlockControl()
{
    return Field16(kSlotCtl, 11, 1);
}
bool CPCIECaps::SetElectromechanicalInterlockControl(bool value)
{
    return SetField16(kSlotCtl, 11, 1, value);
}
bool CPCIECaps::IsDataLinkLayerStateChangedEnabled()
{
    return Field16(kSlotCtl, 12, 1);
}
bool CPCIECaps::SetDataLinkLayerStateChangedEnable(bool enable)
{
    return SetField16(kSlotCtl, 12, 1, enable);
}

std::uint16_t CPCIECaps::GetSlotStatus()
{
    return ReadCapReg16(kSlotSta);
}
bool CPCIECaps::SetSlotStatus(std::uint16_t value)
{
    return WriteCapReg16(kSlotSta, value);
}
// A clear writes only its own bit: writing the other pending events back as read would clear them too.
bool CPCIECaps::IsAttentionButtonPressed()
{
    return Field16(kSlotSta, 0, 1);
}
bool CPCIECaps::ClearAttentionButtonPressed()
{
    return WriteCapReg16(kSlotSta, 1u << 0);
}
bool CPCIECaps::IsPowerFaultDetected()
{
    return Field16(kSlotSta, 1, 1);
}
bool CPCIECaps::ClearPowerFaultDetected()
{
    return WriteCapReg16(kSlotSta, 1u << 1);
}
bool CPCIECaps::IsMRLSensorChanged()
{
    return Field16(kSlotSta, 2, 1);
}
bool CPCIECaps::ClearMRLSensorChanged()
{
    return WriteCapReg16(kSlotSta, 1u << 2);
}
bool CPCIECaps::IsPresenceDetectChanged()
{
    return Field16(kSlotSta, 3, 1);
}
bool CPCIECaps::ClearPresenceDetectChanged()
{
    return WriteCapReg16(kSlotSta, 1u << 3);
}
bool CPCIECaps::IsCommandCompleted()
{
    return Field16(kSlotSta, 4, 1);
}
bool CPCIECaps::ClearCommandCompleted()
{
    return WriteCapReg16(kSlotSta, 1u << 4);
}
bool CPCIECaps::IsMRLSensorOpen()
{
    return Field16(kSlotSta, 5, 1);
}
std::string CPCIECaps::GetMRLSensorStateText()
{
    return IsMRLSensorOpen() ? "MRL Open" : "MRL Closed";
}
bool CPCIECaps::IsPresenceDetected()
{
    return Field16(kSlotSta, 6, 1);
}
std::string CPCIECaps::GetPresenceDetectStateText()
{
    return IsPresenceDetected() ? "Card Present in Slot" : "Slot Empty";
}
bool CPCIECaps::IsElectromechanicalInterlockEngaged()
{
    return Field16(kSlotSta, 7, 1);
}
std::string CPCIECaps::GetElectromechanicalInterlockStatusText()
{
    return IsElectromechanicalInterlockEngaged() ? "Interlock Engaged" : "Interlock Disengaged";
}
bool CPCIECaps::IsDataLinkLayerStateChanged()
{
    return Field16(kSlotSta, 8, 1);
}
bool CPCIECaps::ClearDataLinkLayerStateChanged()
{
    return WriteCapReg16(kSlotSta, 1u << 8);
}

std::uint32_t CPCIECaps::GetRootControl()
{
    return ReadCapReg32(kRootCtl);
}
bool CPCIECaps::IsSystemErrorOnCorrectableEnabled()
{
    return Field16(kRootCtl, 0, 1);
}
bool CPCIECaps::SetSystemErrorOnCorrectableEnable(bool enable)
{
    return SetField16(kRootCtl, 0, 1, enable);
}
bool CPCIECaps::IsSystemErrorOnNonFatalEnabled()
{
    return Field16(kRootCtl, 1, 1);
}
bool CPCIECaps::SetSystemErrorOnNonFatalEnable(bool enable)
{
    return SetField16(kRootCtl, 1, 1, enable);
}
bool CPCIECaps::IsSystemErrorOnFatalEnabled()
{
    return Field16(kRootCtl, 2, 1);
}
bool CPCIECaps::SetSystemErrorOnFatalEnable(bool enable)
{
    return SetField16(kRootCtl, 2, 1, enable);
}

std::uint32_t CPCIECaps::GetDeviceCapabilities2()
{
    return ReadCapReg32(kDevCap2);
}
bool CPCIECaps::SetDeviceCapabilities2(std::uint32_t value)
{
    return WriteCapReg32(kDevCap2, value);
}
std::uint8_t CPCIECaps::GetCompletionTimeoutRangesSupported()
{
    return static_cast<std::uint8_t>(Field32(kDevCap2, 0, 4));
}
bool CPCIECaps::IsCompletionTimeoutDisableSupported()
{
    return Field32(kDevCap2, 4, 1);
}
bool CPCIECaps::IsARIForwardingSupported()
{
    return Field32(kDevCap2, 5, 1);
}
bool CPCIECaps::IsAtomicOpRoutingSupported()
{
    return Field32(kDevCap2, 6, 1);
}
bool CPCIECaps::IsAtomicOp32CompleterSupported()
{
    return Field32(kDevCap2, 7, 1);
}
bool CPCIECaps::IsAtomicOp64CompleterSupported()
{
    return Field32(kDevCap2, 8, 1);
}
bool CPCIECaps::IsCAS128CompleterSupported()
{
    return Field32(kDevCap2, 9, 1);
}
bool CPCIECaps::IsNoROEnabledPRPRPassing()
{
    return Field32(kDevCap2, 10, 1);
}
bool CPCIECaps::IsLTRMechanismSupported()
{
    return Field32(kDevCap2, 11, 1);
}
std::uint8_t CPCIECaps::GetTPHCompleterSupported()
{
    return static_cast<std::uint8_t>(Field32(kDevCap2, 12, 2));
}
std::uint8_t CPCIECaps::GetOBFFSupported()
{
    return static_cast<std::uint8_t>(Field32(kDevCap2, 18, 2));
}
bool CPCIECaps::IsExtendedFmtFieldSupported()
{
    return Field32(kDevCap2, 20, 1);
}
bool CPCIECaps::IsEndEndTLPPrefixSupported()
{
    return Field32(kDevCap2, 21, 1);
}
std::uint8_t CPCIECaps::GetMaxEndEndTLPPrefixes()
{
    return static_cast<std::uint8_t>(Field32(kDevCap2, 22, 2));
}

std::uint16_t CPCIECaps::GetDeviceControl2()
{
    return ReadCapReg16(kDevCtl2);
}
bool CPCIECaps::SetDeviceControl2(std::uint16_t value)
{
    return WriteCapReg16(kDevCtl2, value);
}
std::uint8_t CPCIECaps::GetCompletionTimeoutValue()
{
    return static_cast<std::uint8_t>(Field16(kDevCtl2, 0, 4));
}
bool CPCIECaps::SetCompletionTimeoutValue(std::uint8_t value)
{
    return SetField16(kDevCtl2, 0, 4, value);
}
bool CPCIECaps::IsCompletionTimeoutDisabled()
{
    return Field16(kDevCtl2, 4, 1);
}
bool CPCIECaps::SetCompletionTimeoutDisable(bool disable)
{
    return SetField16(kDevCtl2, 4, 1, disable);
}
bool CPCIECaps::IsARIForwardingEnabled()
{
    return Field16(kDevCtl2, 5, 1);
}
bool CPCIECaps::SetARIForwardingEnable(bool enable)
{
    return SetField16(kDevCtl2, 5, 1, enable);
}
bool CPCIECaps::IsAtomicOpRequesterEnabled()
{
    return Field16(kDevCtl2, 6, 1);
}
bool CPCIECaps::SetAtomicOpRequesterEnable(bool enable)
{
    return SetField16(kDevCtl2, 6, 1, enable);
}
bool CPCIECaps::IsAtomicOpEgressBlocking()
{
    return Field16(kDevCtl2, 7, 1);
}
bool CPCIECaps::SetAtomicOpEgressBlocking(bool enable)
{
    return SetField16(kDevCtl2, 7, 1, enable);
}
bool CPCIECaps::IsIDORequestEnabled()
{
    return Field16(kDevCtl2, 8, 1);
}
bool CPCIECaps::SetIDORequestEnable(bool enable)
{
    return SetField16(kDevCtl2, 8, 1, enable);
}
bool CPCIECaps::IsIDOCompletionEnabled()
{
    return Field16(kDevCtl2, 9, 1);
}
bool CPCIECaps::SetIDOCompletionEnable(bool enable)
{
    return SetField16(kDevCtl2, 9, 1, enable);
}
bool CPCIECaps::IsLTRMechanismEnabled()
{
    return Field16(kDevCtl2, 10, 1);
}
bool CPCIECaps::SetLTRMechanismEnable(bool enable)
{
    return SetField16(kDevCtl2, 10, 1, enable);
}
std::uint8_t CPCIECaps::GetOBFFEnable()
{
    return static_cast<std::uint8_t>(Field16(kDevCtl2, 13, 2));
}
bool CPCIECaps::SetOBFFEnable(std::uint8_t value)
{
    return SetField16(kDevCtl2, 13, 2, value);
}
bool CPCIECaps::IsEndEndTLPPrefixBlocking()
{
    return Field16(kDevCtl2, 15, 1);
}
bool CPCIECaps::SetEndEndTLPPrefixBlocking(bool enable)
{
    return SetField16(kDevCtl2, 15, 1, enable);
}

std::uint32_t CPCIECaps::GetLinkCapabilities2()
{
    return ReadCapReg32(kLinkCap2);
}
std::uint8_t CPCIECaps::GetSupportedLinkSpeedsVector()
{
    return static_cast<std::uint8_t>(Field32(kLinkCap2, 1, 7));
}
bool CPCIECaps::IsCrosslinkSupported()
{
    return Field32(kLinkCap2, 8, 1);
}

std::uint16_t CPCIECaps::GetLinkControl2()
{
    return ReadCapReg16(kLinkCtl2);
}
bool CPCIECaps::SetLinkControl2(std::uint16_t value)
{
    return WriteCapReg16(kLinkCtl2, value);
}
std::uint16_t CPCIECaps::GetLinkStatus2()
{
    return ReadCapReg16(kLinkSta2);
}
bool CPCIECaps::SetLinkStatus2(std::uint16_t value)
{
    return WriteCapReg16(kLinkSta2, value);
}
std::uint8_t CPCIECaps::GetTargetLinkSpeed()
{
    return static_cast<std::uint8_t>(Field16(kLinkCtl2, 0, 4));
}
bool CPCIECaps::SetTargetLinkSpeed(std::uint8_t value)
{
    return SetField16(kLinkCtl2, 0, 4, value & 0xFu);
}

void CPCIECaps::SaveControls()
{
    m_nSavedDeviceControl = GetDeviceControl();
    m_nSavedLinkControl = GetLinkControl();
    m_bControlsSaved = true;
}

void CPCIECaps::RestoreControls()
{
    if (!m_bControlsSaved)
        return;
    SetDeviceControl(static_cast<std::uint16_t>(m_nSavedDeviceControl));
    SetLinkControl(static_cast<std::uint16_t>(m_nSavedLinkControl));
}

void CPCIECaps::SaveASPM()
{
    m_bASPMSaved = true;
    m_bSavedL0s = IsASPML0sEnabled();
    m_bSavedL1 = IsASPML1Enabled();
}

void CPCIECaps::RestoreASPM()
{
    if (!m_bASPMSaved)
        return;
    SetASPML0sEnable(m_bSavedL0s);
    SetASPML1Enable(m_bSavedL1);
}

// --- Power management -------------------------------------------------------------------------------

namespace {
constexpr std::uint16_t kPMC = 0x02, kPMCSR = 0x04;
constexpr std::uint16_t kPMEStatus = 0x8000; // write-1-to-clear
} // namespace

CPCIPMCaps::CPCIPMCaps(CPCIDevice* device) : CPCICaps(device, 0x01)
{
    m_nSize = 2;
}

bool CPCIPMCaps::IsD1Supported()
{
    return Field16(kPMC, 9, 1);
}
bool CPCIPMCaps::IsD2Supported()
{
    return Field16(kPMC, 10, 1);
}
std::uint8_t CPCIPMCaps::GetPowerState()
{
    return static_cast<std::uint8_t>(Field16(kPMCSR, 0, 2));
}
bool CPCIPMCaps::SetPowerState(std::uint8_t state)
{
    return SetField16(kPMCSR, 0, 2, state & 3u, kPMEStatus);
}

bool CPCIPMCaps::SetPowerState(const std::string& name)
{
    static const char* const kNames[4] = {"D0", "D1", "D2", "D3"};
    for (std::uint8_t state = 0; state < 4; ++state) {
        if (name == kNames[state])
            return SetPowerState(state);
    }
    // "D3cold" is not a PMCSR state: masked into the two-bit field it would read as D0.
    CToolLog::Instance().Error << "CPCIPMCaps::SetPowerState - Invalid Power State = " << name << std::endl;
    return false;
}

} // namespace vestrel
