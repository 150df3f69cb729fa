// The unified log: pacing of the console timer loop on the real monotonic clock with the demo Tarsa21's
// tables, the cost per logged variable of a console tick and of a GUI tick on the fake library (4 devices
// of 1,500 variables), and resident memory across 100,000 virtual-time ticks.
#include "pages/unilog/FakeUnilogLibrary.h"
#include "unilog/UnilogCore.h"
#include "unilog/UnilogThreads.h"
#include "unilog/UnilogWidget.h"
#include "../support/DemoMachine.h"

#include "Dialogs.h"
#include "Version.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_unilog";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    (void)application;
}

// The machine's own monotonic clock, for pacing that real hardware would see.
class RealClock : public hvx::platform::Clock {
public:
    bool timeOfDay(std::uint64_t& seconds, std::uint64_t& microseconds) override
    {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        seconds = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
        microseconds = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 1000000);
        return true;
    }
    std::uint64_t monotonicNanoseconds() override
    {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    }
    void sleepNanoseconds(std::uint64_t nanoseconds) override
    {
        std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
    }
};

// Chooses every group of the components in mask on every device, as -unilogallgroups does.
void chooseAll(UnilogCore& core, std::uint32_t mask)
{
    for (const auto& device : core.m_devices) {
        device->shownGroups.clear();
        for (const auto& group : device->groups) {
            if ((group->component & mask) == 0)
                continue;
            group->enabled = true;
            for (UnilogParameter& p : group->parameters)
                p.shown = true;
            device->shownGroups.push_back(group.get());
        }
    }
}

// 4 graphics devices, each with 100 groups of 5 rows of 3 value columns: 1,500 variables a device.
void bigTables(hvx::test::FakeUnilogLibrary& fake)
{
    for (std::uint32_t h = 1; h <= 4; ++h) {
        hvx::test::FakeDevice d;
        d.handle = h;
        hvx::test::FakeComponent pm;
        for (int g = 0; g < 100; ++g)
            for (int r = 0; r < 5; ++r)
                for (std::uint32_t c = 0; c < 3; ++c) {
                    hvx::test::FakeVariable v;
                    v.tree = g % 2 ? "Chip" : "Thermal Entities";
                    char name[16];
                    std::snprintf(name, sizeof name, "G%d", g);
                    v.group = name;
                    std::snprintf(name, sizeof name, "P%d", r);
                    v.parameter = name;
                    v.value = c == 0 ? "Cur" : c == 1 ? "Avg" : "Max";
                    v.column = c;
                    v.type = c == 1 ? 0 : 3;
                    v.precision = 3;
                    v.base = g * 10 + r;
                    pm.variables.push_back(v);
                }
        d.components[kUnilogPM] = pm;
        fake.devices.push_back(d);
    }
}

std::int64_t percentile(std::vector<std::int64_t> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

void BM_UnilogPacing(benchmark::State& state)
{
    ensureApplication();
    hvx::bench::DemoMachine demo;
    hvx::app::SetOutputSink([](const QString&) {});
    RealClock real;
    UnilogCore core;
    core.m_console = true;
    core.SetPacingClock(&real);
    if (!core.FindDevices() || !core.LoadSetup()) {
        state.SkipWithError("no device on the demo machine");
        return;
    }
    chooseAll(core, kUnilogPM);
    core.m_componentMask = kUnilogPM;
    core.m_logFileName = QStringLiteral("pacing.csv");
    core.OpenLogFile();
    core.WriteHeader();
    const auto period = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::int64_t> lateness;
    for (auto _ : state) {
        lateness.clear();
        lateness.reserve(2000);
        core.m_pacing = UnilogPacing{};
        core.m_pacing.lateness = &lateness;
        core.m_sampleCount = 0;
        Unilog_Logging_Active = true;
        UnilogTimerThread timer(core, period, 1999); // the warm-up tick and 1,999 lines: 2,000 ticks
        timer.run();
    }
    core.CloseLogFile();
    hvx::app::SetOutputSink({});
    state.counters["p50_us"] = static_cast<double>(percentile(lateness, 0.50)) / 1000.0;
    state.counters["p99_us"] = static_cast<double>(percentile(lateness, 0.99)) / 1000.0;
    state.counters["max_us"] = static_cast<double>(percentile(lateness, 1.0)) / 1000.0;
    state.counters["ticks"] = static_cast<double>(core.m_pacing.ticks);
    state.counters["skipped"] = static_cast<double>(core.m_pacing.skippedDeadlines);
}
BENCHMARK(BM_UnilogPacing)->Arg(10)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnilogConsoleTickPerVariable(benchmark::State& state)
{
    ensureApplication();
    hvx::bench::DemoMachine demo; // virtual time and scratch directory
    hvx::test::FakeUnilogLibrary fake;
    bigTables(fake);
    UnilogCore core;
    core.SetLibrary(fake);
    core.m_console = true;
    if (!core.FindDevices() || !core.LoadSetup()) {
        state.SkipWithError("fake tables not configured");
        return;
    }
    chooseAll(core, kUnilogPM);
    core.m_logFileName = QStringLiteral("console.csv");
    core.OpenLogFile();
    core.WriteHeader();
    core.LogTick(); // warm-up
    for (auto _ : state)
        core.LogTick();
    core.CloseLogFile();
    state.counters["per_variable"] =
        benchmark::Counter(6000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnilogConsoleTickPerVariable)->Unit(benchmark::kMillisecond);

class BenchPage : public UnilogWidget {
public:
    using UnilogWidget::InitializeGUI;
};

void BM_UnilogGuiTickPerVariable(benchmark::State& state)
{
    ensureApplication();
    hvx::bench::DemoMachine demo;
    hvx::test::FakeUnilogLibrary fake;
    bigTables(fake);
    auto page = std::make_unique<BenchPage>();
    page->Core().SetLibrary(fake);
    if (!page->IsSupported()) {
        state.SkipWithError("fake tables not found");
        return;
    }
    page->InitializeGUI();
    page->on_buttStart_clicked();
    page->Timer()->stop();
    page->UnilogTimerUpdate(); // warm-up
    for (auto _ : state)
        page->UnilogTimerUpdate();
    page->Timer()->start();
    page->on_buttStart_clicked();
    page.reset();
    state.counters["per_variable"] =
        benchmark::Counter(6000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnilogGuiTickPerVariable)->Unit(benchmark::kMillisecond);

double residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0;
}

void BM_UnilogResidentMemory(benchmark::State& state)
{
    ensureApplication();
    hvx::bench::DemoMachine demo;
    hvx::test::FakeUnilogLibrary fake;
    fake.devices = {hvx::test::simpleGpu(1)};
    UnilogCore core;
    core.SetLibrary(fake);
    core.m_console = true;
    if (!core.FindDevices() || !core.LoadSetup()) {
        state.SkipWithError("fake table not configured");
        return;
    }
    chooseAll(core, kUnilogPM);
    core.m_logFileName = QStringLiteral("memory.csv");
    core.OpenLogFile();
    core.WriteHeader();
    core.LogTick();
    for (int i = 0; i < 1000; ++i)
        core.LogTick();
    const double before = residentKiB();
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i)
            core.LogTick();
    }
    const double after = residentKiB();
    core.CloseLogFile();
    state.counters["rss_before_KiB"] = before;
    state.counters["rss_after_KiB"] = after;
    state.counters["growth_KiB"] = after - before;
}
BENCHMARK(BM_UnilogResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
