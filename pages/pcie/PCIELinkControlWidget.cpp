// The "PCIE Link Control" page: construction, the die list, the port list and its refresh with the
// status dump, port selection, the port header with the width range, and the option rows.
#include "PCIELinkControlWidget.h"

#include "ui_PCIELinkControlWidget.h"

#include "Dialogs.h"
#include "access/ASICDetect.h"
#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "api/MQ2.h"
#include "links/EPLinks.h"
#include "links/LinkFactories.h"
#include "links/NBSBLinks.h"
#include "links/PCIELink.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTimer>

#include <cstdio>
#include <ios>
#include <ostream>

namespace {

struct Column {
    const char* header;
    int width;
};
constexpr Column kPortColumns[16] = {{"Type", 80},   {"Seg", 40},         {"Bn", 40},       {"Dn", 40},
                                     {"Fn", 40},     {"x1", 40},          {"x2", 40},       {"x4", 40},
                                     {"x8", 40},     {"x12", 40},         {"x16", 40},      {"Sec Bn", 50},
                                     {"Sub Bn", 50}, {"Short Recfg", 50}, {"Rand Req", 50}, {"Link Speed", 60}};
constexpr Column kErrorColumns[8] = {{"Error Report Timestamp", 120}, {"Link Config Type", 100}, {"Initiator", 80},
                                     {"From", 60}, {"To", 60}, {"Link", 60}, {"From", 60}, {"To", 60}};
constexpr const char* kOptionTexts[15] = {"Continuous width change",
                                          "Continuous speed change",
                                          "Sequential width change",
                                          "Sequential speed change",
                                          "Save/Restore cfg. space",
                                          "Disable scrambling",
                                          "Short reconfiguration",
                                          "Long reconfiguration",
                                          "Wait for link in L1",
                                          "Wait for Tx in L0s",
                                          "Wait for Rx in L0s",
                                          "Wait for Tx/RX in L0s",
                                          "Stop on error",
                                          "Disable L0s on the other side",
                                          "Force Disable HW Speed Change"};
// The status dump's widths: header line, and row line (a negative width: four blanks, then the text
// padded to the width's magnitude).
constexpr int kHeaderWidths[16] = {14, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 10, 10, 14, 14, 14};
constexpr int kRowWidths[16] = {14, -10, 6, 6, 6, 6, 6, 6, 6, 6, 6, 10, 10, -10, -10, 14};

QString hexOrNA(unsigned value, bool absent)
{
    return absent ? QStringLiteral("N/A") : QString::number(value, 16).toUpper();
}

QString linkName(CPCIELink* link)
{
    char name[256] = {};
    link->GetLinkTypeName(name, sizeof name);
    return QString::fromLatin1(name);
}

void writePadded(std::FILE* file, const QString& text, int width)
{
    if (width < 0) {
        std::fputs("    ", file);
        width = -width;
    }
    const QByteArray bytes = text.toLatin1();
    std::fprintf(file, "%-*s", width, bytes.constData());
}

} // namespace

std::vector<std::pair<void*, std::uint32_t>>& CPCIELinkControlWidget::DieList()
{
    static std::vector<std::pair<void*, std::uint32_t>> dies;
    return dies;
}

