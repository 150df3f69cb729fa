// The "Memory Monitor" page: device choice, performance-counter mode, sampling and the sample log.
#include "memory/EDCMonitorWidget.h"

#include "ui_EDCMonitorWidget.h"

#include <QFileInfo>
#include <QStandardItemModel>
#include <QTimer>

#include <cinttypes>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <vector>

#include "Dialogs.h"
#include "access/ToolLog.h"
#include "api/Vestrel.h"
#include "api/VestrelMC.h"
#include "platform/Platform.h"

namespace {

const char* const kPageName = "Memory Monitor";
constexpr std::uint32_t kAllChannels = 0xFFFFFFFFu;
// The tick's tables: at most 32 channels and 12 counters a channel are shown.
constexpr std::uint32_t kMaxChannels = 32;
constexpr std::uint32_t kMaxCounters = 12;
// Event names and descriptions are copied whole by the interface; the buffer holds the longest text of
// the controllers' event tables many times over.
constexpr std::size_t kEventTextBytes = 4096;

const char* const kRates[] = {"100", "50", "20", "10", "5", "2", "1", "0.5", "0.2", "0.1", "0.05"};

std::uint64_t pair64(const std::uint32_t* words)
{
    return static_cast<std::uint64_t>(words[0]) | (static_cast<std::uint64_t>(words[1]) << 32);
}

} // namespace

CEDCMonitorWidget::CEDCMonitorWidget(QWidget* parent, Qt::WindowFlags flags)
    : HVXWidget(QString::fromLatin1(kPageName), parent, flags), m_pUi(std::make_unique<Ui::CEDCMonitorWidgetClass>())
{
    m_pUi->setupUi(this);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CEDCMonitorWidget::Update);
    for (const char* rate : kRates)
        m_pUi->comboBoxSamplingInterval->addItem(QString::fromLatin1(rate));
    m_pUi->comboBoxSamplingInterval->setCurrentIndex(6);
    m_pUi->treeView->setRootIsDecorated(false);
    m_pUi->treeView->setAlternatingRowColors(true);
    m_nSelectedRow = 0;
}

CEDCMonitorWidget::~CEDCMonitorWidget()
{
    m_pTimer->stop();
    if (m_log.is_open())
        m_log.close();
}

int CEDCMonitorWidget::IntervalForRate(const QString& rate)
{
    bool ok = false;
    const double value = rate.toDouble(&ok);
    if (!ok || value <= 0.0)
        return 0;
    return static_cast<int>(1000.0 / value);
}

QString CEDCMonitorWidget::CounterText(std::uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%012" PRIx64, value);
    return QString::fromLatin1(text);
}

QString CEDCMonitorWidget::ErrorCountText(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%05x", value);
    return QString::fromLatin1(text);
}

QString CEDCMonitorWidget::RateText(double value)
{
    return QString::number(value, 'g', 6);
}

double CEDCMonitorWidget::EdcRate(std::uint64_t errors, std::uint64_t divisor)
{
    if (divisor == 0)
        return 0.0;
    return static_cast<double>(errors * 1000000u) / static_cast<double>(divisor);
}

bool CEDCMonitorWidget::IsSupported()
{
    FindSupportedDevices();
    return m_bSupported;
}

void CEDCMonitorWidget::FindSupportedDevices()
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
        const bool typeKnown = VESTREL_MC_GetMemoryType(device, &type) == 0;
        if (typeKnown && type == 5) {
            m_devices.push_back(device);
        } else {
            std::uint32_t flags = 0;
            if (VESTREL_MC_UMCFunctions(device, 0, &flags, nullptr) == 0 && flags != 0)
                m_devices.push_back(device);
        }
        if (typeKnown && type == 7)
            m_bCounterGroupsStarted = true;
    }
    m_bSupported = !m_devices.empty();
}

DeviceData* CEDCMonitorWidget::Selected() const
{
    return m_bSelected && m_nSelected < m_devices.size() ? m_devices[m_nSelected] : nullptr;
}

