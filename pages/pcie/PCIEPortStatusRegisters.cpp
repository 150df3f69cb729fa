// The port status page's register groups: where each status register is read per port kind and
// chipset, and how a value becomes the group text, the bit rows' check marks, expansion and log line.
#include "PCIEPortStatusWidget.h"

#include "PCIEPortStatusTables.h"
#include "ui_PCIEPortStatusWidget.h"

#include "access/RegFunctions.h"
#include "access/SouthBridgeAB.h"
#include "access/ToolLog.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIEECaps.h"

#include <QStandardItemModel>

#include <iomanip>
#include <ios>
#include <ostream>
#include <sstream>

namespace {

enum Row { kPcieStatus, kDeviceStatus, kLinkStatus, kSlotStatus, kRootStatus, kUncorr, kCorr, kRootErr };

// Kinds that have no slot and no root status of their own.
bool isSlotlessKind(int kind)
{
    return kind == PK_GFX_EP || kind == PK_PCIE_EP || kind == PK_GFX_SWITCH_UP || kind == PK_SB_EP;
}

std::string upperHex(unsigned value)
{
    std::ostringstream text;
    text << std::uppercase << std::hex << value;
    return text.str();
}

} // namespace

void CPCIEPortStatusWidget::ShowGroup(int row, const std::string& label, std::uint32_t value, bool valid,
                                      bool notAvailable)
{
    const portstatus::StatusGroup& group = portstatus::kStatusGroups[row];
    QStandardItem* item = m_vecStatusGroups[static_cast<std::size_t>(row)];
    // A value that could not be read is shown as it came, but it sets no bit row: an all-ones read error
    // is not every error at once.
    const bool showsBits = valid && !notAvailable;
    bool anySet = false;
    for (std::size_t i = 0; i < group.count; ++i) {
        const bool set = showsBits && (value >> group.bits[i].bit & 1u);
        anySet = anySet || set;
        if (QStandardItem* child = item->child(static_cast<int>(i)))
            child->setCheckState(set ? Qt::Checked : Qt::Unchecked);
    }
    std::ostringstream text;
    if (notAvailable) {
        text << label << " (N/A)";
    } else {
        text << label << " (0x" << std::uppercase << std::hex << std::setw(group.digits) << std::setfill('0')
             << value << ")";
        if (!valid && row <= kRootStatus)
            text << " READ ERROR !!";
    }
    item->setText(QString::fromStdString(text.str()));
    if (row == kSlotStatus || row == kRootStatus)
        ui->treeViewPortStatus->setExpanded(item->index(), !notAvailable);
    else if (row >= kUncorr)
        ui->treeViewPortStatus->setExpanded(item->index(), valid && !notAvailable);
    AppendLog(text.str());
    item->setCheckState(anySet ? Qt::Checked : Qt::Unchecked);
}

void CPCIEPortStatusWidget::SetPcieStatus(int index)
{
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    std::uint32_t value = 0xFFFF;
    bool valid = true;
    if (e.kind == PK_SB_EP)
        value = AXCFGregr32(0x04) >> 16;
    else if (e.kind == PK_NBSB_RC)
        value = PCI_readdwordUnhidden(e.segment, e.bus, e.devFn, 0x04) >> 16;
    else if (e.device)
        value = e.device->ReadPCIReg32(0x04) >> 16;
    else
        valid = false;
    ShowGroup(kPcieStatus, "PCIE_STATUS", value, valid && value != 0xFFFF, false);
}

void CPCIEPortStatusWidget::SetDeviceStatus(int index)
{
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    std::uint32_t value = 0xFFFF;
    bool valid = false;
    if (e.kind == PK_SB_EP) {
        value = AXCFGregr32(0x60) >> 16;
        valid = true;
    } else if (e.kind == PK_NBSB_RC) {
        value = PCI_readdwordUnhidden(e.segment, e.bus, e.devFn, 0x60) >> 16;
        valid = true;
    } else if (e.device) {
        vestrel::CPCIECaps caps(e.device);
        if (caps.m_bFound) {
            value = caps.GetDeviceStatus();
            valid = value != 0xFFFF;
        }
    }
    ShowGroup(kDeviceStatus, "DEVICE_STATUS", value, valid, false);
}

void CPCIEPortStatusWidget::SetLinkStatus(int index)
{
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    std::uint32_t value = 0xFFFF;
    bool valid = false;
    if (e.kind == PK_SB_EP) {
        value = AXCFGregr32(0x68) >> 16;
        valid = true;
    } else if (e.kind == PK_NBSB_RC) {
        value = PCI_readdwordUnhidden(e.segment, e.bus, e.devFn, 0x68) >> 16;
        valid = true;
    } else if (e.device) {
        vestrel::CPCIECaps caps(e.device);
        if (caps.m_bFound) {
            value = caps.GetLinkStatus();
            valid = value != 0xFFFF;
        }
    }
    ShowGroup(kLinkStatus, "LINK_STATUS", value, valid, false);
}

void CPCIEPortStatusWidget::SetSlotStatus(int index)
{
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    if (isSlotlessKind(e.kind)) {
        ShowGroup(kSlotStatus, "SLOT_STATUS", 0, true, true);
        return;
    }
    std::uint32_t value = 0xFFFF;
    bool valid = false;
    if (e.kind == PK_NBSB_RC) {
        value = PCI_readdwordUnhidden(e.segment, e.bus, e.devFn, 0x70) >> 16;
        valid = true;
    } else if (e.device) {
        vestrel::CPCIECaps caps(e.device);
        if (caps.m_bFound) {
            value = caps.GetSlotStatus();
            valid = value != 0xFFFF;
        }
    }
    ShowGroup(kSlotStatus, "SLOT_STATUS", value, valid, false);
}

