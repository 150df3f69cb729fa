// The performance counter page: building the counter list and the table, the selection controls, Init,
// Read and the one-second monitor with its log and count files.
#include "PerfCounterWidget.h"

#include "Dialogs.h"
#include "ui_PerfCounterWidget.h"

#include "access/ASICDetect.h"
#include "api/ELNDG_DeviceList.h"
#include "pci/PCIDeviceManager.h"
#include "perfcounters/PCList.h"
#include "perfcounters/PerformanceCounters.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QStandardItemModel>
#include <QTimer>

#include <cstdio>

namespace {

// The local date and time on the platform clock, in a Qt format.
QString stamp(const char* format)
{
    std::uint64_t seconds = 0, microseconds = 0;
    hvx::platform::Platform::current().clock().timeOfDay(seconds, microseconds);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000 + microseconds / 1000));
    return now.toString(QString::fromLatin1(format));
}

// Appends text to a file; false when it cannot be opened.
bool append(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f)
        return false;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return true;
}

} // namespace

CPerformanceCounterWidget::CPerformanceCounterWidget(QWidget* parent, bool bLimitedList)
    : HVXWidget(QStringLiteral("Performance Counters"), parent), m_pUi(new Ui::CPerformanceCounterWidgetClass),
      m_bLimitedList(bLimitedList)
{
    m_pUi->setupUi(this);
    m_pSettings = new PerfCounterSettings;
    m_pCounterModel = new QStandardItemModel(0, 7, this);
    const char* const headers[] = {"Space", "Name", "Port", "Value", "Rate (/s)", "Max Rate (/s)", "Enabled"};
    const int widths[] = {120, 200, 40, 80, 80, 80, 30};
    for (int c = 0; c < 7; ++c)
        m_pCounterModel->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(headers[c]));
    m_pUi->treeView->setModel(m_pCounterModel);
    for (int c = 0; c < 7; ++c)
        m_pUi->treeView->setColumnWidth(c, widths[c]);
    m_pUi->treeView->setRootIsDecorated(false);
    m_pUi->treeView->setAlternatingRowColors(true);
    m_pMonitorTimer = new QTimer(this);
    m_pMonitorTimer->setInterval(1000);
    connect(m_pMonitorTimer, &QTimer::timeout, this, &CPerformanceCounterWidget::Update);
}

CPerformanceCounterWidget::~CPerformanceCounterWidget()
{
    delete m_pSettings;
    for (CELNDG_ResourceAccess* a : m_vResourceAccess)
        delete a;
    delete m_pCounterList;
    delete m_pPlatformFlags;
    delete m_pUi;
}

void CPerformanceCounterWidget::InitializeGUI()
{
    if (m_bInitialized)
        return;
    BuildCounterList();
    if (m_bConfigAtInit)
        LoadConfig(m_sConfigFileName);
    if (m_bStartAtInit)
        on_pushButtonStart_clicked();
    m_bInitialized = true;
}

void CPerformanceCounterWidget::DeinitializeGUI()
{
    if (m_pMonitorTimer->isActive())
        m_pMonitorTimer->stop();
}

int CPerformanceCounterWidget::GroupCount() const
{
    return m_pCounterList ? m_pCounterList->GetCount() : 0;
}

CPerformanceCounters* CPerformanceCounterWidget::Group(int index) const
{
    CPerformanceCounters* g = nullptr;
    if (m_pCounterList)
        m_pCounterList->GetCounters(index, &g);
    return g;
}

