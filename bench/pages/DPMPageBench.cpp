// The per-component DPM page on the GUI thread, offscreen: one refresh (component build and table rebuild)
// of the demo Tarsa21, which runs every 750 ms (target well under 20 ms), and one parse of a 1,000-line
// DPM test script, which runs on every keystroke in the script editor (target under 5 ms).
#include "../support/DemoMachine.h"
#include "api/ApiCore.h"
#include "api/Vestrel.h"
#include "debug/ComponentalDPMWidget.h"
#include "debug/DPMScript.h"

#include <benchmark/benchmark.h>

#include <QApplication>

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

class DemoDPMPage : public CComponentalDPMWidget {
public:
    using CComponentalDPMWidget::BuildComponentList;
    using CComponentalDPMWidget::BuildDeviceList;
    using CComponentalDPMWidget::BuildTable;
    using CComponentalDPMWidget::m_nComponentCount;
    using CComponentalDPMWidget::m_nCurrentDevice;
};

void BM_DPMRefreshOfTheDemoTarsa21(benchmark::State& state)
{
    ensureApplication();
    hvx::bench::DemoMachine demo;
    VESTREL_Initialize(nullptr);
    {
        DemoDPMPage page;
        page.BuildDeviceList();
        page.m_nCurrentDevice = 0;
        for (auto _ : state) {
            page.BuildComponentList(false);
            page.BuildTable();
        }
        state.counters["components"] = page.m_nComponentCount;
    }
    hvx::api::resetForTests();
}
BENCHMARK(BM_DPMRefreshOfTheDemoTarsa21)->Unit(benchmark::kMillisecond);

void BM_ParseAThousandLineScript(benchmark::State& state)
{
    QString script;
    for (int i = 0; i < 1000; ++i)
        script += QStringLiteral("Time=%1, SCLK=%2, MCLK=X, SOC=1   # step %3\n").arg(100 + i).arg(i % 8).arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseDPMScript(script, [](int) { return true; }).steps.size());
}
BENCHMARK(BM_ParseAThousandLineScript)->Unit(benchmark::kMillisecond);

} // namespace
