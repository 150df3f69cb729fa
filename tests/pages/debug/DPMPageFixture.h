// The per-component DPM page's fixture: the clock pages' application, dialogs and output, the scripted
// device with DPM components, and the page with its inner state in reach.
#pragma once

#include "debug/ComponentalDPMWidget.h"
#include "pages/clock/ClockPageFixture.h"
#include "ui_ComponentalDPMWidget.h"

#include <QStandardItemModel>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace hvx::test {

// Dialogs that also answer open-file dialogs from a list (empty: cancelled).
class DPMDialogs : public DialogRecorder {
public:
    std::vector<QString> openAnswers;
    QString OpenFileName(QWidget*, const QString& title, const QString& start, const QString&) override
    {
        shown.push_back({"open", title.toStdString(), start.toStdString()});
        if (openAnswers.empty())
            return QString();
        QString answer = openAnswers.front();
        openAnswers.erase(openAnswers.begin());
        return answer;
    }
};

class TestDPMPage : public CComponentalDPMWidget {
public:
    using CComponentalDPMWidget::CComponentalDPMWidget;
    using CComponentalDPMWidget::AdvanceStep;
    using CComponentalDPMWidget::ApplyConfigSection;
    using CComponentalDPMWidget::ApplyTestMode;
    using CComponentalDPMWidget::AutoRefresh;
    using CComponentalDPMWidget::BuildComponentList;
    using CComponentalDPMWidget::BuildDeviceList;
    using CComponentalDPMWidget::BuildTable;
    using CComponentalDPMWidget::GotoNextStep;
    using CComponentalDPMWidget::LoadConfigFile;
    using CComponentalDPMWidget::m_bIntervalsEdited;
    using CComponentalDPMWidget::m_bRandomOrder;
    using CComponentalDPMWidget::m_bTestRunning;
    using CComponentalDPMWidget::m_Components;
    using CComponentalDPMWidget::m_Devices;
    using CComponentalDPMWidget::m_nComponentCount;
    using CComponentalDPMWidget::m_nCurrentDevice;
    using CComponentalDPMWidget::m_nMaxLevelCount;
    using CComponentalDPMWidget::m_nPass;
    using CComponentalDPMWidget::m_nRepeat;
    using CComponentalDPMWidget::m_nStepIndex;
    using CComponentalDPMWidget::m_pModel;
    using CComponentalDPMWidget::m_pRefreshTimer;
    using CComponentalDPMWidget::m_pStepTimer;
    using CComponentalDPMWidget::m_ScriptErrors;
    using CComponentalDPMWidget::m_Steps;
    using CComponentalDPMWidget::StartTest;
    using CComponentalDPMWidget::StopTest;
    using CComponentalDPMWidget::WriteConfigFile;
    Ui::CComponentalDPMWidgetClass& form() { return *ui; }
};

// A scripted power-state index: level texts ("<n>00 MHz"), every level enabled, masks editable, DPM on.
inline ScriptedGavrel::Index dpmIndex(std::uint32_t levels, std::uint32_t current = 0)
{
    ScriptedGavrel::Index index;
    index.levels = levels;
    index.current = current;
    index.stateByte = 1;
    index.off = 0;
    index.unforced = 1;
    for (std::uint32_t l = 0; l < levels; ++l) {
        index.infoTexts.push_back(std::to_string(l + 1) + "00 MHz");
        index.activeLevels.insert(l);
    }
    return index;
}

class DPMPageTest : public ClockPageTest {
protected:
    void SetUp() override
    {
        ClockPageTest::SetUp();
        hvx::app::InstallDialogs(&m_dpmDialogs);
    }
    void TearDown() override
    {
        m_dpm.reset();
        ClockPageTest::TearDown();
    }
    ScriptedGavrel& gavrel() { return *m_system.gpu.gavrel; }
    // Starts the interfaces and builds the page with its components read (as a refresh after Enable Page).
    TestDPMPage& openPage()
    {
        start();
        m_dpm = std::make_unique<TestDPMPage>(nullptr, 0);
        m_dpm->show();
        m_dpm->form().pushButton_Enable->click();
        m_dpm->AutoRefresh();
        return *m_dpm;
    }
    QString cell(int row, int column) { return m_dpm->m_pModel->index(row, column).data().toString(); }
    std::vector<std::string> takeCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& call : gavrel().script.calls)
            if (call.rfind("Force", 0) == 0 || call.rfind("UnForce", 0) == 0 || call.rfind("DpmSweep", 0) == 0)
                calls.push_back(call);
        gavrel().script.calls.clear();
        return calls;
    }

    DPMDialogs m_dpmDialogs;
    std::unique_ptr<TestDPMPage> m_dpm;
};

} // namespace hvx::test