void CEDCMonitorWidget::InitializeGUI()
{
    FindSupportedDevices();
    if (!m_bSupported) {
        hvx::app::ShowWarning(this, QStringLiteral("EDC monitor"), QStringLiteral("Cannot find supported device"));
        return;
    }
    for (DeviceData* device : m_devices) {
        char name[256] = {};
        VESTREL_GetDeviceIDString(device, name, 255);
        m_pUi->comboBoxDeviceSelect->addItem(QString::fromLocal8Bit(name));
    }
    m_pUi->comboBoxDeviceSelect->setCurrentIndex(0);
}

void CEDCMonitorWidget::DeinitializeGUI()
{
    m_pTimer->stop();
    m_pUi->comboBoxDeviceSelect->clear();
}

void CEDCMonitorWidget::StopTimer()
{
    if (!m_pTimer->isActive())
        return;
    m_pTimer->stop();
    m_pUi->pushButtonStart->setText(QStringLiteral("Start"));
    m_pUi->pushButtonClear->setEnabled(true);
}

void CEDCMonitorWidget::on_comboBoxDeviceSelect_currentIndexChanged(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_devices.size())
        return;
    StopTimer();
    m_nSelected = static_cast<std::uint32_t>(index);
    m_bSelected = true;
    if (m_pModel) {
        m_pUi->treeView->setModel(nullptr);
        m_pModel->removeRows(0, m_pModel->rowCount());
        m_pModel->removeColumns(0, m_pModel->columnCount());
        delete m_pModel;
        m_pModel = nullptr;
    }
    DeviceData* device = Selected();
    std::uint32_t type = 255;
    if (VESTREL_MC_GetMemoryType(device, &type) == 0 && type == 5) {
        SetUpErrorDetection();
        return;
    }
    std::uint32_t flags = 0;
    if (VESTREL_MC_UMCFunctions(device, 0, &flags, nullptr) != 0 || flags == 0) {
        m_bPerfMode = false;
        m_bEdcMode = false;
        return;
    }
    m_nCapabilities = flags;
    m_pUi->groupBox->hide();
    m_pUi->groupBox_2->hide();
    m_pUi->perfConfigWidget->show();

    std::uint32_t channels = 0;
    if (VESTREL_MC_GetConfig(device, 38, &channels) != 0)
        channels = 0;
    if (channels > kMaxChannels) {
        CToolLog::Instance().Warning << "Memory Monitor: the device reports " << channels << " channels; "
                                     << kMaxChannels << " are shown" << std::endl;
        channels = kMaxChannels;
    }
    m_nChannels = channels;
    m_pModel = new QStandardItemModel(0, static_cast<int>(3 + m_nChannels), this);
    m_pModel->setHeaderData(0, Qt::Horizontal, QString());
    m_pModel->setHeaderData(1, Qt::Horizontal, QStringLiteral("Event Name"));
    m_pModel->setHeaderData(2, Qt::Horizontal, QStringLiteral("Event Type"));
    for (std::uint32_t c = 0; c < m_nChannels; ++c)
        m_pModel->setHeaderData(static_cast<int>(3 + c), Qt::Horizontal, QStringLiteral("Channel %0").arg(c));
    m_pUi->treeView->setModel(m_pModel);
    m_bEdcMode = false;
    m_bPerfMode = true;

    std::uint32_t counters = 0;
    if (VESTREL_MC_GetPerfCounterInfo(device, 1, &counters, nullptr) != 0)
        counters = 0;
    if (counters > kMaxCounters) {
        CToolLog::Instance().Warning << "Memory Monitor: the device reports " << counters << " counters a channel; "
                                     << kMaxCounters << " are shown" << std::endl;
        counters = kMaxCounters;
    }
    m_nCounters = counters;
    std::vector<QString> labels;
    for (std::uint32_t r = 0; r < m_nCounters; ++r)
        labels.push_back(QStringLiteral("Counter %0").arg(r + 1));
    labels.push_back(QStringLiteral("Clock Counter"));
    if (flags & 0x2)
        labels.push_back(QStringLiteral("ECC Err Counter"));
    if (flags & 0x8)
        labels.push_back(QStringLiteral("GECC Err Counter"));
    if (flags & 0x4) {
        labels.push_back(QStringLiteral("REDC PPM"));
        labels.push_back(QStringLiteral("WEDC PPM"));
    }
    m_nExtraRows = static_cast<std::uint32_t>(labels.size()) - m_nCounters;
    for (const QString& label : labels) {
        const int row = m_pModel->rowCount();
        m_pModel->insertRow(row);
        m_pModel->setData(m_pModel->index(row, 0), label, Qt::EditRole);
    }

    m_bBusy = true;
    m_pUi->perfEventSelectComboBox->clear();
    std::uint32_t events = 0;
    if (VESTREL_MC_GetPerfCounterInfo(device, 2, &events, nullptr) != 0)
        events = 0;
    m_nEvents = events;
    std::vector<char> text(kEventTextBytes);
    for (std::uint32_t e = 0; e < m_nEvents; ++e) {
        std::fill(text.begin(), text.end(), '\0');
        std::uint32_t index = e;
        VESTREL_MC_GetPerfCounterInfo(device, 3, &index, text.data());
        text.back() = '\0';
        m_pUi->perfEventSelectComboBox->addItem(QString::fromLocal8Bit(text.data()));
    }
    m_pUi->perfEventTypeComboBox->clear();
    m_pUi->perfEventTypeComboBox->addItem(QStringLiteral("Read and Write"));
    m_pUi->perfEventTypeComboBox->addItem(QStringLiteral("Read"));
    m_pUi->perfEventTypeComboBox->addItem(QStringLiteral("Write"));
    m_bBusy = false;

    m_pUi->lineEditFileName->setText(QStringLiteral("perfmon.log"));
    ShowCounterEvents();
    if (m_bSaving)
        WriteLogHeader();
}

