// The "MC Training Monitor" page.
#include "memory/MCTrainingMonitor.h"

#include "ui_MCTrainingMonitor.h"

#include <QTimer>

#include <cstdio>
#include <ctime>
#include <ostream>

#include "Dialogs.h"
#include "access/ToolLog.h"
#include "api/Vestrel.h"
#include "api/VestrelEDC.h"
#include "api/VestrelMC.h"
#include "platform/Platform.h"

namespace {

const char* const kPageName = "MC Training Monitor";
const char* const kRates[] = {"100", "50", "20", "10", "5", "2", "1", "0.5", "0.2", "0.1", "0.05"};
constexpr int kDefaultRate = 8; // "0.2"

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

} // namespace

CMCTrainingMonitor::CMCTrainingMonitor(QWidget* parent, Qt::WindowFlags flags)
    : HVXWidget(QString::fromLatin1(kPageName), parent, flags), m_pUi(std::make_unique<Ui::CMCTrainingMonitorClass>())
{
    m_pUi->setupUi(this);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CMCTrainingMonitor::TimerUpdate);
    for (const char* rate : kRates)
        m_pUi->comboBoxSamplingInterval->addItem(QString::fromLatin1(rate));
    m_pUi->comboBoxSamplingInterval->setCurrentIndex(kDefaultRate);
    m_pUi->lineEditMclkSwitchMax->setText(QStringLiteral("N/A"));
    m_pUi->lineEditXCLKPeriod->setText(QStringLiteral("N/A"));
}

CMCTrainingMonitor::~CMCTrainingMonitor()
{
    m_pTimer->stop();
    if (m_log.is_open())
        m_log.close();
}

bool CMCTrainingMonitor::IsSupported()
{
    FindSupportedDevices();
    return m_bSupported;
}

void CMCTrainingMonitor::FindSupportedDevices()
{
    if (m_bSupported)
        return;
    m_devices.clear();
    DeviceData* device = nullptr;
    while (VESTREL_EnumerateDevices(&device) == 0 && device != nullptr) {
        std::uint32_t kind = 0, type = 255;
        if (VESTREL_GetDeviceInfo(device, 10, &kind) == 0 && VESTREL_MC_GetMemoryType(device, &type) == 0 &&
            kind == 2 && type == 5)
            m_devices.push_back(device);
    }
    m_bSupported = !m_devices.empty();
}

DeviceData* CMCTrainingMonitor::Selected() const
{
    return m_bSelected && m_nSelected < m_devices.size() ? m_devices[m_nSelected] : nullptr;
}

void CMCTrainingMonitor::InitializeGUI()
{
    FindSupportedDevices();
    if (m_bSupported) {
        for (DeviceData* device : m_devices) {
            char name[256] = {};
            VESTREL_GetDeviceIDString(device, name, 255);
            m_pUi->comboBoxDeviceSelect->addItem(QString::fromLocal8Bit(name));
        }
        m_pUi->comboBoxDeviceSelect->setCurrentIndex(0);
    } else {
        hvx::app::ShowWarning(this, QStringLiteral("MC training time monitor"),
                              QStringLiteral("Cannot find supported device"));
    }
    m_bInitialised = true;
}

void CMCTrainingMonitor::DeinitializeGUI()
{
    m_pTimer->stop();
}

void CMCTrainingMonitor::StopTimer()
{
    m_pTimer->stop();
    m_pUi->pushButtonStart->setText(QStringLiteral("Start"));
    m_pUi->pushButtonRefresh->setEnabled(true);
}

void CMCTrainingMonitor::Warn(const QString& text)
{
    // A tick while a box is open (the box's event loop runs the timer) samples and logs without a second box.
    if (m_bWarningOpen)
        return;
    m_bWarningOpen = true;
    hvx::app::ShowWarning(nullptr, QStringLiteral("Warning"), text);
    m_bWarningOpen = false;
}

void CMCTrainingMonitor::on_comboBoxDeviceSelect_currentIndexChanged(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_devices.size())
        return;
    if (m_pTimer->isActive())
        StopTimer();
    m_nSelected = static_cast<std::uint32_t>(index);
    m_bSelected = true;
    m_bNewerSmu = false;
    m_bSmuActive = false;
    DeviceData* device = Selected();
    std::uint32_t generation = 0, second = 0;
    VESTREL_Get_SMUGenerationNumber(device, &generation, &second);
    std::uint32_t driver = 0;
    m_bDriverSampling = VESTREL_DEVICE_GetStatus(device, 27, &driver) == 0 && driver == 1;
    if (generation > 6) {
        m_bNewerSmu = true;
        std::uint32_t active = 0;
        m_bSmuActive = VESTREL_DPM_GetDPMMonitorStatus(device, 6, &active) == 0 && active == 1;
        m_pUi->comboBoxSamplingInterval->setCurrentIndex(kDefaultRate);
        m_pUi->label_trainingtime->setText(QStringLiteral("Mclk Training Time Max (us) :"));
    } else {
        m_pUi->label_trainingtime->setText(QStringLiteral("Mclk Training Time Max (ns) :"));
    }
    std::uint32_t time = 0, period = 0;
    m_bReadable = VESTREL_MC_GetMaxTrainigTime(device, &time, &period) == 0;
    if (!m_bReadable) {
        m_pUi->lineEditMclkSwitchMax->setText(QStringLiteral("N/A"));
        m_pUi->lineEditXCLKPeriod->setText(QStringLiteral("N/A"));
        for (QWidget* child : findChildren<QWidget*>())
            child->setEnabled(false);
        m_pUi->labelDeviceSelect->setEnabled(true);
        m_pUi->comboBoxDeviceSelect->setEnabled(true);
        for (QWidget* inner : m_pUi->comboBoxDeviceSelect->findChildren<QWidget*>())
            inner->setEnabled(true);
        return;
    }
    for (QWidget* child : findChildren<QWidget*>())
        child->setEnabled(true);
    if (m_bSmuActive)
        Update(false);
}

