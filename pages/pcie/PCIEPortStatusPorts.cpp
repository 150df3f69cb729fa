// The port status page's port list: the host flags, one entry per PCI Express function by kind, the
// chipset's two link entries, the removal of graphics endpoints reached through their switch, and the
// controls each platform offers.
#include "PCIEPortStatusWidget.h"

#include "PCIEPortStatusTables.h"
#include "ui_PCIEPortStatusWidget.h"

#include "access/ASICDetect.h"
#include "access/PciePortAccess.h"
#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "links/EPLinks.h"
#include "links/LinkFactories.h"
#include "links/PCIELink.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"

#include <algorithm>
#include <ios>
#include <ostream>
#include <sstream>

namespace {

using portstatus::Join;

std::string upperHex(unsigned value)
{
    std::ostringstream text;
    text << std::uppercase << std::hex << value;
    return text.str();
}

std::string portTypeLabel(std::uint8_t type)
{
    switch (type) {
    case 4:
        return "RC - ROOT PORT";
    case 5:
        return "SW - UPSTREAM";
    case 6:
        return "SW - DOWNSTREAM";
    case 7:
        return "BR - PCIE to PCI";
    case 8:
        return "BR - PCI to PCIE";
    default:
        return "RC - UNKNOWN";
    }
}

std::string endpointLabel(std::uint8_t type)
{
    switch (type) {
    case 0:
        return "EP - NATIVE";
    case 1:
        return "EP - LEGACY";
    case 10:
        return "EP - RC EVENT CTRL";
    default:
        return "GENERIC EP";
    }
}

// ASIC types whose graphics endpoint is reached through its switch (listed as the switch's entry).
bool switchReachedType(std::uint32_t type)
{
    switch (type) {
    case 149:
    case 150:
    case 151:
    case 152:
    case 154:
    case 189:
    case 190:
    case 191:
        return true;
    default:
        return false;
    }
}

std::uint32_t asicType(vestrel::CPCIDevice* function)
{
    return CDVASICDetect(function->GetVendorID(), function->GetDeviceID(), function->GetClassCodeRevision() & 0xFF)
        .GetType();
}

} // namespace

void CPCIEPortStatusWidget::BuildELNResourceList()
{
    CELNDG_DeviceList list;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        DeviceRecord* record = nullptr;
        if (list.GetDevice(i, &record) && record && record->pciExpress && record->deviceId != 0x692C)
            m_vecELNResources.push_back(new CELNDG_ResourceAccess(*record));
    }
}

bool CPCIEPortStatusWidget::IsLongLabelHost() const
{
    return m_bHaskorHost || m_bWistmarHost || m_bGrelmontHost || m_bJeltraHost || m_bHostBridge1A00 ||
           m_bLurvaneHost || m_bHostBridge1450 || m_bHostBridge15D0 || m_bHostBridge15F8 || m_bHostBridge1480 ||
           m_bPallixHost || m_bTolmiraHost || m_bVessarHost || m_bCorvelHost || m_bXerrinHost || m_bZorvatHost ||
           m_bHostBridge14A4;
}

