// The "TLP Digest" page: entries from the PCI device tree (plus the chipset's own two on table-listed
// chipsets), ECRC pieces from the AER and Multicast capabilities of every function of a device, or from
// the ECRC register at the chipset's default AER offset where no capability object exists.
#include "TLPDigestWidget.h"

#include "GfxDetection.h"
#include "ui_TLPDigestWidget.h"

#include "access/ASICDetect.h"
#include "access/RegFunctions.h"
#include "access/SouthBridgeAB.h"
#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PCIEECaps.h"

#include <QStandardItemModel>

#include <ios>
#include <ostream>

namespace {

constexpr std::uint32_t kGenerationCapable = 1u << 5;
constexpr std::uint32_t kGenerationEnable = 1u << 6;
constexpr std::uint32_t kCheckCapable = 1u << 7;
constexpr std::uint32_t kCheckEnable = 1u << 8;
constexpr std::uint16_t kECRCRegister = 0x18;

const char* const kYes = "yes";
const char* const kNo = "no  ";
const char* const kNA = "N/A";

QString numberOrNA(unsigned value, bool absent)
{
    return absent ? QStringLiteral("N/A") : QString::number(value);
}

std::uint16_t chipsetAerOffset()
{
    if (IsHostBridge7930() || IsKW690Host())
        return 0x140;
    if (IsHostBridge5950() || IsHostBridge5952() || IsHostBridge5A30())
        return 0x100;
    return 0x150;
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
    case 9:
        return "EP - INTEGRATED";
    case 10:
        return "EP - RC EVENT CTRL";
    default:
        return "GENERIC EP";
    }
}

} // namespace

CTLPDigestWidget::CTLPDigestWidget(QWidget* parent, bool flag)
    : HVXWidget(QStringLiteral("TLP Digest"), parent), m_pUi(new Ui::CTLPDigestWidgetClass), m_bFlag(flag)
{
    m_pUi->setupUi(this);
    m_pModel = new QStandardItemModel(0, 6, this);
    m_pUi->treeView->setModel(m_pModel);
    SetHeaderLabels();
    for (QCheckBox* box : {m_pUi->checkBox_ECRCCheck, m_pUi->checkBox_ECRCGeneration, m_pUi->checkBox_ECRCRegeneration}) {
        box->setEnabled(false);
        box->setChecked(false);
    }
    connect(m_pUi->treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CTLPDigestWidget::on_treeView_selectionChanged);
}

CTLPDigestWidget::~CTLPDigestWidget()
{
    DeinitializeGUI();
    m_pUi->treeView->setModel(nullptr);
    delete m_pModel;
    delete m_pUi;
}

void CTLPDigestWidget::SetHeaderLabels()
{
    static const char* const kHeaders[6] = {"\nName    ",
                                            "\nBn      ",
                                            "\nDn      ",
                                            "\nSec Bn  ",
                                            "                 ECRC Capabilities\nCheck    Generation    Regeneration",
                                            "    ECRC Settings    \nCheck    Generation"};
    for (int i = 0; i < 6; ++i)
        m_pModel->setHeaderData(i, Qt::Horizontal, QString::fromLatin1(kHeaders[i]), Qt::EditRole);
}

void CTLPDigestWidget::DetectELNGfx()
{
    hvx::pages::DetectELNGfx(m_vGfxDevices, {"CTLPDigestWidget", false});
}

void CTLPDigestWidget::DeinitializeGUI()
{
    for (CELNDG_ResourceAccess* device : m_vGfxDevices)
        delete device;
    m_vGfxDevices.clear();
    for (TLPDeviceEntry& entry : m_vDeviceEntries) {
        for (auto* caps : entry.aerCaps)
            delete caps;
        for (auto* caps : entry.multicastCaps)
            delete caps;
    }
    m_vDeviceEntries.clear();
}