void CPerformanceCounterWidget::CollectDeviceAccess()
{
    CELNDG_DeviceList devices;
    vestrel::CPCIDeviceManager& manager = vestrel::CPCIDeviceManager::Instance();
    if (!manager.IsDetected())
        manager.DetectDevices();
    for (std::uint32_t k = 0; k < devices.GetCount(); ++k) {
        DeviceRecord* record = nullptr;
        if (!devices.GetDevice(k, &record) || !record->pciExpress)
            continue;
        if (!manager.GetDevice(static_cast<std::uint8_t>(record->segment), record->bus,
                               static_cast<std::uint8_t>(record->devFn >> 3),
                               static_cast<std::uint8_t>(record->devFn & 7)))
            continue;
        m_vResourceAccess.push_back(new CELNDG_ResourceAccess(*record));
    }
}

void CPerformanceCounterWidget::BuildCounterList()
{
    m_pSettings->bDecimalDisplay = false;
    m_pSettings->bChangesOnly = false;
    m_pSettings->bLogToFile = false;
    m_pSettings->sLogFileName = "count.txt";
    m_sCountFileName = "count.csv";
    m_pPlatformFlags = new ChipsetFlags{};
    FillChipsetFlags(*m_pPlatformFlags);
    CollectDeviceAccess();
    m_pCounterList = new CPC_List;
    m_pCounterList->SetMode(false);
    if (m_bLimitedList)
        m_pCounterList->SetMode(true);
    m_pCounterList->SetChipsetFlags(m_pPlatformFlags);
    m_pCounterList->SetDevices(m_vResourceAccess);
    m_pCounterList->Build();
    int row = 0;
    for (int g = 0; g < GroupCount(); ++g) {
        CPerformanceCounters* group = Group(g);
        for (int i = 0; i < group->GetNoOfCounters(); ++i, ++row) {
            m_pCounterModel->insertRow(row);
            char text[kPerfTextSize] = "";
            group->GetCounterName(i, text);
            SetCell(row, 0, QString::fromLatin1(text));
        }
        group->SetDisplaySettings(m_pSettings);
    }
    UpdateCounterRows();
}

void CPerformanceCounterWidget::SetCell(int row, int column, const QString& text)
{
    m_pCounterModel->setData(m_pCounterModel->index(row, column), text, Qt::EditRole);
}

std::string CPerformanceCounterWidget::EventText(CPerformanceCounters& g, int i)
{
    std::uint32_t e = 0;
    char text[kPerfTextSize] = "";
    if (g.GetSelectedEvent(i, &e) && g.GetEventName(i, static_cast<int>(e), text))
        return text;
    return "N/A";
}

bool CPerformanceCounterWidget::PortText(CPerformanceCounters& g, int i, std::string& out)
{
    out = "N/A";
    if (g.GetNumberOfPorts(i) == 0)
        return false;
    std::uint32_t p = 0;
    char text[kPerfTextSize] = "";
    if (g.GetSelectedPort(i, &p) && g.GetPortName(i, static_cast<int>(p), text))
        out = text;
    return true;
}

void CPerformanceCounterWidget::UpdateCounterRows()
{
    int row = 0;
    for (int gi = 0; gi < GroupCount(); ++gi) {
        CPerformanceCounters& g = *Group(gi);
        for (int i = 0; i < g.GetNoOfCounters(); ++i, ++row) {
            std::string port;
            PortText(g, i, port);
            SetCell(row, 1, QString::fromLatin1(EventText(g, i).c_str()));
            SetCell(row, 2, QString::fromLatin1(port.c_str()));
            SetCell(row, 6, g.IsCounterEnabled(i) ? QStringLiteral("Yes") : QStringLiteral("No"));
            for (int c = 3; c <= 5; ++c)
                SetCell(row, c, QString());
        }
    }
}

void CPerformanceCounterWidget::MapClickedRow()
{
    m_nGroupIndex = 0;
    m_nCounterIndex = 0;
    int r = m_nClickedRow;
    for (int gi = 0; gi < GroupCount(); ++gi) {
        const int n = Group(gi)->GetNoOfCounters();
        if (r < n) {
            m_nGroupIndex = gi;
            m_nCounterIndex = r;
            return;
        }
        r -= n;
    }
}

