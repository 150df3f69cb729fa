// The thermal sensor page on the GUI thread, offscreen, over the demo machine: one sampling tick with
// every kept sensor enabled, the CSV sample file, the summary log and the GNB summary log on (it runs up to
// 100 times a second: well under 2 ms), and one graph refresh with 20 curves of 200 points (it runs on a
// 1 ms timer while the graph is shown: well under 5 ms).
#include "../support/DemoMachine.h"
#include "api/ApiCore.h"
#include "api/Vestrel.h"
#include "thermal/SensorGraph.h"
#include "thermal/ThermalBase.h"
#include "thermal/ThermalSensorWidget.h"
#include "ui_ThermalSensorWidget.h"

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

class DemoThermalPage : public CThermalSensorWidget {
public:
    DemoThermalPage() : CThermalSensorWidget(nullptr, 0, 0) {}
    using CThermalSensorWidget::InitializeGUI;
    using CThermalSensorWidget::m_Sensors;
    Ui::CThermalSensorWidgetClass& ui() { return *m_ui; }
    void Tick() { QMetaObject::invokeMethod(this, "Update", Qt::DirectConnection); }
};

struct DemoThermal {
    DemoThermal()
    {
        ensureApplication();
        VESTREL_Initialize(nullptr);
        page = std::make_unique<DemoThermalPage>();
        page->InitializeGUI();
    }
    ~DemoThermal()
    {
        page.reset();
        hvx::api::resetForTests();
    }
    hvx::bench::DemoMachine demo;
    std::unique_ptr<DemoThermalPage> page;
};

void BM_ThermalTickWithEveryLogOn(benchmark::State& state)
{
    DemoThermal demo;
    DemoThermalPage& page = *demo.page;
    for (CThermalBase* sensor : page.m_Sensors)
        sensor->SetEnabled(true);
    page.ui().checkBoxSaveSamples->setChecked(true);
    page.ui().checkBoxSummaryLog->setChecked(true);
    page.ui().checkBoxGNBSummaryLog->setChecked(true);
    page.ui().checkBoxAppend->setChecked(true);
    for (auto _ : state)
        page.Tick();
    state.counters["sensors"] = static_cast<double>(page.m_Sensors.size());
}
BENCHMARK(BM_ThermalTickWithEveryLogOn)->Unit(benchmark::kMillisecond);

// A quantity with a full history, for the graph.
class HistorySensor : public CThermalBase {
public:
    explicit HistorySensor(int k) : CThermalBase(nullptr, std::string("curve ") + std::to_string(k), k % 2 ? "C" : "V", 1, 0)
    {
        for (std::size_t i = 0; i < kHistoryLength; ++i)
            m_history[i] = 40 + (i + static_cast<std::size_t>(k)) % 17;
        m_nHistoryLength = kHistoryLength;
        SetPlotted(true);
    }
    bool Detect() override { return true; }
    void Sample(std::FILE*) override {}
};

void BM_SensorGraphRefreshWith20Curves(benchmark::State& state)
{
    ensureApplication();
    std::vector<std::unique_ptr<HistorySensor>> owned;
    std::vector<CThermalBase*> sensors;
    for (int k = 0; k < 20; ++k) {
        owned.push_back(std::make_unique<HistorySensor>(k));
        sensors.push_back(owned.back().get());
    }
    SensorGraph graph(&sensors, nullptr);
    graph.resize(800, 600);
    graph.show();
    for (auto _ : state)
        graph.Refresh();
}
BENCHMARK(BM_SensorGraphRefreshWith20Curves)->Unit(benchmark::kMillisecond);

} // namespace
