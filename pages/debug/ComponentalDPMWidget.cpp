// The per-component DPM page: construction, device list and device check, component records, the table
// and its refresh.
#include "ComponentalDPMWidget.h"

#include "Dialogs.h"
#include "RemoteChannels.h"
#include "ui_ComponentalDPMWidget.h"

#include <QBrush>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTimer>

#include <cstring>

namespace {

const char* const kIdleStyle =
    "color: black; background-color: white; selection-color: black; selection-background-color: lightGray;";
constexpr int kRefreshMs = 750;

struct CatalogueEntry {
    int id;
    const char* displayName;
    bool voltageRail;
};

// The components in probing order; SCLK (2) stands in for GFX Clk (9) on devices without it.
const CatalogueEntry kCatalogue[] = {
    {90, " VDDC ", true},           {91, " VDDGFX ", true},        {9, " GFX Clk ", false},
    {2, " SCLK ", false},           {10, " SOC Clk ", false},      {3, " MCLK ", false},
    {4, " PCIE Gen\nSpeed ", false}, {5, " JOQ\nV/D Clock ", false}, {6, " JEZ\nECLK ", false},
    {12, " JIR\nVCLK ", false},     {17, " JIR1\nVCLK1 ", false},  {7, " ACP\nACLK ", false},
    {1, " LCLK ", false},           {14, " FCLK ", false},         {15, " DCEFCLK ", false},
    {16, " DISPCLK ", false},       {8, " SAMU ", false},          {13, " ISP ", false},
    {11, " OSK ", false},           {93, "SHADOW UCLK", false},
};

std::uint32_t dpmStatus(DeviceHandle device, int componentId, int query)
{
    std::uint32_t value = 0;
    VESTREL_CLOCK_GetDPMStatus(device, componentId, query, &value);
    return value;
}

} // namespace

CComponentalDPMWidget::CComponentalDPMWidget(QWidget* parent, quint16 stopPort)
    : HVXWidget(QStringLiteral("Componental DPM"), parent), ui(new Ui::CComponentalDPMWidgetClass),
      m_nStopPort(stopPort)
{
    RegisterCustomViewElement();
    ui->setupUi(this);
    m_pModel = new QStandardItemModel(this);
    ui->tableView_DPMStates->setModel(m_pModel);
    ui->tableView_DPMStates->setItemDelegate(new DPMDelegate(this, this));
    ConnectItemChanged();
    m_pRefreshTimer = new QTimer(this);
    connect(m_pRefreshTimer, &QTimer::timeout, this, &CComponentalDPMWidget::AutoRefresh);
    m_pDefaultBrush = std::make_unique<QBrush>(QStandardItem().background());
    m_pStepTimer = new QTimer(this);
    connect(m_pStepTimer, &QTimer::timeout, this, &CComponentalDPMWidget::GotoNextStep);
    ui->plainTextEdit_Script->setStyleSheet(QString::fromLatin1(kIdleStyle));
}

CComponentalDPMWidget::~CComponentalDPMWidget()
{
    m_pRefreshTimer->stop();
    if (m_bTestRunning)
        StopTest();
    m_pStepTimer->stop();
    DisconnectItemChanged();
    delete ui;
}

bool CComponentalDPMWidget::IsSupported()
{
    BuildDeviceList();
    return m_bDevicesFound;
}

DeviceHandle CComponentalDPMWidget::CurrentDevice() const
{
    if (m_nCurrentDevice < 0 || m_nCurrentDevice >= static_cast<int>(m_Devices.size()))
        return nullptr;
    return m_Devices[static_cast<std::size_t>(m_nCurrentDevice)];
}

void CComponentalDPMWidget::BuildDeviceList()
{
    if (m_bDevicesFound)
        return;
    DeviceHandle device = nullptr;
    while (VESTREL_EnumerateDevices(&device) == 0 && device) {
        if (dpmStatus(device, 9, 5) != 0 || dpmStatus(device, 2, 5) != 0)
            m_Devices.push_back(device);
    }
    m_bDevicesFound = !m_Devices.empty();
}

bool CComponentalDPMWidget::DeviceUsable(DeviceHandle device)
{
    std::uint32_t state = 0;
    return VESTREL_PP_QueryGavrelSupport(device, 4) != 0 && VESTREL_DEVICE_GetStatus(device, 26, &state) == 0 &&
           state != 0;
}