void CTLPDigestWidget::Start()
{
    // Rows of an earlier run go with their entries, so every row indexes an entry of this run.
    m_pUi->treeView->clearSelection();
    m_pModel->removeRows(0, m_pModel->rowCount());
    DeinitializeGUI();

    const std::uint16_t aerOffset = chipsetAerOffset();
    m_bASICTableHost = IsASICTableHostBridge();
    DetectELNGfx();

    std::ostream& debug = CToolLog::Instance().Debug;
    vestrel::CPCIDeviceManager& manager = vestrel::CPCIDeviceManager::Instance();
    if (!manager.IsDetected())
        manager.DetectDevices();
    for (vestrel::CPCIDevice* function : manager.GetDeviceList()) {
        vestrel::CPCIECaps pcie(function);
        if (!pcie.m_bFound)
            continue;
        const std::uint16_t vendor = function->GetVendorID();
        const std::uint16_t id = function->GetDeviceID();
        debug << "CTLPDigestWidget::Start() : PCIEDevice, BN = (" << std::hex << unsigned(function->m_nBus)
              << ",DN=" << unsigned(function->m_nDevice) << "), VEN_ID = 0x" << vendor << ", DEV_ID = 0x" << id
              << std::dec << std::endl;
        TLPDeviceEntry entry;
        entry.bus = function->m_nBus;
        // Each entry addresses its own function, so a bridge at a non-zero function reaches its own
        // ECRC register on the chipset path.
        entry.devFn = static_cast<std::uint8_t>(function->m_nDevice * 8 + (function->m_nFunction & 7));
        entry.function = function;
        entry.aerOffset = aerOffset;
        const std::uint8_t header = function->GetHeaderType();
        if (header == 1) {
            const bool ours = vendor == 0x1002 || vendor == 0x1022;
            if (ours && id >= 0x43A0 && id <= 0x43A3) {
                entry.kind = 6;
                entry.name = "JH800 RC - " + std::to_string(function->m_nFunction);
            } else if (ours && id >= 0x7820 && id <= 0x7823) {
                entry.kind = 6;
                entry.name = "JH900 RC - " + std::to_string(function->m_nFunction);
            } else if (ours && function->m_nDevice >= 2) {
                entry.kind = 0;
                entry.name = "RC - DEVICE" + std::to_string(function->m_nDevice);
            } else {
                entry.kind = 3;
                entry.name = portTypeLabel(pcie.GetDevicePortType());
            }
            try {
                if (auto* bridge = dynamic_cast<vestrel::CPCIDeviceType1*>(function))
                    entry.secondaryBus = bridge->GetSecondaryBusNumber();
                else
                    entry.secondaryBus = function->ReadPCIReg8(0x19);
            } catch (...) {
                entry.secondaryBus = 0xFF;
            }
        } else if (header == 0 && function->m_nFunction == 0) {
            for (CELNDG_ResourceAccess* gfx : m_vGfxDevices) {
                const DeviceRecord& r = gfx->GetRecord();
                if (r.bus == entry.bus && r.devFn == entry.devFn) {
                    entry.kind = 2;
                    entry.graphics = gfx;
                    entry.name = "EP - ELN GFX";
                    break;
                }
            }
            if (entry.kind != 2) {
                entry.kind = 4;
                entry.name = endpointLabel(pcie.GetDevicePortType());
            }
        } else {
            continue;
        }
        for (vestrel::CPCIDevice* f = function; f; f = f->m_pNextFunction) {
            auto* aer = new vestrel::CPCIEEAdvancedErrorCaps(f);
            if (aer->m_bFound)
                entry.aerCaps.push_back(aer);
            else
                delete aer;
        }
        for (vestrel::CPCIDevice* f = function; f; f = f->m_pNextFunction) {
            auto* multicast = new vestrel::CPCIEEMulticastCaps(f);
            if (multicast->m_bFound)
                entry.multicastCaps.push_back(multicast);
            else
                delete multicast;
        }
        m_vDeviceEntries.push_back(std::move(entry));
    }

    if (IsASICTableHostBridge() && !IsKnownSocHostBridge()) {
        TLPDeviceEntry link;
        link.kind = 5;
        link.bus = 0;
        link.devFn = 0x40;
        std::uint32_t busNumbers = 0xFFFFFFFFu;
        PCI_readdwordExUnhidden(0, 0, 0x40, 0x18, &busNumbers);
        link.secondaryBus = static_cast<std::uint8_t>(busNumbers >> 8);
        link.name = "RC - NB-SB DEVICE8  ";
        link.aerOffset = aerOffset;
        m_vDeviceEntries.push_back(link);
        TLPDeviceEntry southBridge;
        southBridge.kind = 1;
        southBridge.name = "EP - SB  ";
        southBridge.aerOffset = aerOffset;
        m_vDeviceEntries.push_back(southBridge);
    }

    for (std::size_t i = 0; i < m_vDeviceEntries.size(); ++i)
        m_pModel->insertRow(static_cast<int>(i));
    FillTree();
    ResizeColumns();
}