CPCIELinkControlWidget::CPCIELinkControlWidget(QWidget* parent, bool)
    : HVXWidget(QStringLiteral("PCIE Link Control"), parent), ui(new Ui::CPCIELinkControlWidgetClass)
{
    ui->setupUi(this);

    m_pPortListModel = new QStandardItemModel(0, 16, this);
    for (int i = 0; i < 16; ++i)
        m_pPortListModel->setHeaderData(i, Qt::Horizontal, QString::fromLatin1(kPortColumns[i].header), Qt::EditRole);
    ui->treeViewPortList->setRootIsDecorated(false);
    ui->treeViewPortList->setAlternatingRowColors(true);
    ui->treeViewPortList->setModel(m_pPortListModel);
    for (int i = 0; i < 16; ++i)
        ui->treeViewPortList->setColumnWidth(i, kPortColumns[i].width);

    m_pErrorLogModel = new QStandardItemModel(0, 8, this);
    for (int i = 0; i < 8; ++i)
        m_pErrorLogModel->setHeaderData(i, Qt::Horizontal, QString::fromLatin1(kErrorColumns[i].header), Qt::EditRole);
    ui->treeViewErrorLog->setRootIsDecorated(false);
    ui->treeViewErrorLog->setAlternatingRowColors(true);
    ui->treeViewErrorLog->setModel(m_pErrorLogModel);
    for (int i = 0; i < 8; ++i)
        ui->treeViewErrorLog->setColumnWidth(i, kErrorColumns[i].width);

    m_pPortOptionsModel = new QStandardItemModel(0, 1, this);
    m_pPortOptionsModel->setHeaderData(0, Qt::Horizontal, QStringLiteral("Port Control Options"), Qt::EditRole);
    ui->treeViewPortOptions->setRootIsDecorated(false);
    for (int row = 0; row < 15; ++row) {
        auto* item = new QStandardItem(QString::fromLatin1(kOptionTexts[row]));
        item->setEnabled(false);
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        m_pPortOptionsModel->insertRow(row, item);
    }
    connect(m_pPortOptionsModel, &QStandardItemModel::itemChanged, this, &CPCIELinkControlWidget::OptionsChanged);
    ui->treeViewPortOptions->setModel(m_pPortOptionsModel);

    m_pTimerPortControl = new QTimer(this);
    m_pTimerPortControl->setInterval(5000);
    m_pTimerGUIUpdate = new QTimer(this);
    m_pTimerGUIUpdate->setInterval(m_nGUIUpdateInterval);
    connect(m_pTimerPortControl, &QTimer::timeout, this, &CPCIELinkControlWidget::TimerPortControl);
    connect(m_pTimerGUIUpdate, &QTimer::timeout, this, &CPCIELinkControlWidget::TimerGUIUpdate);

    ui->comboBoxContinuousRunInterval->addItems(
        {QStringLiteral("5 s"), QStringLiteral("1 s"), QStringLiteral("500 msec"), QStringLiteral("50 msec")});
    // The first item becomes current as it is added: its handler sets the run's GUI-update period to 5000.
    ui->comboBoxContinuousRunInterval->setCurrentIndex(0);

    m_vecELNResources.clear();
    m_vecPCIELinks.clear();
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->checkBoxLinkSpeedGen1, ui->checkBoxLinkSpeedGen2, ui->checkBoxLinkSpeedGen3, ui->checkBoxLinkSpeedGen4,
             ui->checkBoxLinkSpeedGen5, ui->comboBoxLinkSpeedControlMethod, ui->radioButtonX1, ui->radioButtonX2,
             ui->radioButtonX4, ui->radioButtonX8, ui->radioButtonX12, ui->radioButtonX16, ui->comboBoxLinkWidthLower,
             ui->comboBoxLinkWidthUpper, ui->checkBoxContinuousRun, ui->labelLinkSpeedControlMethod,
             ui->pushButtonClearErrors})
        w->setEnabled(false);

    DieList().clear();
    FillDieList(MQJ_DEVICE_TYPE_DIE);
    DetectMQ2CPUFamily();
    DetectMQ2CPUPackage();
}

CPCIELinkControlWidget::~CPCIELinkControlWidget()
{
    // The links refer to the register-access objects and the north/south-bridge devices: they go first.
    for (CPCIELink* link : m_vecPCIELinks)
        delete link;
    m_vecPCIELinks.clear();
    for (CELNDG_ResourceAccess* access : m_vecELNResources)
        delete access;
    m_vecELNResources.clear();
    delete m_pNBSBDevice;
    delete m_pEPSBDevice;
    delete ui;
}

void CPCIELinkControlWidget::FillDieList(int type)
{
    std::uint32_t count = 0;
    if (MQ2_DEVICE_GetCount(static_cast<MQJ_DEVICE_TYPE>(type), &count) != 0 || count == 0)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t handle = 0;
        if (MQ2_DEVICE_GetHandle(static_cast<MQJ_DEVICE_TYPE>(type), i, &handle) == 0)
            DieList().emplace_back(nullptr, handle);
    }
}

