// The unified log page: construction, the simple controls, the help box, the GUI run and the console
// operations.
#include "UnilogWidget.h"

#include "Dialogs.h"
#include "LogSetup.h"
#include "ui_UnilogWidget.h"

#include <QTimer>

UnilogWidget::UnilogWidget(QWidget* parent, Qt::WindowFlags flags, bool restricted)
    : HVXWidget(QStringLiteral("Unilog"), parent, flags), m_ui(std::make_unique<Ui::UnilogWidgetClass>()),
      m_core(restricted)
{
    m_ui->setupUi(this);
    m_core.SetHost(this);
    m_core.SetDialogParent(this);
    m_core.SetTreeWidgets({m_ui->treeThermal, m_ui->treeVolt, m_ui->treeFreq, m_ui->treeChip});
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &UnilogWidget::UnilogTimerUpdate);
    if (m_ui->cmbLogPeriod->count() == 0) {
        for (std::uint32_t period : UnilogCore::kPeriods)
            m_ui->cmbLogPeriod->addItem(QString::number(period));
    }
    m_ui->cmbLogPeriod->setCurrentIndex(4);
    m_core.m_period = m_ui->cmbLogPeriod->currentText().toUInt();
    if (restricted)
        m_ui->buttHelp->hide();
    Extern_Unilog_Page = restricted;
    m_core.CreateTreeRecords();
    m_settingsChanged = false;
}

UnilogWidget::~UnilogWidget()
{
    m_timer->stop();
    delete m_timer;
    m_timer = nullptr;
    m_core.CloseLogFile();
    m_core.CloseUdp();
    SaveSetup();
    m_core.SetHost(nullptr);
}

bool UnilogWidget::Parse(const QStringList& arguments)
{
    std::vector<bool> claimed;
    bool valid = false;
    const bool result = m_core.Parse(arguments, claimed, valid);
    ResetRecords(arguments.size());
    for (std::size_t a = 0; a < claimed.size(); ++a)
        Record(static_cast<int>(a)).consumed = Record(static_cast<int>(a)).recognised = claimed[a];
    SetRecordsValid(valid);
    SetEndRequested(m_core.EndRequested());
    return result;
}

bool UnilogWidget::Execute(const DeviceInstanceMap&)
{
    return m_core.Execute();
}

bool UnilogWidget::GetUsage(QStringList& lines)
{
    return m_core.GetUsage(lines);
}

void UnilogWidget::ProcessRemoteCommand(const QByteArray&)
{
}

void UnilogWidget::InitializeGUI()
{
    if (!m_core.m_discovered) {
        setEnabled(false);
        hvx::app::ShowWarning(nullptr, QStringLiteral("Unilog"),
                              QStringLiteral("Can not find supported device(s) for Unilog widget!"));
    }
    if (!m_core.m_devicesFound) {
        setEnabled(false);
        hvx::app::ShowWarning(nullptr, QStringLiteral("Unilog"), QStringLiteral("Can not initialize Unilog widget!"));
    }
    if (m_core.m_discovered && !m_core.m_configured) {
        if (!LoadSetup()) {
            setEnabled(false);
            const QString text =
                m_core.m_externPm
                    ? QStringLiteral("Can't configure PM log from external file ") + m_core.m_externPmPath +
                          QStringLiteral("\nCheck if the file exists and is not corrupted.")
                    : QStringLiteral("Unilog Widget configuration failed!\n Upgrade to the new version of HVX.\n Also "
                                     "make sure that SMU FW is running\n and it supports PM data. You may need to\n "
                                     "upgrade your SMU FW.");
            hvx::app::ShowWarning(this, QStringLiteral("Unilog"), text);
            m_core.m_configured = true;
        }
    }
}

// ---- simple controls ------------------------------------------------------------------------------------

void UnilogWidget::on_cmbLogPeriod_currentIndexChanged(const QString& text)
{
    bool ok = false;
    const uint period = text.toUInt(&ok, 10);
    m_core.m_period = ok ? period : 0;
    m_settingsChanged = true;
}