void CEDCMonitorWidget::ShowCounterEvents()
{
    DeviceData* device = Selected();
    for (std::uint32_t r = 0; r < m_nCounters; ++r) {
        std::uint32_t counter = r;
        std::uint32_t words[2] = {};
        QString event = QStringLiteral("UNKNOWN"), mode = QStringLiteral("UNKNOWN");
        if (VESTREL_MC_UMCFunctions(device, 1, &counter, words) == 0) {
            event = m_pUi->perfEventSelectComboBox->itemText(static_cast<int>(words[0]));
            mode = m_pUi->perfEventTypeComboBox->itemText(static_cast<int>(words[1]));
        }
        m_pModel->setData(m_pModel->index(static_cast<int>(r), 1), event, Qt::EditRole);
        m_pModel->setData(m_pModel->index(static_cast<int>(r), 2), mode, Qt::EditRole);
    }
}

void CEDCMonitorWidget::on_treeView_clicked(const QModelIndex& index)
{
    m_nSelectedRow = index.row();
}

void CEDCMonitorWidget::on_perfEventSelectComboBox_currentIndexChanged(int index)
{
    DeviceData* device = Selected();
    if (m_bBusy || !device || !m_pModel || index < 0 || m_nSelectedRow < 0 ||
        static_cast<std::uint32_t>(m_nSelectedRow) >= m_nCounters)
        return;
    m_pModel->setData(m_pModel->index(m_nSelectedRow, 1), m_pUi->perfEventSelectComboBox->itemText(index), Qt::EditRole);
    std::vector<char> text(kEventTextBytes, '\0');
    std::uint32_t event = static_cast<std::uint32_t>(index);
    if (VESTREL_MC_GetPerfCounterInfo(device, 4, &event, text.data()) == 0) {
        text.back() = '\0';
        m_pUi->eventDescriptionLabel->setText(QString::fromLocal8Bit(text.data()));
    }
    std::uint32_t row = static_cast<std::uint32_t>(m_nSelectedRow);
    std::int32_t setting[2] = {index, -1};
    VESTREL_MC_UMCFunctions(device, 8, &row, setting);
    if (m_bSaving)
        WriteLogHeader();
}

void CEDCMonitorWidget::on_perfEventTypeComboBox_currentIndexChanged(int index)
{
    DeviceData* device = Selected();
    if (m_bBusy || !device || !m_pModel || index < 0 || m_nSelectedRow < 0 ||
        static_cast<std::uint32_t>(m_nSelectedRow) >= m_nCounters)
        return;
    m_pModel->setData(m_pModel->index(m_nSelectedRow, 2), m_pUi->perfEventTypeComboBox->itemText(index), Qt::EditRole);
    std::uint32_t row = static_cast<std::uint32_t>(m_nSelectedRow);
    std::int32_t setting[2] = {-1, index};
    VESTREL_MC_UMCFunctions(device, 8, &row, setting);
}