void CPCIELinkControlWidget::DetectMQ2CPUFamily()
{
    std::ostream& debug = CToolLog::Instance().Debug;
    for (const auto& die : DieList()) {
        std::uint32_t value = 0;
        if (MQ2_GetDeviceInfo(die.second, 13, &value) != 0)
            continue;
        m_CPUFamily = static_cast<int>(value);
        debug << "DetectMQ2CPUFamily" << " , " << "m_CPUFamily = (" << std::hex << value << " )" << std::dec
              << std::endl;
        if (value == 6 || value == 10) {
            debug << "DetectMQ2CPUFamily" << " , server CPU of the HALDRA family class detected, "
                  << "m_CPUFamily = (" << std::hex << value << " )" << std::dec << std::endl;
            break;
        }
    }
}

void CPCIELinkControlWidget::DetectMQ2CPUPackage()
{
    std::ostream& debug = CToolLog::Instance().Debug;
    for (const auto& die : DieList()) {
        std::uint32_t value = 0;
        if (MQ2_GetDeviceInfo(die.second, 16, &value) != 0)
            continue;
        m_CPUPackage = static_cast<int>(value);
        debug << "DetectMQ2CPUPackage" << " , " << "m_CPUPackage = (" << std::hex << value << " )" << std::dec
              << std::endl;
    }
}

void CPCIELinkControlWidget::InitializeGUI()
{
    if (m_bGUIInitialized)
        return;
    BuildPortList();
    RefreshPortList();
    RefreshPortOptions();
    m_bGUIInitialized = true;
}

void CPCIELinkControlWidget::CollectELNResources()
{
    CELNDG_DeviceList list;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        DeviceRecord* record = nullptr;
        if (list.GetDevice(i, &record) && record && record->pciExpress)
            m_vecELNResources.push_back(new CELNDG_ResourceAccess(*record));
    }
}

void CPCIELinkControlWidget::BuildPortList()
{
    CollectELNResources();
    std::ostream& debug = CToolLog::Instance().Debug;
    vestrel::CPCIDeviceManager& manager = vestrel::CPCIDeviceManager::Instance();
    if (!manager.IsDetected())
        manager.DetectDevices();
    for (vestrel::CPCIDevice* function : manager.GetDeviceList()) {
        vestrel::CPCIECaps caps(function);
        if (!caps.m_bFound)
            continue;
        CPCIELink* link = nullptr;
        const std::uint8_t header = function->GetHeaderType();
        if (header == 1) {
            link = CRCFactory().CreatePCIELink(function);
        } else if (header == 0) {
            if (function->m_nFunction != 0 || caps.GetDevicePortType() == 9)
                continue;
            for (CELNDG_ResourceAccess* access : m_vecELNResources) {
                const DeviceRecord& r = access->GetRecord();
                if (r.segment == function->m_nSegment && r.bus == function->m_nBus &&
                    r.devFn == function->m_nDevice * 8) {
                    link = CEPGFXFactory().CreatePCIELink(function, &r, access);
                    break;
                }
            }
            if (!link) {
                try {
                    link = new CEPGeneric(function);
                } catch (...) {
                    debug << std::hex << "Fatal Error, exception occurred in GENERIC EP device contstructor (Seg="
                          << function->m_nSegment << ",BN=" << unsigned(function->m_nBus)
                          << ",DN=" << unsigned(function->m_nDevice) << "), VEN_ID = 0x" << function->GetVendorID()
                          << ", DEV_ID = 0x" << function->GetDeviceID() << std::dec << std::endl;
                    continue;
                }
            }
        } else {
            debug << std::hex << "WARNING: device header type not recognized (Seg=" << function->m_nSegment
                  << ",BN=" << unsigned(function->m_nBus) << ",DN=" << unsigned(function->m_nDevice)
                  << "), VEN_ID = 0x" << function->GetVendorID() << ", DEV_ID = 0x" << function->GetDeviceID()
                  << ", Header Type = " << unsigned(header) << std::dec << std::endl;
            continue;
        }
        if (!link)
            continue;
        if (link->IsLinkSupported())
            m_vecPCIELinks.push_back(link);
        else
            delete link;
    }

    const bool tableHost = IsASICTableHostBridge();
    if (tableHost && !IsKnownSocHostBridge() && !IsVessarHost() && !IsCorvelHost() && !IsXerrinHost() &&
        !IsZorvatHost()) {
        m_pNBSBDevice = IsGrelmontHost() ? new CPCIDeviceNBSB(0, 0, 4, 1) : new CPCIDeviceNBSB();
        auto* nbsb = new CRCNBSBLink(m_pNBSBDevice);
        if (nbsb->IsLinkSupported())
            m_vecPCIELinks.push_back(nbsb);
        else
            delete nbsb;
        m_pEPSBDevice = new CPCIDeviceEPSB();
        auto* epsb = new CEPSBLink(m_pEPSBDevice);
        if (epsb->IsLinkSupported())
            m_vecPCIELinks.push_back(epsb);
        else
            delete epsb;
    }

    static constexpr std::uint8_t kGfxPorts[] = {0x10, 0x18, 0x20, 0x28, 0x58, 0x60};
    for (std::size_t i = 0; i < m_vecPCIELinks.size(); ++i) {
        CPCIELink* link = m_vecPCIELinks[i];
        m_pPortListModel->insertRow(static_cast<int>(i));
        SetPortCell(static_cast<int>(i), 0, linkName(link));
        if (tableHost) {
            link->m_Options.bSkipSettleWait = true;
            const bool gfxPort = link->m_Bn == 0 && std::find(std::begin(kGfxPorts), std::end(kGfxPorts),
                                                                link->m_nDevFn) != std::end(kGfxPorts);
            if (gfxPort) {
                for (CELNDG_ResourceAccess* access : m_vecELNResources) {
                    const DeviceRecord& r = access->GetRecord();
                    if (r.bus == link->m_nSecBus) {
                        link->m_Options.pGfxAccess = access;
                        link->m_Options.GfxBus = r.bus;
                        link->m_Options.GfxDevFn = r.devFn;
                        link->m_Options.bGfxDeviceBelow = true;
                    }
                }
            }
        }
        link->m_Options.bShortReconfig = link->GetShortReconfig();
    }

    for (CPCIELink* link : m_vecPCIELinks) {
        if (link->m_nSecBus == 0xFF)
            continue;
        for (CPCIELink* other : m_vecPCIELinks) {
            if (other->m_nSegment == link->m_nSegment && other->m_Bn == link->m_nSecBus) {
                link->m_pPartner = other;
                other->m_pPartner = link;
                break;
            }
        }
    }
}

