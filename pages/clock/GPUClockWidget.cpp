// The GPU clock page itself: construction, device lists, first show, clock tab pages, device selection,
// the once-a-second update cycle and teardown.
#include "GPUClockWidget.h"

#include "ClockItemWidget.h"
#include "Dialogs.h"
#include "api/MQ2.h"
#include "api/Vestrel.h"
#include "ui_GPUClockWidget.h"

#include <QStandardItemModel>
#include <QTimer>

namespace {

// CPU families whose dies the clock tree serves.
bool isTreeCpuFamily(std::uint32_t family)
{
    switch (family) {
    case 6: case 8: case 10: case 11: case 12: case 17: case 19:
        return true;
    default:
        return false;
    }
}

constexpr int kTabCount = 17;

} // namespace

CGPUClockWidget::CGPUClockWidget(QWidget* parent)
    : HVXWidget(QString::fromLatin1(PageName()), parent), ui(new Ui::CGPUClockWidgetClass)
{
    Q_INIT_RESOURCE(Halvex);
    ui->setupUi(this);

    m_pUpdateTimer = new QTimer(this);
    m_pProfileTimer = new QTimer(this);
    connect(m_pUpdateTimer, &QTimer::timeout, this, &CGPUClockWidget::TimerUpdate);
    connect(m_pProfileTimer, &QTimer::timeout, this, &CGPUClockWidget::ProfTimerUpdate);

    m_GraphicsDevices.clear();
    m_TreeDevices.clear();
    ui->pushButtonSetClocks->setEnabled(false);

    m_pCounterModel = new QStandardItemModel(0, 2, this);
    m_pCounterModel->setHorizontalHeaderLabels({tr("Counter Name"), tr("Clock (Mhz)")});
    ui->treeViewClockCounters->setModel(m_pCounterModel);
    ui->treeViewClockCounters->setRootIsDecorated(false);
    ui->treeViewClockCounters->setAlternatingRowColors(true);
    ui->treeViewClockCounters->setColumnWidth(0, 160);
    ui->treeViewClockCounters->setColumnWidth(1, 80);

    m_pLatencyModel = new QStandardItemModel(0, 2, this);
    m_pLatencyModel->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    ui->treeViewLatencyCounter->setModel(m_pLatencyModel);
    ui->treeViewLatencyCounter->setRootIsDecorated(false);
    ui->treeViewLatencyCounter->setAlternatingRowColors(true);
    ui->treeViewLatencyCounter->setColumnWidth(0, 160);
    ui->treeViewLatencyCounter->setColumnWidth(1, 80);

    m_pPllModel = new QStandardItemModel(0, 3, this);
    m_pPllModel->setHorizontalHeaderLabels({tr("PLL"), tr("Clock (Mhz)"), tr("RefClk (Mhz)")});
    ui->pllTreeView->setModel(m_pPllModel);
    ui->pllTreeView->setRootIsDecorated(false);
    ui->pllTreeView->setAlternatingRowColors(true);
    ui->pllTreeView->setColumnWidth(0, 60);
    ui->pllTreeView->setColumnWidth(1, 90);
    ui->pllTreeView->setColumnWidth(2, 90);

    ui->pushButtonRestoreDefaultClocks->setToolTip(
        tr("Restores engine and memory clocks to initial boot up values.\nIf Gavrel is enabled, initial boot up "
           "state of Gavrel is achieved.\nOther clocks are not affected or restored."));
    ui->pushButtonSaveRomToFile->setToolTip(tr("Saves VBIOS ROM image to a file - BRANOX<DID>.ROM"));

    m_Console = ClockConsoleRequest{};
    m_sLatencyLogFile = "samples.log";
    ui->labelLogFileName->setText(QString::fromStdString(m_sLatencyLogFile));

    for (int index = 0; index < kTabCount; ++index) {
        m_TabPages[index] = ui->tabWidgetMMClocks->widget(index);
        m_TabEnabled[index] = true;
    }
}

