// The PCIe pages on the GUI thread, offscreen, over a simulated machine of 32 root ports with a x16
// endpoint below each (64 ports): one refresh of the link control page's port list, which the continuous
// run's GUI tick repeats (target under 5 ms), and one dword "Ext Cfg" refresh of the configuration
// explorer, 1,024 configuration reads (target under 20 ms).
#include "../support/DemoMachine.h"
#include "api/ApiCore.h"
#include "api/Vestrel.h"
#include "pcie/ExploreConfigWidget.h"
#include "pcie/PCIELinkControlWidget.h"
#include "ui_ExploreConfigWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

constexpr int kRootPorts = 32;

// One function as the description's configuration dump: 16 lines of 16 bytes.
std::string configLines(const std::array<std::uint8_t, 256>& bytes, const std::string& title)
{
    std::string out = "[\"" + title + "\"";
    for (int line = 0; line < 16; ++line) {
        char text[80];
        int n = std::snprintf(text, sizeof text, "%03x:", line * 16);
        for (int i = 0; i < 16; ++i)
            n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " %02x",
                               bytes[static_cast<std::size_t>(line * 16 + i)]);
        out += ",\"" + std::string(text) + "\"";
    }
    return out + "]";
}

void put16(std::array<std::uint8_t, 256>& b, unsigned o, std::uint16_t v)
{
    b[o] = static_cast<std::uint8_t>(v);
    b[o + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A PCI Express function with its capability at 0x40: Gen4 x16 capable, trained at Gen4 x16.
std::array<std::uint8_t, 256> pcieFunction(std::uint16_t vendor, std::uint16_t device, bool bridge, int portType,
                                           unsigned secondary)
{
    std::array<std::uint8_t, 256> b{};
    put16(b, 0x00, vendor);
    put16(b, 0x02, device);
    put16(b, 0x06, 0x0010);
    b[0x0A] = bridge ? 0x04 : 0x00;
    b[0x0B] = bridge ? 0x06 : 0x02;
    b[0x0E] = bridge ? 0x01 : 0x00;
    if (bridge) {
        b[0x19] = static_cast<std::uint8_t>(secondary);
        b[0x1A] = static_cast<std::uint8_t>(secondary);
    }
    b[0x34] = 0x40;
    b[0x40] = 0x10;
    put16(b, 0x42, static_cast<std::uint16_t>(0x0002 | portType << 4));
    put16(b, 0x4C, 0x0104); // link capabilities: 16 GT/s, x16
    put16(b, 0x52, 0x0104); // link status: 16 GT/s, x16
    put16(b, 0x6C, 0x001E); // supported speeds 2.5 to 16 GT/s
    put16(b, 0x70, 0x0004); // target speed 16 GT/s
    return b;
}

// The machine's description in a file of the scratch directory, removed with the object.
class SixtyFourPortMachine {
public:
    SixtyFourPortMachine()
    {
        m_path = std::filesystem::temp_directory_path() / ("halvex-pcie-bench-" + std::to_string(::getpid()) + ".json");
        std::array<std::uint8_t, 256> host{};
        put16(host, 0x00, 0x1022);
        put16(host, 0x02, 0x1480);
        host[0x0B] = 0x06;
        std::string pci = "{\"address\":\"0000:00:00.0\",\"config\":" + configLines(host, "00:00.0 Host bridge") + "}";
        for (int i = 0; i < kRootPorts; ++i) {
            const unsigned bus = static_cast<unsigned>(i + 1);
            char address[32];
            std::snprintf(address, sizeof address, "0000:00:%02x.%x", 1 + i / 8, i % 8);
            auto rootPort = pcieFunction(0x1022, 0x1483, true, 4, bus);
            rootPort[0x0E] |= 0x80; // eight root ports per device
            pci +=
                ",{\"address\":\"" + std::string(address) + "\",\"config\":" + configLines(rootPort, "root port") + "}";
            std::snprintf(address, sizeof address, "0000:%02x:00.0", bus);
            pci += ",{\"address\":\"" + std::string(address) + "\",\"configLength\":4096,\"config\":" +
                   configLines(pcieFunction(0x1AB4, 0x0010, false, 0, 0), "endpoint") + "}";
        }
        std::ofstream(m_path) << "{\"description\":\"32 root ports, each with a x16 endpoint\",\"pci\":[" << pci
                              << "]}";
    }
    ~SixtyFourPortMachine()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

class BenchLinkPage : public CPCIELinkControlWidget {
public:
    using CPCIELinkControlWidget::m_pPortListModel;
    using CPCIELinkControlWidget::RefreshPortList;
};

class BenchExplorer : public CExploreConfigWidget {
public:
    using CExploreConfigWidget::m_pCfgModel;
    using CExploreConfigWidget::RefreshTable;
    Ui::CExploreConfigWidgetClass& form() { return *m_pUi; }
};

void BM_LinkControlRefreshOf64Ports(benchmark::State& state)
{
    ensureApplication();
    SixtyFourPortMachine description;
    hvx::bench::DemoMachine machine(0, description.path());
    VESTREL_Initialize(nullptr);
    {
        BenchLinkPage page;
        page.show();
        for (auto _ : state)
            page.RefreshPortList();
        state.counters["ports"] = page.m_pPortListModel->rowCount();
    }
    hvx::api::resetForTests();
}
BENCHMARK(BM_LinkControlRefreshOf64Ports)->Unit(benchmark::kMillisecond);

void BM_ExplorerDwordExtCfgRefresh(benchmark::State& state)
{
    ensureApplication();
    SixtyFourPortMachine description;
    hvx::bench::DemoMachine machine(0, description.path());
    VESTREL_Initialize(nullptr);
    {
        BenchExplorer page;
        page.show();
        page.form().comboBox_BN->setCurrentIndex(1); // the first endpoint, 4 KiB of configuration space
        page.form().comboBox_AccessSize->setCurrentIndex(2);
        if (!page.form().checkBox_ExtCfg->isChecked())
            page.form().checkBox_ExtCfg->click();
        for (auto _ : state)
            page.RefreshTable();
        state.counters["reads"] = page.m_pCfgModel->rowCount() * page.m_pCfgModel->columnCount();
    }
    hvx::api::resetForTests();
}
BENCHMARK(BM_ExplorerDwordExtCfgRefresh)->Unit(benchmark::kMillisecond);

} // namespace
