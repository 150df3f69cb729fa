// The PCIe control bases: defaults and the GPU's link capabilities from the PCI device tree.
#include "controls/PCIEControl.h"

#include "access/ToolLog.h"
#include "controls/DeviceServices.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"

namespace {

std::uint32_t ValidSpeed(std::uint32_t speed)
{
    return speed >= 1 && speed <= 4 ? speed : 0;
}

std::uint32_t ValidWidth(std::uint32_t width)
{
    switch (width) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 12:
    case 16:
    case 32:
        return width;
    default:
        return 0;
    }
}

vestrel::CPCIDevice* ParentOf(vestrel::CPCIDevice* function)
{
    return function ? dynamic_cast<vestrel::CPCIDevice*>(function->m_pParent) : nullptr;
}

void Error(const char* text)
{
    CToolLog::Instance().Error << text << std::endl;
}

} // namespace

CPCIEControl::~CPCIEControl() = default;

std::uint32_t CPCIEControl::PCIEGetStatus(std::uint32_t, std::uint32_t*, std::uint32_t)
{
    return 0;
}
std::uint32_t CPCIEControl::PCIESetControl(std::uint32_t, std::uint32_t, std::uint32_t)
{
    return 0;
}
std::uint32_t CPCIEControl::PCIESetParameter(std::uint32_t, const std::int32_t*, const char*)
{
    return 0;
}
std::uint32_t CPCIEControl::parse_phy_eye_image_from_buffer(const EyeParseArgs&)
{
    return 0;
}
std::uint32_t CPCIEControl::GetEyeImage(const EyeImageOut&)
{
    return 0;
}
std::uint32_t CPCIEControl::AuxOperationA()
{
    return 0;
}
std::uint32_t CPCIEControl::phy_margining(std::uint32_t, std::uint8_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                          std::uint32_t, std::uint8_t)
{
    return 0;
}
std::uint32_t CPCIEControl::AuxOperationB(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t)
{
    return 0;
}
std::uint32_t CPCIEControl::AuxOperationC(const char*)
{
    return 0;
}
std::uint32_t CPCIEControl::AuxOperationD(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
{
    return 0;
}
std::uint32_t CPCIEControl::ReadReg32(std::uint32_t)
{
    return 0;
}
void CPCIEControl::WriteReg32(std::uint32_t, std::uint32_t) {}
std::uint32_t CPCIEControl::AuxOperationE(std::uint32_t, std::uint32_t)
{
    return 0;
}
void CPCIEControl::AuxOperationF(std::uint32_t, std::uint32_t, std::uint32_t) {}
std::uint32_t CPCIEControl::AuxOperationG(std::uint32_t, std::uint64_t)
{
    return 0;
}
std::uint32_t CPCIEControl::GetMaxLinkSpeed()
{
    return 0;
}
std::uint32_t CPCIEControl::GetMaxLinkSpeedRC()
{
    return 0;
}
std::uint32_t CPCIEControl::GetMaxLinkWidth()
{
    return 0;
}
std::uint32_t CPCIEControl::GetMaxLinkWidthRC()
{
    return 0;
}
std::uint32_t CPCIEControl::GpuIovInit_GPU()
{
    return 0;
}
std::uint32_t CPCIEControl::setupSaveAreas()
{
    return 0;
}
std::uint32_t CPCIEControl::AuxOperationH(std::uint32_t, std::uint64_t)
{
    return 0;
}

CGraphicsPCIEControl::CGraphicsPCIEControl(CGraphicsDevice* device)
    : CPCIEControl(hvx::controls::AsDevice(device)), m_pDevice(device)
{
}
CGraphicsPCIEControl::~CGraphicsPCIEControl() = default;

vestrel::CPCIDevice* CGraphicsPCIEControl::FindFunction()
{
    if (m_pDevice == nullptr)
        return nullptr;
    const std::uint32_t devfn = hvx::controls::DevFn(m_pDevice);
    return vestrel::CPCIDeviceManager::Instance().GetDevice(
        static_cast<std::uint8_t>(hvx::controls::Segment(m_pDevice)),
        static_cast<std::uint8_t>(hvx::controls::BusNumber(m_pDevice)), static_cast<std::uint8_t>((devfn >> 3) & 0x1F),
        static_cast<std::uint8_t>(devfn & 7));
}

std::uint32_t CGraphicsPCIEControl::GetMaxLinkSpeed()
{
    vestrel::CPCIDevice* function = FindFunction();
    if (function == nullptr) {
        Error("CPCIEControl::GetMaxLinkSpeed() : can't determine PCI device pointer for target device.");
        return 0;
    }
    vestrel::CPCIECaps caps(function);
    return caps.m_bFound ? ValidSpeed(caps.GetLinkCapMaxLinkSpeed()) : 0;
}

std::uint32_t CGraphicsPCIEControl::GetMaxLinkWidth()
{
    vestrel::CPCIDevice* function = FindFunction();
    if (function == nullptr) {
        Error("CPCIEControl::GetMaxLinkWidth() : can't determine PCI device pointer for target device.");
        return 0;
    }
    vestrel::CPCIECaps caps(function);
    if (!caps.m_bFound) {
        Error("CPCIEControl::GetMaxLinkWidth() : cannot determine max link width.");
        return 0;
    }
    return ValidWidth(caps.GetLinkCapMaxLinkWidth());
}

std::uint32_t CGraphicsPCIEControl::GetMaxLinkSpeedRC()
{
    vestrel::CPCIDevice* function = FindFunction();
    if (function == nullptr) {
        Error("CPCIEControl::GetMaxLinkSpeedRC() : can't determine PCI device pointer for target device.");
        return 0;
    }
    vestrel::CPCIDevice* parent = ParentOf(function);
    if (parent == nullptr) {
        Error("CPCIEControl::GetMaxLinkSpeedRC() : can't determine PCI device pointer for RC of target device.");
        return 0;
    }
    vestrel::CPCIECaps caps(parent);
    if (!caps.m_bFound) {
        Error("CPCIEControl::GetMaxLinkSpeedRC() : cannot determine Max RC link speed.");
        return 0;
    }
    return ValidSpeed(caps.GetLinkCapMaxLinkSpeed());
}

std::uint32_t CGraphicsPCIEControl::GetMaxLinkWidthRC()
{
    vestrel::CPCIDevice* function = FindFunction();
    if (function == nullptr) {
        Error("CPCIEControl::GetMaxLinkWidthRC() : can't determine PCI device pointer for target device.");
        return 0;
    }
    vestrel::CPCIDevice* parent = ParentOf(function);
    if (parent == nullptr) {
        Error("CPCIEControl::GetMaxLinkWidthRC() : can't determine PCI device pointer for RC of target device.");
        return 0;
    }
    vestrel::CPCIECaps caps(parent);
    if (!caps.m_bFound) {
        Error("CPCIEControl::GetMaxLinkWidthRC() : cannot determine MAX link width.");
        return 0;
    }
    return ValidWidth(caps.GetLinkCapMaxLinkWidth());
}

std::uint32_t CGraphicsPCIEControl::PCIEGetStatus(std::uint32_t kind, std::uint32_t* buffer, std::uint32_t)
{
    switch (kind) {
    case 8: {
        vestrel::CPCIDevice* function = FindFunction();
        bool found = false;
        if (function != nullptr) {
            vestrel::CPCIECaps caps(function);
            found = caps.m_bFound;
        }
        if (buffer)
            *buffer = found ? 0 : 1;
        return 1;
    }
    case 13: {
        const std::uint32_t width = GetMaxLinkWidth();
        if (buffer)
            *buffer = width;
        return width != 0 ? 1 : 0;
    }
    case 14: {
        const std::uint32_t speed = GetMaxLinkSpeed();
        if (buffer)
            *buffer = speed;
        return speed != 0 ? 1 : 0;
    }
    default:
        return 0;
    }
}
