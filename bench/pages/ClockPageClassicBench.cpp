// The GPU clock page's classic view on the GUI thread, offscreen: one update-timer tick refreshing every
// readout of the demo Tarsa21 shown through its first-generation handle (engine and memory clocks, the
// fifteen clock readouts, the video-block clocks, the PLL list, the clock stretcher and the clock counters;
// it runs every second on the GUI thread: well under 5 ms).
#include "../support/DemoMachine.h"
#include "api/ApiCore.h"
#include "api/Vestrel.h"
#include "clock/GPUClockWidget.h"
#include "ui_GPUClockWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>

#include <cstdlib>
#include <memory>

namespace {

void ensureClassicApplication()
{
    static int argc = 1;
    static char name[] = "bench_pages";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    static QApplication* application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    (void)application;
}

// The page listing the demo machine's first-generation handles in its classic view.
class ClassicDemoPage : public CGPUClockWidget {
public:
    using CGPUClockWidget::InitializeGUI;
    void Tick() { QMetaObject::invokeMethod(this, "TimerUpdate", Qt::DirectConnection); }

protected:
    void BuildDeviceLists() override
    {
        if (m_bSupported)
            return;
        DeviceData* device = nullptr;
        while (VESTREL_EnumerateDevices(&device) == 0 && device)
            m_GraphicsDevices.push_back(device);
        m_bSupported = !m_GraphicsDevices.empty();
    }
};

void BM_TimerUpdateRefreshingTheClassicView(benchmark::State& state)
{
    ensureClassicApplication();
    hvx::bench::DemoMachine demo;
    VESTREL_Initialize(nullptr);
    {
        ClassicDemoPage page;
        page.InitializeGUI();
        page.Form()->checkBoxClocksAutoRefresh->setChecked(true);
        page.Form()->checkBoxClockCountersAutoRefresh->click();
        for (auto _ : state)
            page.Tick();
    }
    hvx::api::resetForTests();
}
BENCHMARK(BM_TimerUpdateRefreshingTheClassicView)->Unit(benchmark::kMillisecond);

} // namespace