CGPUClockWidget::~CGPUClockWidget()
{
    if (m_pUpdateTimer->isActive())
        m_pUpdateTimer->stop();
    if (m_pProfileTimer->isActive())
        m_pProfileTimer->stop();
    ClearClockTree();
    m_TabPages.clear();
    m_TabEnabled.clear();
    m_PllIds.clear();
    m_GraphicsDevices.clear();
    m_TreeDevices.clear();
    delete ui;
}

QString CGPUClockWidget::GetName() const
{
    return QString::fromLatin1(PageName());
}

void CGPUClockWidget::ProcessRemoteCommand(const QByteArray&) {}

// ---- device lists ----------------------------------------------------------------------------------------

void CGPUClockWidget::BuildDeviceLists()
{
    if (m_bSupported)
        return;
    m_GraphicsDevices.clear();
    m_TreeDevices.clear();
    DeviceData* device = nullptr;
    while (VESTREL_EnumerateDevices(&device) == 0 && device) {
        std::uint32_t handle = 0;
        std::uint32_t family = 0;
        if (VESTREL_GetMQ2HandleFromDevice(device, &handle) == 0 && MQ2_GetDeviceInfo(handle, 11, &family) == 0)
            m_TreeDevices.push_back(handle);
        else
            m_GraphicsDevices.push_back(device);
    }
    std::uint32_t dies = 0;
    if (MQ2_DEVICE_GetCount(MQJ_DEVICE_TYPE_DIE, &dies) == 0) {
        for (std::uint32_t index = 0; index < dies; ++index) {
            std::uint32_t handle = 0;
            std::uint32_t family = 0;
            if (MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE_DIE, index, &handle) != 0 ||
                MQ2_GetDeviceInfo(handle, 13, &family) != 0)
                continue;
            if (isTreeCpuFamily(family))
                m_TreeDevices.push_back(handle);
        }
    }
    m_bSupported = !m_GraphicsDevices.empty() || !m_TreeDevices.empty();
}

bool CGPUClockWidget::IsSupported()
{
    if (!m_bSupported)
        BuildDeviceLists();
    return m_bSupported;
}

void CGPUClockWidget::ListConsoleDevices()
{
    m_GraphicsDevices.clear();
    DeviceData* device = nullptr;
    while (VESTREL_EnumerateDevices(&device) == 0 && device)
        m_GraphicsDevices.push_back(device);
}

// ---- first show and teardown -----------------------------------------------------------------------------

void CGPUClockWidget::InitializeGUI()
{
    BuildDeviceLists();
    if (!m_bSupported) {
        hvx::app::ShowWarning(this, tr("GPU Clock"), tr("Cannot find supported device"));
        return;
    }
    for (DeviceHandle device : m_GraphicsDevices) {
        char text[255] = {};
        if (VESTREL_GetDeviceIDString(device, text, sizeof text) != 0)
            text[0] = '\0';
        text[sizeof text - 1] = '\0';
        m_bFillingDeviceList = true;
        ui->comboBoxDeviceSelect->addItem(QString::fromLatin1(text));
        m_bFillingDeviceList = false;
    }
    for (std::uint32_t handle : m_TreeDevices) {
        char text[255] = {};
        if (MQ2_GetDeviceIDString(handle, text, sizeof text) != 0)
            text[0] = '\0';
        text[sizeof text - 1] = '\0';
        m_bFillingDeviceList = true;
        ui->comboBoxDeviceSelect->addItem(QString::fromLatin1(text));
        m_bFillingDeviceList = false;
    }
    m_bFillingDeviceList = true;
    ui->comboBoxDeviceSelect->setCurrentIndex(0);
    m_bFillingDeviceList = false;
    SelectDevice(0);
    ui->checkBoxSameClockSettingsForAll->setEnabled(m_GraphicsDevices.size() != 1);
    m_pUpdateTimer->setInterval(1000);
    m_pUpdateTimer->start();
}

void CGPUClockWidget::DeinitializeGUI()
{
    // Nothing may call the library once the page is stopped.
    m_pUpdateTimer->stop();
    m_pProfileTimer->stop();
    if (m_bDeepSleepProfiling) {
        m_bDeepSleepProfiling = false;
        ui->startSOCClkDSProfilePushButton->setText(tr("Start DS Profiling"));
        ui->SOCClkDSProfGroupBox->setEnabled(true);
    }
    m_bFillingDeviceList = true;
    ui->comboBoxDeviceSelect->clear();
    m_bFillingDeviceList = false;
}

