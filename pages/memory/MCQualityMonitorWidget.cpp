// The "MC Quality Check Monitor" page.
#include "memory/MCQualityMonitorWidget.h"

#include "ui_MCQualityMonitorWidget.h"

#include <QStandardItemModel>
#include <QTimer>

#include <cstdio>
#include <ctime>

#include "Dialogs.h"
#include "api/Vestrel.h"
#include "api/VestrelEDC.h"
#include "api/VestrelMC.h"
#include "platform/Platform.h"

namespace {

const char* const kPageName = "MC Quality Check Monitor";
const char* const kRates[] = {"100", "50", "20", "10", "5", "2", "1", "0.5", "0.2", "0.1", "0.05"};
// Channels and sub-channels beyond these are not a controller's: the tables stay bounded.
constexpr std::uint32_t kMaxChannels = 64;

std::string timeOfDay()
{
    std::uint64_t seconds = 0, microseconds = 0;
    hvx::platform::Platform::current().clock().timeOfDay(seconds, microseconds);
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03u,", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<unsigned>(microseconds / 1000));
    return text;
}

void setupView(QTreeView* view, QStandardItemModel* model, const std::vector<std::pair<QString, int>>& columns)
{
    for (std::size_t c = 0; c < columns.size(); ++c)
        model->setHeaderData(static_cast<int>(c), Qt::Horizontal, columns[c].first);
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setAlternatingRowColors(true);
    view->setWordWrap(true);
    for (std::size_t c = 0; c < columns.size(); ++c)
        view->setColumnWidth(static_cast<int>(c), columns[c].second);
}

} // namespace

CMCQualityMonitorWidget::CMCQualityMonitorWidget(QWidget* parent)
    : HVXWidget(QString::fromLatin1(kPageName), parent), m_pUi(std::make_unique<Ui::CMCQualityMonitorWidgetClass>())
{
    m_pUi->setupUi(this);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CMCQualityMonitorWidget::TimerUpdate);
    for (const char* rate : kRates)
        m_pUi->comboBoxSamplingInterval->addItem(QString::fromLatin1(rate));
    m_pUi->comboBoxSamplingInterval->setCurrentIndex(6);
    m_pTraining = new QStandardItemModel(0, 3, this);
    setupView(m_pUi->treeViewTrainTimes, m_pTraining,
              {{"MC Channel", 80}, {"Total Train Times", 80}, {"Total Retrain Times", 80}});
    m_pFailures = new QStandardItemModel(0, 5, this);
    setupView(m_pUi->treeViewTrainFailures, m_pFailures,
              {{"MC Tile", 80}, {"Total Failures", 80}, {"DATA failure bits", 100}, {"EDC failure bit", 80},
               {"DBI failure bit", 80}});
    m_logPath = m_pUi->labelLogFileName->text().toLocal8Bit().toStdString();
}

CMCQualityMonitorWidget::~CMCQualityMonitorWidget()
{
    m_pTimer->stop();
    if (m_log.is_open())
        m_log.close();
}

QString CMCQualityMonitorWidget::ValueText(int counter, std::int32_t status, std::uint32_t value)
{
    if (status != 0)
        return QStringLiteral("####");
    char text[16];
    if (counter == 2)
        std::snprintf(text, sizeof text, "0x%08x", value);
    else if (counter == 3 || counter == 4)
        std::snprintf(text, sizeof text, "0x%x", value);
    else
        std::snprintf(text, sizeof text, "%u", value);
    return QString::fromLatin1(text);
}

bool CMCQualityMonitorWidget::IsSupported()
{
    FindSupportedDevices();
    return m_bSupported;
}

void CMCQualityMonitorWidget::FindSupportedDevices()
{
    if (m_bSupported)
        return;
    m_devices.clear();
    DeviceData* device = nullptr;
    while (VESTREL_EnumerateDevices(&device) == 0 && device != nullptr) {
        std::uint32_t kind = 0, type = 255;
        if (VESTREL_GetDeviceInfo(device, 10, &kind) == 0 && kind == 2 && VESTREL_MC_GetMemoryType(device, &type) == 0 &&
            type == 5)
            m_devices.push_back(device);
    }
    m_bSupported = !m_devices.empty();
}