void CPCIEPortStatusWidget::SetRootStatus(int index)
{
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    if (isSlotlessKind(e.kind)) {
        ShowGroup(kRootStatus, "ROOT_STATUS", 0, true, true);
        return;
    }
    std::uint32_t value = 0xFFFFFFFF;
    bool valid = false;
    if (e.kind == PK_NBSB_RC) {
        value = PCI_readdwordUnhidden(e.segment, e.bus, e.devFn, 0x78);
        valid = true;
    } else if (e.device) {
        vestrel::CPCIECaps caps(e.device);
        if (caps.m_bFound) {
            value = caps.ReadCapReg32(0x20);
            valid = value != 0xFFFFFFFF;
        }
    }
    ShowGroup(kRootStatus, "ROOT_STATUS", value, valid, false);
}

namespace {

// The AER register at `offset` of the port, through its capability when found, else by the chipset path
// of its kind; false when neither reaches it.
struct AerRead {
    std::uint32_t value = 0xFFFFFFFF;
    bool available = false;
    bool viaCapability = false;
    std::uint16_t capabilityOffset = 0;
};

} // namespace

static AerRead readAer(const PortEntry& e, std::uint16_t offset, bool vendorChipset)
{
    AerRead read;
    if (e.device) {
        try {
            vestrel::CPCIEEAdvancedErrorCaps aer(e.device);
            if (aer.m_bFound) {
                read.viaCapability = true;
                read.available = true;
                read.capabilityOffset = aer.m_nOffset;
                read.value = offset == 0x04   ? aer.GetUncorrectableErrorStatus()
                             : offset == 0x10 ? aer.GetCorrectableErrorStatus()
                                              : aer.GetRootErrorStatus();
                return read;
            }
        } catch (...) {
            read.viaCapability = false;
        }
    }
    const std::uint32_t at = static_cast<std::uint32_t>(e.aerOffset) + offset;
    switch (e.kind) {
    case PK_GFX_EP:
    case PK_GFX_SWITCH_UP:
        break;
    case PK_SB_EP:
        if (vendorChipset) {
            read.value = AXCFGregr32(at);
            read.available = true;
        }
        break;
    case PK_NBSB_RC:
        if (vendorChipset) {
            PCI_readdwordExUnhidden(e.segment, e.bus, e.devFn, at, &read.value);
            read.available = true;
        }
        break;
    default:
        if (vendorChipset) {
            PCI_readdwordEx(e.segment, e.bus, e.devFn, at, &read.value);
            read.available = true;
        }
        break;
    }
    return read;
}

void CPCIEPortStatusWidget::SetPcieCorrErrStatus(int index)
{
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    const AerRead read = readAer(e, 0x10, m_bELNPCIEChipSet);
    ShowGroup(kCorr, "PCIE_CORR_ERR_STATUS", read.value, read.available, !read.available);
}

void CPCIEPortStatusWidget::SetPcieUncorrErrStatus(int index)
{
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    CToolLog& log = CToolLog::Instance();
    log.PushSettings();
    log.SetPrefix("CStatusInfo::SetPcieUncorrErrStatus() ");
    log.Debug << "Port : " << e.name << ", BN = 0x" << upperHex(e.bus) << ", DN = 0x" << upperHex(e.devFn)
              << std::endl;
    const AerRead read = readAer(e, 0x04, m_bELNPCIEChipSet);
    if (read.viaCapability)
        log.Debug << "AER capability block found, offset = 0x" << upperHex(read.capabilityOffset) << std::endl;
    else
        log.Debug << "AER capability block NOT found." << std::endl;
    log.Debug << "pcieUncorrErrStatus = 0x" << upperHex(read.value) << std::endl;
    ShowGroup(kUncorr, "PCIE_UNCORR_ERR_STATUS", read.value, read.available, !read.available);
    log.Debug << "errDetected = " << (m_vecStatusGroups[kUncorr]->checkState() == Qt::Checked ? 1 : 0) << std::endl;
    log.PopSettings();
}

void CPCIEPortStatusWidget::SetPcieRootErrStatus(int index)
{
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    CToolLog& log = CToolLog::Instance();
    log.PushSettings();
    log.SetPrefix("CStatusInfo::SetPcieRootErrStatus() ");
    log.Debug << "Port : " << e.name << ", BN = 0x" << upperHex(e.bus) << ", DN = 0x" << upperHex(e.devFn)
              << std::endl;
    const AerRead read = readAer(e, 0x30, m_bELNPCIEChipSet);
    if (read.viaCapability)
        log.Debug << "AER capability block found, offset = 0x" << upperHex(read.capabilityOffset) << std::endl;
    else
        log.Debug << "AER capability block NOT found." << std::endl;
    log.Debug << "pcieRootErrStatus = 0x" << upperHex(read.value) << std::endl;
    ShowGroup(kRootErr, "PCIE_ROOT_ERR_STATUS", read.value, read.available, !read.available);
    log.Debug << "errDetected = " << (m_vecStatusGroups[kRootErr]->checkState() == Qt::Checked ? 1 : 0) << std::endl;
    log.PopSettings();
}
