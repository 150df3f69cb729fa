// The "PCIE Hot Plug" page: ports from the PCI device tree, the three slot registers through the PCI
// Express capability object (built afresh for every operation, nothing cached), and the KT890 chipset's
// hot-plug registers behind the host bridge's enable bit.
#include "PCIEHotPlugWidget.h"

#include "ui_PCIEHotPlugWidget.h"

#include "access/ASICDetect.h"
#include "access/RegFunctions.h"
#include "access/ToolLog.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"

#include <QTimer>

#include <ios>
#include <ostream>

namespace {

constexpr std::uint32_t kKT890Enable = 0x4C;
constexpr std::uint32_t kHotPlugSpare0 = 0xF0;
constexpr std::uint32_t kHotPlugSpare1 = 0xF4;
constexpr std::uint32_t kBlinkRate = 0x90;

QString hexNumber(unsigned value)
{
    return QStringLiteral("0x%1").arg(value, 0, 16);
}

QString portLabel(vestrel::CPCIDevice* port)
{
    QString kind;
    const std::uint16_t vendor = port->GetVendorID();
    if (vendor == 0x1002 || vendor == 0x1022) {
        kind = QStringLiteral("RC - DEVICE") + QString::number(port->m_nDevice);
    } else {
        vestrel::CPCIECaps caps(port);
        if (!caps.m_bFound) {
            kind = QStringLiteral("RC - ERROR");
        } else {
            switch (caps.GetDevicePortType()) {
            case 4:
                kind = QStringLiteral("RC - ROOT PORT");
                break;
            case 5:
                kind = QStringLiteral("SW - UPSTREAM");
                break;
            case 6:
                kind = QStringLiteral("SW - DOWNSTREAM");
                break;
            case 7:
                kind = QStringLiteral("BR - PCIE to PCI");
                break;
            case 8:
                kind = QStringLiteral("BR - PCI to PCIE");
                break;
            default:
                kind = QStringLiteral("RC - UNKNOWN");
                break;
            }
        }
    }
    return kind + QStringLiteral(" (%1:%2.%3)")
                      .arg(port->m_nBus, 2, 16, QLatin1Char('0'))
                      .arg(port->m_nDevice, 2, 16, QLatin1Char('0'))
                      .arg(port->m_nFunction, 1, 16);
}

// "0x" and eight upper-case hexadecimal digits.
QString spareText(std::uint32_t value)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// Device 0 of the port's bus, function 0 or 1.
std::uint8_t chipsetDevFn(unsigned function)
{
    return static_cast<std::uint8_t>(function & 7);
}

} // namespace

CPCIEHotPlugWidget::CPCIEHotPlugWidget(QWidget* parent, bool /*flag*/)
    : HVXWidget(QStringLiteral("PCIE Hot Plug"), parent), m_pUi(new Ui::CPCIEHotPlugWidgetClass)
{
    m_pUi->setupUi(this);

    m_pUi->comboBoxSlotControlAttentionIndicatorControl->clear();
    m_pUi->comboBoxSlotControlPowerIndicatorControl->clear();
    m_pUi->comboBoxSlotControlPowerControllerControl->clear();
    m_pUi->comboBoxKYVHotPlugBlinkRate->clear();
    for (QComboBox* indicator :
         {m_pUi->comboBoxSlotControlAttentionIndicatorControl, m_pUi->comboBoxSlotControlPowerIndicatorControl})
        for (const char* item : {"Reserved", "On", "Blink", "Off"})
            indicator->addItem(QString::fromLatin1(item));
    for (const char* item : {"On", "Off"})
        m_pUi->comboBoxSlotControlPowerControllerControl->addItem(QString::fromLatin1(item));
    for (const char* item : {"1.00Hz", "1.25Hz", "1.50Hz", "1.75Hz", "2.00Hz"})
        m_pUi->comboBoxKYVHotPlugBlinkRate->addItem(QString::fromLatin1(item));

    for (QCheckBox* box :
         {m_pUi->checkBoxSlotCapAttentionButton, m_pUi->checkBoxSlotCapPowerController, m_pUi->checkBoxSlotCapMRLSensor,
          m_pUi->checkBoxSlotCapAttentionIndicator, m_pUi->checkBoxSlotCapPowerIndicator,
          m_pUi->checkBoxSlotCapHotPlugSurprise, m_pUi->checkBoxSlotCapHotPlugCapable,
          m_pUi->checkBoxSlotCapNoCommandCompletedSupport, m_pUi->checkBoxSlotCapElectroMechanicalInterlock,
          m_pUi->checkBoxSlotStatusAttentionButtonPressed, m_pUi->checkBoxSlotStatusPowerFaultDetected,
          m_pUi->checkBoxSlotStatusMRLSensorChanged, m_pUi->checkBoxSlotStatusPresenceDetectChanged,
          m_pUi->checkBoxSlotStatusCommandCompleted, m_pUi->checkBoxSlotStatusDataLinkLayerStateChanged})
        box->setEnabled(false);

    m_pRefreshTimer = new QTimer(this);
    connect(m_pRefreshTimer, &QTimer::timeout, this, &CPCIEHotPlugWidget::Update);
}