DeviceData* CMCQualityMonitorWidget::Selected() const
{
    return m_bSelected && m_nSelected < m_devices.size() ? m_devices[m_nSelected] : nullptr;
}

void CMCQualityMonitorWidget::InitializeGUI()
{
    FindSupportedDevices();
    if (!m_bSupported) {
        hvx::app::ShowWarning(this, QStringLiteral("MC Quality Monitor Control"),
                              QStringLiteral("Cannot find supported device"));
        return;
    }
    for (DeviceData* device : m_devices) {
        char name[256] = {};
        VESTREL_GetDeviceIDString(device, name, 255);
        m_pUi->comboBoxDeviceSelect->addItem(QString::fromLocal8Bit(name));
    }
    m_pUi->comboBoxDeviceSelect->setCurrentIndex(0);
}

void CMCQualityMonitorWidget::DeinitializeGUI()
{
    m_pTimer->stop();
    if (m_log.is_open())
        m_log.close();
}

QString CMCQualityMonitorWidget::ChannelName(bool sub, std::uint32_t index)
{
    char name[80] = {};
    const std::int32_t status = sub ? VESTREL_MC_GetSubChannelName(Selected(), index, name, sizeof name)
                                    : VESTREL_MC_GetChannelName(Selected(), index, name, sizeof name);
    name[sizeof name - 1] = '\0';
    return status == 0 ? QString::fromLocal8Bit(name) : QStringLiteral("UNKNOWN");
}

void CMCQualityMonitorWidget::on_comboBoxDeviceSelect_currentIndexChanged(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_devices.size())
        return;
    if (m_pTimer->isActive()) {
        m_pTimer->stop();
        m_pUi->pushButtonStart->setText(QStringLiteral("Start"));
        m_pUi->pushButtonReset->setEnabled(true);
    }
    m_nSelected = static_cast<std::uint32_t>(index);
    m_bSelected = true;
    DeviceData* device = Selected();
    std::uint32_t channels = 0, subChannels = 0, time = 0, period = 0;
    const bool counts = VESTREL_MC_GetChannels(device, &channels) == 0 &&
                        VESTREL_MC_GetSubChannels(device, &subChannels) == 0;
    const bool timeKnown = VESTREL_MC_GetMaxTrainigTime(device, &time, &period) == 0;
    m_bReady = counts && timeKnown;
    if (!m_bReady) {
        m_nChannels = m_nSubChannels = 0;
        RebuildTables();
        WriteLogHeader();
        for (QWidget* child : findChildren<QWidget*>())
            child->setEnabled(false);
        m_pUi->labelDeviceSelect->setEnabled(true);
        m_pUi->comboBoxDeviceSelect->setEnabled(true);
        for (QWidget* inner : m_pUi->comboBoxDeviceSelect->findChildren<QWidget*>())
            inner->setEnabled(true);
        return;
    }
    m_nChannels = channels < kMaxChannels ? channels : kMaxChannels;
    m_nSubChannels = subChannels < 2 * kMaxChannels ? subChannels : 2 * kMaxChannels;
    for (QWidget* child : findChildren<QWidget*>())
        child->setEnabled(true);
    // Values that cannot be read leave the field empty and the box unchecked.
    std::uint32_t size = 0, enable = 0;
    if (VESTREL_MC_GetQualityCheckControl(device, 1, 0, &size) == 0)
        m_pUi->lineEditQualityCheckSize->setText(QString::number(size));
    else
        m_pUi->lineEditQualityCheckSize->clear();
    const bool enabled = VESTREL_MC_GetQualityCheckControl(device, 2, 0, &enable) == 0 && enable == 1;
    m_pUi->checkBoxEnableQualityCheck->setChecked(enabled);
    std::uint32_t generation = 0, second = 0;
    if (VESTREL_Get_SMUGenerationNumber(device, &generation, &second) != 0)
        generation = 0;
    if (generation > 6) {
        m_pUi->lineEditQualityCheckSize->setEnabled(false);
        m_pUi->pushButtonQualityCheckSizeApply->setEnabled(false);
        m_pUi->checkBoxEnableQualityCheck->setEnabled(false);
    }
    RebuildTables();
    WriteLogHeader();
    TimerUpdate();
}