bool CTLPDigestWidget::ReadECRCRegister(const TLPDeviceEntry& entry, std::uint32_t& value)
{
    const std::uint32_t offset = entry.aerOffset + kECRCRegister;
    value = 0xFFFFFFFFu;
    switch (entry.kind) {
    case 1:
        value = AXCFGregr32(offset);
        return true;
    case 2:
        return false;
    case 5:
        PCI_readdwordExUnhidden(0, entry.bus, entry.devFn, offset, &value);
        return true;
    default:
        PCI_readdwordEx(0, entry.bus, entry.devFn, offset, &value);
        return true;
    }
}

void CTLPDigestWidget::WriteECRCRegister(const TLPDeviceEntry& entry, std::uint32_t value)
{
    const std::uint32_t offset = entry.aerOffset + kECRCRegister;
    switch (entry.kind) {
    case 1:
        AXCFGregw32(offset, value);
        break;
    case 2:
        break;
    case 5:
        PCI_writedwordExUnhidden(0, entry.bus, entry.devFn, offset, value);
        break;
    default:
        PCI_writedwordEx(0, entry.bus, entry.devFn, offset, value);
        break;
    }
}

void CTLPDigestWidget::FillTree()
{
    for (std::size_t n = 0; n < m_vDeviceEntries.size(); ++n) {
        TLPDeviceEntry& entry = m_vDeviceEntries[n];
        const int row = static_cast<int>(n);
        auto set = [&](int column, const QString& text) {
            m_pModel->setData(m_pModel->index(row, column), text, Qt::EditRole);
        };
        set(0, QString::fromStdString(entry.name) + QStringLiteral("  "));
        set(1, numberOrNA(entry.bus, entry.bus == 0xFF));
        set(2, numberOrNA(entry.devFn >> 3, entry.devFn == 0xFF));
        set(3, numberOrNA(entry.secondaryBus, entry.secondaryBus == 0xFF));

        const char* checkCap = kNA;
        const char* checkEn = kNA;
        const char* genCap = kNA;
        const char* genEn = kNA;
        const char* regen = kNA;
        if (!entry.aerCaps.empty()) {
            checkCap = checkEn = genCap = genEn = kYes;
            for (auto* aer : entry.aerCaps) {
                if (!aer->IsECRCCheckCapable())
                    checkCap = kNo;
                if (!aer->IsECRCCheckEnabled())
                    checkEn = kNo;
                if (!aer->IsECRCGenerationCapable())
                    genCap = kNo;
                if (!aer->IsECRCGenerationEnabled())
                    genEn = kNo;
            }
        } else if (entry.kind != 2 && m_bASICTableHost) {
            std::uint32_t value = 0;
            if (ReadECRCRegister(entry, value)) {
                checkCap = (value & kCheckCapable) ? kYes : kNo;
                checkEn = (value & kCheckEnable) ? kYes : kNo;
                genCap = (value & kGenerationCapable) ? kYes : kNo;
                genEn = (value & kGenerationEnable) ? kYes : kNo;
            }
        }
        if (!entry.multicastCaps.empty()) {
            regen = kYes;
            for (auto* multicast : entry.multicastCaps)
                if (!multicast->IsECRCRegenerationSupported())
                    regen = kNo;
        }
        set(4, QString::fromLatin1(checkCap) + QString(9, QLatin1Char(' ')) + QString::fromLatin1(genCap) +
                   QString(16, QLatin1Char(' ')) + QString::fromLatin1(regen));
        set(5, QString::fromLatin1(checkEn) + QString(9, QLatin1Char(' ')) + QString::fromLatin1(genEn));
    }
}

