// The port status page's port controls: error reporting on, off and cleared per port kind and host
// group, Link Disable, the port selection that reads the controls' state back, Secondary Bus Reset and
// the chipset's hiding of a port.
#include "PCIEPortStatusWidget.h"

#include "ui_PCIEPortStatusWidget.h"

#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"
#include "access/SouthBridgeAB.h"
#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIEECaps.h"

#include <iomanip>
#include <ios>
#include <ostream>
#include <stdexcept>

namespace {

constexpr std::uint32_t kErrorControlIndex = 0x6A;
constexpr std::uint32_t kErrorControlAddress = 0x1A8;
constexpr std::uint32_t kHideIndex = 0xC8;
constexpr std::uint32_t kHideData = 0xCC;

std::uint8_t deviceOf(std::uint8_t devFn)
{
    return static_cast<std::uint8_t>(devFn >> 3);
}

// North-bridge misc register 0x0C: the hide bit of a chipset root port's device, 0 for none.
std::uint32_t miscHideMask(unsigned device)
{
    if (device >= 2 && device <= 7)
        return 1u << device;
    if (device >= 9)
        return 1u << (device + 7);
    return 0;
}

// The index/data hide sequence on device/function 0 of the entry's bus: selects the port at 0xC8, reads
// (and with `mask` given, rewrites) 0xCC, and puts the index back as it found it.
std::uint32_t indexDataHide(const PortEntry& e, bool write, bool hide, std::uint32_t mask)
{
    std::uint32_t saved = 0;
    PCI_readdword(e.segment, e.bus, 0, kHideIndex, &saved);
    PCI_writedword(e.segment, e.bus, 0, kHideIndex, static_cast<std::uint32_t>(e.devFn) << 16 | 1u);
    std::uint32_t value = 0;
    PCI_readdword(e.segment, e.bus, 0, kHideData, &value);
    if (write) {
        value = hide ? value | mask : value & ~mask;
        PCI_writedword(e.segment, e.bus, 0, kHideData, value);
    }
    PCI_writedword(e.segment, e.bus, 0, kHideIndex, saved);
    return value;
}

} // namespace

bool CPCIEPortStatusWidget::IsDirectHost() const
{
    return m_bHostBridge1480 || m_bPallixHost || m_bTolmiraHost || m_bVessarHost || m_bCorvelHost ||
           m_bXerrinHost || m_bZorvatHost;
}

bool CPCIEPortStatusWidget::IsTwoCoreHost() const
{
    return m_bHostBridge1450 || m_bHostBridge15D0 || m_bHostBridge15F8;
}

bool CPCIEPortStatusWidget::IsSmnHideHost() const
{
    return IsTwoCoreHost() || IsDirectHost();
}

std::uint32_t CPCIEPortStatusWidget::ReadErrorControl(const PortEntry& e)
{
    if (m_bHostBridge14A4) {
        // A port the map does not know has no error-control register: read as 0, never thrown into a slot.
        try {
            return PCIE_ReadPortRegByMap(e.bus, e.devFn, kErrorControlAddress);
        } catch (const std::exception& ex) {
            CToolLog::Instance().Error << "Port " << e.name << ": " << ex.what() << std::endl;
            return 0;
        }
    }
    if (IsDirectHost())
        return PCIE_ReadPortReg(e.bus, e.devFn, kErrorControlAddress);
    if (IsTwoCoreHost())
        return PCIE_ReadPortRegDual(e.bus, e.devFn, kErrorControlAddress);
    return PCIE_ReadPortIndReg(e.segment, e.bus, e.devFn, kErrorControlIndex);
}

void CPCIEPortStatusWidget::WriteErrorControl(const PortEntry& e, std::uint32_t value)
{
    if (m_bHostBridge14A4) {
        try {
            PCIE_WritePortRegByMap(e.bus, e.devFn, kErrorControlAddress, value);
        } catch (const std::exception& ex) {
            CToolLog::Instance().Error << "Port " << e.name << ": " << ex.what() << std::endl;
        }
    } else if (IsDirectHost())
        PCIE_WritePortReg(e.bus, e.devFn, kErrorControlAddress, value);
    else if (IsTwoCoreHost())
        PCIE_WritePortRegDual(e.bus, e.devFn, kErrorControlAddress, value);
    else
        PCIE_WritePortIndReg(e.segment, e.bus, e.devFn, kErrorControlIndex, value);
}

