// The classic view's tests: the GPU clock page showing scripted first-generation handles, with the state
// of the classic view, the counters and the latency list in reach.
#pragma once

#include "ClockPageFixture.h"
#include "ui_GPUClockWidget.h"

#include <memory>
#include <string>
#include <vector>

namespace hvx::test {

// A scripted clock domain or clock: capability word, frequency (10 kHz) and status word.
inline ScriptedClock scriptedClock(std::uint32_t capability, std::uint32_t frequency, std::uint32_t status)
{
    ScriptedClock clock;
    clock.capability = capability;
    clock.frequency = frequency;
    clock.status = status;
    return clock;
}

// A scripted PLL: capability word, frequency and reference frequency (10 kHz).
inline ScriptedPll scriptedPll(std::uint32_t capability, std::uint32_t frequency, std::uint32_t reference)
{
    ScriptedPll pll;
    pll.capability = capability;
    pll.frequency = frequency;
    pll.reference = reference;
    return pll;
}

class ClassicTestPage : public TestClockPage {
public:
    using CGPUClockWidget::FillPllList;
    using CGPUClockWidget::m_bLatencyAvailable;
    using CGPUClockWidget::m_bLatencyEnabled;
    using CGPUClockWidget::m_Console;
    using CGPUClockWidget::m_CounterIds;
    using CGPUClockWidget::m_hProfileDevice;
    using CGPUClockWidget::m_nObservationSplit;
    using CGPUClockWidget::m_pCounterModel;
    using CGPUClockWidget::m_pLatencyModel;
    using CGPUClockWidget::m_pPllModel;
    using CGPUClockWidget::m_PllIds;
    using CGPUClockWidget::m_sLatencyLogFile;
    using CGPUClockWidget::RefreshClocks;
    using CGPUClockWidget::SetupClockCounters;
    using CGPUClockWidget::SetupLatencyCounters;
    using CGPUClockWidget::UpdateCurrentSOCCLK;
    using CGPUClockWidget::UpdateEngineMemoryClocks;
    using CGPUClockWidget::UpdateLatencyCounters;

    Ui::CGPUClockWidgetClass& form() { return *ui; }
};

// The scripted device shown in the classic view of a GPU clock page.
class ClassicClockPageTest : public ClockPageTest {
protected:
    // Starts the interfaces (the test's scripted answers must be in place) and shows the page with the
    // scripted handle listed copies times in its classic list.
    void startPage(std::size_t copies = 1)
    {
        start();
        m_classic = std::make_unique<ClassicTestPage>();
        m_classic->scripted = true;
        m_classic->graphics.assign(copies, m_device);
        m_classic->show();
    }
    void TearDown() override
    {
        m_classic.reset();
        ClockPageTest::TearDown();
    }
    ClassicTestPage* pageOf() { return m_classic.get(); }
    Ui::CGPUClockWidgetClass& form() { return m_classic->form(); }
    std::string dir() const { return workFile(""); }
    // The boxes shown since the last call, as "kind|title|text".
    std::vector<std::string> takeBoxes()
    {
        std::vector<std::string> out;
        for (const auto& box : m_dialogs.shown)
            out.push_back(box.kind + "|" + box.title + "|" + box.text);
        m_dialogs.shown.clear();
        return out;
    }

    std::unique_ptr<ClassicTestPage> m_classic;
};

} // namespace hvx::test
