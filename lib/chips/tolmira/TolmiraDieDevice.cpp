// The Tolmira die: chip kind, register control, PCIe control and PCIe margin control.
#include "chips/tolmira/TolmiraDieDevice.h"

#include "access/ToolLog.h"
#include "chips/tolmira/TolmiraRegControl.h"
#include "chips/tolmira/VSRPCIEControl.h"
#include "chips/tolmira/VSRPCIMarginControl.h"
#include "pci/PCIDevice.h"

CTolmiraDieDevice::CTolmiraDieDevice(std::uint32_t index, std::uint32_t chipKind,
                                     std::vector<vestrel::CPCIDevice*> hostBridges,
                                     std::unique_ptr<CDeviceAccess> access)
    : CCPUDevice(CDEVICE_TYPE_DIE, index, hostBridges.empty() ? nullptr : hostBridges.front(), std::move(access)),
      m_chipKind(chipKind),
      m_hostBridges(std::move(hostBridges))
{
}

CTolmiraDieDevice::~CTolmiraDieDevice()
{
    // The PCIe control uses the margin control, both use the register control: they go first.
    m_PCIEControl.Release();
    m_PCIEMarginControl.Release();
    m_RegControl.Release();
}

bool CTolmiraDieDevice::GetCPUDetails(std::int32_t item, std::uint32_t& value)
{
    if (item != 0)
        return CCPUDevice::GetCPUDetails(item, value);
    value = m_chipKind;
    return true;
}

CRegControl* CTolmiraDieDevice::GetRegControl()
{
    return KeepControl<CRegControl>(m_RegControl, "Register Control", [this]() -> CRegControl* {
        if (m_hostBridges.empty() || !m_hostBridges.front())
            return nullptr;
        const vestrel::CPCIDevice* bridge = m_hostBridges.front();
        return new CTolmiraRegControl(bridge->m_nSegment, bridge->m_nBus, bridge->m_nDevice, bridge->m_nFunction,
                                      GetIndex());
    });
}

CPCIEMarginControl* CTolmiraDieDevice::GetPCIEMarginControl()
{
    if (m_PCIEMarginControl.created())
        return Kept<CPCIEMarginControl>(m_PCIEMarginControl);
    auto& debug = CToolLog::Instance().Debug;
    debug << "== PCIE Margin Control ==" << std::endl;
    std::uint32_t kind = 0;
    if (!GetCPUDetails(0, kind))
        return nullptr;
    std::unique_ptr<CVSRPCIMarginControl> control;
    if (kind == kVessar) {
        debug << "== PCIE Margin Control == [CVSRPCIMarginControl]" << std::endl;
        control = std::make_unique<CVSRPCIMarginControl>(this);
    } else if (kind == kWyndral) {
        debug << "== PCIE Margin Control == [CWDLPCIMarginControl]" << std::endl;
        control = std::make_unique<CWDLPCIMarginControl>(this);
    } else {
        return nullptr;
    }
    m_PCIEMarginControl.markCreated();
    if (control->Init())
        m_PCIEMarginControl.set<CPCIEMarginControl>(control.release());
    return Kept<CPCIEMarginControl>(m_PCIEMarginControl);
}

CPCIEControl* CTolmiraDieDevice::GetPCIEControl()
{
    std::uint32_t kind = 0;
    if (!m_PCIEControl.created() && !(GetCPUDetails(0, kind) && (kind == kVessar || kind == kWyndral))) {
        CToolLog::Instance().Debug << "== PCIE Control ==" << std::endl;
        return nullptr;
    }
    return KeepControl<CPCIEControl>(m_PCIEControl, "PCIE Control", [this, kind]() -> CPCIEControl* {
        if (kind == kVessar)
            return new CVSRPCIEControl(this);
        return new CWDLPCIEControl(this);
    });
}
