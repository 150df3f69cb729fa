// The "EDC Error Inject" page.
#include "memory/EDCErrorInjectWidget.h"

#include "ui_EDCErrorInjectWidget.h"

#include <QLabel>

#include "Dialogs.h"
#include "api/Vestrel.h"
#include "api/VestrelEDC.h"
#include "api/VestrelMC.h"

namespace {

const char* const kPageName = "EDC Error Inject";

// A decimal signed 32-bit number; 0 for anything else.
std::int32_t counterValue(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

CEDCErrorInjectWidget::CEDCErrorInjectWidget(QWidget* parent, Qt::WindowFlags flags)
    : HVXWidget(QString::fromLatin1(kPageName), parent, flags),
      m_pUi(std::make_unique<Ui::CEDCErrorInjectWidgetClass>())
{
    m_pUi->setupUi(this);
    for (QComboBox* box : {m_pUi->comboBoxEDCReadSeqChannel, m_pUi->comboBoxEDCWriteSeqChannel}) {
        box->addItem(QStringLiteral("SEQ Channel 0"));
        box->addItem(QStringLiteral("SEQ Channel 1"));
    }
}

CEDCErrorInjectWidget::~CEDCErrorInjectWidget() = default;

bool CEDCErrorInjectWidget::IsSupported()
{
    FindSupportedDevices();
    return m_bSupported;
}

void CEDCErrorInjectWidget::FindSupportedDevices()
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

DeviceData* CEDCErrorInjectWidget::Selected() const
{
    return m_bSelected && m_nSelected < m_devices.size() ? m_devices[m_nSelected] : nullptr;
}

void CEDCErrorInjectWidget::InitializeGUI()
{
    FindSupportedDevices();
    if (!m_bSupported) {
        hvx::app::ShowWarning(this, QStringLiteral("EDC Error Injection Control"),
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

void CEDCErrorInjectWidget::on_comboBoxDeviceSelect_currentIndexChanged(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_devices.size())
        return;
    m_nSelected = static_cast<std::uint32_t>(index);
    m_bSelected = true;
    std::uint32_t counter = 0, channel = 0;
    const bool readable = VESTREL_MC_GetEDCReadErrorInjection(Selected(), 0, &counter, &channel) == 0;
    const QList<QWidget*> children = findChildren<QWidget*>();
    if (!readable) {
        for (QLineEdit* field : {m_pUi->lineEditEDCReadErrorCounter, m_pUi->lineEditEDCWriteErrorCounter})
            field->setText(QStringLiteral("N/A"));
        m_pUi->comboBoxEDCReadSeqChannel->setCurrentIndex(0);
        m_pUi->comboBoxEDCWriteSeqChannel->setCurrentIndex(0);
        for (QWidget* child : children)
            child->setEnabled(false);
        m_pUi->labelDeviceSelect->setEnabled(true);
        m_pUi->comboBoxDeviceSelect->setEnabled(true);
        for (QWidget* inner : m_pUi->comboBoxDeviceSelect->findChildren<QWidget*>())
            inner->setEnabled(true);
        return;
    }
    for (QWidget* child : children)
        child->setEnabled(true);
    ReadSettings();
}

void CEDCErrorInjectWidget::ReadSettings()
{
    DeviceData* device = Selected();
    if (!device)
        return;
    struct Side {
        int32_t (*get)(DeviceData*, uint32_t, uint32_t*, uint32_t*);
        QComboBox* channel;
        QLineEdit* counter;
    } sides[] = {
        {&VESTREL_MC_GetEDCReadErrorInjection, m_pUi->comboBoxEDCReadSeqChannel, m_pUi->lineEditEDCReadErrorCounter},
        {&VESTREL_MC_GetEDCWriteErrorInjection, m_pUi->comboBoxEDCWriteSeqChannel, m_pUi->lineEditEDCWriteErrorCounter},
    };
    for (const Side& side : sides) {
        std::uint32_t counter = 0, channel = 0;
        if (side.get(device, 0, &counter, &channel) == 0) {
            side.channel->setCurrentIndex(static_cast<int>(channel));
            side.counter->setText(QString::number(counter));
        } else {
            side.channel->setCurrentIndex(0);
            side.counter->setText(QStringLiteral("N/A"));
        }
    }
}

void CEDCErrorInjectWidget::on_pushButtonRead_clicked()
{
    ReadSettings();
}

void CEDCErrorInjectWidget::on_pushButtonApply_clicked()
{
    DeviceData* device = Selected();
    if (!device)
        return;
    VESTREL_MC_SetEDCReadErrorInjection(device, 0,
                                        static_cast<std::uint32_t>(counterValue(m_pUi->lineEditEDCReadErrorCounter->text())),
                                        static_cast<std::uint32_t>(m_pUi->comboBoxEDCReadSeqChannel->currentIndex()));
    VESTREL_MC_SetEDCWriteErrorInjection(device, 0,
                                         static_cast<std::uint32_t>(counterValue(m_pUi->lineEditEDCWriteErrorCounter->text())),
                                         static_cast<std::uint32_t>(m_pUi->comboBoxEDCWriteSeqChannel->currentIndex()));
    ReadSettings();
}

bool CEDCErrorInjectWidget::Parse(const QStringList& arguments)
{
    ResetRecords(arguments.size());
    SetRecordsValid(true);
    static const char* const kOptions[] = {"-edc_err_inject_read_ch0=", "-edc_err_inject_read_ch1=",
                                           "-edc_err_inject_write_ch0=", "-edc_err_inject_write_ch1="};
    bool any = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        for (int option = 0; option < 4; ++option) {
            if (!argument.contains(QLatin1String(kOptions[option]), Qt::CaseSensitive))
                continue;
            const std::int32_t value = counterValue(argument.mid(argument.indexOf('=') + 1));
            switch (option) {
            case 0: m_bReadCh0 = true; m_nReadCounter = value; break;
            case 1: m_bReadCh1 = true; m_nReadCounter = value; break;
            case 2: m_bWriteCh0 = true; m_nWriteCounter = value; break;
            default: m_bWriteCh1 = true; m_nWriteCounter = value; break;
            }
            Record(i).recognised = true;
            Record(i).consumed = true;
            any = true;
            break;
        }
    }
    return any;
}

bool CEDCErrorInjectWidget::Execute(const DeviceInstanceMap& instances)
{
    FindSupportedDevices();
    for (DeviceData* device : m_devices) {
        if (!instances.count(device))
            continue;
        if (m_bReadCh0 || m_bReadCh1)
            VESTREL_MC_SetEDCReadErrorInjection(device, 0, static_cast<std::uint32_t>(m_nReadCounter), m_bReadCh0 ? 0 : 1);
        if (m_bWriteCh0 || m_bWriteCh1)
            VESTREL_MC_SetEDCWriteErrorInjection(device, 0, static_cast<std::uint32_t>(m_nWriteCounter),
                                                 m_bWriteCh0 ? 0 : 1);
    }
    return true;
}

bool CEDCErrorInjectWidget::GetUsage(QStringList& lines)
{
    lines << QStringLiteral("EDC Error Inject controls") << QString() << QStringLiteral("<options>")
          << QStringLiteral("  -edc_err_inject_read_ch0=<#>\tSet EDC read error inject counter at SEQ channel 0")
          << QStringLiteral("  -edc_err_inject_read_ch1=<#>\tSet EDC read error inject counter at SEQ channel 1")
          << QStringLiteral("  -edc_err_inject_write_ch0=<#>\tSet EDC write error inject counter at SEQ channel 0")
          << QStringLiteral("  -edc_err_inject_write_ch1=<#>\tSet EDC write error inject counter at SEQ channel 1");
    return true;
}