void CPCIEPortStatusWidget::Start()
{
    CEPGFXFactory gfxFactory;
    CRCFactory rcFactory;
    // A new build starts from empty lists, whatever an earlier one left.
    ClearPortLists();
    BuildELNResourceList();

    const bool knownChipset = IsHostBridge7930() || IsKW690Host() || IsHostBridge7900() || IsHostBridge5956() ||
                              IsKW780Host() || IsHostBridge5A10() || IsHostBridge5A13() || IsHostBridge5A12() ||
                              IsFerrithHost() || IsYorvaneHost() || IsOrvantaHost() || IsHostBridge1520() ||
                              IsHaskorHost() || IsWistmarHost() || IsGrelmontHost() || IsJeltraHost() ||
                              IsHostBridge1A00() || IsLurvaneHost() || IsHostBridge1450() || IsHostBridge15D0() ||
                              IsHostBridge15F8() || IsHostBridge1480() || IsPallixHost() || IsTolmiraHost() ||
                              IsVessarHost() || IsCorvelHost() || IsHostBridge14A4();
    m_bKnownSocHostBridge = IsKnownSocHostBridge();
    m_bELNPCIEChipSet = IsASICTableHostBridge();
    m_bHostBridge5A1x = IsHostBridge5A10() || IsHostBridge5A13() || IsHostBridge5A12();
    m_bHostBridge5956 = IsHostBridge5956();
    m_bKW780Host = IsKW780Host() || IsKW880Host();
    m_bFerrithHost = IsFerrithHost();
    m_bYorvaneHost = IsYorvaneHost();
    m_bOrvantaHost = IsOrvantaHost();
    m_bHostBridge1520 = IsHostBridge1520();
    m_bHaskorHost = IsHaskorHost();
    m_bWistmarHost = IsWistmarHost();
    m_bGrelmontHost = IsGrelmontHost();
    m_bJeltraHost = IsJeltraHost();
    m_bHostBridge1A00 = IsHostBridge1A00();
    m_bLurvaneHost = IsLurvaneHost();
    m_bHostBridge1450 = IsHostBridge1450();
    m_bHostBridge15D0 = IsHostBridge15D0();
    m_bHostBridge15F8 = IsHostBridge15F8();
    m_bHostBridge1480 = IsHostBridge1480();
    m_bPallixHost = IsPallixHost();
    m_bTolmiraHost = IsTolmiraHost();
    m_bJH600Chipset = IsJH600Chipset();
    m_bJH700Chipset = IsJH700Chipset();
    m_bJH800Chipset = IsJH800Chipset();
    m_bJH900Chipset = IsJH900Chipset();
    m_bVessarHost = IsVessarHost();
    m_bCorvelHost = IsCorvelHost();
    m_bXerrinHost = IsXerrinHost();
    m_bZorvatHost = IsZorvatHost();
    m_bHostBridge14A4 = IsHostBridge14A4();
    const bool longLabels = IsLongLabelHost();

    std::ostream& debug = CToolLog::Instance().Debug;
    vestrel::CPCIDeviceManager& manager = vestrel::CPCIDeviceManager::Instance();
    for (vestrel::CPCIDevice* function = manager.GetFirstDevice(); function; function = manager.GetNextDevice()) {
        vestrel::CPCIECaps caps(function);
        if (!caps.m_bFound)
            continue;
        const std::uint16_t vendor = function->GetVendorID();
        const std::uint16_t deviceId = function->GetDeviceID();
        debug << "CPCIEPortStatusWidget::Start() : PCIEDevice, BN = (" << upperHex(function->m_nBus)
              << ",DN=" << upperHex(function->m_nDevice) << "), VEN_ID = 0x" << upperHex(vendor)
              << ", DEV_ID = 0x" << upperHex(deviceId) << std::endl;

        PortEntry entry;
        entry.segment = function->m_nSegment;
        entry.bus = function->m_nBus;
        entry.devFn = static_cast<std::uint8_t>(function->m_nDevice << 3 | function->m_nFunction);
        entry.portNumber = static_cast<int>(caps.GetLinkCapabilities() >> 24);
        entry.device = function;
        const std::uint8_t portType = caps.GetDevicePortType();
        std::string label;
        bool generic = false;
        bool listed = true;

        const std::uint8_t header = function->GetHeaderType();
        if (header == 1) {
            entry.link = rcFactory.CreatePCIELink(function);
            if (vendor == 0x1002 || vendor == 0x1022) {
                const bool vendralPort = CVendralFactory::Instance().IsVendralPort(
                    function->m_nBus, function->m_nDevice, function->m_nFunction);
                if (deviceId >= 0x43A0 && deviceId <= 0x43A3) {
                    entry.kind = PK_SB_RC;
                    entry.aerOffset = 0x150;
                    label = Join(IsJH900Chipset() ? "JH900 RC - " : "JH800 RC - ", upperHex(function->m_nFunction));
                } else if (IsVendralHostBridge(deviceId, vendor)) {
                    generic = true;
                } else if (function->m_nDevice != 0 || vendralPort) {
                    entry.kind = PK_CHIPSET_RC;
                    if (knownChipset)
                        entry.aerOffset = 0x150;
                    label = Join("RC - DEVICE", upperHex(function->m_nDevice));
                } else if (portType == 6 && (deviceId == 0x1471 || deviceId == 0x14A1 || deviceId == 0x1479)) {
                    entry.kind = PK_GFX_SWITCH_DOWN;
                    listed = false;
                } else {
                    CELNDG_ResourceAccess* behind = nullptr;
                    if (portType == 5) {
                        const std::uint8_t secondary = function->ReadPCIReg8(0x19);
                        const std::uint8_t subordinate = function->ReadPCIReg8(0x1A);
                        for (CELNDG_ResourceAccess* access : m_vecELNResources) {
                            const std::uint8_t bus = access->GetRecord().bus;
                            if (bus >= secondary && bus <= subordinate) {
                                behind = access;
                                break;
                            }
                        }
                    }
                    if (behind) {
                        const DeviceRecord& r = behind->GetRecord();
                        entry.kind = PK_GFX_SWITCH_UP;
                        entry.aerOffset = 0x150;
                        entry.pELNResource = behind;
                        label = Join("SW - GFX UP(EP ", upperHex(r.bus), ":0:0)");
                        const std::uint32_t type = CDVASICDetect(r.vendorId, r.deviceId, r.revisionId).GetType();
                        if (type == 149 || type == 150 || type == 151 || type == 152 || type == 154)
                            entry.core = 4;
                        else if (type == 189 || type == 190 || type == 191)
                            entry.core = 7;
                    } else {
                        generic = true;
                    }
                }
            } else {
                generic = true;
            }
            if (generic) {
                entry.kind = PK_PCIE_PORT;
                label = portTypeLabel(portType);
            }
        } else if (header == 0) {
            if (function->m_nFunction != 0 || portType == 9)
                continue;
            for (CELNDG_ResourceAccess* access : m_vecELNResources) {
                const DeviceRecord& r = access->GetRecord();
                if (r.bus == entry.bus && r.devFn == entry.devFn) {
                    entry.kind = PK_GFX_EP;
                    entry.pELNResource = access;
                    label = "EP - ELN GFX";
                    entry.link = gfxFactory.CreatePCIELink(function, &r, access);
                    break;
                }
            }
            if (entry.kind != PK_GFX_EP) {
                try {
                    entry.link = new CEPGeneric(function);
                } catch (...) {
                    entry.link = nullptr;
                }
                entry.kind = PK_PCIE_EP;
                label = endpointLabel(portType);
            }
        } else {
            continue;
        }

        if (!listed) {
            delete entry.link;
            continue;
        }
        label += Join(" (BN:", upperHex(entry.bus), ",DN:", upperHex(function->m_nDevice));
        if (longLabels)
            label += Join(",FN:", upperHex(function->m_nFunction));
        label += ")";
        entry.name = label;
        entry.index = static_cast<int>(m_vecPorts.size());
        if (entry.link && !entry.link->IsLinkSupported()) {
            delete entry.link;
            entry.link = nullptr;
        }
        m_vecPorts.push_back(entry);
    }

    if (m_bELNPCIEChipSet && !m_bKnownSocHostBridge && !m_bVessarHost && !m_bCorvelHost && !m_bXerrinHost &&
        !m_bZorvatHost) {
        PortEntry nb;
        nb.kind = PK_NBSB_RC;
        nb.index = static_cast<int>(m_vecPorts.size());
        nb.aerOffset = knownChipset ? 0x150 : 0x100;
        if (m_bWistmarHost || m_bGrelmontHost) {
            nb.devFn = m_bWistmarHost ? 0x11 : 0x21;
            nb.name = Join("RC - NB-SB (BN:", upperHex(nb.bus), ",DN:", upperHex(nb.devFn >> 3), ",FN:",
                           upperHex(nb.devFn & 7), ")");
        } else {
            nb.devFn = 0x40;
            nb.name = "RC - NB-SB DEVICE8 (N/A)";
        }
        m_vecPorts.push_back(nb);
        PortEntry sb;
        sb.kind = PK_SB_EP;
        sb.devFn = 0;
        sb.name = "EP - SB (N/A)";
        sb.index = nb.index + 1;
        sb.aerOffset = m_bJH600Chipset || m_bJH700Chipset || m_bJH800Chipset || m_bJH900Chipset ? 0x150 : 0x100;
        sb.core = m_bJH800Chipset || m_bJH900Chipset ? 2 : 6;
        m_vecPorts.push_back(sb);
    }

    for (auto it = m_vecPorts.begin(); it != m_vecPorts.end();) {
        if (it->kind == PK_GFX_EP && it->device) {
            if (switchReachedType(asicType(it->device))) {
                delete it->link;
                it = m_vecPorts.erase(it);
                continue;
            }
            it->core = 0;
        }
        ++it;
    }

    ui->comboBoxPortSelect->clear();
    for (const PortEntry& entry : m_vecPorts)
        ui->comboBoxPortSelect->addItem(QString::fromStdString(entry.name));
    m_vecLastLCState.assign(48, 255);

    if (ui->comboBoxPortSelect->currentIndex() < 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{ui->checkBoxAdvErrorEnabled, ui->checkBoxHidePort,
                                                          ui->checkBoxLinkDisable, ui->pushButtonClearAdvErrors,
                                                          ui->checkBoxSecBusReset, ui->groupBoxContinuousLoopSettings})
            w->setEnabled(false);
    } else {
        ui->comboBoxPortSelect->setCurrentIndex(0);
    }
    ui->checkBoxAutoRefresh->setChecked(true);

    const bool retrainOnly = m_bHostBridge1480 || m_bPallixHost || m_bTolmiraHost || m_bVessarHost ||
                             m_bCorvelHost || m_bXerrinHost || m_bZorvatHost;
    const bool retrainAndPreset = m_bHostBridge1450 || m_bHostBridge15D0 || m_bHostBridge15F8 || m_bHostBridge14A4;
    if (m_bELNPCIEChipSet && retrainOnly) {
        ui->radioButtonLinkPresetInLoop->hide();
        ui->comboBoxPresetValue->hide();
        ui->labelRetrainOrPresetSpeed->setText(QStringLiteral("Retrain Speed"));
    } else if (!m_bELNPCIEChipSet || !retrainAndPreset) {
        for (QWidget* w : std::initializer_list<QWidget*>{ui->radioButtonLinkRetrainInLoop,
                                                          ui->radioButtonLinkPresetInLoop, ui->comboBoxPresetValue,
                                                          ui->labelRetrainOrPresetSpeed, ui->comboBoxLinkSpeedMax})
            w->hide();
    }
}
