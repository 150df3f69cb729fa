// The "PCIE Port Status" page: construction, the page life cycle, the refresh cycle with its log file,
// and the small slots. The port list, the register groups and the port controls live in files of their
// own (PCIEPortStatusPorts.cpp, PCIEPortStatusRegisters.cpp, PCIEPortStatusControls.cpp).
#include "PCIEPortStatusWidget.h"

#include "PCIEPortStatusTables.h"
#include "ui_PCIEPortStatusWidget.h"

#include "api/ELNDG_DeviceList.h"
#include "links/PCIELink.h"

#include <QDateTime>
#include <QStandardItemModel>
#include <QTimer>

#include <cstdio>

namespace {

struct IntervalChoice {
    const char* text;
    int ms;
};

constexpr IntervalChoice kIntervalChoices[] = {
    {"5 s", 5000},       {"4 s", 4000},       {"3 s", 3000},       {"2 s", 2000},       {"1 s", 1000},
    {"750 msec", 750},   {"500 msec", 500},   {"300 msec", 300},   {"200 msec", 200},   {"50 msec", 50},
};

} // namespace

int CPCIEPortStatusWidget::IntervalMs(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kIntervalChoices)))
        return -1;
    return kIntervalChoices[index].ms;
}

CPCIEPortStatusWidget::CPCIEPortStatusWidget(QWidget* parent, bool hideAdvanced)
    : HVXWidget(QStringLiteral("PCIE Port Status"), parent), ui(new Ui::CPCIEPortStatusWidgetClass),
      m_bHideAdvanced(hideAdvanced)
{
    ui->setupUi(this);
    m_vecLastLCState.assign(48, 0);
    ui->labelMaxWaitTime->hide();
    ui->comboBoxContinuousRunMaxWait->hide();
    ui->radioButtonOtherInLoop->hide();
    // Logging is on from the start, so the box says so.
    ui->checkBoxLogPortStatus->setChecked(m_bLogPortStatus);

    m_pStatusModel = new QStandardItemModel(0, 1, this);
    m_pStatusModel->setHorizontalHeaderLabels({QStringLiteral("PCIE Port Status Registers")});
    ui->treeViewPortStatus->setModel(m_pStatusModel);
    ui->treeViewPortStatus->header()->setDefaultAlignment(Qt::AlignHCenter);
    m_pLCStateModel = new QStandardItemModel(0, 2, this);
    m_pLCStateModel->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("LC State")});
    ui->treeViewLinkStateLog->setModel(m_pLCStateModel);
    ui->treeViewLinkStateLog->header()->setDefaultAlignment(Qt::AlignHCenter);
    ui->treeViewLinkStateLog->setRootIsDecorated(false);
    ui->treeViewLinkStateLog->setColumnWidth(0, 40);

    m_pRefreshTimer = new QTimer(this);
    connect(m_pRefreshTimer, &QTimer::timeout, this, &CPCIEPortStatusWidget::Update);

    for (const portstatus::StatusGroup& group : portstatus::kStatusGroups) {
        auto* item = new QStandardItem(QString::fromLatin1(group.label));
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        item->setEditable(false);
        for (std::size_t i = 0; i < group.count; ++i) {
            auto* bit = new QStandardItem(QString::fromLatin1(group.bits[i].name));
            bit->setCheckable(true);
            bit->setCheckState(Qt::Unchecked);
            bit->setEditable(false);
            item->appendRow(bit);
        }
        m_vecStatusGroups.push_back(item);
        m_pStatusModel->appendRow(item);
        ui->treeViewPortStatus->expand(item->index());
    }

    if (m_bHideAdvanced) {
        ui->treeViewLinkStateLog->hide();
        ui->checkBoxHidePort->hide();
    }

    m_pRunTimer = new QTimer(this);
    m_pRunTimer->setInterval(750);
    connect(m_pRunTimer, &QTimer::timeout, this, &CPCIEPortStatusWidget::TimerGUIUpdate);

    for (QComboBox* box : {ui->comboBoxContinuousRunInterval, ui->comboBoxContinuousRunMaxWait,
                           ui->comboBoxLinkDisableEnableInterval})
        for (const IntervalChoice& choice : kIntervalChoices)
            box->addItem(QString::fromLatin1(choice.text));
    ui->comboBoxContinuousRunInterval->setCurrentIndex(5);
    ui->comboBoxContinuousRunMaxWait->setCurrentIndex(0);
    ui->comboBoxLinkDisableEnableInterval->setCurrentIndex(8);
}

