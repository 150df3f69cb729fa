// The GPU clock page on the GUI thread, offscreen: building the clock tree of the demo Tarsa21 (about 126
// clock queries and the row widgets; well under 20 ms) and one update-timer tick refreshing every tree row
// (it runs every second on the GUI thread: well under 5 ms).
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

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_pages";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    (void)application;
}

// The page on the demo machine with the Tarsa21 selected in the clock tree view.
class DemoPage : public CGPUClockWidget {
public:
    using CGPUClockWidget::BuildClockTree;
    using CGPUClockWidget::InitializeGUI;
    void Tick() { QMetaObject::invokeMethod(this, "TimerUpdate", Qt::DirectConnection); }
};

struct DemoClockPage {
    DemoClockPage()
    {
        ensureApplication();
        VESTREL_Initialize(nullptr);
        page = std::make_unique<DemoPage>();
        page->InitializeGUI();
    }
    ~DemoClockPage()
    {
        page.reset();
        hvx::api::resetForTests();
    }
    hvx::bench::DemoMachine demo;
    std::unique_ptr<DemoPage> page;
};

void BM_BuildClockTreeOfTheDemoTarsa21(benchmark::State& state)
{
    DemoClockPage demo;
    for (auto _ : state)
        demo.page->BuildClockTree();
    state.counters["rows"] = static_cast<double>(demo.page->Form()->treeWidgetClocks->topLevelItemCount());
}
BENCHMARK(BM_BuildClockTreeOfTheDemoTarsa21)->Unit(benchmark::kMillisecond);

void BM_TimerUpdateRefreshingEveryTreeRow(benchmark::State& state)
{
    DemoClockPage demo;
    demo.page->Form()->checkBoxClocksAutoRefresh->setChecked(true);
    for (auto _ : state)
        demo.page->Tick();
}
BENCHMARK(BM_TimerUpdateRefreshingEveryTreeRow)->Unit(benchmark::kMillisecond);

} // namespace