CPCIEHotPlugWidget::~CPCIEHotPlugWidget()
{
    delete m_pUi;
}

void CPCIEHotPlugWidget::InitializeGUI()
{
    ScanPorts();
    Update();
}

void CPCIEHotPlugWidget::DeinitializeGUI()
{
    if (m_pRefreshTimer->isActive())
        m_pRefreshTimer->stop();
}

const std::vector<vestrel::CPCIDevice*>& CPCIEHotPlugWidget::ShownPorts() const
{
    return m_pUi->checkBoxHotPlugCapableOnly->isChecked() ? m_vHotPlugPorts : m_vPorts;
}

void CPCIEHotPlugWidget::ScanPorts()
{
    m_bKT890Host = IsHostBridge5A10() || IsHostBridge5A12();
    ShowKT890Controls(m_bKT890Host);
    // A second show scans again: start from empty lists so that no port is listed twice.
    m_vPorts.clear();
    m_vHotPlugPorts.clear();
    vestrel::CPCIDeviceManager& manager = vestrel::CPCIDeviceManager::Instance();
    for (vestrel::CPCIDevice* function = manager.GetFirstDevice(); function; function = manager.GetNextDevice()) {
        if (function->GetHeaderType() != 1)
            continue;
        vestrel::CPCIECaps caps(function);
        if (!caps.m_bFound)
            continue;
        m_vPorts.push_back(function);
        if (caps.IsHotPlugCapable())
            m_vHotPlugPorts.push_back(function);
    }
    FillPortList();
}

void CPCIEHotPlugWidget::FillPortList()
{
    m_bFillingPortList = true;
    m_pUi->comboBoxPortSelect->clear();
    for (vestrel::CPCIDevice* port : ShownPorts())
        m_pUi->comboBoxPortSelect->addItem(portLabel(port));
    m_bFillingPortList = false;
}

void CPCIEHotPlugWidget::Update()
{
    const int index = m_pUi->comboBoxPortSelect->currentIndex();
    if (index < 0)
        return;
    m_bUpdating = true;
    const auto& ports = ShownPorts();
    if (static_cast<std::size_t>(index) < ports.size()) {
        m_pCurrentPort = ports[static_cast<std::size_t>(index)];
        vestrel::CPCIECaps caps(m_pCurrentPort);
        if (caps.m_bFound) {
            UpdateSlotCapability();
            UpdateSlotControl();
            UpdateSlotStatus();
            if (m_bKT890Host)
                UpdateKT890Status();
        }
    }
    m_bUpdating = false;
}

