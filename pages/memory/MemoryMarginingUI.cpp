// The "Memory Margining" page.
#include "memory/MemoryMarginingUI.h"

#include "ui_MemoryMarginingUI.h"

#include <QIntValidator>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>

#include "Dialogs.h"
#include "Version.h"
#include "access/ToolLog.h"
#include "api/Vestrel.h"
#include "api/VestrelEDC.h"
#include "api/VestrelMC.h"
#include "platform/Platform.h"

namespace {

const char* const kPageName = "Memory Margining";

// Runs a program without a shell and waits for it; false when it could not be started.
bool runProgram(const std::string& name, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), name);
    int status = 0;
    return hvx::platform::Platform::current().programs().run(name, arguments, status) == 0;
}

// A line edit's text as a decimal integer; 0 when empty or not a number.
std::int32_t fieldValue(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

void WorkloadThread::run()
{
    // The whole text names one program: no splitting, quoting or expansion; the exit status is not used.
    runProgram(command, {});
}

CMemoryMarginingUI::CMemoryMarginingUI(QWidget* parent, Qt::WindowFlags flags)
    : HVXWidget(QString::fromLatin1(kPageName), parent, flags), m_pUi(std::make_unique<Ui::CMemoryMarginWidget>()),
      m_run(std::string(), [](const std::string& text) { hvx::app::Print(QString::fromStdString(text)); })
{
    m_pUi->setupUi(this);
    m_pStepValidator = new QIntValidator(0, 16, this);
    m_pThresholdValidator = new QIntValidator(0, 100, this);
    m_pUi->GPUVrefLineEdit->setValidator(m_pStepValidator);
    m_pUi->PhaseOffsetLineEdit->setValidator(m_pStepValidator);
    m_pUi->DRAMVrefOffsetLineEdit->setValidator(m_pStepValidator);
    m_pUi->EDCThresholdLineEdit->setValidator(m_pThresholdValidator);
    m_pUi->EDCThresholdLineEdit->setText(QStringLiteral("50"));
    m_pUi->StartMarginTestButton->setEnabled(false);
    m_pWorkload = new WorkloadThread();
}

CMemoryMarginingUI::~CMemoryMarginingUI()
{
    // A workload still running keeps going: its thread object deletes itself when the program ends.
    QObject::connect(m_pWorkload, &QThread::finished, m_pWorkload, &QObject::deleteLater);
    if (!m_pWorkload->isRunning()) {
        QObject::disconnect(m_pWorkload, nullptr, nullptr, nullptr);
        delete m_pWorkload;
    }
    m_pWorkload = nullptr;
}

bool CMemoryMarginingUI::IsSupported()
{
    FindSupportedDevices();
    return m_bSupported;
}

void CMemoryMarginingUI::FindSupportedDevices()
{
    if (m_bSupported)
        return;
    m_devices.clear();
    DeviceData* device = nullptr;
    while (VESTREL_EnumerateDevices(&device) == 0 && device != nullptr) {
        std::uint32_t kind = 0;
        if (VESTREL_GetDeviceInfo(device, 10, &kind) != 0 || kind != 2)
            continue;
        std::uint32_t type = 255;
        if (VESTREL_MC_GetMemoryType(device, &type) != 0 || type != 7)
            continue;
        m_devices.push_back(device);
    }
    m_bSupported = !m_devices.empty();
}

DeviceData* CMemoryMarginingUI::Selected() const
{
    return m_nSelected < m_devices.size() ? m_devices[m_nSelected] : nullptr;
}

void CMemoryMarginingUI::InitializeGUI()
{
    FindSupportedDevices();
    if (m_bSupported) {
        if (m_pUi->SelectDeviceComboBox->count() == 0) {
            for (DeviceData* device : m_devices) {
                char name[256] = {};
                VESTREL_GetDeviceIDString(device, name, 255);
                m_pUi->SelectDeviceComboBox->addItem(QString::fromLocal8Bit(name));
            }
        }
        m_pUi->SelectDeviceComboBox->setCurrentIndex(0);
    } else {
        hvx::app::ShowWarning(this, tr("Memory Margining"), QStringLiteral("Cannot find device"));
    }
    std::ifstream earlier(m_run.ResultPath());
    if (earlier.is_open())
        m_pUi->PlotDiagram->setEnabled(true);
}

void CMemoryMarginingUI::on_SelectDeviceComboBox_currentIndexChanged(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_devices.size())
        return;
    m_nSelected = static_cast<std::uint32_t>(index);
    char text[72] = {};
    if (VESTREL_MC_GetChannel(Selected(), text) == 0) {
        text[sizeof text - 1] = '\0';
        m_nChannels = static_cast<std::uint32_t>(std::strlen(text) / 2);
    } else {
        hvx::app::ShowWarning(this, tr("Memory Margining"), QStringLiteral("Cannot find channels"));
    }
}