void CPerformanceCounterWidget::UpdateSelectionControls()
{
    m_bRefreshingSelection = true;
    MapClickedRow();
    CPerformanceCounters* g = Group(m_nGroupIndex);
    const int c = m_nCounterIndex;
    const bool running = m_pMonitorTimer->isActive();
    m_pUi->comboBoxPortSelection->clear();
    m_pUi->comboBoxCounterSelection->setEnabled(false);
    m_pUi->comboBoxCounterSelection->clear();
    if (!g) {
        m_bRefreshingSelection = false;
        return;
    }
    if (g->GetNumberOfPorts(c) != 0) {
        m_pUi->comboBoxPortSelection->setEnabled(!running);
        char text[kPerfTextSize];
        // A port list ends at the first name that fails; bounded against a group that never fails.
        for (int j = 0; j < 256 && g->GetPortName(c, j, text); ++j)
            m_pUi->comboBoxPortSelection->addItem(QString::fromLatin1(text));
        std::uint32_t p = 0;
        if (g->GetSelectedPort(c, &p))
            m_pUi->comboBoxPortSelection->setCurrentIndex(static_cast<int>(p));
    } else {
        m_pUi->comboBoxPortSelection->setEnabled(false);
    }
    for (int j = 0; j < g->GetNumberOfEvents(c); ++j) {
        char text[kPerfTextSize] = "";
        g->GetEventName(c, j, text);
        m_pUi->comboBoxCounterSelection->addItem(QString::fromLatin1(text));
    }
    std::uint32_t e = 0;
    if (!g->GetSelectedEvent(c, &e))
        e = 0;
    m_pUi->comboBoxCounterSelection->setCurrentIndex(static_cast<int>(e));
    m_pUi->comboBoxCounterSelection->setEnabled(!running);
    m_bRefreshingSelection = false;
    m_pUi->checkBoxEnableCounter->setChecked(g->IsCounterEnabled(c));
}

QString CPerformanceCounterWidget::ValueText(std::uint64_t value, bool update) const
{
    char text[64];
    if (!m_pSettings->bDecimalDisplay)
        std::snprintf(text, sizeof text, "0x%010llX", static_cast<unsigned long long>(value));
    else if (update)
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    else
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return QString::fromLatin1(text);
}

QString CPerformanceCounterWidget::RateText(std::uint32_t rate) const
{
    char text[32];
    if (m_pSettings->bDecimalDisplay)
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(rate));
    else
        std::snprintf(text, sizeof text, "0x%08X", rate);
    return QString::fromLatin1(text);
}

void CPerformanceCounterWidget::SetControlsEnabled(bool enabled)
{
    m_pUi->comboBoxPortSelection->setEnabled(enabled);
    m_pUi->comboBoxCounterSelection->setEnabled(enabled);
    m_pUi->checkBoxEnableCounter->setEnabled(enabled);
    m_pUi->pushButtonInitCounters->setEnabled(enabled);
    m_pUi->pushButtonReadCounters->setEnabled(enabled);
}

void CPerformanceCounterWidget::on_checkBoxChangesOnly_clicked(bool checked)
{
    m_pSettings->bChangesOnly = checked;
}
void CPerformanceCounterWidget::on_checkBoxLogToCountTxt_clicked(bool checked)
{
    m_pSettings->bLogToFile = checked;
}
void CPerformanceCounterWidget::on_checkBoxDecimalDisplay_clicked(bool checked)
{
    m_pSettings->bDecimalDisplay = checked;
}

void CPerformanceCounterWidget::on_pushButtonInitCounters_clicked()
{
    for (int gi = 0; gi < GroupCount(); ++gi) {
        CPerformanceCounters& g = *Group(gi);
        for (int i = 0; i < g.GetNoOfCounters(); ++i)
            if (g.IsCounterEnabled(i))
                g.InitCounter(i);
    }
}