bool CPCIEPortStatusWidget::SmnHideRegister(const PortEntry& e, std::uint32_t& address) const
{
    const unsigned device = deviceOf(e.devFn);
    if (m_bHostBridge14A4) {
        const std::int32_t nbio = PCIE_CheckBusMapping(e.bus);
        const std::int32_t port = PCIE_GetPortIndexByBus(e.bus, e.devFn);
        if (nbio < 0 || nbio > 3 || port < 0 || port > 23)
            return false;
        address = 0x13B31004u + static_cast<std::uint32_t>(nbio) * 0x100000u;
        if (port <= 21)
            address += static_cast<std::uint32_t>(port) * 0x400u;
        else
            address = (address & 0xFFFF0000u) | (static_cast<std::uint32_t>(port - 22) * 0x400u + 0x8004u);
        return true;
    }
    unsigned d = 0;
    switch (device) {
    case 2:
        d = 7;
        break;
    case 3:
        d = 8;
        break;
    case 4:
        d = 15;
        break;
    case 7:
        d = 16;
        break;
    case 8:
        d = 17;
        break;
    default:
        d = 0;
        break;
    }
    address = 0x13B30C04u + 0x400u * (d + (e.devFn & 3u));
    return true;
}

// The GPU's error-control register by the entry's core: reads it and tells which one it was.
std::uint32_t CPCIEPortStatusWidget::ReadGfxErrorControl(const PortEntry& e, std::uint32_t& where)
{
    CELNDG_ResourceAccess* gpu = e.pELNResource;
    where = static_cast<std::uint32_t>(e.core);
    switch (e.core) {
    case 4:
        return gpu->SMNRegRead32(0x111401A8);
    case 3:
        return gpu->PCIERegRead32(0x1001006A);
    case 1:
    case 2:
        return gpu->WXF_PCIEregpr32(0x6A);
    case 7:
        return gpu->SMNRegRead32(0x1A3401A8);
    default:
        where = 8;
        return gpu->PCIEPortRegRead32(0xE0);
    }
}

namespace {

void writeGfxErrorControl(CELNDG_ResourceAccess* gpu, std::uint32_t where, std::uint32_t value)
{
    switch (where) {
    case 4:
        gpu->SMNRegWrite32(0x111401A8, value);
        break;
    case 3:
        gpu->PCIERegWrite32(0x1001006A, value);
        break;
    case 1:
    case 2:
        gpu->WXF_PCIEregpw32(0x6A, value);
        break;
    case 7:
        gpu->SMNRegWrite32(0x1A3401A8, value);
        break;
    default:
        gpu->PCIEPortRegWrite32(0xE0, value);
        break;
    }
}

// Writes the Device Control/Status dword: the control word given, the status half as just read, so the
// set (write-one-to-clear) status bits are cleared.
void rewriteDeviceControl(vestrel::CPCIECaps& caps, std::uint16_t control)
{
    caps.WriteCapReg32(0x08, static_cast<std::uint32_t>(caps.GetDeviceStatus()) << 16 | control);
}

// Device Control bits 0 to 3 through the capability; the status half is written back as read, which
// clears its set error bits.
bool setDeviceReporting(vestrel::CPCIDevice* device, bool enable)
{
    if (!device)
        return false;
    vestrel::CPCIECaps caps(device);
    if (!caps.m_bFound)
        return false;
    const std::uint16_t control = caps.GetDeviceControl();
    rewriteDeviceControl(caps, static_cast<std::uint16_t>(enable ? control | 0xF : control & ~0xFu));
    return true;
}

} // namespace