void CPCIELinkControlWidget::SetPortCell(int row, int column, const QString& text)
{
    m_pPortListModel->setData(m_pPortListModel->index(row, column), text, Qt::EditRole);
}

void CPCIELinkControlWidget::RefreshPortList()
{
    std::FILE* file = nullptr;
    if (ui->checkBoxLogStatus->isChecked()) {
        file = std::fopen(m_strStatusLogFile.c_str(), "a");
        if (file) {
            const QDateTime now = QDateTime::currentDateTime();
            const QByteArray stamp = (now.toString(QStringLiteral("yyyy/MM/dd:")) + now.toString(QStringLiteral("hh:mm:ss"))).toLatin1();
            std::fprintf(file, "%s\n", stamp.constData());
            for (int c = 0; c < 16; ++c)
                writePadded(file, QString::fromLatin1(kPortColumns[c].header), kHeaderWidths[c]);
            std::fputs("\n", file);
        }
    }
    CToolLog& log = CToolLog::Instance();
    for (std::size_t n = 0; n < m_vecPCIELinks.size(); ++n) {
        CPCIELink* link = m_vecPCIELinks[n];
        const int row = static_cast<int>(n);
        for (int width = 1; width <= 6; ++width)
            SetPortCell(row, width + 4, link->IsPCIELinkWidthSupported(width) ? QStringLiteral("-") : QStringLiteral("N/A"));
        const int w = link->GetPCIELinkWidth();
        if (w > 6) {
            log.Error << "CPCIELinkControlWidget::RefreshPortList() - Device BN = 0x" << std::hex << unsigned(link->m_Bn)
                      << ", DN = " << unsigned(link->m_nDevFn) << std::dec << ", LinkWidth returned = " << w
                      << " unexpected" << std::endl;
        } else if (link->IsPCIELinkWidthSupported(w)) {
            SetPortCell(row, w + 4, QStringLiteral("x"));
        }
        SetPortCell(row, 1, hexOrNA(link->m_nSegment, link->m_nSegment == 0xFF));
        SetPortCell(row, 2, hexOrNA(link->m_Bn, link->m_Bn == 0xFF));
        SetPortCell(row, 3, hexOrNA(link->m_nDevFn / 8u, link->m_nDevFn == 0xFF));
        SetPortCell(row, 4, hexOrNA(link->m_nDevFn % 8u, link->m_nDevFn == 0xFF));
        SetPortCell(row, 11, hexOrNA(link->m_nSecBus, link->m_nSecBus == 0xFF));
        SetPortCell(row, 12, hexOrNA(link->m_nSubBus, link->m_nSubBus == 0xFF));
        SetPortCell(row, 13, link->GetShortReconfig() ? QStringLiteral("x") : QStringLiteral("-"));
        SetPortCell(row, 14, link->m_Options.bContinuousWidthChange ? QStringLiteral("x") : QStringLiteral("-"));
        int speed = 6;
        QString speedText = QStringLiteral("N/A");
        if (!link->GetPCIELinkSpeed(&speed)) {
            log.Error << "CPCIELinkControlWidget::RefreshPortList() - Device BN = 0x" << std::hex << unsigned(link->m_Bn)
                      << ", DN = " << unsigned(link->m_nDevFn) << std::dec << ", Cannot determine current link speed"
                      << std::endl;
        } else {
            switch (speed) {
            case 0:
                speedText = QStringLiteral("2.5 GT/s");
                break;
            case 1:
                speedText = QStringLiteral("5 GT/s");
                break;
            case 2:
                speedText = QStringLiteral("8 GT/s");
                break;
            case 3: {
                int esm = 16;
                if (link->GetESMSpeed(&esm))
                    log.Debug << "CPCIELinkControlWidget::RefreshPortList() - Device BN = 0x" << std::hex
                              << unsigned(link->m_Bn) << ", DN = " << unsigned(link->m_nDevFn) << std::dec
                              << ", Esm Speed detected: " << esm << std::endl;
                speedText = QStringLiteral("%1 GT/s").arg(esm);
                break;
            }
            case 4:
                speedText = QStringLiteral("32 GT/s");
                break;
            default:
                break;
            }
        }
        SetPortCell(row, 15, speedText);
        if (file) {
            for (int c = 0; c < 16; ++c)
                writePadded(file, m_pPortListModel->index(row, c).data(Qt::EditRole).toString(), kRowWidths[c]);
            std::fputs("\n", file);
        }
    }
    if (file)
        std::fclose(file);
}