void CPerformanceCounterWidget::on_pushButtonReadCounters_clicked()
{
    int row = 0;
    for (int gi = 0; gi < GroupCount(); ++gi) {
        CPerformanceCounters& g = *Group(gi);
        for (int i = 0; i < g.GetNoOfCounters(); ++i, ++row) {
            if (!g.IsCounterEnabled(i))
                continue;
            std::uint32_t low = 0, high = 0;
            g.ReadCounter(i, &low, &high);
            SetCell(row, 3, ValueText((static_cast<std::uint64_t>(high) << 32) + low, false));
            SetCell(row, 4, QStringLiteral("N/A"));
            SetCell(row, 5, QStringLiteral("N/A"));
        }
    }
}

void CPerformanceCounterWidget::on_pushButtonStart_clicked()
{
    if (!m_pMonitorTimer->isActive()) {
        m_pUi->pushButtonStart->setText(QStringLiteral("Stop"));
        on_pushButtonInitCounters_clicked();
        if (m_pSettings->bLogToFile) {
            WriteCountFileHeader();
            std::string line = "\n";
            line += (stamp("yyyy/MM/dd - ") + stamp("hh:mm:ss")).toStdString();
            line += " (Start)\n";
            append(m_pSettings->sLogFileName, line);
        }
        m_pMonitorTimer->start(1000);
        SetControlsEnabled(false);
        return;
    }
    m_pUi->pushButtonStart->setText(QStringLiteral("Start"));
    m_pMonitorTimer->stop();
    if (m_pSettings->bLogToFile) {
        std::string line = "\n";
        line += (stamp("yyyy/MM/dd - ") + stamp("hh:mm:ss")).toStdString();
        line += " (End)\n";
        append(m_pSettings->sLogFileName, line);
    }
    for (int gi = 0; gi < GroupCount(); ++gi) {
        CPerformanceCounters& g = *Group(gi);
        for (int i = 0; i < g.GetNoOfCounters(); ++i)
            if (g.IsCounterEnabled(i))
                g.StopCounter(i);
    }
    SetControlsEnabled(true);
}

void CPerformanceCounterWidget::WriteCountFileHeader()
{
    std::FILE* f = std::fopen(m_sCountFileName.c_str(), "w");
    if (!f)
        return;
    std::string header = "Timestamp,";
    for (int gi = 0; gi < GroupCount(); ++gi) {
        CPerformanceCounters& g = *Group(gi);
        for (int i = 0; i < g.GetNoOfCounters(); ++i) {
            if (!g.IsCounterEnabled(i))
                continue;
            char name[kPerfTextSize] = "";
            g.GetCounterName(i, name);
            header += name;
            header += ": ";
            header += EventText(g, i);
            std::string port;
            if (PortText(g, i, port)) {
                header += " on ";
                header += port;
            }
            header += ",";
        }
    }
    std::fputs(header.c_str(), f);
    std::fclose(f);
}