void CMCTrainingMonitor::on_comboBoxSamplingInterval_currentIndexChanged(const QString& text)
{
    bool ok = false;
    const double rate = text.toDouble(&ok);
    if (!ok || rate <= 0.0)
        return;
    if (m_bInitialised && m_bDriverSampling && rate > 5.0) {
        m_pUi->comboBoxSamplingInterval->setCurrentIndex(kDefaultRate);
        hvx::app::ShowWarning(nullptr, QStringLiteral("Warning"),
                              QStringLiteral("Graphics driver controls data sampling at 100ms interval, sampling "
                                             "interval you choose doesn't take effect."));
        return;
    }
    m_nPeriod = static_cast<int>(1000.0 / rate);
    if (m_pTimer->isActive()) {
        m_pTimer->stop();
        m_pTimer->setInterval(m_nPeriod);
        m_pTimer->start();
    }
}

void CMCTrainingMonitor::Update(bool warnings)
{
    DeviceData* device = Selected();
    if (!device)
        return;
    std::string line;
    if (m_bSaving)
        line = timeOfDay();
    bool failed = !m_bReadable;
    if (!failed && m_bNewerSmu) {
        if (!m_bSmuActive) {
            if (warnings)
                Warn(QStringLiteral("SMU inactive, MC Training Monitor not functional."));
            failed = true;
        } else {
            if (!m_bAccumulatorSent) {
                if (!m_bDriverSampling) {
                    CToolLog::Instance().Debug << "CMCTrainingMonitor send message 0x170 in Update()" << std::endl;
                    if (VESTREL_SMC_SendMsg(device, 0x170, nullptr, nullptr) != 0 && warnings)
                        Warn(QStringLiteral("Failed to update data from SMU accumulators!\nTry to restart HW and/or "
                                            "the tool."));
                }
                m_bAccumulatorSent = true;
            } else {
                CToolLog::Instance().Debug << "CMCTrainingMonitor skip sending message 0x170 in Update() and use "
                                              "AutoQuellam feature update messages."
                                           << std::endl;
            }
            if (m_bDriverSampling) {
                CToolLog::Instance().Debug << "CMCTrainingMonitor skip sending message 0x171 in Update() and use "
                                              "AutoQuellam feature in a driver."
                                           << std::endl;
            } else {
                CToolLog::Instance().Debug << "CMCTrainingMonitor send message 0x171 in Update()" << std::endl;
                if (VESTREL_SMC_SendMsg(device, 0x171, nullptr, nullptr) != 0 && warnings)
                    Warn(QStringLiteral("Failed to send sampling message to SMU."));
            }
        }
    }
    if (failed) {
        line += "##ERROR##";
    } else {
        std::uint32_t time = 0, period = 0;
        if (VESTREL_MC_GetMaxTrainigTime(device, &time, &period) == 0) {
            m_pUi->lineEditMclkSwitchMax->setText(QString::number(time));
            m_pUi->lineEditXCLKPeriod->setText(QString::number(period));
            line += std::to_string(time);
        } else {
            line += "##ERROR##";
        }
    }
    if (m_bSaving) {
        m_log << line << '\n';
        m_log.flush();
    }
}

void CMCTrainingMonitor::TimerUpdate()
{
    Update(true);
}

void CMCTrainingMonitor::on_pushButtonRefresh_clicked()
{
    Update(true);
}

void CMCTrainingMonitor::on_pushButtonReset_clicked()
{
    DeviceData* device = Selected();
    if (!device)
        return;
    VESTREL_MC_MaxTrainigTimeReset(device, 1);
    Update(true);
}

void CMCTrainingMonitor::on_pushButtonStart_clicked()
{
    if (!Selected())
        return;
    if (m_bNewerSmu && !m_bSmuActive) {
        hvx::app::ShowWarning(nullptr, QStringLiteral("Warning"),
                              QStringLiteral("SMU inactive, MC Training Monitor not functional."));
        return;
    }
    if (m_pTimer->isActive()) {
        StopTimer();
        return;
    }
    CToolLog::Instance().Debug << "CMCTrainingMonitor start button pressed" << std::endl;
    m_bAccumulatorSent = false;
    Update(true);
    m_pTimer->setInterval(m_nPeriod);
    m_pTimer->start();
    m_pUi->pushButtonStart->setText(QStringLiteral("Stop"));
    m_pUi->pushButtonRefresh->setEnabled(false);
}

void CMCTrainingMonitor::on_checkBoxSaveSamples_toggled(bool checked)
{
    if (!checked) {
        m_bSaving = false;
        return;
    }
    if (m_bSaving)
        return;
    if (m_log.is_open()) {
        m_bSaving = true;
        return;
    }
    if (!Selected())
        return;
    m_log.open(m_pUi->lineEditFileName->text().toLocal8Bit().toStdString(), std::ios::out | std::ios::trunc);
    if (!m_log.is_open())
        return;
    m_bSaving = true;
    WriteLogHeader();
}

void CMCTrainingMonitor::WriteLogHeader()
{
    char name[256] = {};
    VESTREL_GetDeviceIDString(Selected(), name, 255);
    m_log << "Selected Device : " << name << '\n' << "TimeStamp, MC train time max" << '\n';
    m_log.flush();
}
