// The port status page on the chipset host groups: the north/south-bridge labels of the groups that name
// the link's function, hiding through the north bridge's misc registers and through the index/data pair,
// the core selector of the other index-core hosts by port configuration, and the bus-reset loop.
#include "PortStatusTestPage.h"

#include "platform/sim/Trace.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class PortStatusHostsTest : public PciePageTest {
protected:
    // A host bridge `hostId` of the chipset vendor or the processor vendor with its misc registers behind 0x60/0x64 (index bit 7 enables writes),
    // its port and core registers behind 0xE0/0xE4, and its hide registers behind 0xC8/0xCC.
    PciFunction& buildHost(std::uint16_t vendor, std::uint16_t hostId)
    {
        m_builder = MachineBuilder();
        PciFunction& host = m_builder.pci(0, 0, 0, 0).ids(vendor, hostId).classCode(0x060000);
        SpaceOptions options;
        options.addressing = Addressing::Indexed;
        options.name = "nb-misc";
        m_misc = &m_builder.space(options);
        options.name = "core-registers";
        m_core = &m_builder.space(options);
        options.name = "hide-registers";
        m_hide = &m_builder.space(options);
        WindowSpec window;
        window.indexAddress = 0x60;
        window.dataAddress = 0x64;
        window.indexMask = 0x7F;
        m_builder.window(host, *m_misc, window);
        window = WindowSpec();
        window.indexAddress = 0xE0;
        window.dataAddress = 0xE4;
        m_builder.window(host, *m_core, window);
        window.indexAddress = 0xC8;
        window.dataAddress = 0xCC;
        m_hideWindow = &m_builder.window(host, *m_hide, window);
        return host;
    }
    // A vendor chipset root port 00:dev.fn (no capabilities beyond PCI Express at 0x40).
    PciFunction& rootPort(unsigned dev, unsigned fn) { return pcieFunction(m_builder, 0, dev, fn, 0x1002, 1, 4, false); }

    RegisterSpace* m_misc = nullptr;
    RegisterSpace* m_core = nullptr;
    RegisterSpace* m_hide = nullptr;
    IndexDataWindow* m_hideWindow = nullptr;
};