void CComponentalDPMWidget::SetWorkingWidgetsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->tableView_DPMStates, ui->plainTextEdit_Script, ui->checkBox_Logging, ui->label_ScriptName,
             ui->pushButton_OpenScript, ui->groupBox_TestMode, ui->pushButton_Save, ui->pushButton_Load,
             ui->pushButton_Start, ui->pushButton_Step})
        w->setEnabled(enabled);
}

bool CComponentalDPMWidget::IsComponentPresent(int componentId) const
{
    for (int i = 0; i < m_nComponentCount; ++i)
        if (m_Components[i].componentId == componentId)
            return true;
    return false;
}

void CComponentalDPMWidget::BuildComponentList(bool reset)
{
    m_nComponentCount = 0;
    DeviceHandle device = CurrentDevice();
    if (device) {
        bool gfxListed = false;
        for (const CatalogueEntry& entry : kCatalogue) {
            if (entry.id == 2 && gfxListed)
                continue;
            std::uint32_t levels = 0;
            VESTREL_CLOCK_GetDPMStatus(device, entry.id, 5, &levels);
            if (entry.id == 9)
                gfxListed = levels != 0;
            if (levels == 0)
                continue;
            if (entry.id == 17) {
                std::uint32_t count = 0;
                VESTREL_CLOCK_GetJIRInstCount(device, 5, &count);
                if (count <= 1)
                    continue;
            }
            DPMComponent& c = m_Components[m_nComponentCount++];
            c.componentId = entry.id;
            c.displayName = QString::fromLatin1(entry.displayName);
            if (entry.id == 90) {
                std::uint32_t capability = 0;
                const bool nb = VESTREL_VCTF_QueryVoltageCap(device, 4, 0, &capability) == 0 && (capability & 1);
                c.displayName = QString::fromLatin1(nb ? " VDDNB " : " VDDC ");
            }
            c.levelCount = levels;
            c.isVoltageRail = entry.voltageRail;
            c.levelTexts.clear();
            c.levelEnabled.clear();
        }
    }
    for (int i = 0; i < m_nComponentCount; ++i) {
        DPMComponent& c = m_Components[i];
        for (std::uint32_t level = 0; level < c.levelCount; ++level) {
            // Each query starts from empty answers, so a failed one gives an empty text, never the last.
            char text[256];
            std::memset(text, 0, sizeof text);
            std::uint32_t value = 0;
            VESTREL_CLOCK_GetDPMStateInfo(device, c.componentId, 6, level, text, sizeof text, &value);
            text[sizeof text - 1] = '\0';
            c.levelTexts << QString::fromLatin1(text);
            std::uint8_t flag = 0;
            VESTREL_CLOCK_GetDPMStateStatus(device, c.componentId, 7, level, &flag);
            c.levelEnabled.push_back(flag != 0);
        }
        c.currentLevel = static_cast<std::int32_t>(dpmStatus(device, c.componentId, 2));
        c.dpmEnabled = dpmStatus(device, c.componentId, 1) == 2;
        c.levelMaskEditable = dpmStatus(device, c.componentId, 8) != 0;
        c.forceSupported = dpmStatus(device, c.componentId, 9) != 0;
        c.forced = dpmStatus(device, c.componentId, 10) != 0;
        if (reset) {
            c.sweepBase = 30;
            c.sweepRange = 0;
            c.sweepEnabled = false;
        }
    }
    m_nMaxLevelCount = 0;
    for (int i = 0; i < m_nComponentCount; ++i)
        if (m_Components[i].levelCount > m_nMaxLevelCount)
            m_nMaxLevelCount = m_Components[i].levelCount;
}

void CComponentalDPMWidget::ForceDPMLevel(int componentId, int level)
{
    DeviceHandle device = CurrentDevice();
    if (level < 0) {
        if (VESTREL_PP_UnForceDPMState(device, componentId) != 0)
            hvx::app::ShowCritical(nullptr, QStringLiteral("Halvex"), QStringLiteral("Unable to unforce dpm state"));
    } else if (VESTREL_PP_ForceDPMState(device, componentId, static_cast<std::uint32_t>(level)) != 0) {
        hvx::app::ShowCritical(nullptr, QStringLiteral("Halvex"), QStringLiteral("Unable to force dpm state"));
    }
}