void CEDCMonitorWidget::on_comboBoxSamplingInterval_currentIndexChanged(const QString& text)
{
    m_nInterval = IntervalForRate(text);
    if (m_pTimer->isActive()) {
        m_pTimer->stop();
        m_pTimer->setInterval(m_nInterval);
        m_pTimer->start();
    }
}

void CEDCMonitorWidget::on_pushButtonStart_clicked()
{
    if (m_pTimer->isActive()) {
        StopTimer();
        return;
    }
    DeviceData* device = Selected();
    if (!device)
        return;
    std::uint32_t flag = 0;
    if (VESTREL_MC_Gddr5Functions(device, 45, &flag, 0) != 0) {
        std::uint32_t flags = 0;
        if (VESTREL_MC_UMCFunctions(device, 0, &flags, nullptr) == 0 && flags != 0 && !m_bCounterGroupsStarted) {
            std::uint32_t mask = kAllChannels;
            VESTREL_MC_UMCFunctions(device, 7, &mask, nullptr);
            m_bCounterGroupsStarted = true;
        }
    } else if (flag == 1) {
        std::uint32_t skip = hvx::app::AskQuestion(this, QStringLiteral("EDC monitor"),
                                                   QStringLiteral("No reset EDC counter by MCLK Switching?"))
                                 ? 1
                                 : 0;
        if (VESTREL_MC_Gddr5Functions(device, 46, &skip, 0) != 0)
            hvx::app::ShowWarning(this, QStringLiteral("EDC monitor"),
                                  QStringLiteral("Fail to set/reset skipping SEQ performance counter reset during "
                                                 "training"));
    }
    Update();
    m_pTimer->setInterval(m_nInterval);
    m_pTimer->start();
    m_pUi->pushButtonStart->setText(QStringLiteral("Stop"));
    m_pUi->pushButtonClear->setEnabled(false);
}

void CEDCMonitorWidget::on_pushButtonClear_clicked()
{
    DeviceData* device = Selected();
    if (!device)
        return;
    if (m_bPerfMode) {
        // Every channel the page shows is cleared, also those above 15.
        std::uint32_t mask = kAllChannels;
        VESTREL_MC_UMCFunctions(device, 10, &mask, nullptr);
    } else if (m_bEdcMode) {
        ClearErrorDetection();
    }
    Update();
}

void CEDCMonitorWidget::on_pushButtonRefresh_clicked()
{
    DeviceData* device = Selected();
    if (!device)
        return;
    if (m_bPerfMode && !m_bCounterGroupsStarted) {
        std::uint32_t mask = kAllChannels;
        VESTREL_MC_UMCFunctions(device, 7, &mask, nullptr);
        m_bCounterGroupsStarted = true;
    }
    Update();
}

void CEDCMonitorWidget::on_checkBoxSaveSamples_toggled(bool checked)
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

QString CEDCMonitorWidget::TimeStamp() const
{
    std::uint64_t seconds = 0, microseconds = 0;
    hvx::platform::Platform::current().clock().timeOfDay(seconds, microseconds);
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03u", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<unsigned>(microseconds / 1000));
    return QString::fromLatin1(text);
}

void CEDCMonitorWidget::WriteLogHeader()
{
    if (!m_bSaving || !Selected())
        return;
    char name[256] = {};
    VESTREL_GetDeviceIDString(Selected(), name, 255);
    std::string columns = "TimeStamp";
    if (m_bPerfMode && m_pModel) {
        const std::uint32_t rows = m_nCounters + m_nExtraRows;
        for (std::uint32_t r = 0; r < rows; ++r) {
            const QString label = r < m_nCounters ? m_pModel->index(static_cast<int>(r), 1).data().toString()
                                                  : m_pModel->index(static_cast<int>(r), 0).data().toString();
            for (std::uint32_t c = 0; c < m_nChannels; ++c) {
                columns += ',';
                columns += label.toLocal8Bit().toStdString();
                columns += "-CH";
                columns += std::to_string(c);
            }
        }
    }
    if (m_bEdcMode)
        columns = ErrorDetectionColumns();
    m_log << "Selected Device : " << name << '\n' << columns << '\n';
    m_log.flush();
}