// The north/south-bridge link entry: the groups whose link is a function of their own name it with bus,
// device and function (and so do their root ports); the others name device 8.
TEST_F(PortStatusHostsTest, NorthSouthBridgeLabelsPerHostGroup)
{
    struct Case {
        const char* host;
        std::uint16_t vendor, id;
        const char* nbsb;
        std::uint8_t devFn;
        const char* root;
    };
    const Case cases[] = {
        {"Wistmar", 0x1022, 0x1436, "RC - NB-SB (BN:0,DN:2,FN:1)", 0x11, "RC - DEVICE3 (BN:0,DN:3,FN:0)"},
        {"Grelmont", 0x1022, 0x1422, "RC - NB-SB (BN:0,DN:4,FN:1)", 0x21, "RC - DEVICE3 (BN:0,DN:3,FN:0)"},
        {"KT890", 0x1002, 0x5A10, "RC - NB-SB DEVICE8 (N/A)", 0x40, "RC - DEVICE3 (BN:0,DN:3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        restart();
        buildHost(c.vendor, c.id);
        rootPort(3, 0);
        install();
        TestPortStatusPage page;
        page.show();
        ASSERT_GE(page.m_vecPorts.size(), 3u) << page.names();
        EXPECT_EQ(page.m_vecPorts[0].name, c.root);
        const PortEntry& nb = page.m_vecPorts[page.m_vecPorts.size() - 2];
        EXPECT_EQ(nb.name, c.nbsb);
        EXPECT_EQ(nb.kind, PK_NBSB_RC);
        EXPECT_EQ(nb.devFn, c.devFn);
        EXPECT_EQ(page.m_vecPorts.back().name, "EP - SB (N/A)");
    }
}

// Hosts outside the named groups hide a chipset root port by its device's bit in misc register 0x0C
// (devices 2-7: bit D, 9 and up: bit D + 7, device 8: none) and the north/south-bridge link by clearing
// bit 6 of misc register 0; the box reads the bit back.
TEST_F(PortStatusHostsTest, MiscRegisterHidePerDevice)
{
    buildHost(0x1002, 0x5A10);
    for (unsigned dev : {3u, 8u, 9u})
        rootPort(dev, 0);
    m_misc->poke(0x0C, 0x00000001);
    m_misc->poke(0x00, 0x00000040);
    install();
    TestPortStatusPage page;
    page.show();
    struct Case {
        const char* entry;
        std::uint32_t reg, hidden, shown;
        bool checked;
    };
    const Case cases[] = {
        {"RC - DEVICE3 (", 0x0C, 0x00000009, 0x00000001, true},
        {"RC - DEVICE9 (", 0x0C, 0x00010001, 0x00000001, true},
        {"RC - DEVICE8 (", 0x0C, 0x00000001, 0x00000001, true}, // no bit: bit 0 is what the box shows
        {"RC - NB-SB DEVICE8", 0x00, 0x00000000, 0x00000040, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const int entry = page.entryNamed(c.entry);
        ASSERT_GE(entry, 0) << page.names();
        page.select(entry);
        ASSERT_TRUE(page.form().checkBoxHidePort->isEnabled());
        page.form().checkBoxHidePort->setChecked(false);
        page.form().checkBoxHidePort->click();
        EXPECT_EQ(m_misc->peek(c.reg), c.hidden);
        EXPECT_EQ(page.form().checkBoxHidePort->isChecked(), c.checked);
        page.form().checkBoxHidePort->setChecked(true);
        page.form().checkBoxHidePort->click();
        EXPECT_EQ(m_misc->peek(c.reg), c.shown);
    }
}

// The index/data groups hide through 0xC8/0xCC on device 0 of the port's bus: the port's devFn selects the
// port's hide word, bits 0 and 2 hide it, and the index is written back as it was.
TEST_F(PortStatusHostsTest, IndexDataHideSelectsThePortAndRestoresTheIndex)
{
    for (const auto& [host, id, entryName, devFn] :
         std::vector<std::tuple<const char*, std::uint16_t, const char*, std::uint8_t>>{
             {"Haskor root port", 0x1536, "RC - DEVICE3 (BN:0,DN:3,FN:1)", 0x19},
             {"Wistmar link", 0x1436, "RC - NB-SB (BN:0,DN:2,FN:1)", 0x11},
             {"Grelmont link", 0x1422, "RC - NB-SB (BN:0,DN:4,FN:1)", 0x21}}) {
        SCOPED_TRACE(host);
        restart();
        buildHost(0x1022, id);
        rootPort(3, 1);
        install();
        TestPortStatusPage page;
        page.show();
        const int entry = page.entryNamed(entryName);
        ASSERT_GE(entry, 0) << page.names();
        page.select(entry);
        ASSERT_TRUE(page.form().checkBoxHidePort->isEnabled());
        const std::uint64_t word = static_cast<std::uint64_t>(devFn) << 16 | 1u;
        m_hide->poke(word, 0x00000010);
        // The hide write alone (the refresh after it reads the link's function unhidden, which leaves the
        // index at that function's select).
        const std::uint64_t found = m_hideWindow->index();
        m_machine->trace().clear();
        m_machine->trace().enable();
        page.SetHidePort(entry, true);
        m_machine->trace().disable();
        EXPECT_EQ(m_hide->peek(word), 0x00000015u);
        std::vector<std::uint64_t> indexWrites;
        for (const Access& a : m_machine->trace().filter(TraceFilter().kind(AccessKind::Config).writes()))
            if (a.address == configTraceAddress(0, 0, 0, 0, 0xC8))
                indexWrites.push_back(a.value);
        ASSERT_FALSE(indexWrites.empty());
        EXPECT_EQ(indexWrites.front(), word);
        EXPECT_EQ(indexWrites.back(), found) << "the index as it was found";
        EXPECT_EQ(m_hideWindow->index(), found);
        page.select(-1);
        page.select(entry);
        EXPECT_TRUE(page.form().checkBoxHidePort->isChecked());
        page.form().checkBoxHidePort->click();
        EXPECT_EQ(m_hide->peek(word), 0x00000010u);
        EXPECT_FALSE(page.form().checkBoxHidePort->isChecked());
    }
}

// Other index-core hosts (here a KW780) read history entries 24-47 of a port with device 4 to 8 from core
// 1, the port chosen by the port configuration g in bits 7:4 of misc register 0x67; device 9 and up from
// core 2, port D - 9.
TEST_F(PortStatusHostsTest, CoreSelectorTableBByPortConfiguration)
{
    buildHost(0x1002, 0x9600);
    for (unsigned dev = 4; dev <= 9; ++dev)
        rootPort(dev, 0);
    install();
    TestPortStatusPage page;
    page.show();
    // Rows g = 0 to 5 (5: any other), columns D = 4 to 8.
    const unsigned table[6][5] = {
        {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 2, 0, 0}, {1, 0, 2, 3, 0}, {1, 2, 3, 4, 0}, {0, 0, 0, 0, 0},
    };
    const auto selected = [&](unsigned core) {
        std::uint32_t bit = 0;
        for (const Access& a : m_machine->trace().all())
            if (a.write && a.space == "core-registers" && a.address == (core << 16) + 0x12 && (a.value & 0xFF) != 0)
                bit = static_cast<std::uint32_t>(a.value & 0xFF);
        return bit;
    };
    for (unsigned g = 0; g < 6; ++g)
        for (unsigned dev = 4; dev <= 9; ++dev) {
            SCOPED_TRACE("g " + std::to_string(g) + ", device " + std::to_string(dev));
            m_misc->poke(0x67, g << 4);
            m_core->poke((1u << 16) + 0x12, 0x0000AB00);
            const int entry = page.entryNamed("RC - DEVICE" + std::to_string(dev) + " (");
            ASSERT_GE(entry, 0) << page.names();
            page.select(-1);
            m_machine->trace().clear();
            m_machine->trace().enable();
            page.select(entry);
            m_machine->trace().disable();
            if (dev == 9)
                EXPECT_EQ(selected(2), 1u);
            else
                EXPECT_EQ(selected(1), 1u << table[g][dev - 4]);
            EXPECT_EQ(m_core->peek((1u << 16) + 0x12), 0x0000AB00u) << "the port select is put back";
        }
}

// A Sec. Bus Reset loop of 2 on the demo's root port: each cycle asserts the reset, holds it 200 ms and
// releases it; the link retrains and the summary counts two good loops.
TEST_F(PortStatusHostsTest, DemoBusResetLoopOfTwo)
{
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    TestPortStatusPage page;
    page.show();
    page.select(page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)"));
    page.form().radioButtonSecBusResetInLoop->setChecked(true);
    page.form().spinBoxLoopCount->setValue(2);
    page.form().checkBoxContinuousRun->setChecked(true);
    ASSERT_TRUE(page.m_pRunTimer->isActive()) << page.form().m_textEdit->toPlainText().toStdString();
    runTicks(page, m_machine->virtualClock(), 10);
    ASSERT_FALSE(page.form().checkBoxContinuousRun->isChecked());
    EXPECT_EQ(page.m_strRunLogFile.rfind("./pcie_reports/SBR_BN00_DN01_FN1_", 0), 0u) << page.m_strRunLogFile;
    const std::string log = readAll(m_work.path() + "/" + page.m_strRunLogFile.substr(2));
    for (const char* line : {"Test: Sec. Bus Reset\n",
                             "Loop:0, Current Link Status:Enabled, Speed:16 GT/s, Width:x16, Reset Disabling..\n",
                             "Link will Reset back after sleep of 200msec..\n", "Reset completed.., Wait for 750 msec\n",
                             "Loop:1, Current Link Status:Enabled, Speed:16 GT/s, Width:x16, Reset Disabling..\n",
                             "Summary: LoopCount=2, SuccessLoopCount=2, FailureLoopCount=0\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(m_machine->pciFunction(0, 0, 1, 1)->raw16(0x3E) & 0x40, 0);
}

// A reset that never releases (the bit stays set): the following ticks wait and MaxWait ends the run.
TEST_F(PortStatusHostsTest, BusResetThatNeverReleasesEndsAtMaxWait)
{
    m_builder = MachineBuilder();
    m_builder.pci(0, 0, 0, 0).ids(0x1AB4, 0x0001).classCode(0x060000);
    PciFunction& root = pcieFunction(m_builder, 0, 1, 0, 0x1AB4, 1, 4, false);
    root.set32(kCap + 0x0C, 0x00000043).set16(kCap + 0x12, 0x0043);
    PciFunction* port = &root;
    port->hook(0x3C, nullptr, [port](std::uint64_t address, unsigned width, std::uint64_t value) {
        for (unsigned i = 0; i < width; ++i)
            if (address + i == 0x3E)
                port->image()[0x3E] = static_cast<std::uint8_t>(port->image()[0x3E] | (value >> (8 * i) & 0x40));
    });
    install();
    TestPortStatusPage page;
    page.show();
    page.select(page.entryNamed("RC - ROOT PORT"));
    page.form().radioButtonSecBusResetInLoop->setChecked(true);
    page.form().checkBoxContinuousRun->setChecked(true);
    ASSERT_TRUE(page.m_pRunTimer->isActive()) << page.form().m_textEdit->toPlainText().toStdString();
    runTicks(page, m_machine->virtualClock(), 20);
    EXPECT_FALSE(page.form().checkBoxContinuousRun->isChecked());
    const std::string text = page.form().m_textEdit->toPlainText().toStdString();
    EXPECT_NE(text.find("Error : Failed to Reset in loop and it hit MaxWait Time, hence Stopping the test"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Summary: LoopCount=7, SuccessLoopCount=6, FailureLoopCount=1"), std::string::npos) << text;
}

} // namespace
} // namespace hvx::test