void CPCIELinkControlWidget::keyReleaseEvent(QKeyEvent*)
{
    SelectPort(ui->treeViewPortList->currentIndex().row());
}

void CPCIELinkControlWidget::on_treeViewPortList_clicked(const QModelIndex& index)
{
    SelectPort(index.row());
}

void CPCIELinkControlWidget::SelectPort(int row)
{
    if (row == m_CurSelList || row < 0 || static_cast<std::size_t>(row) >= m_vecPCIELinks.size())
        return;
    m_CurSelList = row;
    RefreshLinkControls();
    RefreshPortOptions();
    RefreshPortHeader();
    RefreshLinkSpeedRange();
}

void CPCIELinkControlWidget::RefreshPortHeader()
{
    if (m_CurSelList < 0)
        return;
    CPCIELink* link = m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)];
    ui->groupBoxLinkStatus->setTitle(linkName(link));
    m_bUpdatingWidthCombos = true;
    ui->comboBoxLinkWidthLower->clear();
    ui->comboBoxLinkWidthUpper->clear();
    m_vecLinkWidthCodes.clear();
    linkWidthChangeRefresh(link);
    const int w = link->GetPCIELinkWidth();
    LinkOptions& options = link->m_Options;
    if (!options.bWidthListsInitialised) {
        for (std::size_t k = 0; k < m_vecLinkWidthCodes.size(); ++k) {
            if (m_vecLinkWidthCodes[k] == 1) {
                ui->comboBoxLinkWidthLower->setCurrentIndex(static_cast<int>(k));
                options.LowerWidthSel = 1;
            }
            if (m_vecLinkWidthCodes[k] == w) {
                ui->comboBoxLinkWidthUpper->setCurrentIndex(static_cast<int>(k));
                options.UpperWidthSel = w;
            }
        }
        options.bWidthListsInitialised = true;
    } else {
        for (std::size_t k = 0; k < m_vecLinkWidthCodes.size(); ++k) {
            if (m_vecLinkWidthCodes[k] == options.LowerWidthSel)
                ui->comboBoxLinkWidthLower->setCurrentIndex(static_cast<int>(k));
            if (m_vecLinkWidthCodes[k] == options.UpperWidthSel)
                ui->comboBoxLinkWidthUpper->setCurrentIndex(static_cast<int>(k));
        }
    }
    m_bUpdatingWidthCombos = false;
}