void CComponentalDPMWidget::ChangeDPMStatus(int componentId, bool enable)
{
    if (VESTREL_CLOCK_SetDPMControl(CurrentDevice(), componentId, 1, enable ? 2 : 0) != 0)
        hvx::app::ShowCritical(nullptr, QStringLiteral("Halvex"), QStringLiteral("Unable to change dpm status"));
}

namespace {

QStandardItem* intervalCell(std::int32_t* field, int componentId)
{
    CustomViewElement element;
    element.kind = kIntervalCell;
    element.value = *field;
    element.target = field;
    element.componentId = componentId;
    auto* item = new QStandardItem(QStringLiteral("%1 msec").arg(*field));
    item->setEditable(true);
    item->setData(QVariant::fromValue(element), Qt::UserRole);
    return item;
}

QStandardItem* choiceCell(DPMComponent& c, int kind)
{
    CustomViewElement element;
    element.kind = kind;
    element.componentId = c.componentId;
    element.target = &c.dpmEnabled;
    if (kind == kDpmStatusCell) {
        element.items = QStringList{QStringLiteral("Enabled"), QStringLiteral("Disabled")};
        element.currentIndex = c.dpmEnabled ? 0 : 1;
    } else {
        element.items = QStringList{QStringLiteral("Unforced")} + c.levelTexts;
        element.secondTarget = &c.currentLevel;
        element.currentIndex =
            c.forced && static_cast<std::uint32_t>(c.currentLevel) < c.levelCount ? c.currentLevel + 1 : 0;
    }
    auto* item = new QStandardItem(element.items.value(element.currentIndex));
    item->setEditable(true);
    item->setData(QVariant::fromValue(element), Qt::UserRole);
    return item;
}

} // namespace

void CComponentalDPMWidget::BuildTable()
{
    m_pModel->removeRows(0, m_pModel->rowCount());
    m_pModel->setColumnCount(m_nComponentCount);
    const int M = static_cast<int>(m_nMaxLevelCount);
    if (M == 0) {
        m_pModel->setVerticalHeaderLabels(QStringList());
        return;
    }
    QStringList labels;
    for (int l = 0; l < M; ++l)
        labels << QStringLiteral("DPM Level %1").arg(l);
    labels << QStringLiteral("Sweep Interval Base") << QStringLiteral("Sweep Interval Range")
           << QStringLiteral("Enable DPM sweep") << QStringLiteral("DPM Status") << QStringLiteral("Force to DPM Level");
    m_pModel->setRowCount(M + 5);
    m_pModel->setVerticalHeaderLabels(labels);
    ui->tableView_DPMStates->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    const bool random = ui->radioButton_Random->isChecked();
    for (int col = 0; col < m_nComponentCount; ++col) {
        DPMComponent& c = m_Components[col];
        m_pModel->setHeaderData(col, Qt::Horizontal, c.displayName, Qt::EditRole);
        for (std::uint32_t l = 0; l < c.levelCount; ++l) {
            auto* item = new QStandardItem(c.levelTexts.value(static_cast<int>(l)));
            item->setEditable(false);
            if (!c.isVoltageRail) {
                const bool enabled = l < c.levelEnabled.size() && c.levelEnabled[l];
                item->setCheckable(true);
                item->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
                item->setForeground(QBrush(enabled ? Qt::black : Qt::darkRed));
                item->setEnabled(c.levelMaskEditable);
            }
            if (static_cast<std::uint32_t>(c.currentLevel) == l)
                item->setBackground(QBrush(Qt::green));
            m_pModel->setItem(static_cast<int>(l), col, item);
        }
        if (c.isVoltageRail)
            continue;
        QStandardItem* base = intervalCell(&c.sweepBase, c.componentId);
        base->setEnabled(c.dpmEnabled && c.sweepEnabled);
        m_pModel->setItem(M, col, base);
        QStandardItem* range = intervalCell(&c.sweepRange, c.componentId);
        range->setEnabled(random && c.dpmEnabled && c.sweepEnabled);
        m_pModel->setItem(M + 1, col, range);
        auto* sweep = new QStandardItem();
        sweep->setCheckable(true);
        sweep->setEditable(false);
        sweep->setCheckState(c.sweepEnabled ? Qt::Checked : Qt::Unchecked);
        sweep->setEnabled(c.dpmEnabled);
        m_pModel->setItem(M + 2, col, sweep);
        m_pModel->setItem(M + 3, col, choiceCell(c, kDpmStatusCell));
        QStandardItem* force = choiceCell(c, kForcedLevelCell);
        force->setEnabled(c.forceSupported);
        m_pModel->setItem(M + 4, col, force);
    }
    const bool nested = m_nComponentCount > 1;
    ui->radioButton_Random->setEnabled(nested || ui->radioButton_Random->isEnabled());
    ui->radioButton_Nest1->setEnabled(nested);
    ui->radioButton_Nest2->setEnabled(nested);
}