// ---- clock tab pages -------------------------------------------------------------------------------------

void CGPUClockWidget::EnableClockPage(int index, const char* name, bool enable)
{
    const QString title = tr("MM Clocks");
    const QString pageName = QString::fromLatin1(name);
    const auto state = m_TabEnabled.find(index);
    if (state == m_TabEnabled.end()) {
        hvx::app::ShowWarning(this, title,
                              tr("Internal error. Cannot determine if page \"%1\" is enabled. \nThis page will not be "
                                 "available.")
                                  .arg(pageName));
        return;
    }
    const auto page = m_TabPages.find(index);
    if (page == m_TabPages.end()) {
        hvx::app::ShowWarning(
            this, title, tr("Internal error. Cannot enable page \"%1\". \nThis page will not be available.").arg(pageName));
        return;
    }
    if (enable && !state->second) {
        if (page->second)
            ui->tabWidgetMMClocks->insertTab(index, page->second, pageName);
        else
            hvx::app::ShowWarning(
                this, title,
                tr("Internal error. Page \"%1\" not available to show.\nThis page will not be available.").arg(pageName));
        state->second = true;
    } else if (!enable && state->second) {
        if (page->second) {
            const int position = ui->tabWidgetMMClocks->indexOf(page->second);
            if (position >= 0)
                ui->tabWidgetMMClocks->removeTab(position);
        }
        state->second = false;
    }
}

std::uint32_t CGPUClockWidget::UpdateDomainPage(int index, const char* name, std::uint32_t domain,
                                                QPushButton* setButton, void (CGPUClockWidget::*reader)())
{
    std::uint32_t capability = 0;
    const bool present = VESTREL_CLOCK_QueryClock(SelectedGraphicsDevice(), domain, &capability) == 0 &&
                         (capability & 0x2) != 0;
    EnableClockPage(index, name, present);
    if (!present)
        return 0;
    setButton->setEnabled(false);
    (this->*reader)();
    return capability;
}

void CGPUClockWidget::UpdateSOCClockPage()
{
    const std::uint32_t capability =
        UpdateDomainPage(0, "SOC Clock", 19, ui->pushButtonSetSOCCLK, &CGPUClockWidget::UpdateCurrentSOCCLK);
    if (!(capability & 0x2))
        return;
    const bool deepSleep = (capability & 0x4000000) != 0;
    ui->SOCClkDSProfGroupBox->setVisible(deepSleep);
    ui->startSOCClkDSProfilePushButton->setVisible(deepSleep);
    ui->socclkDeepSleepCheckBox->setToolTip(QString());
}

void CGPUClockWidget::UpdateJOQPllPage()
{
    DeviceHandle device = SelectedGraphicsDevice();
    std::uint32_t capability = 0;
    if (VESTREL_CLOCK_QueryClock(device, 4, &capability) == 0)
        m_bJoqPllQueried = (capability & 0x3) == 0x3;
    if (m_bJoqPllQueried) {
        EnableClockPage(1, "JOQ PLL Clock", true);
        ui->pushButtonSetJOQClocks->setEnabled(false);
        ShowUPLLSpreadSpectrum(false);
        ui->labelMAXVCO->hide();
        ui->spinBoxMaxVCO->hide();
        ui->labelVCO->hide();
        ui->groupBoxPreferential->hide();
        UpdateJOQClocksFromClockDomains();
        return;
    }
    const std::int32_t status = VESTREL_JOQ_UpdateUPLL(device, 0);
    if (status == 1) {
        EnableClockPage(1, "JOQ PLL Clock", false);
    } else if (status == 0) {
        EnableClockPage(1, "JOQ PLL Clock", true);
        ui->pushButtonSetJOQClocks->setEnabled(false);
        std::uint32_t state = 0;
        ShowUPLLSpreadSpectrum(VESTREL_JOQ_GetUPLLSpreadSpectrumStatus(device, &state) == 0 && state != 4);
        UpdateJOQClocks();
        UpdateUPLLSpreadSpectrum();
    }
}