void CPCIEHotPlugWidget::UpdateSlotCapability()
{
    vestrel::CPCIECaps caps(m_pCurrentPort);
    m_pUi->checkBoxSlotCapAttentionButton->setChecked(caps.IsSlotAttentionButtonPresent());
    m_pUi->checkBoxSlotCapPowerController->setChecked(caps.IsPowerControllerPresent());
    m_pUi->checkBoxSlotCapMRLSensor->setChecked(caps.IsMRLSensorPresent());
    m_pUi->checkBoxSlotCapAttentionIndicator->setChecked(caps.IsSlotAttentionIndicatorPresent());
    m_pUi->checkBoxSlotCapPowerIndicator->setChecked(caps.IsSlotPowerIndicatorPresent());
    m_pUi->checkBoxSlotCapHotPlugSurprise->setChecked(caps.IsHotPlugSurprise());
    m_pUi->checkBoxSlotCapHotPlugCapable->setChecked(caps.IsHotPlugCapable());
    m_pUi->checkBoxSlotCapNoCommandCompletedSupport->setChecked(caps.IsNoCommandCompletedSupported());
    m_pUi->checkBoxSlotCapElectroMechanicalInterlock->setChecked(caps.IsElectromechanicalInterlockPresent());
    m_pUi->lineEditSlotCapSlotPowerLimitValue->setText(hexNumber(caps.GetSlotPowerLimitValue()));
    m_pUi->lineEditSlotCapSlotPowerLimitScale->setText(hexNumber(caps.GetSlotPowerLimitScale()));
    m_pUi->lineEditSlotPowerLimit->setText(QString::fromStdString(caps.GetSlotPowerLimitText()));
}

void CPCIEHotPlugWidget::UpdateSlotControl()
{
    vestrel::CPCIECaps caps(m_pCurrentPort);
    m_pUi->checkBoxSlotControlAttentionButtonPressedEnable->setChecked(caps.IsAttentionButtonPressedEnabled());
    m_pUi->checkBoxSlotControlPowerFaultDetectedEnable->setChecked(caps.IsPowerFaultDetectedEnabled());
    m_pUi->checkBoxSlotControlMRLSensorChangedEnable->setChecked(caps.IsMRLSensorChangedEnabled());
    m_pUi->checkBoxSlotControlPresenceDetectChangedEnable->setChecked(caps.IsPresenceDetectChangedEnabled());
    m_pUi->checkBoxSlotControlCommandCompletedInterruptEnable->setChecked(caps.IsCommandCompletedInterruptEnabled());
    m_pUi->checkBoxSlotControlHotPlugInterruptEnable->setChecked(caps.IsHotPlugInterruptEnabled());
    m_pUi->checkBoxSlotControlElectromechanicalInterlockControl->setChecked(caps.IsElectromechanicalInterlockControl());
    m_pUi->checkBoxSlotControlDataLinkLayerStateChangedEnable->setChecked(caps.IsDataLinkLayerStateChangedEnabled());
    m_pUi->comboBoxSlotControlAttentionIndicatorControl->setCurrentIndex(caps.GetAttentionIndicatorControl());
    m_pUi->comboBoxSlotControlPowerIndicatorControl->setCurrentIndex(caps.GetPowerIndicatorControl());
    m_pUi->comboBoxSlotControlPowerControllerControl->setCurrentIndex(caps.IsPowerControllerControl() ? 1 : 0);
}

void CPCIEHotPlugWidget::UpdateSlotStatus()
{
    vestrel::CPCIECaps caps(m_pCurrentPort);
    const struct {
        QCheckBox* box;
        QPushButton* clear;
        bool set;
    } events[] = {
        {m_pUi->checkBoxSlotStatusAttentionButtonPressed, m_pUi->pushButtonSlotStatusAttentionButtonPressedClear,
         caps.IsAttentionButtonPressed()},
        {m_pUi->checkBoxSlotStatusPowerFaultDetected, m_pUi->pushButtonSlotStatusPowerFaultDetectedClear,
         caps.IsPowerFaultDetected()},
        {m_pUi->checkBoxSlotStatusMRLSensorChanged, m_pUi->pushButtonSlotStatusMRLSensorChangedClear,
         caps.IsMRLSensorChanged()},
        {m_pUi->checkBoxSlotStatusPresenceDetectChanged, m_pUi->pushButtonSlotStatusPresenceDetectChangedClear,
         caps.IsPresenceDetectChanged()},
        {m_pUi->checkBoxSlotStatusCommandCompleted, m_pUi->pushButtonSlotStatusCommandCompletedClear,
         caps.IsCommandCompleted()},
        {m_pUi->checkBoxSlotStatusDataLinkLayerStateChanged, m_pUi->pushButtonSlotStatusDataLinkLayerStateChangedClear,
         caps.IsDataLinkLayerStateChanged()},
    };
    for (const auto& event : events)
        event.box->setChecked(event.set);
    m_pUi->lineEditSlotStatusMRLSensorState->setText(QString::fromStdString(caps.GetMRLSensorStateText()));
    m_pUi->lineEditSlotStatusPresenceDetectState->setText(QString::fromStdString(caps.GetPresenceDetectStateText()));
    m_pUi->lineEditSlotStatusElectromechanicalInterlockStatus->setText(
        QString::fromStdString(caps.GetElectromechanicalInterlockStatusText()));
    for (const auto& event : events)
        event.clear->setEnabled(event.set);
}

