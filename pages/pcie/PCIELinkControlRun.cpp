// The "PCIE Link Control" page's continuous run: width and speed steps of every taking-part port on each
// tick of the port-control timer, retries, the run counter and loop count on the GUI-update timer, and
// the range and interval controls.
#include "PCIELinkControlWidget.h"

#include "ui_PCIELinkControlWidget.h"

#include "links/PCIELink.h"

#include <QTimer>

namespace {

constexpr int kIntervals[4] = {5000, 1000, 500, 50};
constexpr const char* kSpeedItems[5] = {"2.5 Gt/s", "5 Gt/s", "8 Gt/s", "16 Gt/s", "32 Gt/s"};

int speedCode(const QComboBox* box, int index)
{
    return index < 0 ? 0 : box->itemData(index, Qt::UserRole).toInt();
}

} // namespace

int CPCIELinkControlWidget::RetryLimit() const
{
    return ui->comboBoxRetryCount->currentText().toInt();
}

void CPCIELinkControlWidget::on_checkBoxContinuousRun_toggled(bool checked)
{
    m_nRunCounter = 0;
    m_bWidthCycleDone = false;
    if (checked) {
        ui->spinBoxLoopCount->setEnabled(false);
        ui->labelLoopCount->setEnabled(false);
        if (m_pTimerGUIUpdate->isActive())
            m_pTimerGUIUpdate->stop();
        m_pTimerGUIUpdate->start(m_nGUIUpdateInterval);
        m_pTimerPortControl->start();
        if (m_CurSelList >= 0) {
            LinkOptions& o = m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)]->m_Options;
            o.UpperSpeedSel = speedCode(ui->comboBoxLinkSpeedMax, ui->comboBoxLinkSpeedMax->currentIndex());
            o.LowerSpeedSel = speedCode(ui->comboBoxLinkSpeedMin, ui->comboBoxLinkSpeedMin->currentIndex());
        }
    } else {
        ui->spinBoxLoopCount->setEnabled(true);
        ui->labelLoopCount->setEnabled(true);
        m_pTimerPortControl->stop();
        m_pTimerGUIUpdate->stop();
        if (ui->checkBoxAutoUpdate->isChecked())
            m_pTimerGUIUpdate->start(1000);
        m_RunStates.clear();
    }
}

void CPCIELinkControlWidget::on_comboBoxContinuousRunInterval_currentIndexChanged(int index)
{
    if (index < 0 || index >= 4)
        return;
    m_pTimerPortControl->setInterval(kIntervals[index]);
    m_nGUIUpdateInterval = kIntervals[index];
    if (m_pTimerPortControl->isActive())
        m_pTimerGUIUpdate->setInterval(kIntervals[index]);
}

void CPCIELinkControlWidget::on_checkBoxAutoUpdate_toggled(bool checked)
{
    if (ui->checkBoxContinuousRun->isChecked())
        return;
    if (checked)
        m_pTimerGUIUpdate->start(1000);
    else
        m_pTimerGUIUpdate->stop();
}

void CPCIELinkControlWidget::RefreshLinkSpeedRange()
{
    if (m_CurSelList < 0)
        return;
    CPCIELink* link = m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)];
    const int maxSpeed = link->GetMaxLinkSpeed();
    int current = 6;
    link->GetPCIELinkSpeed(&current);
    link->m_Options.UpperSpeedSel = current;
    link->m_Options.LowerSpeedSel = current;
    ui->comboBoxLinkSpeedMin->clear();
    ui->comboBoxLinkSpeedMax->clear();
    if (maxSpeed >= 1 && maxSpeed <= 4) {
        for (QComboBox* box : {ui->comboBoxLinkSpeedMax, ui->comboBoxLinkSpeedMin})
            for (int code = 0; code <= maxSpeed; ++code)
                box->addItem(QString::fromLatin1(kSpeedItems[code]), code);
    }
}