void UnilogWidget::on_lineLogFile_textEdited(const QString&)
{
    m_settingsChanged = true;
}

void UnilogWidget::on_chkboxLogSysInfoEn_stateChanged(int)
{
    m_core.m_logSystemInfo = m_ui->chkboxLogSysInfoEn->isChecked();
    m_settingsChanged = true;
}

void UnilogWidget::on_chkboxToolTipsEn_stateChanged(int)
{
    m_settingsChanged = true;
    m_core.m_tipsOn = m_ui->chkboxToolTipsEn->isChecked();
    SetToolTips(m_core.m_tipsOn);
}

void UnilogWidget::on_buttHelp_clicked()
{
    hvx::app::ShowInformation(nullptr, tr("UNILOG HELP"),
                              tr("For details on UNILOG widget and source of data \n refer to HVX User Guide PDF "
                                 "document in HVX installation directory."));
}

// ---- the GUI run ----------------------------------------------------------------------------------------

void UnilogWidget::EnableRunControls(bool on)
{
    m_ui->buttLogSetup->setEnabled(on);
    m_ui->lblLogFile->setEnabled(on);
    m_ui->lblLogPeriod->setEnabled(on);
    m_ui->cmbLogPeriod->setEnabled(on);
    m_ui->lineLogFile->setEnabled(on);
}

void UnilogWidget::on_buttStart_clicked()
{
    if (!m_running) {
        m_core.PrepareDevicesForRun();
        if (m_core.m_selectedKeys.isEmpty()) {
            m_core.Message(QStringLiteral("Power Management"),
                           m_core.m_console
                               ? QStringLiteral("ERROR: Nothing selected to log! Use one of the PM log options to "
                                                "select device(s) and \ngroup(s) to log (-pmLogAll, -pmLogGroups or "
                                                "PMLogSetup=<file>.")
                               : QStringLiteral("ERROR: Nothing selected to log! \n Click Setup Log button and select "
                                                "at least one device and group to log.\n"));
            return;
        }
        if (!m_timer->isActive()) {
            QString name = m_ui->lineLogFile->text();
            if (name.isEmpty())
                name = QStringLiteral("unilog.csv");
            m_core.m_logFileName = name;
            m_core.OpenLogFile();
            if (!m_core.LogFileOpen()) {
                m_core.Message(QStringLiteral("Power Management"),
                               QStringLiteral("ERROR: Failed to open log file ") + name +
                                   QStringLiteral(" ! \n Set correct path and filename or use default name \n and "
                                                  "check the directory is writable."));
                return;
            }
            m_core.WriteHeader();
            m_running = true;
            m_core.m_firstPassDone = false;
            m_core.m_sampleCount = 0;
            m_timer->setInterval(static_cast<int>(m_core.m_period));
            m_timer->start();
            m_ui->buttStart->setText(QStringLiteral("Stop"));
            EnableRunControls(false);
            if (m_core.m_setupDialog && m_core.m_setupDialog->isVisible())
                m_core.m_setupDialog->close();
        }
    } else {
        m_core.CloseUdp();
        if (m_timer->isActive()) {
            m_timer->stop();
            m_core.RestoreDevicesAfterRun();
        }
        m_core.CloseLogFile();
        m_ui->buttStart->setText(QStringLiteral("Start"));
        EnableRunControls(true);
        m_running = false;
        m_core.m_firstPassDone = false;
        m_core.m_warmedUp = false;
    }
    m_settingsChanged = true;
}

void UnilogWidget::UnilogTimerUpdate()
{
    m_core.LogTick();
}

void UnilogWidget::StopGuiRun()
{
    if (m_running)
        on_buttStart_clicked();
}

void UnilogWidget::ShowCell(UnilogParameter& parameter, int column, const QString& text)
{
    if (!parameter.row || column < 0 || static_cast<std::size_t>(column) >= parameter.cells.size())
        return;
    parameter.row->setText(parameter.cells[static_cast<std::size_t>(column)].column, text);
}
