// The I2C debugger page: devices, lines, the console and the console mode.
#include "I2CDebuggerWidget.h"

#include "Dialogs.h"
#include "Version.h"
#include "api/Vestrel.h"
#include "ui_I2CDebuggerWidget.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include <algorithm>

bool CI2CDebuggerWidget::s_bValidI2CLine = false;

namespace {
const char* const kTitle = "I2C Debugger";
// Device information item 10: the kind of GPU; 2 is a discrete one.
constexpr std::uint32_t kGpuKindItem = 10;
constexpr std::uint32_t kDiscreteGpu = 2;
} // namespace

CI2CUi::CI2CUi() : m_pForm(new Ui::CDebuggerI2CWidgetClass) {}

CI2CUi::~CI2CUi()
{
    delete m_pForm;
}

void CI2CUi::setupUi(QWidget* page)
{
    m_pForm->setupUi(page);
}

QPlainTextEdit* CI2CUi::GetTextEdit()
{
    return m_pForm->plainTextEdit;
}

QComboBox* CI2CUi::GetDeviceComboBox()
{
    return m_pForm->comboBox_DeviceSelect;
}

QComboBox* CI2CUi::GetLineComboBox()
{
    return m_pForm->comboBox_I2C_Select;
}

CI2CDebuggerWidget::CI2CDebuggerWidget(QWidget* parent) : CI2CDebuggerWidget(nullptr, parent) {}

CI2CDebuggerWidget::CI2CDebuggerWidget(I2CFlatCalls* calls, QWidget* parent)
    : CDebuggerWidget(kTitle, new CI2CUi, QStringLiteral("> "),
                      QStringLiteral("Welcome to KYV's I2C debugger. Please type 'help' for additional information.\n"),
                      parent),
      m_pI2CUi(static_cast<CI2CUi*>(m_pUi)), m_Commands(*this, calls)
{
    connect(m_pI2CUi->GetDeviceComboBox(), qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CI2CDebuggerWidget::on_comboBox_DeviceSelect_currentIndexChanged);
    connect(m_pI2CUi->GetLineComboBox(), qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CI2CDebuggerWidget::on_comboBox_I2C_Select_currentIndexChanged);
}

CI2CDebuggerWidget::~CI2CDebuggerWidget() = default;

QString CI2CDebuggerWidget::ProcessCommand(const QString& line)
{
    return m_Commands.Process(line);
}

void CI2CDebuggerWidget::FindSupportedDevices()
{
    if (m_bDevicesFound)
        return;
    for (;;) {
        DeviceData* device = nullptr;
        if (VESTREL_EnumerateDevices(&device) == 1 || device == nullptr)
            break;
        std::uint32_t kind = 0;
        if (VESTREL_GetDeviceInfo(device, kGpuKindItem, &kind) == 0 && kind == kDiscreteGpu)
            m_Devices.push_back(device);
    }
    m_bDevicesFound = !m_Devices.empty();
}

bool CI2CDebuggerWidget::IsSupported()
{
    FindSupportedDevices();
    return m_bDevicesFound;
}

void CI2CDebuggerWidget::InitializeGUI()
{
    FindSupportedDevices();
    QComboBox* devices = m_pI2CUi->GetDeviceComboBox();
    if (!m_Devices.empty()) {
        if (devices->count() == 0) {
            for (DeviceData* device : m_Devices) {
                char text[255] = {};
                VESTREL_GetDeviceIDString(device, text, sizeof text);
                text[sizeof text - 1] = '\0';
                devices->addItem(QString::fromLatin1(text));
            }
        }
        devices->setCurrentIndex(0);
    } else {
        hvx::app::ShowWarning(this, QLatin1String(kTitle), QStringLiteral("Cannot find supported device"));
    }
    devices->setEnabled(m_Devices.size() >= 2);
    m_bLineSelectionActive = true;
    if (!m_bConsoleReady) {
        m_bConsoleReady = true;
        CDebuggerWidget::InitializeGUI();
    }
}

void CI2CDebuggerWidget::on_comboBox_DeviceSelect_currentIndexChanged(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Devices.size()))
        return;
    m_bLineSelectionActive = false;
    QComboBox* lines = m_pI2CUi->GetLineComboBox();
    lines->clear();
    m_Lines.clear();
    m_nCurrentDevice = index;
    for (const I2CLineEntry& entry : I2CLineTable()) {
        lines->addItem(QLatin1String(entry.name));
        m_Lines.push_back(entry);
        lines->setCurrentIndex(lines->count() - 1);
    }
    m_bLineSelectionActive = true;
    s_bValidI2CLine = !m_Lines.empty();
}

void CI2CDebuggerWidget::on_comboBox_I2C_Select_currentIndexChanged(int index)
{
    if (index == m_nCurrentLine)
        return;
    if (m_bLineSelectionActive) {
        const bool known = index >= 0 && index < static_cast<int>(m_Lines.size());
        if (!known || SelectLine(m_Lines[static_cast<std::size_t>(index)].id) != 0) {
            hvx::app::ShowCritical(this, QLatin1String(kTitle), QStringLiteral("Failed to set I2C line selection"));
            m_pI2CUi->GetLineComboBox()->setCurrentIndex(m_nCurrentLine);
            return;
        }
    }
    m_nCurrentLine = index;
}

DeviceData* CI2CDebuggerWidget::CurrentDevice() const
{
    if (m_nCurrentDevice < 0 || m_nCurrentDevice >= static_cast<int>(m_Devices.size()))
        return nullptr;
    return m_Devices[static_cast<std::size_t>(m_nCurrentDevice)];
}

std::uint16_t CI2CDebuggerWidget::CurrentLineId() const
{
    if (m_nCurrentLine < 0 || m_nCurrentLine >= static_cast<int>(m_Lines.size()))
        return 0xFFFF;
    return m_Lines[static_cast<std::size_t>(m_nCurrentLine)].id;
}

void CI2CDebuggerWidget::ShowLine(int position)
{
    m_pI2CUi->GetLineComboBox()->setCurrentIndex(position);
}

bool CI2CDebuggerWidget::Parse(const QStringList& arguments)
{
    ResetRecords(static_cast<int>(arguments.size()));
    bool found = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.contains(QLatin1String("-i2cscript="), Qt::CaseSensitive))
            continue;
        Record(i).recognised = Record(i).consumed = true;
        m_bRunScript = found = true;
        m_sScriptFile = argument.mid(argument.indexOf(QLatin1Char('=')) + 1);
    }
    SetRecordsValid(true);
    return found;
}

bool CI2CDebuggerWidget::Execute(const DeviceInstanceMap& instances)
{
    FindSupportedDevices();
    InitializeGUI();
    if (instances.empty())
        return false;
    std::vector<int> selected;
    for (std::size_t i = 0; i < m_Devices.size(); ++i)
        if (instances.count(m_Devices[i]) != 0)
            selected.push_back(static_cast<int>(i));
    if (!m_bRunScript)
        return false;
    for (int index : selected) {
        m_nCurrentDevice = index;
        // The file is run by the script reader itself, so any path works, blanks included.
        hvx::app::Print(m_Commands.RunScript(m_sScriptFile) + QLatin1Char('\n'));
    }
    return true;
}

bool CI2CDebuggerWidget::GetUsage(QStringList& lines)
{
    lines << QStringLiteral("I2C debugger") << QString() << QStringLiteral("<options>")
          << QStringLiteral("  -i2cscript=filename  Execute I2C debugger commands from script file.")
          << QStringLiteral("  -i=<#>               Specify graphics board instance to use (* = all)");
    return true;
}