void CComponentalDPMWidget::RebuildIntervalRows(int firstSweeping)
{
    if (m_nComponentCount == 0)
        return;
    const int M = static_cast<int>(m_nMaxLevelCount);
    const bool random = ui->radioButton_Random->isChecked();
    for (int col = 0; col < m_nComponentCount; ++col) {
        DPMComponent& c = m_Components[col];
        if (c.isVoltageRail || M == 0)
            continue;
        QStandardItem* base = intervalCell(&c.sweepBase, c.componentId);
        base->setEnabled(c.dpmEnabled && c.sweepEnabled && (random || col == firstSweeping));
        m_pModel->setItem(M, col, base);
        QStandardItem* range = intervalCell(&c.sweepRange, c.componentId);
        range->setEnabled(random && c.dpmEnabled && c.sweepEnabled);
        m_pModel->setItem(M + 1, col, range);
    }
}

void CComponentalDPMWidget::RefreshCurrentLevels()
{
    DeviceHandle device = CurrentDevice();
    for (int col = 0; col < m_nComponentCount; ++col) {
        const DPMComponent& c = m_Components[col];
        for (std::uint32_t l = 0; l < c.levelCount; ++l)
            if (QStandardItem* item = m_pModel->item(static_cast<int>(l), col))
                item->setBackground(*m_pDefaultBrush);
        std::uint32_t level = 0;
        if (VESTREL_CLOCK_GetDPMStatus(device, c.componentId, 2, &level) == 0 && level < c.levelCount)
            if (QStandardItem* item = m_pModel->item(static_cast<int>(level), col))
                item->setBackground(QBrush(Qt::green));
    }
}

void CComponentalDPMWidget::ConnectItemChanged()
{
    if (!m_bItemChangedConnected)
        connect(m_pModel, &QStandardItemModel::itemChanged, this, &CComponentalDPMWidget::ViewItemChanged);
    m_bItemChangedConnected = true;
}

void CComponentalDPMWidget::DisconnectItemChanged()
{
    if (m_bItemChangedConnected)
        disconnect(m_pModel, &QStandardItemModel::itemChanged, this, &CComponentalDPMWidget::ViewItemChanged);
    m_bItemChangedConnected = false;
}

void CComponentalDPMWidget::ViewItemChanged(QStandardItem* item)
{
    if (!IsInitialized() || !item)
        return;
    const QVariant data = item->data(Qt::UserRole);
    if (data.userType() == qMetaTypeId<CustomViewElement>()) {
        CustomViewElement element = data.value<CustomViewElement>();
        if (element.changed) {
            if (element.kind == kIntervalCell)
                m_bIntervalsEdited = true;
            element.changed = false;
            item->setData(QVariant::fromValue(element), Qt::UserRole);
        }
        return;
    }
    const int col = item->column();
    const int row = item->row();
    if (col < 0 || col >= m_nComponentCount)
        return;
    DPMComponent& c = m_Components[col];
    const int M = static_cast<int>(m_nMaxLevelCount);
    const bool checked = item->checkState() == Qt::Checked;
    if (row == M + 2 && !c.isVoltageRail) {
        if (checked != c.sweepEnabled) {
            c.sweepEnabled = checked;
            ApplyTestMode(true);
        }
    } else if (row < M && !c.isVoltageRail && static_cast<std::uint32_t>(row) < c.levelEnabled.size()) {
        if (checked != c.levelEnabled[static_cast<std::size_t>(row)]) {
            VESTREL_CLOCK_SetDPMStateControl(CurrentDevice(), c.componentId, 7, static_cast<std::uint32_t>(row),
                                             checked ? 1 : 0);
            c.levelEnabled[static_cast<std::size_t>(row)] = checked;
        }
    }
}