void CMCQualityMonitorWidget::RebuildTables()
{
    m_pTraining->removeRows(0, m_pTraining->rowCount());
    m_pFailures->removeRows(0, m_pFailures->rowCount());
    for (std::uint32_t c = 0; c < m_nChannels; ++c) {
        m_pTraining->insertRow(static_cast<int>(c));
        m_pTraining->setData(m_pTraining->index(static_cast<int>(c), 0), ChannelName(false, c), Qt::EditRole);
    }
    for (std::uint32_t s = 0; s < m_nSubChannels; ++s) {
        m_pFailures->insertRow(static_cast<int>(s));
        m_pFailures->setData(m_pFailures->index(static_cast<int>(s), 0), ChannelName(true, s), Qt::EditRole);
    }
}

void CMCQualityMonitorWidget::WriteLogHeader()
{
    if (!m_bSaving)
        return;
    char name[256] = {};
    if (Selected())
        VESTREL_GetDeviceIDString(Selected(), name, 255);
    std::string columns = "TimeStamp,";
    for (std::uint32_t c = 0; c < m_nChannels; ++c) {
        const std::string channel = ChannelName(false, c).toLocal8Bit().toStdString();
        columns += "Total number of times MC has trained - ";
        columns += channel;
        columns += ",Total number of times MC has retrained - ";
        columns += channel;
        columns += ',';
    }
    static const char* const kCounters[] = {"Quality check failure count - ", "Quality check failure bits for DATA - ",
                                            "Quality check failure bits for EDC - ",
                                            "Quality check failure bits for DBI - "};
    for (std::uint32_t s = 0; s < m_nSubChannels; ++s) {
        const std::string sub = ChannelName(true, s).toLocal8Bit().toStdString();
        for (const char* counter : kCounters) {
            columns += counter;
            columns += sub;
            columns += ',';
        }
    }
    m_log << "Selected Device : " << name << '\n' << columns << '\n';
    m_log.flush();
}

void CMCQualityMonitorWidget::TimerUpdate()
{
    DeviceData* device = Selected();
    if (!m_bReady || !device)
        return;
    std::string record;
    if (m_bSaving)
        record = timeOfDay();
    for (std::uint32_t c = 0; c < m_nChannels; ++c) {
        for (std::uint32_t type = 1; type <= 2; ++type) {
            std::uint32_t value = 0;
            const std::int32_t status = VESTREL_MC_GetTrainingCount(device, c, type, &value);
            const QString text = ValueText(1, status, value);
            m_pTraining->setData(m_pTraining->index(static_cast<int>(c), static_cast<int>(type)), text, Qt::EditRole);
            record += text.toStdString();
            record += ',';
        }
    }
    for (std::uint32_t s = 0; s < m_nSubChannels; ++s) {
        for (int counter = 1; counter <= 4; ++counter) {
            std::uint32_t value = 0;
            const std::int32_t status =
                VESTREL_MC_GetQualityCheckCounter(device, s, static_cast<std::uint32_t>(counter), &value);
            const QString text = ValueText(counter, status, value);
            m_pFailures->setData(m_pFailures->index(static_cast<int>(s), counter), text, Qt::EditRole);
            record += text.toStdString();
            record += ',';
        }
    }
    if (m_bSaving) {
        m_log << record << '\n';
        m_log.flush();
    }
}

