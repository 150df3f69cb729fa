// The port status and hot plug pages on the demo machine, offscreen: one port status refresh of the
// root port (eight register groups, 48 history entries, the log file on; target under 5 ms) and one hot
// plug refresh of the demo's slot (target under 2 ms).
#include "../support/DemoMachine.h"
#include "api/ApiCore.h"
#include "api/Vestrel.h"
#include "pcie/PCIEHotPlugWidget.h"
#include "pcie/PCIEPortStatusWidget.h"
#include "ui_PCIEHotPlugWidget.h"
#include "ui_PCIEPortStatusWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>

#include <cstdlib>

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

class BenchPortStatus : public CPCIEPortStatusWidget {
public:
    using CPCIEPortStatusWidget::m_bLogPortStatus;
    using CPCIEPortStatusWidget::m_pLCStateModel;
    QComboBox* ports() { return ui->comboBoxPortSelect; }
};

class BenchHotPlug : public CPCIEHotPlugWidget {
public:
    QComboBox* ports() { return m_pUi->comboBoxPortSelect; }
};

void BM_PortStatusUpdate(benchmark::State& state)
{
    ensureApplication();
    hvx::bench::DemoMachine machine(0);
    VESTREL_Initialize(nullptr);
    {
        BenchPortStatus page;
        page.show();
        page.ports()->setCurrentIndex(page.ports()->findText(QStringLiteral("RC - DEVICE1 (BN:0,DN:1,FN:1)")));
        for (auto _ : state)
            page.Update();
        state.counters["history"] = page.m_pLCStateModel->rowCount();
        state.counters["logging"] = page.m_bLogPortStatus ? 1 : 0;
    }
    hvx::api::resetForTests();
}
BENCHMARK(BM_PortStatusUpdate)->Unit(benchmark::kMillisecond);

void BM_HotPlugUpdate(benchmark::State& state)
{
    ensureApplication();
    hvx::bench::DemoMachine machine(0);
    VESTREL_Initialize(nullptr);
    {
        BenchHotPlug page;
        page.show();
        page.ports()->setCurrentIndex(page.ports()->findText(QStringLiteral("RC - DEVICE1 (00:01.2)")));
        for (auto _ : state)
            page.Update();
    }
    hvx::api::resetForTests();
}
BENCHMARK(BM_HotPlugUpdate)->Unit(benchmark::kMillisecond);

} // namespace