void CGPUClockWidget::UpdateJEZPllPage()
{
    DeviceHandle device = SelectedGraphicsDevice();
    if (VESTREL_JEZ_UpdateJEZPLL(device, 0) != 0) {
        EnableClockPage(2, "JEZ PLL Clock", false);
        return;
    }
    EnableClockPage(2, "JEZ PLL Clock", true);
    ui->pushButtonSetJEZClocks->setEnabled(false);
    std::uint32_t state = 0;
    ShowJEZPLLSpreadSpectrum(VESTREL_JEZ_GetJEZPLLSpreadSpectrumStatus(device, &state) == 0 && state != 4);
    UpdateJEZClocks();
    UpdateJEZPLLSpreadSpectrum();
}

void CGPUClockWidget::UpdateECLKPage()
{
    UpdateDomainPage(3, "JEZ Clock", 6, ui->pushButtonSetECLK, &CGPUClockWidget::UpdateCurrentECLK);
}

void CGPUClockWidget::UpdateACLKPage()
{
    UpdateDomainPage(4, "ACP Clock", 7, ui->pushButtonSetACLK, &CGPUClockWidget::UpdateCurrentACLK);
}

void CGPUClockWidget::UpdateSAMCLKPage()
{
    UpdateDomainPage(5, "SAMU Clock", 8, ui->pushButtonSetSAMCLK, &CGPUClockWidget::UpdateCurrentSAMCLK);
}

void CGPUClockWidget::UpdateOSKCLKPage()
{
    UpdateDomainPage(6, "OSK Clock", 16, ui->pushButtonSetOSKCLK, &CGPUClockWidget::UpdateCurrentOSKCLK);
}

void CGPUClockWidget::UpdateSMNCLKPage()
{
    UpdateDomainPage(7, "SMN Clock", 17, ui->pushButtonSetSMNCLK, &CGPUClockWidget::UpdateCurrentSMNCLK);
}

void CGPUClockWidget::UpdateSMCCLKPage()
{
    UpdateDomainPage(8, "SMC Clock", 18, ui->pushButtonSetSMCCLK, &CGPUClockWidget::UpdateCurrentSMCCLK);
}

void CGPUClockWidget::UpdateDCEFCLKPage()
{
    UpdateDomainPage(9, "DCEF Clock", 23, ui->pushButtonSetDCEFCLK, &CGPUClockWidget::UpdateCurrentDCEFCLK);
}

void CGPUClockWidget::UpdateDISPCLKPage()
{
    UpdateDomainPage(10, "Display Clock", 9, ui->pushButtonSetDISPCLK, &CGPUClockWidget::UpdateCurrentDISPCLK);
}

void CGPUClockWidget::UpdateISPCLKPage()
{
    UpdateDomainPage(11, "ISP Clock", 24, ui->pushButtonSetISPCLK, &CGPUClockWidget::UpdateCurrentISPCLK);
}

void CGPUClockWidget::UpdateSFHCLKPage()
{
    UpdateDomainPage(12, "SFH Clock", 25, ui->pushButtonSetSFHCLK, &CGPUClockWidget::UpdateCurrentSFHCLK);
}

void CGPUClockWidget::UpdateLCLKPage()
{
    UpdateDomainPage(13, "LCLK", 2, ui->pushButtonSetLCLK, &CGPUClockWidget::UpdateCurrentLCLK);
}

void CGPUClockWidget::UpdateFCLKPage()
{
    UpdateDomainPage(14, "FCLK", 22, ui->pushButtonSetFCLK, &CGPUClockWidget::UpdateCurrentFCLK);
}

void CGPUClockWidget::UpdateSHUBCLKPage()
{
    UpdateDomainPage(15, "SHUBCLK", 20, ui->pushButtonSetSHUBCLK, &CGPUClockWidget::UpdateCurrentSHUBCLK);
}

void CGPUClockWidget::UpdateDPPCLKPage()
{
    UpdateDomainPage(16, "DPPCLK", 27, ui->pushButtonSetDPPCLK, &CGPUClockWidget::UpdateCurrentDPPCLK);
}

// ---- selection and update cycle --------------------------------------------------------------------------

