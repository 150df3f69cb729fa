// The performance counter page offscreen on the demo machine: one monitor tick (Update) over every
// counter of the demo list, all enabled (target under 5 ms).
#include "../support/DemoMachine.h"
#include "api/Vestrel.h"
#include "controls/i2c/NBDetect.h"
#include "pcie/PerfCounterWidget.h"
#include "perfcounters/PCList.h"
#include "perfcounters/PerformanceCounters.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

namespace {

class BenchPerfPage : public CPerformanceCounterWidget {
public:
    using CPerformanceCounterWidget::CPerformanceCounterWidget;
    using CPerformanceCounterWidget::InitializeGUI;
    void EnableAll()
    {
        for (int g = 0; g < m_pCounterList->GetCount(); ++g) {
            CPerformanceCounters* group = nullptr;
            m_pCounterList->GetCounters(g, &group);
            for (int i = 0; i < group->GetNoOfCounters(); ++i)
                group->SetCounterEnabled(i, true);
        }
    }
    void Tick() { QMetaObject::invokeMethod(this, "Update", Qt::DirectConnection); }
};

void BM_PerfCounterPage_Update(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_pages";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!QApplication::instance())
        new QApplication(argc, argv);
    hvx::bench::DemoMachine demo;
    CNBDetect::Instance().Detect();
    VESTREL_Initialize(nullptr);
    {
        BenchPerfPage page(nullptr, false);
        page.InitializeGUI();
        page.EnableAll();
        for (auto _ : state)
            page.Tick();
    }
    VESTREL_DeInitialize();
}
BENCHMARK(BM_PerfCounterPage_Update)->Unit(benchmark::kMillisecond);

} // namespace
