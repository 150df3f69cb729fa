// The DPTC and STT page.
#include "DPTCControlWidget.h"

#include "Version.h"
#include "api/MQ2.h"
#include "platform/Platform.h"
#include "ui_DPTCControlWidget.h"

#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>
#include <sstream>

namespace {

struct OptionRow {
    const char* option;
    const char* help;
    bool set;
};

const OptionRow kOptions[CDPTCControlWidget::kParameters] = {
    {"-SustainedPowerLimit=", "Set Sustained PowerLimit (mW)", true},
    {"-FastPPTLimit=", "Set Fast PPT Limit (mW)", true},
    {"-SlowPPTLimit=", "Set Slow PPT Limit (mW)", true},
    {"-SlowPPTLimitVKROnly=", "Set Slow PPT Limit VKR Only (mW)", true},
    {"-TdcLimit=", "Set TDC Limit (mA)", true},
    {"-EdcLimit=", "Set EDC Limit (mA)", true},
    {"-SlowPPTTimeConst=", "Set Slow PPT Time Const (sec)", true},
    {"-StapmTimeConst=", "Set STAPM Time Const (sec)", true},
    {"-TjMax=", "Set Tj Max ('C)", true},
    {"-VRMCurrent=", "Set VRM Current (mA)", true},
    {"-VRMSocCurrent=", "Set VRM SOC Current (mA)", true},
    {"-VRMMaxCurrent=", "Set VRM Max Current (mA)", true},
    {"-VRMSocMaxCurrent=", "Set VRM SOC Max Current (mA)", true},
    {"-VRMGfxCurrent=", "Set VRM GFX Current (mA)", true},
    {"-VRMGfxMaxCurrent=", "Set VRM GFX Max Current (mA)", true},
    {"-VRMCvipCurrent=", "Set VRM CVIP Current (mA)", true},
    {"-PSI0CurrentLimit=", "Set PSI0 Current Limit (mA)", true},
    {"-PSI0SocCurrentLimit=", "Swt PSI0 SOC Current Limit (mA)", true},
    {"-PSI3CPUSocCurrentLimit=", "Swt PSI3 CPU Current Limit (mA)", true},
    {"-PSI3GfxCurrentLimit=", "Swt PSI3 Gfx Current Limit (mA)", true},
    {"-P3TLimit=", "Set Peak Package Power Limit (mW)", true},
    {"-ProchotDeassertionRampTime=", "Set Prochot Deassertion Ramp Time (ms)", true},
    {"-PcbSensorVKR", "Get VKR PCB Sensor value", false},
    {"-PcbSensorRemote", "Get Remote PCB Sensor value", false},
    {"-PcbSensorGPU", "Get GPU PCB Sensor value", false},
    {"-SttAlphaVKR=", "Set STT Alpha VKR", true},
    {"-SttAlphaGPU=", "Set STT Alpha GPU", true},
    {"-SttSkinTempLimitVKR=", "Set STT Skin Temperature Limit VKR", true},
    {"-SttSkinTempLimitGPU=", "Set STT Skin Temperature Limit GPU", true},
    {"-SttErrCoeff=", "Set STT Error Coefficient", true},
    {"-SttErrRateCoeff=", "Set STT Error Rate Coefficient", true},
    {"-SttM1Coeff=", "Set STT M1 Coefficient", true},
    {"-SttM2Coeff=", "Set STT M2 Coefficient", true},
    {"-SttM3Coeff=", "Set STT M3 Coefficient", true},
    {"-SttM4Coeff=", "Set STT M4 Coefficient", true},
    {"-SttM5Coeff=", "Set STT M5 Coefficient", true},
    {"-SttM6Coeff=", "Set STT M6 Coefficient", true},
    {"-SttCVKRCoeff=", "Set STT C VKR Coefficient", true},
    {"-SttGPUCoeff=", "Set STT C GPU Coefficient", true},
    {"-SttMinLimit=", "Set STT Min Limit", true},
};

const char* const kLogOption = "-logSttPcbSensorTemp";
const char* const kIntervalOption = "-sttPcbSensorTempInterval=";
const char* const kLogFileOption = "-sttPcbSensorTempLogfile=";
const char* const kDefaultLogFile = "PCBSensorTemperature.csv";
constexpr std::uint32_t kSensorIds[] = {22, 23, 24};

// A parameter's name (at most 99 characters); false when the control has none. The entry point may write
// up to 256 bytes, so it gets a buffer of that size.
bool parameterName(std::uint32_t handle, std::uint32_t id, char (&name)[100])
{
    char buffer[256] = {};
    if (MQ2_DPTC_GetParameterName(handle, id, buffer) != 0)
        return false;
    const std::size_t length = strnlen(buffer, sizeof name - 1);
    std::memcpy(name, buffer, length);
    name[length] = '\0';
    return true;
}

QString textAfterEquals(const QString& argument)
{
    const int equals = argument.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : argument.mid(equals + 1);
}

// The stream's default form of a double: six significant digits.
std::string plainNumber(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

DPTCItemWidget::DPTCItemWidget(std::uint32_t handle, std::uint32_t id, QTreeWidget* tree, QTreeWidgetItem* group,
                               std::uint32_t support)
    : QWidget(nullptr), m_nHandle(handle), m_nId(id), m_nSupport(support), m_pItem(new QTreeWidgetItem(group))
{
    if (parameterName(handle, id, m_Name))
        m_pItem->setText(0, QStringLiteral("%1  ").arg(QString::fromLatin1(m_Name)));
    RefreshValue();
    if (support & 2) {
        m_pSetButton = new QPushButton(QStringLiteral("Set"));
        m_pSetButton->setMaximumSize(80, 20);
        m_pSetButton->setEnabled(false);
        m_pSpinBox = new QDoubleSpinBox;
        m_pSpinBox->setMaximumHeight(20);
        m_pSpinBox->setRange(-100, 1000000);
        m_pSpinBox->setDecimals(6);
        m_pSpinBox->setSpecialValueText(QStringLiteral("--"));
        m_pSpinBox->setValue(-100);
        connect(m_pSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &DPTCItemWidget::on_spinBoxClock_valueChanged);
        connect(m_pSetButton, &QPushButton::clicked, this, &DPTCItemWidget::onSetPushButtonClicked);
        tree->setItemWidget(m_pItem, 2, m_pSpinBox);
        tree->setItemWidget(m_pItem, 3, m_pSetButton);
    }
}

void DPTCItemWidget::RefreshValue()
{
    double value = 0;
    if ((m_nSupport & 1) && MQ2_DPTC_GetParameterValue(m_nHandle, m_nId, &value) == 0)
        m_pItem->setText(1, QStringLiteral("%1  ").arg(value, 0, 'g', 6));
}

void DPTCItemWidget::on_spinBoxClock_valueChanged(double)
{
    if (m_pSetButton)
        m_pSetButton->setEnabled(true);
}

void DPTCItemWidget::onSetPushButtonClicked()
{
    if (m_pSpinBox == nullptr)
        return;
    const double value = m_pSpinBox->value();
    MQ2_DPTC_SetParameterValue(m_nHandle, m_nId, &value);
    RefreshValue();
}

CDPTCControlWidget::CDPTCControlWidget(QWidget* parent)
    : HVXWidget(QStringLiteral("DPTC Control"), parent), ui(new Ui::DPTCControlWidgetClass)
{
    ui->setupUi(this);
    ui->dptcTreeWidget->headerItem()->setText(1, QString());
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CDPTCControlWidget::TimerUpdate);
    connect(ui->refreshPushButton, &QPushButton::clicked, this, &CDPTCControlWidget::GuiRefresh);
    BuildOptionTable();
}

CDPTCControlWidget::~CDPTCControlWidget()
{
    m_pTimer->stop();
    // The rows' editors belong to the tree; the rows go first.
    m_Items.clear();
    delete ui;
}

void CDPTCControlWidget::BuildOptionTable()
{
    m_Options.clear();
    for (std::uint32_t id = 0; id < kParameters; ++id) {
        DptcOption option;
        option.option = QString::fromLatin1(kOptions[id].option);
        option.help = QString::fromLatin1(kOptions[id].help);
        option.id = id;
        option.set = kOptions[id].set;
        m_Options.push_back(option);
    }
}

bool CDPTCControlWidget::FindDptcDies()
{
    if (m_bSupported)
        return true;
    std::uint32_t count = 0;
    if (MQ2_DEVICE_GetCount(MQJ_DEVICE_TYPE_DIE, &count) == 0) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t handle = 0;
            if (MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE_DIE, i, &handle) != 0 || MQ2_DPTC_IsSupported(handle) != 0)
                continue;
            m_Dies.push_back(handle);
        }
    }
    m_bSupported = !m_Dies.empty();
    return m_bSupported;
}