DeviceHandle CGPUClockWidget::SelectedGraphicsDevice() const
{
    if (m_nCurrentDevice < 0 || static_cast<std::size_t>(m_nCurrentDevice) >= m_GraphicsDevices.size())
        return nullptr;
    return m_GraphicsDevices[static_cast<std::size_t>(m_nCurrentDevice)];
}

std::uint32_t CGPUClockWidget::GetSelectedMQ2Handle()
{
    if (m_nCurrentDevice < 0)
        return 0;
    const std::size_t index = static_cast<std::size_t>(m_nCurrentDevice);
    if (index < m_GraphicsDevices.size()) {
        std::uint32_t handle = 0;
        if (VESTREL_GetMQ2HandleFromDevice(m_GraphicsDevices[index], &handle) != 0)
            return 0;
        return handle;
    }
    const std::size_t tree = index - m_GraphicsDevices.size();
    return tree < m_TreeDevices.size() ? m_TreeDevices[tree] : 0;
}

void CGPUClockWidget::on_comboBoxDeviceSelect_currentIndexChanged(int index)
{
    if (m_bFillingDeviceList)
        return;
    if (index < 0 || static_cast<std::size_t>(index) >= m_GraphicsDevices.size() + m_TreeDevices.size())
        return;
    SelectDevice(index);
}

void CGPUClockWidget::SelectDevice(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_GraphicsDevices.size() + m_TreeDevices.size())
        return;
    if (index == m_nCurrentDevice && !m_Console.m_bLcLog)
        return;
    m_nCurrentDevice = index;
    if (static_cast<std::size_t>(index) < m_GraphicsDevices.size()) {
        m_bTreeDeviceSelected = false;
        ui->selectClocksLabel->hide();
        ui->clockComboBoxList->hide();
        ui->selectViewLabel->hide();
        ui->viewComboBoxList->hide();
        ui->pushButtonRestoreDefaultTreeClocks->hide();
        ui->checkBoxClocksAutoRefresh->setChecked(true);
        ui->ClockStackedWidget->setCurrentIndex(0);
        // Nothing of the previous device may stay: a readout whose status call fails keeps its label.
        for (QLabel* label : {ui->labelEngineCurrentClock, ui->labelMemoryCurrentClock, ui->labelCurrentSOCCLK,
                              ui->labelCurrentECLK, ui->labelCurrentACLK, ui->labelCurrentSAMCLK, ui->labelCurrentOSKCLK,
                              ui->labelCurrentSMNCLK, ui->labelCurrentSMCCLK, ui->labelCurrentDCEFCLK,
                              ui->labelCurrentDISPCLK, ui->labelCurrentISPCLK, ui->labelCurrentSFHCLK,
                              ui->labelCurrentLCLK, ui->labelCurrentFCLK, ui->labelCurrentSHUBCLK,
                              ui->labelCurrentDPPCLK})
            label->setText(QStringLiteral("-"));
        UpdateEngineMemoryControls();
        UpdateSOCClockPage();
        UpdateJOQPllPage();
        UpdateJEZPllPage();
        UpdateECLKPage();
        UpdateACLKPage();
        UpdateSAMCLKPage();
        UpdateOSKCLKPage();
        UpdateSMNCLKPage();
        UpdateSMCCLKPage();
        UpdateDCEFCLKPage();
        UpdateDISPCLKPage();
        UpdateISPCLKPage();
        UpdateSFHCLKPage();
        UpdateLCLKPage();
        UpdateFCLKPage();
        UpdateSHUBCLKPage();
        UpdateDPPCLKPage();
        FillPllList();
    } else {
        m_bTreeDeviceSelected = true;
        ui->ClockStackedWidget->setCurrentIndex(1);
        BuildClockTree();
    }
    UpdateCKSControls();
    SetupClockCounters();
    SetupLatencyCounters();
}

void CGPUClockWidget::TimerUpdate()
{
    if (!m_bSupported)
        return;
    if (ui->checkBoxClocksAutoRefresh->isChecked())
        RefreshClocks();
    if (!m_bTreeDeviceSelected && m_bCounterAutoRefresh)
        RefreshClockCounters();
    if (ui->checkBoxLCAutoRefresh->isChecked())
        UpdateLatencyCounters();
}