void CEDCMonitorWidget::Update()
{
    if (m_bPerfMode)
        UpdatePerformance();
    else if (m_bEdcMode)
        UpdateErrorDetection();
}

void CEDCMonitorWidget::UpdatePerformance()
{
    DeviceData* device = Selected();
    if (!device || !m_pModel)
        return;
    std::string line;
    if (m_bSaving)
        line = TimeStamp().toStdString();
    std::vector<std::vector<std::uint64_t>> counters(m_nChannels, std::vector<std::uint64_t>(m_nCounters));
    std::vector<std::uint64_t> clocks(m_nChannels);
    for (std::uint32_t c = 0; c < m_nChannels; ++c) {
        std::uint32_t words[2 * kMaxCounters] = {};
        std::uint32_t channel = c;
        VESTREL_MC_UMCFunctions(device, 5, &channel, words);
        for (std::uint32_t r = 0; r < m_nCounters; ++r) {
            counters[c][r] = pair64(words + 2 * r);
            m_pModel->setData(m_pModel->index(static_cast<int>(r), static_cast<int>(3 + c)), CounterText(counters[c][r]),
                              Qt::EditRole);
        }
        std::uint32_t clock[2] = {};
        channel = c;
        VESTREL_MC_UMCFunctions(device, 4, &channel, clock);
        clocks[c] = pair64(clock);
        m_pModel->setData(m_pModel->index(static_cast<int>(m_nCounters), static_cast<int>(3 + c)), CounterText(clocks[c]),
                          Qt::EditRole);
    }
    int row = static_cast<int>(m_nCounters) + 1;
    std::uint32_t ecc[kMaxChannels] = {}, gecc[kMaxChannels] = {};
    if (m_nCapabilities & 0x2) {
        std::uint32_t mask = kAllChannels;
        VESTREL_MC_UMCFunctions(device, 3, &mask, ecc);
        for (std::uint32_t c = 0; c < m_nChannels; ++c)
            m_pModel->setData(m_pModel->index(row, static_cast<int>(3 + c)), ErrorCountText(ecc[c]), Qt::EditRole);
        ++row;
    }
    if (m_nCapabilities & 0x8) {
        std::uint32_t mask = kAllChannels;
        VESTREL_MC_UMCFunctions(device, 3, &mask, gecc);
        for (std::uint32_t c = 0; c < m_nChannels; ++c)
            m_pModel->setData(m_pModel->index(row, static_cast<int>(3 + c)), ErrorCountText(gecc[c]), Qt::EditRole);
        ++row;
    }
    std::vector<double> redc(m_nChannels), wedc(m_nChannels);
    if (m_nCapabilities & 0x4) {
        for (std::uint32_t c = 0; c < m_nChannels; ++c) {
            const auto at = [&](std::uint32_t r) { return r < m_nCounters ? counters[c][r] : 0; };
            redc[c] = EdcRate(at(1), at(0));
            wedc[c] = EdcRate(at(3), at(2));
            m_pModel->setData(m_pModel->index(row, static_cast<int>(3 + c)), RateText(redc[c]), Qt::EditRole);
            m_pModel->setData(m_pModel->index(row + 1, static_cast<int>(3 + c)), RateText(wedc[c]), Qt::EditRole);
        }
    }
    if (!m_bSaving)
        return;
    char text[32];
    for (std::uint32_t r = 0; r < m_nCounters; ++r)
        for (std::uint32_t c = 0; c < m_nChannels; ++c) {
            std::snprintf(text, sizeof text, ",0x%" PRIx64, counters[c][r]);
            line += text;
        }
    for (std::uint32_t c = 0; c < m_nChannels; ++c) {
        std::snprintf(text, sizeof text, ",0x%" PRIx64, clocks[c]);
        line += text;
    }
    if (m_nCapabilities & 0x2)
        for (std::uint32_t c = 0; c < m_nChannels; ++c) {
            std::snprintf(text, sizeof text, ",0x%x", ecc[c]);
            line += text;
        }
    if (m_nCapabilities & 0x8)
        for (std::uint32_t c = 0; c < m_nChannels; ++c) {
            std::snprintf(text, sizeof text, ",0x%x", gecc[c]);
            line += text;
        }
    if (m_nCapabilities & 0x4) {
        std::ostringstream rates;
        for (std::uint32_t c = 0; c < m_nChannels; ++c)
            rates << ',' << redc[c];
        for (std::uint32_t c = 0; c < m_nChannels; ++c)
            rates << ',' << wedc[c];
        line += rates.str();
    }
    m_log << line << '\n';
    m_log.flush();
}