void CPCIELinkControlWidget::on_comboBoxLinkSpeedMin_currentIndexChanged(int index)
{
    if (m_CurSelList < 0)
        return;
    LinkOptions& o = m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)]->m_Options;
    o.LowerSpeedSel = speedCode(ui->comboBoxLinkSpeedMin, index);
    if (o.LowerSpeedSel > speedCode(ui->comboBoxLinkSpeedMax, ui->comboBoxLinkSpeedMax->currentIndex())) {
        const int match = ui->comboBoxLinkSpeedMax->findData(o.LowerSpeedSel, Qt::UserRole);
        if (match >= 0)
            ui->comboBoxLinkSpeedMax->setCurrentIndex(match);
    }
}

void CPCIELinkControlWidget::on_comboBoxLinkSpeedMax_currentIndexChanged(int index)
{
    if (m_CurSelList < 0)
        return;
    LinkOptions& o = m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)]->m_Options;
    o.UpperSpeedSel = speedCode(ui->comboBoxLinkSpeedMax, index);
    if (o.UpperSpeedSel < speedCode(ui->comboBoxLinkSpeedMin, ui->comboBoxLinkSpeedMin->currentIndex())) {
        const int match = ui->comboBoxLinkSpeedMin->findData(o.UpperSpeedSel, Qt::UserRole);
        if (match >= 0)
            ui->comboBoxLinkSpeedMin->setCurrentIndex(match);
    }
}

void CPCIELinkControlWidget::on_comboBoxLinkWidthLower_currentIndexChanged(int index)
{
    if (m_bUpdatingWidthCombos || m_CurSelList < 0 || index < 0 ||
        static_cast<std::size_t>(index) >= m_vecLinkWidthCodes.size())
        return;
    m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)]->m_Options.LowerWidthSel =
        m_vecLinkWidthCodes[static_cast<std::size_t>(index)];
}

void CPCIELinkControlWidget::on_comboBoxLinkWidthUpper_currentIndexChanged(int index)
{
    if (m_bUpdatingWidthCombos || m_CurSelList < 0 || index < 0 ||
        static_cast<std::size_t>(index) >= m_vecLinkWidthCodes.size())
        return;
    m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)]->m_Options.UpperWidthSel =
        m_vecLinkWidthCodes[static_cast<std::size_t>(index)];
}