void CPCIEHotPlugWidget::UpdateKT890Status()
{
    if (!m_pCurrentPort)
        return;
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(m_bKT890Busy);
    const std::uint16_t segment = m_pCurrentPort->m_nSegment;
    const std::uint8_t bus = m_pCurrentPort->m_nBus;
    std::uint32_t enable = 0;
    if (!PCI_readdword(segment, bus, chipsetDevFn(0), kKT890Enable, &enable))
        return;
    PCI_writedword(segment, bus, chipsetDevFn(0), kKT890Enable, enable | 1u);

    std::uint32_t value = 0;
    bool read = PCI_readdword(segment, bus, chipsetDevFn(1), kHotPlugSpare0, &value) != 0;
    CToolLog::Instance().Debug << "CPCIEHotPlugWidget::UpdateKT890Status(), BN = " << std::dec << unsigned(bus)
                               << ", data = 0x" << std::hex << value << std::dec << std::endl;
    m_pUi->lineEditKYVHotPlugSpare0->setText(read ? spareText(value)
                                                  : QStringLiteral("invalid"));
    read = PCI_readdword(segment, bus, chipsetDevFn(1), kHotPlugSpare1, &value) != 0;
    m_pUi->lineEditKYVHotPlugSpare1->setText(read ? spareText(value)
                                                  : QStringLiteral("invalid"));
    if (PCI_readdword(segment, bus, chipsetDevFn(1), kBlinkRate, &value))
        m_pUi->comboBoxKYVHotPlugBlinkRate->setCurrentIndex(static_cast<int>(value & 7));

    PCI_writedword(segment, bus, chipsetDevFn(0), kKT890Enable, enable);
}

void CPCIEHotPlugWidget::EnableSlotControls(bool enable)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_pUi->groupBoxSlotCap, m_pUi->labelSlotCapSlotPowerLimitValue, m_pUi->labelSlotCapSlotPowerLimitScale,
             m_pUi->labelSlotCapSlotPowerLimit, m_pUi->lineEditSlotCapSlotPowerLimitValue,
             m_pUi->lineEditSlotCapSlotPowerLimitScale, m_pUi->lineEditSlotPowerLimit,
             m_pUi->groupBoxSlotControl, m_pUi->checkBoxSlotControlAttentionButtonPressedEnable,
             m_pUi->checkBoxSlotControlPowerFaultDetectedEnable, m_pUi->checkBoxSlotControlMRLSensorChangedEnable,
             m_pUi->checkBoxSlotControlPresenceDetectChangedEnable,
             m_pUi->checkBoxSlotControlCommandCompletedInterruptEnable, m_pUi->checkBoxSlotControlHotPlugInterruptEnable,
             m_pUi->checkBoxSlotControlElectromechanicalInterlockControl,
             m_pUi->checkBoxSlotControlDataLinkLayerStateChangedEnable,
             m_pUi->labelSlotControlAttentionIndicatorControl, m_pUi->labelSlotControlPowerIndicatorControl,
             m_pUi->labelSlotControlPowerControllerControl, m_pUi->comboBoxSlotControlAttentionIndicatorControl,
             m_pUi->comboBoxSlotControlPowerIndicatorControl, m_pUi->comboBoxSlotControlPowerControllerControl,
             m_pUi->groupBoxSlotStatus, m_pUi->groupBoxSlotStatusMRLSensorState,
             m_pUi->groupBoxSlotStatusPresenceDetectState, m_pUi->groupBoxSlotStatusElectromechanicalInterlockStatus,
             m_pUi->lineEditSlotStatusMRLSensorState, m_pUi->lineEditSlotStatusPresenceDetectState,
             m_pUi->lineEditSlotStatusElectromechanicalInterlockStatus,
             m_pUi->pushButtonSlotStatusAttentionButtonPressedClear, m_pUi->pushButtonSlotStatusPowerFaultDetectedClear,
             m_pUi->pushButtonSlotStatusMRLSensorChangedClear, m_pUi->pushButtonSlotStatusPresenceDetectChangedClear,
             m_pUi->pushButtonSlotStatusCommandCompletedClear,
             m_pUi->pushButtonSlotStatusDataLinkLayerStateChangedClear})
        widget->setEnabled(enable);
}