// The microcode upload: a C header or source goes whole to the library; any other file is a loading
// script of register writes resolved through the register database.
void CEDCMonitorWidget::on_pushButtonUploadUcode_clicked()
{
    DeviceData* device = Selected();
    if (!device)
        return;
    const QString name = hvx::app::ChooseOpenFileName(this, QStringLiteral("Open MC ucode loading script"),
                                                      QStringLiteral("."),
                                                      QStringLiteral(".JTG Files (*.jtg);; .H Files (*.h);; .C Files (*.c)"));
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (!name.isEmpty() && (suffix == QLatin1String("h") || suffix == QLatin1String("c"))) {
        if (VESTREL_PP_OverrideMCUcode(device, name.toLatin1().constData()) == 0)
            hvx::app::ShowInformation(nullptr, QStringLiteral("MC ucode loading"),
                                      QStringLiteral("MC ucode upload completed successfully"));
        else
            hvx::app::ShowWarning(nullptr, QStringLiteral("MC ucode loading"),
                                  QStringLiteral("Errors occurred during ucode uploading or parsing"));
        return;
    }
    std::ifstream script(name.toLocal8Bit().toStdString());
    if (!script.is_open())
        return;
    std::uint32_t space = 0, offset = 0, first = 0, last = 0;
    if (VESTREL_RetrieveRegisterDetails(device, "MM_INDEX", &space, &offset, &first, &last) != 0) {
        hvx::app::ShowCritical(nullptr, QStringLiteral("Error"),
                               QStringLiteral("RAI file could not be loaded.\n\nPlease check if \"RAIPATH=\" "
                                              "environment variable is set correctly."));
        return;
    }
    std::uint32_t errors = 0;
    std::string line;
    while (std::getline(script, line)) {
        const bool ended = !script.eof();
        if (line.empty() || line[0] == ';')
            continue;
        std::string upper = line;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::vector<std::string> tokens;
        std::string token;
        for (char c : upper) {
            if (c == ' ' || c == '\t' || c == '\r') {
                if (!token.empty())
                    tokens.push_back(token);
                token.clear();
            } else {
                token += c;
            }
        }
        if (!token.empty())
            tokens.push_back(token);
        if (tokens.size() < 3 || (tokens[0] != "WRITE" && tokens[0] != "WO"))
            continue;
        // A value that is not hexadecimal makes the line an error record: nothing is written for it.
        std::string digits = tokens[2];
        if (digits.size() > 2 && digits[0] == '0' && digits[1] == 'X')
            digits = digits.substr(2);
        bool hex = !digits.empty() && digits.size() <= 8;
        for (char c : digits)
            hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (!hex || VESTREL_RetrieveRegisterDetails(device, tokens[1].c_str(), &space, &offset, &first, &last) != 0) {
            std::ofstream debug("debug.txt", std::ios::out | std::ios::app);
            if (debug.is_open())
                debug << "error : " << line << (ended ? "\n" : "") << '\n';
            ++errors;
            continue;
        }
        VESTREL_MMRegWrite32(device, offset / 4, static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16)));
    }
    if (errors > 0)
        hvx::app::ShowWarning(nullptr, QStringLiteral("MC ucode loading"),
                              QStringLiteral("Errors occurred during ucode uploading or parsing script"));
    else
        hvx::app::ShowInformation(nullptr, QStringLiteral("MC ucode loading"),
                                  QStringLiteral("MC ucode upload completed successfully"));
}
