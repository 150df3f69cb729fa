// The debug pages offscreen: the configuration-space viewer showing the function of this machine with the
// most blocks, through real sysfs, view included (target under 300 ms); and an I2C `scan` of the demo
// GPU's DDCVGA line, 128 addresses (target under 50 ms).
#include "../../tests/pci/ReadOnlySysfsPlatform.h"
#include "../support/DemoMachine.h"
#include "access/HWService.h"
#include "api/Vestrel.h"
#include "debug/CSViewer.h"
#include "debug/I2CCommands.h"
#include "pci/ConfigSpace.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "ui_CSViewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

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

class BenchViewer : public CSViewer {
public:
    using CSViewer::InitializeGUI;
    using CSViewer::m_ConfigSpace;
    using CSViewer::m_Devices;
    Ui::CSViewerClass& form() { return *ui; }
};

void BM_CSViewerShowLargestFunction(benchmark::State& state)
{
    ensureApplication();
    // This machine read-only, through its sysfs configuration files.
    hvx::platform::Platform::install(std::make_shared<hvx::test::pci::ReadOnlySysfsPlatform>());
    vestrel::CPCIDeviceManager::ResetForTests();
    CHWService::ResetForTests();
    CPlatformServiceHWService::Instance().ResetForTests();
    {
        BenchViewer viewer;
        viewer.InitializeGUI();
        // The function with the most blocks, and another one to switch away to between runs.
        int largest = -1;
        std::size_t most = 0;
        for (std::size_t i = 0; i < viewer.m_Devices.size(); ++i) {
            viewer.form().comboBox->setCurrentIndex(static_cast<int>(i));
            const std::size_t blocks = viewer.m_ConfigSpace.GetBlocks().size();
            if (blocks > most) {
                most = blocks;
                largest = static_cast<int>(i);
            }
        }
        if (largest < 0 || viewer.m_Devices.size() < 2) {
            state.SkipWithError("this machine lists fewer than two functions");
        } else {
            const int other = largest == 0 ? 1 : 0;
            for (auto _ : state) {
                state.PauseTiming();
                viewer.form().comboBox->setCurrentIndex(other);
                QApplication::processEvents();
                state.ResumeTiming();
                viewer.form().comboBox->setCurrentIndex(largest);
                QApplication::processEvents();
            }
            state.counters["blocks"] = static_cast<double>(most);
        }
    }
    vestrel::CPCIDeviceManager::ResetForTests();
    CHWService::ResetForTests();
    CPlatformServiceHWService::Instance().ResetForTests();
    hvx::platform::Platform::install(nullptr);
}
BENCHMARK(BM_CSViewerShowLargestFunction)->Unit(benchmark::kMillisecond);

// The console's state for the interpreter: the demo GPU, DDCVGA current.
class DemoConsole : public I2CConsole {
public:
    explicit DemoConsole(DeviceData* device) : m_device(device) {}
    DeviceData* CurrentDevice() const override { return m_device; }
    bool HasValidLine() const override { return true; }
    std::uint16_t CurrentLineId() const override { return I2CLineTable().at(static_cast<std::size_t>(m_line)).id; }
    void ShowLine(int position) override { m_line = position; }
    QString RunCommand(const QString&) override { return QString(); }
    void ClearScreen() override {}
    void AddToHistory(const QString&) override {}
    QString Prompt() const override { return QStringLiteral("> "); }

private:
    DeviceData* m_device;
    int m_line = 1;
};

void BM_I2CScanDemoDdcVga(benchmark::State& state)
{
    hvx::bench::DemoMachine demo;
    if (VESTREL_Initialize(nullptr) != 0) {
        state.SkipWithError("the demo machine did not start");
        return;
    }
    DeviceData* device = nullptr;
    if (VESTREL_EnumerateDevices(&device) != 0 || device == nullptr) {
        state.SkipWithError("no demo GPU");
        VESTREL_DeInitialize();
        return;
    }
    DemoConsole console(device);
    CI2CCommands commands(console);
    QString answer;
    for (auto _ : state)
        answer = commands.Process(QStringLiteral("scan"));
    if (answer != QLatin1String("Addr = 0x90 Addr = 0x98 "))
        state.SkipWithError("the scan did not find the demo's parts");
    VESTREL_DeInitialize();
}
BENCHMARK(BM_I2CScanDemoDdcVga)->Unit(benchmark::kMillisecond);

} // namespace