void CPCIEHotPlugWidget::EnableKT890Controls(bool enable)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_pUi->groupBoxKYV, m_pUi->labelKYVHotPlugSpare0, m_pUi->labelKYVHotPlugSpare1,
             m_pUi->labelKYVHotPlugBlinkRate, m_pUi->lineEditKYVHotPlugSpare0, m_pUi->lineEditKYVHotPlugSpare1,
             m_pUi->comboBoxKYVHotPlugBlinkRate})
        widget->setEnabled(enable);
}

void CPCIEHotPlugWidget::ShowKT890Controls(bool show)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_pUi->groupBoxKYV, m_pUi->labelKYVHotPlugSpare0, m_pUi->labelKYVHotPlugSpare1,
             m_pUi->labelKYVHotPlugBlinkRate, m_pUi->lineEditKYVHotPlugSpare0, m_pUi->lineEditKYVHotPlugSpare1,
             m_pUi->comboBoxKYVHotPlugBlinkRate})
        widget->setVisible(show);
}

void CPCIEHotPlugWidget::on_checkBoxAutoRefresh_toggled(bool checked)
{
    if (checked) {
        if (!m_pRefreshTimer->isActive()) {
            m_pRefreshTimer->setInterval(1000);
            m_pRefreshTimer->start();
        }
    } else if (m_pRefreshTimer->isActive()) {
        m_pRefreshTimer->stop();
    }
}

void CPCIEHotPlugWidget::on_comboBoxKYVHotPlugBlinkRate_currentIndexChanged(int index)
{
    if (!m_pCurrentPort || m_bKT890Busy)
        return;
    const std::uint16_t segment = m_pCurrentPort->m_nSegment;
    const std::uint8_t bus = m_pCurrentPort->m_nBus;
    std::uint32_t enable = 0;
    if (!PCI_readdword(segment, bus, chipsetDevFn(0), kKT890Enable, &enable))
        return;
    PCI_writedword(segment, bus, chipsetDevFn(0), kKT890Enable, enable | 1u);
    std::uint32_t value = 0;
    if (PCI_readdword(segment, bus, chipsetDevFn(1), kBlinkRate, &value))
        PCI_writedword(segment, bus, chipsetDevFn(1), kBlinkRate,
                       (value & ~7u) | (static_cast<std::uint32_t>(index) & 7u));
    PCI_writedword(segment, bus, chipsetDevFn(0), kKT890Enable, enable);
}

template <class Operation> void CPCIEHotPlugWidget::WriteSlot(Operation operation)
{
    if (!m_pCurrentPort)
        return;
    {
        vestrel::CPCIECaps caps(m_pCurrentPort);
        if (caps.m_bFound)
            operation(caps);
    }
    Update();
}

void CPCIEHotPlugWidget::on_pushButtonSlotStatusDataLinkLayerStateChangedClear_clicked()
{
    WriteSlot([](vestrel::CPCIECaps& caps) { caps.ClearDataLinkLayerStateChanged(); });
}

void CPCIEHotPlugWidget::on_pushButtonSlotStatusCommandCompletedClear_clicked()
{
    WriteSlot([](vestrel::CPCIECaps& caps) { caps.ClearCommandCompleted(); });
}

void CPCIEHotPlugWidget::on_pushButtonSlotStatusPresenceDetectChangedClear_clicked()
{
    WriteSlot([](vestrel::CPCIECaps& caps) { caps.ClearPresenceDetectChanged(); });
}

void CPCIEHotPlugWidget::on_pushButtonSlotStatusMRLSensorChangedClear_clicked()
{
    WriteSlot([](vestrel::CPCIECaps& caps) { caps.ClearMRLSensorChanged(); });
}