void CMCQualityMonitorWidget::on_pushButtonStart_clicked()
{
    if (m_pTimer->isActive()) {
        m_pTimer->stop();
        m_pUi->pushButtonStart->setText(QStringLiteral("Start"));
        m_pUi->pushButtonReset->setEnabled(true);
        return;
    }
    TimerUpdate();
    m_pTimer->setInterval(m_nPeriod);
    m_pTimer->start();
    m_pUi->pushButtonStart->setText(QStringLiteral("Stop"));
    m_pUi->pushButtonReset->setEnabled(false);
}

void CMCQualityMonitorWidget::on_comboBoxSamplingInterval_currentIndexChanged(const QString& text)
{
    bool ok = false;
    const double rate = text.toDouble(&ok);
    if (!ok || rate <= 0.0)
        return;
    m_nPeriod = static_cast<int>(1000.0 / rate);
    if (m_pTimer->isActive()) {
        m_pTimer->stop();
        m_pTimer->setInterval(m_nPeriod);
        m_pTimer->start();
    }
}

void CMCQualityMonitorWidget::on_pushButtonRefresh_clicked()
{
    TimerUpdate();
}

void CMCQualityMonitorWidget::on_pushButtonReset_clicked()
{
    DeviceData* device = Selected();
    if (!m_bReady || !device)
        return;
    for (std::uint32_t c = 0; c < m_nChannels; ++c) {
        VESTREL_MC_ResetTrainingCount(device, c, 1);
        VESTREL_MC_ResetTrainingCount(device, c, 2);
    }
    for (std::uint32_t s = 0; s < m_nSubChannels; ++s)
        for (std::uint32_t counter = 1; counter <= 4; ++counter)
            VESTREL_MC_ResetQualityCheckCounter(device, s, counter);
    TimerUpdate();
}

void CMCQualityMonitorWidget::on_checkBoxSaveSamples_toggled(bool checked)
{
    if (m_bSaving && !checked) {
        m_bSaving = false;
        return;
    }
    if (m_bSaving || !checked)
        return;
    if (m_log.is_open()) {
        m_bSaving = true;
        return;
    }
    if (m_logPath.empty())
        return;
    m_log.open(m_logPath, std::ios::out | std::ios::trunc);
    if (!m_log.is_open())
        return;
    m_bSaving = true;
    WriteLogHeader();
}

void CMCQualityMonitorWidget::on_pushButtonLogFile_clicked()
{
    const QString path = hvx::app::ChooseSaveFileName(this, QStringLiteral("MC Quality Monitor Log File"),
                                                      QString::fromLocal8Bit(m_logPath.c_str()),
                                                      QStringLiteral(".CSV Files (*.csv)"));
    // A cancelled dialog keeps the previous path.
    if (path.isEmpty())
        return;
    m_logPath = path.toLocal8Bit().toStdString();
    m_pUi->labelLogFileName->setText(path.mid(path.lastIndexOf('/') + 1));
}

void CMCQualityMonitorWidget::on_pushButtonQualityCheckSizeApply_clicked()
{
    DeviceData* device = Selected();
    if (!device)
        return;
    bool ok = false;
    const int parsed = m_pUi->lineEditQualityCheckSize->text().toInt(&ok, 10);
    const std::uint32_t size = ok ? static_cast<std::uint32_t>(parsed) : 0;
    for (std::uint32_t c = 0; c < m_nChannels; ++c)
        VESTREL_MC_SetQualityCheckControl(device, 1, c, size);
    std::uint32_t value = 0;
    bool read = false;
    for (std::uint32_t c = 0; c < m_nChannels; ++c)
        read = VESTREL_MC_GetQualityCheckControl(device, 1, c, &value) == 0;
    if (read)
        m_pUi->lineEditQualityCheckSize->setText(QString::number(value));
}

void CMCQualityMonitorWidget::on_checkBoxEnableQualityCheck_clicked(bool checked)
{
    DeviceData* device = Selected();
    if (!device)
        return;
    for (std::uint32_t c = 0; c < m_nChannels; ++c)
        VESTREL_MC_SetQualityCheckControl(device, 2, c, checked ? 1 : 0);
}