void CPCIEPortStatusWidget::EnableAdvErrors(int index, bool enable)
{
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    const auto reporting = [enable](std::uint32_t value) { return enable ? value | 0xFu : value & ~0xFu; };
    const auto control = [enable](std::uint32_t value) { return enable ? value & ~1u : value | 1u; };
    switch (e.kind) {
    case PK_SB_EP:
        if (!m_bELNPCIEChipSet)
            return;
        AXCFGregw32(0x60, reporting(AXCFGregr32(0x60)));
        if (enable) {
            AXCFGregw32(e.aerOffset + 0x08u, 0xFFFFFFFF);
            AXCFGregw32(e.aerOffset + 0x14u, 0xFFFFFFFF);
        }
        AXINDPregw32(kErrorControlIndex, control(AXINDPregr32(kErrorControlIndex)));
        return;
    case PK_NBSB_RC:
        if (!m_bELNPCIEChipSet)
            return;
        PCI_writedwordUnhidden(e.segment, e.bus, e.devFn, 0x60,
                               reporting(PCI_readdwordUnhidden(e.segment, e.bus, e.devFn, 0x60)));
        if (enable) {
            PCI_writedwordExUnhidden(e.segment, e.bus, e.devFn, e.aerOffset + 0x08u, 0xFFFFFFFF);
            PCI_writedwordExUnhidden(e.segment, e.bus, e.devFn, e.aerOffset + 0x14u, 0xFFFFFFFF);
        }
        PCIE_WritePortIndRegUnhidden(
            e.segment, e.bus, e.devFn, kErrorControlIndex,
            control(PCIE_ReadPortIndRegUnhidden(e.segment, e.bus, e.devFn, kErrorControlIndex)));
        return;
    case PK_SB_RC: {
        std::uint32_t value = 0;
        PCI_readdword(e.segment, e.bus, e.devFn, 0x60, &value);
        PCI_writedword(e.segment, e.bus, e.devFn, 0x60, reporting(value));
        if (enable) {
            PCI_writedwordEx(e.segment, e.bus, e.devFn, e.aerOffset + 0x08u, 0xFFFFFFFF);
            PCI_writedwordEx(e.segment, e.bus, e.devFn, e.aerOffset + 0x14u, 0xFFFFFFFF);
        }
        const std::uint32_t port = e.devFn & 3u;
        RCINDPregw32(port, kErrorControlIndex, control(RCINDPregr32(port, kErrorControlIndex)));
        return;
    }
    case PK_GFX_EP:
    case PK_GFX_SWITCH_UP:
        if (e.pELNResource) {
            if (!setDeviceReporting(e.device, enable))
                return;
            std::uint32_t where = 0;
            const std::uint32_t value = ReadGfxErrorControl(e, where);
            writeGfxErrorControl(e.pELNResource, where, control(value));
            // Disabling also sets the port register's bit where the register by core was another one.
            if (!enable && where != 7 && where != 8)
                e.pELNResource->PCIEPortRegWrite32(0xE0, e.pELNResource->PCIEPortRegRead32(0xE0) | 1u);
            return;
        }
        setDeviceReporting(e.device, enable);
        return;
    default:
        if (m_bELNPCIEChipSet) {
            std::uint32_t value = 0;
            PCI_readdword(e.segment, e.bus, e.devFn, 0x60, &value);
            PCI_writedword(e.segment, e.bus, e.devFn, 0x60, reporting(value));
            if (enable) {
                PCI_writedwordEx(e.segment, e.bus, e.devFn, e.aerOffset + 0x08u, 0xFFFFFFFF);
                PCI_writedwordEx(e.segment, e.bus, e.devFn, e.aerOffset + 0x14u, 0xFFFFFFFF);
            }
            WriteErrorControl(e, control(ReadErrorControl(e)));
            return;
        }
        setDeviceReporting(e.device, enable);
        return;
    }
}

void CPCIEPortStatusWidget::ClearAdvErrors(int index)
{
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    if (e.device) {
        vestrel::CPCIEEAdvancedErrorCaps aer(e.device);
        vestrel::CPCIECaps caps(e.device);
        if (aer.m_bFound && caps.m_bFound) {
            aer.SetCorrectableErrorStatus(0xFFFFFFFF);
            aer.SetUncorrectableErrorStatus(0xFFFFFFFF);
            aer.SetRootErrorStatus(0xFFFFFFFF);
            rewriteDeviceControl(caps, caps.GetDeviceControl());
            return;
        }
    }
    switch (e.kind) {
    case PK_SB_EP:
        AXCFGregw32(0x60, AXCFGregr32(0x60) | 0x000F0000u);
        for (std::uint32_t x : {0x04u, 0x10u, 0x30u})
            AXCFGregw32(e.aerOffset + x, 0xFFFFFFFF);
        return;
    case PK_NBSB_RC:
        PCI_writedwordUnhidden(e.segment, e.bus, e.devFn, 0x60,
                               PCI_readdwordUnhidden(e.segment, e.bus, e.devFn, 0x60) | 0x000F0000u);
        for (std::uint32_t x : {0x04u, 0x10u, 0x30u})
            PCI_writedwordExUnhidden(e.segment, e.bus, e.devFn, e.aerOffset + x, 0xFFFFFFFF);
        return;
    case PK_GFX_EP:
    case PK_GFX_SWITCH_UP:
        if (e.pELNResource && e.device) {
            vestrel::CPCIECaps caps(e.device);
            if (!caps.m_bFound)
                return;
            rewriteDeviceControl(caps, caps.GetDeviceControl());
            PCI_writedwordEx(e.segment, e.bus, e.devFn, e.aerOffset + 0x04u, 0xFFFFFFFF);
            PCI_writedwordEx(e.segment, e.bus, e.devFn, e.aerOffset + 0x10u, 0xFFFFFFFF);
        }
        return;
    default:
        if (!m_bELNPCIEChipSet)
            return;
        {
            std::uint32_t value = 0;
            PCI_readdword(e.segment, e.bus, e.devFn, 0x60, &value);
            PCI_writedword(e.segment, e.bus, e.devFn, 0x60, value | 0x000F0000u);
        }
        for (std::uint32_t x : {0x04u, 0x10u, 0x30u})
            PCI_writedwordEx(e.segment, e.bus, e.devFn, e.aerOffset + x, 0xFFFFFFFF);
        return;
    }
}