void CPCIEHotPlugWidget::on_pushButtonSlotStatusPowerFaultDetectedClear_clicked()
{
    WriteSlot([](vestrel::CPCIECaps& caps) { caps.ClearPowerFaultDetected(); });
}

void CPCIEHotPlugWidget::on_pushButtonSlotStatusAttentionButtonPressedClear_clicked()
{
    WriteSlot([](vestrel::CPCIECaps& caps) { caps.ClearAttentionButtonPressed(); });
}

void CPCIEHotPlugWidget::on_checkBoxSlotControlDataLinkLayerStateChangedEnable_clicked(bool checked)
{
    WriteSlot([checked](vestrel::CPCIECaps& caps) { caps.SetDataLinkLayerStateChangedEnable(checked); });
}

void CPCIEHotPlugWidget::on_checkBoxSlotControlElectromechanicalInterlockControl_clicked(bool checked)
{
    WriteSlot([checked](vestrel::CPCIECaps& caps) { caps.SetElectromechanicalInterlockControl(checked); });
}

void CPCIEHotPlugWidget::on_comboBoxSlotControlPowerControllerControl_currentIndexChanged(int index)
{
    if (m_bUpdating)
        return;
    WriteSlot([index](vestrel::CPCIECaps& caps) { caps.SetPowerControllerControl(index != 0); });
}

void CPCIEHotPlugWidget::on_comboBoxSlotControlPowerIndicatorControl_currentIndexChanged(int index)
{
    if (m_bUpdating)
        return;
    WriteSlot([index](vestrel::CPCIECaps& caps) { caps.SetPowerIndicatorControl(static_cast<std::uint8_t>(index & 3)); });
}

void CPCIEHotPlugWidget::on_comboBoxSlotControlAttentionIndicatorControl_currentIndexChanged(int index)
{
    if (m_bUpdating)
        return;
    WriteSlot(
        [index](vestrel::CPCIECaps& caps) { caps.SetAttentionIndicatorControl(static_cast<std::uint8_t>(index & 3)); });
}

void CPCIEHotPlugWidget::on_checkBoxSlotControlHotPlugInterruptEnable_clicked(bool checked)
{
    WriteSlot([checked](vestrel::CPCIECaps& caps) { caps.SetHotPlugInterruptEnable(checked); });
}

void CPCIEHotPlugWidget::on_checkBoxSlotControlCommandCompletedInterruptEnable_clicked(bool checked)
{
    WriteSlot([checked](vestrel::CPCIECaps& caps) { caps.SetCommandCompletedInterruptEnable(checked); });
}

void CPCIEHotPlugWidget::on_checkBoxSlotControlPresenceDetectChangedEnable_clicked(bool checked)
{
    WriteSlot([checked](vestrel::CPCIECaps& caps) { caps.SetPresenceDetectChangedEnable(checked); });
}

void CPCIEHotPlugWidget::on_checkBoxSlotControlMRLSensorChangedEnable_clicked(bool checked)
{
    WriteSlot([checked](vestrel::CPCIECaps& caps) { caps.SetMRLSensorChangedEnable(checked); });
}

void CPCIEHotPlugWidget::on_checkBoxSlotControlPowerFaultDetectedEnable_clicked(bool checked)
{
    WriteSlot([checked](vestrel::CPCIECaps& caps) { caps.SetPowerFaultDetectedEnable(checked); });
}

void CPCIEHotPlugWidget::on_checkBoxSlotControlAttentionButtonPressedEnable_clicked(bool checked)
{
    WriteSlot([checked](vestrel::CPCIECaps& caps) { caps.SetAttentionButtonPressedEnable(checked); });
}

void CPCIEHotPlugWidget::on_checkBoxHotPlugCapableOnly_toggled(bool /*checked*/)
{
    FillPortList();
    const bool any = m_pUi->comboBoxPortSelect->count() > 0;
    EnableSlotControls(any);
    EnableKT890Controls(any);
    if (any)
        Update();
}

void CPCIEHotPlugWidget::on_comboBoxPortSelect_currentIndexChanged(int /*index*/)
{
    if (!m_bFillingPortList)
        Update();
}