void CTLPDigestWidget::ResizeColumns()
{
    for (int i = 0; i < 6; ++i)
        m_pUi->treeView->resizeColumnToContents(i);
}

void CTLPDigestWidget::on_treeView_selectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty()) {
        m_pUi->groupBox->setTitle(QStringLiteral("Device Selection"));
        for (QCheckBox* box :
             {m_pUi->checkBox_ECRCCheck, m_pUi->checkBox_ECRCGeneration, m_pUi->checkBox_ECRCRegeneration}) {
            box->setEnabled(false);
            box->setChecked(false);
        }
        m_nSelectedRow = -1;
        return;
    }
    const int row = indexes.first().row();
    const QStringList capabilities =
        m_pModel->index(row, 4).data().toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList settings = m_pModel->index(row, 5).data().toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto piece = [](const QStringList& pieces, int i) { return i < pieces.size() && pieces[i] == QLatin1String("yes"); };
    m_pUi->checkBox_ECRCCheck->setEnabled(piece(capabilities, 0));
    m_pUi->checkBox_ECRCCheck->setChecked(piece(settings, 0));
    m_pUi->checkBox_ECRCGeneration->setEnabled(piece(capabilities, 1));
    m_pUi->checkBox_ECRCGeneration->setChecked(piece(settings, 1));
    m_pUi->checkBox_ECRCRegeneration->setEnabled(false);
    m_pUi->groupBox->setTitle(m_pModel->index(row, 0).data().toString());
    m_nSelectedRow = row;
}

void CTLPDigestWidget::WriteEnable(bool check, bool enable)
{
    if (m_nSelectedRow < 0 || static_cast<std::size_t>(m_nSelectedRow) >= m_vDeviceEntries.size())
        return;
    TLPDeviceEntry& entry = m_vDeviceEntries[static_cast<std::size_t>(m_nSelectedRow)];
    if (!entry.aerCaps.empty()) {
        for (auto* aer : entry.aerCaps) {
            if (check)
                aer->SetECRCCheckEnable(enable);
            else
                aer->SetECRCGenerationEnable(enable);
        }
    } else if (entry.kind != 2 && m_bASICTableHost) {
        std::uint32_t value = 0;
        if (ReadECRCRegister(entry, value)) {
            const std::uint32_t bit = check ? kCheckEnable : kGenerationEnable;
            WriteECRCRegister(entry, enable ? (value | bit) : (value & ~bit));
        }
    }
    FillTree();
    ResizeColumns();
}

void CTLPDigestWidget::on_checkBox_ECRCGeneration_released()
{
    WriteEnable(false, m_pUi->checkBox_ECRCGeneration->isChecked());
}

void CTLPDigestWidget::on_checkBox_ECRCCheck_released()
{
    WriteEnable(true, m_pUi->checkBox_ECRCCheck->isChecked());
}

void CTLPDigestWidget::on_pushButtonRefresh_clicked()
{
    m_pUi->treeView->clearSelection();
    FillTree();
    ResizeColumns();
}