void CPCIEPortStatusWidget::SetPortLinkDisable(int portIndex, bool disable)
{
    if (portIndex < 0 || portIndex >= static_cast<int>(m_vecPorts.size()))
        return;
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(portIndex)];
    const auto apply = [disable](std::uint16_t value) {
        return static_cast<std::uint16_t>(disable ? value | 0x10u : value & ~0x10u);
    };
    switch (e.kind) {
    case PK_CHIPSET_RC:
    case PK_SB_RC: {
        std::uint16_t value = 0;
        PCI_readword(e.segment, e.bus, e.devFn, 0x68, &value);
        PCI_writeword(e.segment, e.bus, e.devFn, 0x68, apply(value));
        return;
    }
    case PK_NBSB_RC:
        PCI_writewordUnhidden(e.segment, e.bus, e.devFn, 0x68,
                              apply(PCI_readwordUnhidden(e.segment, e.bus, e.devFn, 0x68)));
        return;
    case PK_PCIE_PORT: {
        if (!e.device)
            return;
        // Also on a hot-plug slot that reports Data Link Layer state changes: enabling must clear
        // Link Disable, or the link stays down while the page shows it enabled.
        vestrel::CPCIECaps caps(e.device);
        if (caps.m_bFound)
            caps.SetLinkControl(apply(caps.GetLinkControl()));
        return;
    }
    default:
        return;
    }
}

void CPCIEPortStatusWidget::on_checkBoxAdvErrorEnabled_clicked(bool checked)
{
    const int index = ui->comboBoxPortSelect->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()))
        return;
    EnableAdvErrors(index, checked);
}

void CPCIEPortStatusWidget::on_pushButtonClearAdvErrors_clicked()
{
    const int index = ui->comboBoxPortSelect->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()))
        return;
    ClearAdvErrors(index);
}

void CPCIEPortStatusWidget::on_checkBoxLinkDisable_clicked(bool checked)
{
    const int index = ui->comboBoxPortSelect->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()))
        return;
    SetPortLinkDisable(index, checked);
    on_comboBoxPortSelect_currentIndexChanged(index);
    m_bLinkDisabled = checked;
}