bool CDPTCControlWidget::IsSupported()
{
    return FindDptcDies();
}

void CDPTCControlWidget::InitializeGUI()
{
    if (!FindDptcDies())
        return;
    for (std::uint32_t handle : m_Dies) {
        char text[255] = {};
        MQ2_GetDeviceIDString(handle, text, sizeof text);
        text[sizeof text - 1] = '\0';
        ui->comboBox_DeviceSelect->addItem(QString::fromLatin1(text));
    }
    ui->comboBox_DeviceSelect->setCurrentIndex(0);
    GuiRefresh();
    m_pTimer->setInterval(1000);
    m_pTimer->start();
}

void CDPTCControlWidget::DeinitializeGUI()
{
    ui->comboBox_DeviceSelect->clear();
}

void CDPTCControlWidget::on_comboBox_DeviceSelect_currentIndexChanged(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Dies.size()))
        return;
    m_nSelectedDie = index;
    const std::uint32_t handle = m_Dies[static_cast<std::size_t>(index)];
    m_Items.clear();
    ui->dptcTreeWidget->clear();
    QTreeWidgetItem* groups[2] = {nullptr, nullptr};
    for (std::uint32_t id = 0; id < kParameters; ++id) {
        std::uint32_t support = 0;
        if (MQ2_DPTC_QueryParameterSupport(handle, id, &support) != 0 || support == 0)
            continue;
        const int which = id < kFirstSttParameter ? 0 : 1;
        if (groups[which] == nullptr) {
            groups[which] = new QTreeWidgetItem(ui->dptcTreeWidget);
            groups[which]->setText(0, QLatin1String(which == 0 ? "DPTC" : "STT"));
            QFont bold = groups[which]->font(0);
            bold.setWeight(75);
            groups[which]->setFont(0, bold);
            if (which == 1) {
                groups[which]->setText(1, QStringLiteral("Value"));
                groups[which]->setFont(1, bold);
            }
        }
        m_Items.push_back(std::make_unique<DPTCItemWidget>(handle, id, ui->dptcTreeWidget, groups[which], support));
    }
    ui->dptcTreeWidget->resizeColumnToContents(0);
}