void CPCIELinkControlWidget::linkWidthChangeRefresh(CPCIELink* pcie_port)
{
    QRadioButton* const radios[7] = {nullptr,           ui->radioButtonX1, ui->radioButtonX2,  ui->radioButtonX4,
                                     ui->radioButtonX8, ui->radioButtonX12, ui->radioButtonX16};
    static const char* const kTexts[7] = {"", "x1", "x2", "x4", "x8", "x12", "x16"};
    const bool widthChange = pcie_port->IsLinkWidthChangeSupported();
    const bool renegotiation = pcie_port->IsRenegotiationSupported();
    const int w = pcie_port->GetPCIELinkWidth();
    if (renegotiation || pcie_port->m_Options.bLongReconfig) {
        ui->comboBoxLinkWidthLower->setEnabled(true);
        ui->comboBoxLinkWidthUpper->setEnabled(true);
        if (!widthChange) {
            for (int code = 1; code <= 6; ++code)
                radios[code]->setEnabled(false);
            return;
        }
        for (int code = 6; code >= 1; --code) {
            if (pcie_port->IsPCIELinkWidthSupported(code)) {
                radios[code]->setEnabled(true);
                m_vecLinkWidthCodes.push_back(code);
                ui->comboBoxLinkWidthLower->addItem(QString::fromLatin1(kTexts[code]));
                ui->comboBoxLinkWidthUpper->addItem(QString::fromLatin1(kTexts[code]));
            } else {
                radios[code]->setEnabled(false);
            }
        }
        return;
    }
    ui->comboBoxLinkWidthLower->setEnabled(false);
    ui->comboBoxLinkWidthUpper->setEnabled(false);
    if (w < 1 || w > 6)
        return;
    for (int code = 1; code <= 6; ++code)
        radios[code]->setEnabled(code <= w);
}