void CPCIEPortStatusWidget::on_comboBoxPortSelect_currentIndexChanged(int index)
{
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()))
        return;
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    CToolLog& log = CToolLog::Instance();
    log.PushSettings();
    log.SetPrefix("CPCIEPortStatusWidget::on_comboBoxPortSelect_currentIndexChanged() ");
    log.Debug << "IsELNPCIEChipSet = " << (m_bELNPCIEChipSet ? 1 : 0) << std::endl;
    log.Debug << std::uppercase << std::hex << std::setfill('0') << "Port (" << std::setw(2) << unsigned(e.bus) << ":"
              << std::setw(2) << unsigned(e.devFn >> 3) << "." << std::setw(1) << unsigned(e.devFn & 7)
              << "), Type = " << e.kind << ", Core = " << e.core << std::dec << std::nouppercase << std::setfill(' ')
              << std::endl;

    bool aerRead = false;     // the kind reads an error-control bit
    bool errorControl = false; // that bit (set: reporting disabled)
    std::uint32_t hide = 0;
    std::uint16_t linkControl = 0, bridgeControl = 0;
    bool aerEnabled = false, hideEnabled = false, linkEnabled = false, loop = false;
    bool hideKnown = true;
    const unsigned device = deviceOf(e.devFn);
    switch (e.kind) {
    case PK_CHIPSET_RC: {
        aerRead = true;
        if (m_bHaskorHost || m_bGrelmontHost || m_bJeltraHost || m_bHostBridge1A00 || m_bLurvaneHost) {
            errorControl = PCIE_ReadPortIndReg(e.segment, e.bus, e.devFn, kErrorControlIndex) & 1u;
            hide = indexDataHide(e, false, false, 0);
        } else if (IsSmnHideHost() || m_bHostBridge14A4) {
            errorControl = ReadErrorControl(e) & 1u;
            std::uint32_t address = 0;
            if (SmnHideRegister(e, address)) {
                hide = PCIE_ReadPortIndReg(e.segment, e.bus, 0, address);
            } else {
                hideKnown = false;
                log.Error << "Port " << e.name << ": no hide register (bus or port index not mapped)" << std::endl;
            }
        } else {
            errorControl = PCIE_ReadPortIndReg(e.segment, e.bus, e.devFn, kErrorControlIndex) & 1u;
            const std::uint32_t mask = miscHideMask(device);
            const std::uint32_t misc = NB_ReadMiscReg(e.segment, e.bus, 0, 0x0C);
            hide = mask ? (misc & mask ? 1u : 0u) : misc & 1u;
        }
        PCI_readword(e.segment, e.bus, e.devFn, 0x68, &linkControl);
        PCI_readword(e.segment, e.bus, e.devFn, 0x3E, &bridgeControl);
        aerEnabled = hideEnabled = linkEnabled = loop = true;
        break;
    }
    case PK_SB_EP:
        aerRead = true;
        errorControl = AXINDPregr32(kErrorControlIndex) & 1u;
        aerEnabled = true;
        break;
    case PK_GFX_EP:
    case PK_GFX_SWITCH_UP:
        if (e.pELNResource) {
            aerRead = true;
            errorControl = (e.core == 7 ? e.pELNResource->SMNRegRead32(0x1A3401A8)
                                        : e.pELNResource->PCIEPortRegRead32(0xE0)) & 1u;
        }
        aerEnabled = true;
        break;
    case PK_PCIE_PORT:
        if (e.device) {
            vestrel::CPCIECaps caps(e.device);
            if (caps.m_bFound)
                linkControl = caps.GetLinkControl();
        }
        PCI_readword(e.segment, e.bus, e.devFn, 0x3E, &bridgeControl);
        linkEnabled = loop = true;
        break;
    case PK_NBSB_RC:
        aerRead = true;
        errorControl = PCIE_ReadPortIndRegUnhidden(e.segment, e.bus, e.devFn, kErrorControlIndex) & 1u;
        if (m_bWistmarHost || m_bGrelmontHost)
            hide = indexDataHide(e, false, false, 0);
        else
            hide = (NB_ReadMiscReg(e.segment, e.bus, 0, 0) >> 6 & 1u) ^ 1u;
        linkControl = PCI_readwordUnhidden(e.segment, e.bus, e.devFn, 0x68);
        bridgeControl = PCI_readwordUnhidden(e.segment, e.bus, e.devFn, 0x3E);
        aerEnabled = hideEnabled = linkEnabled = loop = true;
        break;
    case PK_SB_RC:
        aerRead = true;
        errorControl = RCINDPregr32(e.devFn & 3u, kErrorControlIndex) & 1u;
        hide = (ABCFGregr32(0xC0) >> ((e.devFn & 3u) + 4) & 1u) ^ 1u;
        PCI_readword(e.segment, e.bus, e.devFn, 0x68, &linkControl);
        PCI_readword(e.segment, e.bus, e.devFn, 0x3E, &bridgeControl);
        aerEnabled = hideEnabled = linkEnabled = loop = true;
        break;
    default:
        break;
    }

    // The error-control bit disables reporting when set: the box is checked while reporting is on.
    ui->checkBoxAdvErrorEnabled->setEnabled(aerEnabled);
    ui->checkBoxAdvErrorEnabled->setChecked(aerRead && !errorControl);
    ui->checkBoxHidePort->setEnabled(hideEnabled && hideKnown);
    ui->checkBoxHidePort->setChecked(hide & 1u);
    ui->checkBoxLinkDisable->setEnabled(linkEnabled);
    ui->checkBoxLinkDisable->setChecked(linkControl & 0x10u);
    ui->checkBoxSecBusReset->setEnabled(linkEnabled);
    ui->checkBoxSecBusReset->setChecked(bridgeControl & 0x40u);

    Update();

    const bool running = ui->checkBoxContinuousRun->isChecked();
    if ((linkControl & 0x10u) || (bridgeControl & 0x40u) || !loop) {
        if (!running) {
            ui->groupBoxContinuousLoopSettings->setEnabled(false);
            ui->comboBoxLinkSpeedMax->clear();
        }
    } else {
        ui->groupBoxContinuousLoopSettings->setEnabled(true);
        if (!running)
            FillLinkSpeedList(index);
    }
    log.PopSettings();
}