void CPerformanceCounterWidget::Update()
{
    std::FILE* count = nullptr;
    if (m_pSettings->bLogToFile) {
        count = std::fopen(m_sCountFileName.c_str(), "a");
        if (count) {
            std::string line = "\n";
            line += stamp("hh:mm:ss").toStdString();
            std::fputs(line.c_str(), count);
        }
    }
    bool firstLine = true;
    int row = 0;
    for (int gi = 0; gi < GroupCount(); ++gi) {
        CPerformanceCounters& g = *Group(gi);
        for (int i = 0; i < g.GetNoOfCounters(); ++i, ++row) {
            if (!g.IsCounterEnabled(i))
                continue;
            std::uint32_t low = 0, high = 0;
            g.ReadCounter(i, &low, &high);
            QString value;
            char percent[64];
            if (g.IsPercentageGroup()) {
                std::snprintf(percent, sizeof percent, "%2.5f%%", static_cast<double>(g.GetPercentage()));
                value = QString::fromLatin1(percent);
            } else if (g.IsSecondPercentageGroup()) {
                std::snprintf(percent, sizeof percent, "%2.5f%%", static_cast<double>(g.GetSecondPercentage()));
                value = QString::fromLatin1(percent);
            } else {
                value = ValueText((static_cast<std::uint64_t>(high) << 32) + low, true);
            }
            SetCell(row, 3, value);
            std::uint32_t rate = 0, max = 0;
            g.GetDelta(&rate, i);
            g.GetMaxDelta(&max, i);
            const QString rateText = RateText(rate);
            const QString maxText = RateText(max);
            SetCell(row, 4, rateText);
            SetCell(row, 5, maxText);
            if (!m_pSettings->bLogToFile)
                continue;
            if (m_pSettings->bChangesOnly && !g.HasChanged(i) && g.GetSampleCount(i) != 1)
                continue;
            std::FILE* log = std::fopen(m_pSettings->sLogFileName.c_str(), "a");
            if (!log)
                continue;
            std::string text;
            if (firstLine) {
                text += "\n";
                text += m_pSettings->bChangesOnly ? stamp("hh:mm:ss").toStdString()
                                                  : (stamp("yyyy/MM/dd - ") + stamp("hh:mm:ss")).toStdString();
                text += "\n";
            }
            char name[kPerfTextSize] = "";
            g.GetCounterName(i, name);
            text += name;
            text += ": ";
            text += EventText(g, i);
            std::string port;
            if (PortText(g, i, port)) {
                text += " on ";
                text += port;
            }
            text += ": ";
            text += value.toStdString();
            text += " Rate: ";
            text += rateText.toStdString();
            text += " Max Rate: ";
            text += maxText.toStdString();
            text += "\n";
            std::fputs(text.c_str(), log);
            if (count) {
                std::string field = ",";
                field += value.toStdString();
                std::fputs(field.c_str(), count);
            }
            std::fclose(log);
            firstLine = false;
        }
    }
    if (count)
        std::fclose(count);
}

void CPerformanceCounterWidget::on_checkBoxEnableCounter_clicked(bool checked)
{
    if (CPerformanceCounters* g = Group(m_nGroupIndex))
        g->SetCounterEnabled(m_nCounterIndex, checked);
    UpdateCounterRows();
}

void CPerformanceCounterWidget::on_comboBoxCounterSelection_currentIndexChanged(int index)
{
    if (m_bRefreshingSelection)
        return;
    if (CPerformanceCounters* g = Group(m_nGroupIndex))
        g->SelectEvent(m_nCounterIndex, index);
    UpdateCounterRows();
}

void CPerformanceCounterWidget::on_comboBoxPortSelection_currentIndexChanged(int index)
{
    if (m_bRefreshingSelection)
        return;
    if (CPerformanceCounters* g = Group(m_nGroupIndex))
        g->SelectPort(m_nCounterIndex, index);
    UpdateCounterRows();
}

void CPerformanceCounterWidget::on_treeView_clicked(const QModelIndex& index)
{
    m_nClickedRow = index.row();
    UpdateSelectionControls();
}

void CPerformanceCounterWidget::on_pushButtonSelectLogFileName_clicked()
{
    const QString path = hvx::app::ChooseSaveFileName(nullptr, QStringLiteral("Choose a Log File"),
                                                      QString::fromStdString(m_pSettings->sLogFileName),
                                                      QStringLiteral("Log Files (*.txt)"));
    if (path.isEmpty())
        return;
    m_pSettings->sLogFileName = path.toStdString();
    m_pUi->labelLogFileName->setText(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    m_pUi->labelLogFileName->setToolTip(path);
    if (path.endsWith(QStringLiteral(".txt"))) {
        QString csv = path;
        csv.replace(QStringLiteral(".txt"), QStringLiteral(".csv"));
        m_sCountFileName = csv.toStdString();
    }
}
