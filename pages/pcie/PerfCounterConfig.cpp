// The performance counter page's configuration file (INI through QSettings) and console options.
#include "PerfCounterWidget.h"

#include "Dialogs.h"
#include "ui_PerfCounterWidget.h"

#include "perfcounters/PCList.h"
#include "perfcounters/PerformanceCounters.h"

#include <QFile>
#include <QSettings>
#include <QTimer>

namespace {

const char* const kTitle = "Performance Counter Monitor";
const char* const kFilter = "Config Files (*.ini)";

QString baseName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

void CPerformanceCounterWidget::on_pushButtonSaveConfig_clicked()
{
    const QString file =
        hvx::app::ChooseSaveFileName(nullptr, QStringLiteral("Save to an DVX Perf Counter config file"),
                                     m_pUi->labelConfigFileName->text(), QString::fromLatin1(kFilter));
    if (file.isEmpty())
        return;
    if (QFile::exists(file))
        QFile::remove(file);
    SaveConfig(file);
}

void CPerformanceCounterWidget::on_pushButtonLoadConfig_clicked()
{
    const QString file = hvx::app::ChooseOpenFileName(nullptr, QStringLiteral("Load DVX Perf Counter config file"),
                                                      m_pUi->labelConfigFileName->text(), QString::fromLatin1(kFilter));
    if (!file.isEmpty())
        LoadConfig(file);
}

bool CPerformanceCounterWidget::SaveConfig(const QString& fileName)
{
    {
        QSettings ini(fileName, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("GLOBAL"));
        ini.setValue(QStringLiteral("LOG_TO_FILE"), m_pUi->checkBoxLogToCountTxt->isChecked());
        ini.setValue(QStringLiteral("DECIMAL_DISPLAY"), m_pUi->checkBoxDecimalDisplay->isChecked());
        ini.setValue(QStringLiteral("LOG_CHANGES_ONLY"), m_pUi->checkBoxChangesOnly->isChecked());
        ini.setValue(QStringLiteral("LOG_FILENAME"), m_pUi->labelLogFileName->text());
        ini.endGroup();
        ini.setValue(QStringLiteral("NO_PERF_COUNTER_GROUP"), GroupCount());
        ini.setValue(QStringLiteral("COUNTER_ACTIVE"), m_pMonitorTimer->isActive());
        for (int gi = 0; gi < GroupCount(); ++gi) {
            CPerformanceCounters& g = *Group(gi);
            ini.beginGroup(QString::fromStdString(g.GroupName));
            const int n = g.GetNoOfCounters();
            ini.setValue(QStringLiteral("NO_OF_COUNTERS"), n);
            ini.beginWriteArray(QStringLiteral("COUNTER"), n);
            for (int i = 0; i < n; ++i) {
                ini.setArrayIndex(i);
                std::uint32_t port = 0, event = 0;
                g.GetSelectedPort(i, &port);
                g.GetSelectedEvent(i, &event);
                ini.setValue(QStringLiteral("ENABLED"), g.IsCounterEnabled(i));
                ini.setValue(QStringLiteral("PORT"), port);
                ini.setValue(QStringLiteral("ENTRY"), event);
            }
            ini.endArray();
            ini.endGroup();
        }
    }
    m_pUi->labelConfigFileName->setText(baseName(fileName));
    m_pUi->labelConfigFileName->setToolTip(fileName);
    return true;
}

bool CPerformanceCounterWidget::CheckConfigGroups(const QStringList& groups)
{
    bool all = true;
    for (int gi = 0; gi < GroupCount(); ++gi) {
        const QString name = QString::fromStdString(Group(gi)->GroupName);
        if (groups.contains(name, Qt::CaseSensitive))
            continue;
        hvx::app::ShowInformation(nullptr, QString::fromLatin1(kTitle),
                                  QStringLiteral("Group ") + name + QStringLiteral(" cannot be found"));
        all = false;
    }
    return all;
}

bool CPerformanceCounterWidget::LoadConfig(const QString& fileName)
{
    QSettings ini(fileName, QSettings::IniFormat);
    if (!CheckConfigGroups(ini.childGroups()) &&
        !hvx::app::AskQuestion(nullptr, QString::fromLatin1(kTitle),
                               QStringLiteral("Current hardware configuration does not appear to match with\n"
                                              "the hardware configuration the config file was generated from.\n"
                                              "Would you still like to load the config file?")))
        return false;
    ini.beginGroup(QStringLiteral("GLOBAL"));
    m_pSettings->bLogToFile = ini.value(QStringLiteral("LOG_TO_FILE"), false).toBool();
    m_pSettings->bDecimalDisplay = ini.value(QStringLiteral("DECIMAL_DISPLAY"), false).toBool();
    m_pSettings->bChangesOnly = ini.value(QStringLiteral("LOG_CHANGES_ONLY"), false).toBool();
    m_pUi->checkBoxLogToCountTxt->setChecked(m_pSettings->bLogToFile);
    m_pUi->checkBoxDecimalDisplay->setChecked(m_pSettings->bDecimalDisplay);
    m_pUi->checkBoxChangesOnly->setChecked(m_pSettings->bChangesOnly);
    const QString log = ini.value(QStringLiteral("LOG_FILENAME"), QString()).toString();
    m_pSettings->sLogFileName = log.toStdString();
    m_pUi->labelLogFileName->setText(baseName(log));
    ini.endGroup();
    for (int gi = 0; gi < GroupCount(); ++gi) {
        CPerformanceCounters& g = *Group(gi);
        ini.beginGroup(QString::fromStdString(g.GroupName));
        ini.beginReadArray(QStringLiteral("COUNTER"));
        for (int i = 0; i < g.GetNoOfCounters(); ++i) {
            ini.setArrayIndex(i);
            g.SetCounterEnabled(i, ini.value(QStringLiteral("ENABLED"), false).toBool());
            g.SelectPort(i, static_cast<int>(ini.value(QStringLiteral("PORT"), 0).toUInt()));
            g.SelectEvent(i, static_cast<int>(ini.value(QStringLiteral("ENTRY"), 0).toUInt()));
        }
        ini.endArray();
        ini.endGroup();
    }
    UpdateCounterRows();
    UpdateSelectionControls();
    m_pUi->labelConfigFileName->setText(baseName(fileName));
    m_pUi->labelConfigFileName->setToolTip(fileName);
    return true;
}

bool CPerformanceCounterWidget::Parse(const QStringList& arguments)
{
    ResetRecords(arguments.size());
    bool claimed = false;
    const QString config = QStringLiteral("-PerfCounterConfig=");
    for (int k = 1; k < arguments.size(); ++k) {
        const QString& a = arguments[k];
        Record(k).recognised = Record(k).consumed = true;
        if (a.contains(config)) {
            m_sConfigFileName = a;
            m_sConfigFileName.remove(config);
            m_bConfigAtInit = true;
            m_bStaysInConsole = false;
            claimed = true;
        } else if (a == QStringLiteral("-PerfCounterStart")) {
            m_bStartAtInit = true;
            m_bStaysInConsole = false;
            claimed = true;
        } else {
            Record(k).recognised = Record(k).consumed = false;
        }
    }
    SetRecordsValid(true);
    return claimed;
}

bool CPerformanceCounterWidget::GetUsage(QStringList& lines)
{
    lines << QStringLiteral("Performance Counters") << QString() << QStringLiteral("<options>")
          << QStringLiteral("  -PerfCounterConfig=<filename>  Load perf counter config from <filename>")
          << QStringLiteral("  -PerfCounterStart              Start perf counter");
    return true;
}