void CPCIEPortStatusWidget::on_checkBoxSecBusReset_clicked(bool checked)
{
    const int index = ui->comboBoxPortSelect->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()))
        return;
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    const auto apply = [checked](std::uint16_t value) {
        return static_cast<std::uint16_t>(checked ? value | 0x40u : value & ~0x40u);
    };
    if (e.kind == PK_CHIPSET_RC || e.kind == PK_PCIE_PORT || e.kind == PK_SB_RC) {
        std::uint16_t value = 0;
        PCI_readword(e.segment, e.bus, e.devFn, 0x3E, &value);
        PCI_writeword(e.segment, e.bus, e.devFn, 0x3E, apply(value));
    } else if (e.kind == PK_NBSB_RC) {
        PCI_writewordUnhidden(e.segment, e.bus, e.devFn, 0x3E,
                              apply(PCI_readwordUnhidden(e.segment, e.bus, e.devFn, 0x3E)));
    }
    on_comboBoxPortSelect_currentIndexChanged(index);
    m_bSecBusResetAsserted = checked;
}

void CPCIEPortStatusWidget::SetHidePort(int index, bool hide)
{
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    const unsigned device = deviceOf(e.devFn);
    switch (e.kind) {
    case PK_NBSB_RC:
        if (m_bWistmarHost || m_bGrelmontHost) {
            indexDataHide(e, true, hide, 5);
        } else {
            const std::uint32_t misc = NB_ReadMiscReg(e.segment, e.bus, 0, 0);
            NB_WriteMiscReg(e.segment, e.bus, 0, 0, hide ? misc & ~0x40u : misc | 0x40u);
        }
        return;
    case PK_SB_RC: {
        const std::uint32_t bit = 1u << ((e.devFn & 3u) + 4);
        const std::uint32_t value = ABCFGregr32(0xC0);
        ABCFGregw32(0xC0, hide ? value & ~bit : value | bit);
        return;
    }
    case PK_CHIPSET_RC:
        if (m_bHaskorHost || m_bGrelmontHost || m_bJeltraHost || m_bHostBridge1A00 || m_bLurvaneHost) {
            indexDataHide(e, true, hide, 5);
        } else if (IsSmnHideHost() || m_bHostBridge14A4) {
            std::uint32_t address = 0;
            if (!SmnHideRegister(e, address)) {
                // An unmapped bus or port index has no hide register: nothing is written.
                CToolLog::Instance().Error << "Port " << e.name
                                           << ": no hide register (bus or port index not mapped)" << std::endl;
                return;
            }
            const std::uint32_t value = PCIE_ReadPortIndReg(e.segment, e.bus, 0, address);
            PCIE_WritePortIndReg(e.segment, e.bus, 0, address, hide ? value | 5u : value & ~5u);
        } else {
            const std::uint32_t mask = miscHideMask(device);
            const std::uint32_t misc = NB_ReadMiscReg(e.segment, e.bus, 0, 0x0C);
            NB_WriteMiscReg(e.segment, e.bus, 0, 0x0C, hide ? misc | mask : misc & ~mask);
        }
        return;
    default:
        return;
    }
}

void CPCIEPortStatusWidget::on_checkBoxHidePort_clicked(bool checked)
{
    const int index = ui->comboBoxPortSelect->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()))
        return;
    SetHidePort(index, checked);
    on_comboBoxPortSelect_currentIndexChanged(index);
}