bool CPCIELinkControlWidget::RunPort(std::size_t index)
{
    CPCIELink* link = m_vecPCIELinks[index];
    LinkOptions& o = link->m_Options;
    RunState& state = m_RunStates[link];
    const int port = static_cast<int>(index);
    if (o.bErrorRecorded && o.bStopOnError) {
        if (ui->checkBoxContinuousRun->isChecked())
            ui->checkBoxContinuousRun->setChecked(false);
        return true;
    }
    int target = 0;
    int newWidth = 9;
    const bool widthStep = o.bContinuousWidthChange && !m_bWidthCycleDone;
    if (widthStep) {
        int speedBefore = 6;
        link->GetPCIELinkSpeed(&speedBefore);
        const int oldWidth = link->GetPCIELinkWidth();
        if (state.nLastLinkWidth == 9)
            state.nLastLinkWidth = link->GetPCIELinkWidth();
        const int last = state.nLastLinkWidth;
        const int lower = o.LowerWidthSel;
        const int upper = o.UpperWidthSel;
        if (last >= upper) {
            target = lower;
        } else if (!o.bSequentialWidthChange) {
            target = last <= lower ? upper : lower;
        } else {
            switch (last) {
            case 1:
                target = 2;
                break;
            case 2:
                target = 3;
                break;
            case 3:
                target = 4;
                break;
            case 4:
                target = link->IsPCIELinkWidthSupported(5) ? 5 : 6;
                break;
            case 5:
                target = 6;
                break;
            default:
                // A width the links never report (0): the sweep starts again at x1.
                target = 1;
                break;
            }
        }
        if (target == 5 && link->IsPCIELinkWidthSupported(5))
            link->SetUpDownLinkWidth(5, &o);
        else if (o.bShortReconfig)
            link->SetShortLinkWidth(target, &o);
        else if (o.bLongReconfig)
            link->SetLinkWidth(target, &o);
        else
            link->SetUpDownLinkWidth(target, &o);
        newWidth = link->GetPCIELinkWidth();
        int speedAfter = 6;
        link->GetPCIELinkSpeed(&speedAfter);
        if (o.bShortReconfig || o.bLongReconfig)
            LogWidthSpeedReconfig(oldWidth, target, newWidth, speedBefore, speedAfter, port);
        else
            LogWidthReconfig(oldWidth, target, newWidth, port);
        state.nLastLinkWidth = newWidth;
        if (newWidth == target) {
            state.nWidthRetryCount = 0;
        } else if (static_cast<unsigned>(++state.nWidthRetryCount) > static_cast<unsigned>(RetryLimit())) {
            state.nLastLinkWidth = target;
            state.nWidthRetryCount = 0;
        }
    }
    if (o.bErrorRecorded && o.bStopOnError)
        return true;
    if (!o.bContinuousSpeedChange)
        return true;
    if (widthStep) {
        if (newWidth >= o.UpperWidthSel || (target == o.UpperWidthSel && state.nWidthRetryCount == 0)) {
            m_bWidthCycleDone = true;
            return false;
        }
        return true;
    }
    m_bWidthCycleDone = false;
    int oldSpeed = 6;
    link->GetPCIELinkSpeed(&oldSpeed);
    const int oldWidth = link->GetPCIELinkWidth();
    bool changed = false;
    int targetSpeed = 6;
    if (state.nLastLinkSpeed != 6 || link->GetPCIELinkSpeed(&state.nLastLinkSpeed)) {
        const int last = state.nLastLinkSpeed;
        const int low = o.LowerSpeedSel;
        const int high = o.UpperSpeedSel;
        if (last >= high)
            targetSpeed = low;
        else if (!o.bSequentialSpeedChange)
            targetSpeed = last <= low ? high : low;
        else
            targetSpeed = last + 1;
        link->SetPCIELinkSpeed(targetSpeed, &o);
        if (!link->GetPCIELinkSpeed(&state.nLastLinkSpeed))
            state.nLastLinkSpeed = 6;
        if (state.nLastLinkSpeed == targetSpeed) {
            state.nSpeedRetryCount = 0;
        } else if (static_cast<unsigned>(++state.nSpeedRetryCount) > static_cast<unsigned>(RetryLimit())) {
            state.nLastLinkSpeed = targetSpeed;
            state.nSpeedRetryCount = 0;
        }
        changed = true;
    } else {
        state.nLastLinkSpeed = 6;
    }
    RefreshPortList();
    RefreshLinkControls();
    RefreshPortHeader();
    // A step whose last speed could not be read made no change: there is nothing to record.
    if (changed) {
        int newSpeed = 6;
        link->GetPCIELinkSpeed(&newSpeed);
        LogSpeedReconfig(oldSpeed, targetSpeed, newSpeed, oldWidth, link->GetPCIELinkWidth(), port);
    }
    return true;
}

void CPCIELinkControlWidget::TimerPortControl()
{
    for (std::size_t i = 0; i < m_vecPCIELinks.size(); ++i)
        if (!RunPort(i))
            break;
    bool retryPending = false;
    for (const auto& entry : m_RunStates)
        if (entry.second.nWidthRetryCount != 0 || entry.second.nSpeedRetryCount != 0)
            retryPending = true;
    if (!retryPending)
        ++m_nRunCounter;
}

void CPCIELinkControlWidget::TimerGUIUpdate()
{
    RefreshPortList();
    RefreshLinkControls();
    ui->labelContRunCounter->setText(QStringLiteral("run counter: %1").arg(m_nRunCounter));
    const int loops = ui->spinBoxLoopCount->value();
    if (ui->checkBoxContinuousRun->isChecked() && loops != 0 && m_nRunCounter >= loops)
        ui->checkBoxContinuousRun->setChecked(false);
}