void CComponentalDPMWidget::InitializeGUI()
{
    BuildDeviceList();
    if (m_Devices.empty()) {
        // Nothing to enable without a device.
        ui->pushButton_Enable->hide();
        return;
    }
    char text[256];
    for (std::size_t i = 0; i < m_Devices.size(); ++i) {
        std::memset(text, 0, sizeof text);
        VESTREL_GetDeviceIDString(m_Devices[i], text, 255);
        if (i == 0) {
            m_nCurrentDevice = 0;
            BuildComponentList(true);
        }
        ui->comboBox_DeviceSelect->addItem(QString::fromLatin1(text));
    }
    ui->comboBox_DeviceSelect->setCurrentIndex(m_nCurrentDevice);
    if (DeviceUsable(CurrentDevice())) {
        SetWorkingWidgetsEnabled(true);
        ui->pushButton_Enable->hide();
        m_pRefreshTimer->setInterval(0);
        m_pRefreshTimer->start();
    } else {
        SetWorkingWidgetsEnabled(false);
        ui->pushButton_Enable->show();
        m_nComponentCount = 0;
        m_nMaxLevelCount = 0;
    }
    ui->plainTextEdit_Script->setPlainText(SampleDPMScript());
}

void CComponentalDPMWidget::DeinitializeGUI()
{
    if (m_pRefreshTimer->isActive())
        m_pRefreshTimer->stop();
    if (m_bTestRunning)
        StopTest();
    if (m_pStepTimer->isActive())
        m_pStepTimer->stop();
    ui->comboBox_DeviceSelect->clear();
}

void CComponentalDPMWidget::on_comboBox_DeviceSelect_currentIndexChanged(int index)
{
    if (index != m_nCurrentDevice)
        m_nCurrentDevice = index;
    if (index < 0)
        return;
    if (DeviceUsable(CurrentDevice())) {
        SetWorkingWidgetsEnabled(true);
        ui->pushButton_Enable->hide();
        BuildComponentList(true);
        m_pRefreshTimer->setInterval(kRefreshMs);
        m_pRefreshTimer->start();
    } else {
        m_nComponentCount = 0;
        m_nMaxLevelCount = 0;
        ui->pushButton_Enable->setText(QStringLiteral("Enable Page"));
        SetWorkingWidgetsEnabled(false);
        ui->pushButton_Enable->setVisible(!m_Devices.empty());
        m_pRefreshTimer->stop();
    }
    BuildTable();
    ApplyTestMode(true);
}

void CComponentalDPMWidget::on_pushButton_Enable_released()
{
    if (ui->pushButton_Enable->text() == QLatin1String("Enable Page")) {
        ui->pushButton_Enable->setText(QStringLiteral("Disable Page"));
        SetWorkingWidgetsEnabled(true);
        m_pRefreshTimer->setInterval(0);
        m_pRefreshTimer->start();
    } else {
        ui->pushButton_Enable->setText(QStringLiteral("Enable Page"));
        SetWorkingWidgetsEnabled(false);
        m_nComponentCount = 0;
        m_nMaxLevelCount = 0;
        BuildTable();
        m_pRefreshTimer->stop();
    }
}

void CComponentalDPMWidget::AutoRefresh()
{
    if (!IsInitialized())
        return;
    m_pRefreshTimer->stop();
    // Without a selected device there is nothing to read.
    if (!CurrentDevice())
        return;
    if (m_bIntervalsEdited) {
        ApplyTestMode(false);
        m_bIntervalsEdited = false;
    }
    BuildComponentList(false);
    BuildTable();
    ApplyTestMode(false);
    if (m_nSelectedColumn >= 0 && m_nSelectedColumn < m_pModel->columnCount() && m_nSelectedRow >= 0 &&
        m_nSelectedRow < m_pModel->rowCount())
        ui->tableView_DPMStates->selectionModel()->select(m_pModel->index(m_nSelectedRow, m_nSelectedColumn),
                                                          QItemSelectionModel::Select);
    m_pRefreshTimer->setInterval(kRefreshMs);
    m_pRefreshTimer->start();
}

void CComponentalDPMWidget::on_tableView_DPMStates_clicked(const QModelIndex& index)
{
    m_nSelectedRow = index.row();
    m_nSelectedColumn = index.column();
}

void CComponentalDPMWidget::StopAutoRefresh()
{
    m_pRefreshTimer->stop();
}

void CComponentalDPMWidget::StartAutoRefresh()
{
    m_pRefreshTimer->start();
}