void CPCIELinkControlWidget::RefreshPortOptions()
{
    m_bUpdatingOptions = true;
    if (m_CurSelList < 0) {
        m_bUpdatingOptions = false;
        return;
    }
    CPCIELink* link = m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)];
    LinkOptions& o = link->m_Options;
    auto row = [this](int r) { return m_pPortOptionsModel->item(r); };
    // A row the link cannot use is disabled and unchecked; its flag keeps its value.
    auto show = [&](int r, bool enabled, bool flag) {
        row(r)->setEnabled(enabled);
        row(r)->setData(enabled && flag ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    };
    auto anyGen = [link] {
        return link->IsGen2Supported() || link->IsGen3Supported() || link->IsGen4Supported() || link->IsGen5Supported();
    };
    row(6)->setEnabled(true);
    row(7)->setEnabled(true);
    const bool gen = anyGen();
    show(1, gen, o.bContinuousSpeedChange);
    show(3, gen, o.bSequentialSpeedChange);
    show(5, link->IsScramblingControlSupported(), o.bDisableScrambling);
    row(6)->setEnabled(link->IsShortReconfigSupported());
    row(6)->setData(o.bShortReconfig ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    show(7, true, o.bLongReconfig);
    const bool genAgain = anyGen();
    show(8, genAgain, o.bWaitLinkL1);
    show(9, genAgain, o.bWaitTxL0s);
    show(10, genAgain, o.bWaitRxL0s);
    show(11, genAgain, o.bWaitTxRxL0s);
    show(12, true, o.bStopOnError);
    show(13, true, o.bDisableL0sOtherSide);
    show(4, true, o.bSaveRestoreConfig);
    const bool width = link->IsLinkWidthChangeSupported();
    show(0, width, o.bContinuousWidthChange);
    show(2, width, o.bSequentialWidthChange);
    show(14, o.bForceDisableHWSpeedChangeOffered, o.bForceDisableHWSpeedChange);
    m_bUpdatingOptions = false;
}

void CPCIELinkControlWidget::OptionsChanged(QStandardItem* pItem)
{
    if (m_bUpdatingOptions || m_CurSelList < 0 || !pItem)
        return;
    CPCIELink* link = m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)];
    LinkOptions& o = link->m_Options;
    const int r = pItem->row();
    const bool s = pItem->checkState() == Qt::Checked;
    switch (r) {
    case 0:
        o.bContinuousWidthChange = s;
        if (s && link->m_pPartner)
            link->m_pPartner->m_Options.bContinuousWidthChange = false;
        break;
    case 1:
        o.bContinuousSpeedChange = s;
        if (s && link->m_pPartner)
            link->m_pPartner->m_Options.bContinuousSpeedChange = false;
        break;
    case 2:
        o.bSequentialWidthChange = s;
        break;
    case 3:
        o.bSequentialSpeedChange = s;
        break;
    case 4:
        o.bSaveRestoreConfig = s;
        break;
    case 5:
        o.bDisableScrambling = s;
        break;
    case 6:
        o.bShortReconfig = s;
        link->SetShortReconfig(s);
        break;
    case 7:
        if (s) {
            const bool yes = hvx::app::AskQuestion(
                nullptr, QStringLiteral("Long Config\n"),
                QStringLiteral("Long Reconfig is used for internal debugging only, Would you like to continue?\n"));
            if (!yes) {
                o.bLongReconfig = false;
                RefreshPortOptions();
            } else {
                o.bLongReconfig = true;
                RefreshPortHeader();
            }
        } else {
            o.bLongReconfig = false;
            RefreshPortHeader();
        }
        break;
    case 8:
        o.bWaitLinkL1 = s;
        break;
    case 9:
        o.bWaitTxL0s = s;
        break;
    case 10:
        o.bWaitRxL0s = s;
        break;
    case 11:
        o.bWaitTxRxL0s = s;
        break;
    case 12:
        o.bStopOnError = s;
        break;
    case 13:
        o.bDisableL0sOtherSide = s;
        break;
    case 14:
        o.bForceDisableHWSpeedChange = s;
        link->SetForceDisableHWSpeedChange(s);
        break;
    default:
        CToolLog::Instance().Error << "CPCIELinkControlWidget::on_OptionsChanged() - Item Index = " << std::dec << r
                                   << " unexpected. Please report to author." << std::endl;
        break;
    }
}

void CPCIELinkControlWidget::on_comboBoxLinkSpeedControlMethod_currentIndexChanged(int index)
{
    if (m_CurSelList < 0) {
        CToolLog::Instance().Error << "CPCIELinkControlWidget::on_comboBoxLinkSpeedControlMethod_currentIndexChanged() "
                                   << " m_CurSelList = " << std::dec << m_CurSelList
                                   << ", this call should not have made with invalid index" << std::endl;
        return;
    }
    if (m_bFillingSpeedMethods)
        return;
    const auto found = m_mapIndexToLinkSpeedMethod.find(index);
    if (found == m_mapIndexToLinkSpeedMethod.end())
        return;
    LinkOptions& o = m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)]->m_Options;
    o.bUseRetrain = false;
    o.bUseTargetSpeedOverride = false;
    o.bUsePrivateRegister = false;
    switch (found->second) {
    case 1:
        o.bUseRetrain = true;
        break;
    case 2:
        o.bUsePrivateRegister = true;
        break;
    case 3:
        o.bUseTargetSpeedOverride = true;
        break;
    default:
        CToolLog::Instance().Error << "CPCIELinkControlWidget::on_comboBoxLinkSpeedControlMethod_currentIndexChanged() "
                                   << " index = " << std::dec << index << ", Speed Method = " << found->second
                                   << ", speed method not recognized." << std::endl;
        break;
    }
}