void CDPTCControlWidget::GuiRefresh()
{
    for (const auto& item : m_Items)
        item->RefreshValue();
}

void CDPTCControlWidget::TimerUpdate()
{
    if (m_bSupported && ui->checkBoxAutoRefresh->isChecked())
        GuiRefresh();
}

bool CDPTCControlWidget::Parse(const QStringList& arguments)
{
    ResetRecords(static_cast<int>(arguments.size()));
    bool run = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        bool matched = false, valid = true;
        if (argument.contains(QLatin1String(kLogOption), Qt::CaseInsensitive)) {
            m_bLog = true;
            m_nLogInterval = 1;
            m_sLogFile = QLatin1String(kDefaultLogFile);
            run = matched = true;
        } else if (argument.contains(QLatin1String(kIntervalOption), Qt::CaseInsensitive)) {
            matched = true;
            // An interval that is not a positive number would make the log write without pause: the
            // argument stays invalid and the interval keeps its value.
            bool ok = false;
            const int seconds = textAfterEquals(argument).toInt(&ok, 10);
            valid = ok && seconds > 0;
            if (valid)
                m_nLogInterval = seconds;
        } else if (argument.contains(QLatin1String(kLogFileOption), Qt::CaseInsensitive)) {
            matched = true;
            m_sLogFile = textAfterEquals(argument);
        } else {
            for (const DptcOption& option : m_Options) {
                if (!argument.contains(option.option, Qt::CaseInsensitive))
                    continue;
                DptcOption request = option;
                request.value = textAfterEquals(argument).toDouble();
                m_Requests.push_back(request);
                run = matched = true;
            }
        }
        if (matched) {
            Record(i).recognised = true;
            Record(i).consumed = valid;
        }
    }
    SetRecordsValid(true);
    return run;
}

bool CDPTCControlWidget::TerminateRequested()
{
    if (!QFile::exists(m_sStopFile))
        return false;
    QFile::remove(m_sStopFile);
    return true;
}