void CMemoryMarginingUI::on_RXCheckBox_toggled(bool checked)
{
    m_bRxOnly = checked;
    if (checked) {
        m_pUi->StartMarginTestButton->setEnabled(true);
        m_pUi->DRAMVrefOffsetLineEdit->setReadOnly(true);
        m_pUi->DRAMVrefOffsetLineEdit->clear();
        m_pUi->TXCheckBox->setEnabled(false);
        m_bTxOnly = false;
    } else {
        m_pUi->StartMarginTestButton->setEnabled(false);
        m_pUi->DRAMVrefOffsetLineEdit->setReadOnly(false);
        m_pUi->TXCheckBox->setEnabled(true);
    }
}

void CMemoryMarginingUI::on_TXCheckBox_toggled(bool checked)
{
    m_bTxOnly = checked;
    if (checked) {
        m_pUi->StartMarginTestButton->setEnabled(true);
        m_pUi->GPUVrefLineEdit->setReadOnly(true);
        m_pUi->GPUVrefLineEdit->clear();
        m_pUi->RXCheckBox->setEnabled(false);
        m_bRxOnly = false;
    } else {
        m_pUi->StartMarginTestButton->setEnabled(false);
        m_pUi->GPUVrefLineEdit->setReadOnly(false);
        m_pUi->RXCheckBox->setEnabled(true);
    }
}

void CMemoryMarginingUI::on_RunToMaxCheckBox_toggled(bool checked)
{
    m_bRunToMax = checked;
    QLineEdit* const fields[] = {m_pUi->GPUVrefLineEdit, m_pUi->DRAMVrefOffsetLineEdit, m_pUi->PhaseOffsetLineEdit};
    const bool direction = m_bRxOnly || m_bTxOnly;
    if (checked) {
        m_pUi->StartMarginTestButton->setEnabled(direction);
        if (direction)
            for (QLineEdit* field : fields) {
                field->setReadOnly(true);
                field->clear();
            }
    } else {
        if (!direction)
            m_pUi->StartMarginTestButton->setEnabled(false);
        for (QLineEdit* field : fields)
            field->setReadOnly(false);
    }
}

void CMemoryMarginingUI::on_StartMarginTestButton_clicked()
{
    const std::int32_t phase = fieldValue(m_pUi->PhaseOffsetLineEdit->text());
    const std::int32_t gpuVref = fieldValue(m_pUi->GPUVrefLineEdit->text());
    const std::int32_t dramVref = fieldValue(m_pUi->DRAMVrefOffsetLineEdit->text());
    const std::int32_t threshold = fieldValue(m_pUi->EDCThresholdLineEdit->text());
    // Without a supported device the start touches no device and does nothing.
    if (!Selected())
        return;
    const std::string workload = m_pUi->WorkloadCommandLine->text().toLocal8Bit().toStdString();
    CToolLog::Instance().Debug << workload;
    if (!workload.empty()) {
        if (!m_pWorkload->isRunning()) {
            m_pWorkload->command = workload;
            m_pWorkload->start(QThread::HighPriority);
        }
        // The workload gets under way before margining begins.
        hvx::platform::Platform::current().clock().sleepMicroseconds(120000000ull);
    }
    RunMarginTest(phase, gpuVref, dramVref, threshold);
    on_PlotDiagram_clicked();
}

int CMemoryMarginingUI::RunMarginTest(std::int32_t phaseLimit, std::int32_t gpuVrefLimit, std::int32_t dramVrefLimit,
                                      std::int32_t threshold)
{
    if (!Selected())
        return 1;
    hvx::memory::MarginSetup setup;
    setup.device = Selected();
    setup.channels = m_nChannels;
    setup.rxOnly = m_bRxOnly;
    setup.txOnly = m_bTxOnly;
    setup.runToMax = m_bRunToMax;
    const int status = m_run.Run(setup, phaseLimit, gpuVrefLimit, dramVrefLimit, threshold);
    if (status == 0)
        m_pUi->PlotDiagram->setEnabled(true);
    return status;
}

void CMemoryMarginingUI::on_PlotDiagram_clicked()
{
    DeviceData* device = Selected();
    if (!device)
        return;
    std::string serial;
    std::int32_t size = 0;
    if (VESTREL_SID_GetSerialIdDataSizeInBytes(device, &size) != 0) {
        hvx::app::Print(QStringLiteral("ASIC Serial ID does not exist. Cannot decode serial ID.\n"));
    } else {
        // A serial id is a few dozen bytes; a larger size is not one.
        if (size > 1024)
            size = 1024;
        for (std::int32_t index = size - 1; index >= 0; --index) {
            std::uint8_t byte = 0;
            VESTREL_SID_GetSerialIDData(device, static_cast<std::uint32_t>(index), &byte);
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", byte);
            serial += digits;
        }
    }
    char asic[VESTREL_ASIC_TYPE_SIZE] = {};
    VESTREL_GetASICType(device, asic);
    std::memcpy(m_asicType, asic, sizeof m_asicType);
    const std::string asicType(m_asicType, ::strnlen(m_asicType, sizeof m_asicType));

    std::vector<std::string> arguments{"marginingplot.py"};
    if (!serial.empty())
        arguments.push_back(serial);
    if (!asicType.empty())
        arguments.push_back(asicType);
    // Some systems name the interpreter only "python3": it is tried when "python" cannot be started.
    if (!runProgram("python", arguments))
        runProgram("python3", arguments);
}