CPCIEPortStatusWidget::~CPCIEPortStatusWidget()
{
    // The entries' link objects and the access objects belong to the page.
    for (PortEntry& entry : m_vecPorts)
        delete entry.link;
    for (CELNDG_ResourceAccess* access : m_vecELNResources)
        delete access;
    delete ui;
}

void CPCIEPortStatusWidget::InitializeGUI()
{
    if (m_bGUIInitialized)
        return;
    Start();
    m_bGUIInitialized = true;
}

void CPCIEPortStatusWidget::DeinitializeGUI()
{
    ClearPortLists();
    m_bGUIInitialized = false;
}

void CPCIEPortStatusWidget::ClearPortLists()
{
    if (m_pRefreshTimer->isActive())
        m_pRefreshTimer->stop();
    for (PortEntry& entry : m_vecPorts) {
        delete entry.link;
        entry.link = nullptr;
    }
    for (CELNDG_ResourceAccess* access : m_vecELNResources)
        delete access;
    m_vecELNResources.clear();
    m_vecPorts.clear();
}

void CPCIEPortStatusWidget::AppendLog(const std::string& line)
{
    if (!m_bLogPortStatus)
        return;
    if (std::FILE* file = std::fopen(m_strLogFile.c_str(), "a+")) {
        std::fputs(line.c_str(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

void CPCIEPortStatusWidget::Update()
{
    const int index = ui->comboBoxPortSelect->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()))
        return;
    if (m_bLogPortStatus) {
        const QDateTime now = QDateTime::currentDateTime();
        std::string line = now.date().toString(QStringLiteral("yyyy/MM/dd ")).toStdString();
        line += now.time().toString(QStringLiteral("hh:mm:ss")).toStdString();
        line += "  ";
        line += m_vecPorts[static_cast<std::size_t>(index)].name;
        AppendLog(line);
    }
    SetPcieStatus(index);
    SetDeviceStatus(index);
    SetLinkStatus(index);
    SetSlotStatus(index);
    SetRootStatus(index);
    SetPcieCorrErrStatus(index);
    SetPcieUncorrErrStatus(index);
    SetPcieRootErrStatus(index);
    UpdateLCStateView(index);
}

void CPCIEPortStatusWidget::on_checkBoxAutoRefresh_toggled(bool checked)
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

void CPCIEPortStatusWidget::on_checkBoxLogPortStatus_clicked(bool checked)
{
    m_bLogPortStatus = checked;
}

void CPCIEPortStatusWidget::on_comboBoxContinuousRunInterval_currentIndexChanged(int index)
{
    const int ms = IntervalMs(index);
    if (ms > 0) {
        m_nRunInterval = ms;
        m_pRunTimer->setInterval(ms);
    }
}

void CPCIEPortStatusWidget::on_comboBoxContinuousRunMaxWait_currentIndexChanged(int index)
{
    const int ms = IntervalMs(index);
    if (ms > 0)
        m_nMaxWait = ms;
}

void CPCIEPortStatusWidget::on_comboBoxLinkDisableEnableInterval_currentIndexChanged(int index)
{
    const int ms = IntervalMs(index);
    if (ms > 0) {
        m_nDisableEnableInterval = ms;
        m_pRunTimer->setInterval(m_nRunInterval);
    }
}