bool CDPTCControlWidget::WriteSensorLogHeader(std::uint32_t handle, std::FILE* file)
{
    std::fprintf(file, "Timestamp");
    bool any = false;
    for (std::uint32_t id : kSensorIds) {
        std::uint32_t support = 0;
        char name[100] = {};
        if (MQ2_DPTC_QueryParameterSupport(handle, id, &support) != 0 || !(support & 1) ||
            !parameterName(handle, id, name))
            continue;
        std::fprintf(file, ",%s", QString::fromLatin1(name).trimmed().toLatin1().constData());
        any = true;
    }
    std::fprintf(file, "\n");
    std::fflush(file);
    return any;
}

void CDPTCControlWidget::WriteSensorLogRow(std::uint32_t handle, std::FILE* file)
{
    std::uint64_t seconds = 0, microseconds = 0;
    hvx::platform::Platform::current().clock().timeOfDay(seconds, microseconds);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000 + microseconds / 1000));
    std::fprintf(file, "%s", now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")).toLatin1().constData());
    std::fflush(file);
    for (std::uint32_t id : kSensorIds) {
        std::uint32_t support = 0;
        if (MQ2_DPTC_QueryParameterSupport(handle, id, &support) != 0 || !(support & 1))
            continue;
        double value = 0;
        if (MQ2_DPTC_GetParameterValue(handle, id, &value) == 0)
            std::fprintf(file, ",%lf", value);
        else
            std::fprintf(file, ",NA");
    }
    std::fprintf(file, "\n");
    std::fflush(file);
}

bool CDPTCControlWidget::Execute(const DeviceInstanceMap&)
{
    if (m_Dies.empty() && !FindDptcDies())
        return false;
    const std::uint32_t handle = m_Dies.front();
    bool result = true;
    if (m_bLog) {
        std::FILE* file = std::fopen(m_sLogFile.toLocal8Bit().constData(), "wt");
        if (file == nullptr) {
            hvx::app::Print(QStringLiteral("Cannot open log file %1.\n").arg(m_sLogFile));
            result = false;
        } else {
            m_sStopFile = QStringLiteral("terminate.txt");
            if (QFile::exists(m_sStopFile))
                QFile::remove(m_sStopFile);
            hvx::platform::Clock& clock = hvx::platform::Platform::current().clock();
            if (WriteSensorLogHeader(handle, file)) {
                while (!TerminateRequested()) {
                    WriteSensorLogRow(handle, file);
                    clock.sleepMilliseconds(static_cast<std::uint64_t>(m_nLogInterval) * 1000);
                }
            }
            std::fclose(file);
        }
    }
    for (const DptcOption& request : m_Requests) {
        // A parameter the die does not know has no support bits: a read is skipped, a set fails.
        std::uint32_t support = 0;
        if (MQ2_DPTC_QueryParameterSupport(handle, request.id, &support) != 0)
            support = 0;
        bool failed = false;
        if (request.set && (support & 2)) {
            failed = MQ2_DPTC_SetParameterValue(handle, request.id, &request.value) != 0;
        } else {
            double value = 0;
            char name[100] = {};
            if ((support & 1) && MQ2_DPTC_GetParameterValue(handle, request.id, &value) == 0 &&
                parameterName(handle, request.id, name))
                hvx::app::Print(QString::fromLatin1(name) + QStringLiteral(" : ") +
                                QString::fromStdString(plainNumber(value)) + QLatin1Char('\n'));
            // A set that the die cannot carry out is reported, not passed over.
            failed = request.set;
        }
        if (failed) {
            QString option = request.option;
            option.remove(QLatin1Char('='));
            hvx::app::Print(QStringLiteral("Failed to set %1 %2.\n")
                                .arg(option, QString::fromStdString(plainNumber(request.value))));
            result = false;
        }
    }
    return result;
}

bool CDPTCControlWidget::GetUsage(QStringList& lines)
{
    lines << QStringLiteral("DPTC and STT controls") << QString() << QStringLiteral("<options>")
          << QStringLiteral("  -logSttPcbSensorTemp                : Log PCB sensor temperature")
          << QStringLiteral("  -sttPcbSensorTempInterval=<#>       : Set PCB sensor temperature log interval in seconds")
          << QStringLiteral("  -sttPcbSensorTempLogfile=<filaname> : Set PCB sensor temperature log logfile");
    for (const DptcOption& option : m_Options)
        if (option.set)
            lines << QStringLiteral("  ") + option.option + QStringLiteral("<#> : ") + option.help;
    for (const DptcOption& option : m_Options)
        if (!option.set)
            lines << QStringLiteral("  ") + option.option + QStringLiteral(" : ") + option.help;
    return true;
}
