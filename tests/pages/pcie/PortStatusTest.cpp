// The port status page: the port list with kinds, labels, cores and AER offsets on the demo machine and
// inline hosts, the register tree's texts, bit rows and log lines, and the port controls' writes.
#include "PortStatusTestPage.h"

#include "pcie/PCIEPortStatusWidget.h"
#include "ui_PCIEPortStatusWidget.h"

#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "platform/sim/Trace.h"

#include <QStandardItemModel>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class PortStatusTest : public PciePageTest {
protected:
    // Another vendor's host bridge (no vendor chipset): a root port 00:01.0 with AER and a slot, a
    // switch downstream port 00:02.0 without AER, an endpoint 05:00.0.
    void buildGeneric()
    {
        m_builder = MachineBuilder();
        m_builder.pci(0, 0, 0, 0).ids(0x1AB4, 0x0001).classCode(0x060000);
        m_root = &pcieFunction(m_builder, 0, 1, 0, 0x1AB4, 1, 4, true);
        m_switch = &pcieFunction(m_builder, 0, 2, 0, 0x1AB4, 1, 6, false);
        m_switch->bridge(0, 5, 5);
        m_endpoint = &pcieFunction(m_builder, 5, 0, 0, 0x1AB4, 0, 0, true);
        install();
    }
    std::string logFile()
    {
        std::ifstream in(m_work.path() + "/PCIEPortStatus.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    PciFunction* m_root = nullptr;
    PciFunction* m_switch = nullptr;
    PciFunction* m_endpoint = nullptr;
};

TEST_F(PortStatusTest, DemoListsTheGraphicsSwitchWithItsCoreAndRefreshesEverySecond)
{
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    TestPortStatusPage page;
    EXPECT_TRUE(page.form().checkBoxLogPortStatus->isChecked()) << "logging is on, and the box says so";
    page.show();
    const int gfx = page.entryNamed("SW - GFX UP(EP 3:0:0) (BN:1,DN:0,FN:0)");
    ASSERT_GE(gfx, 0) << page.names();
    const PortEntry& e = page.m_vecPorts[static_cast<std::size_t>(gfx)];
    EXPECT_EQ(e.kind, PK_GFX_SWITCH_UP);
    EXPECT_EQ(e.core, 4) << "ASIC type 149";
    EXPECT_EQ(e.aerOffset, 0x150);
    EXPECT_NE(e.pELNResource, nullptr);
    EXPECT_EQ(page.entryNamed("EP - ELN GFX"), -1) << "the Tarsa21 endpoint is reached through its switch";
    EXPECT_EQ(page.entryNamed("SW - DOWNSTREAM"), -1) << "its internal downstream port is never listed";
    const int root = page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)");
    ASSERT_GE(root, 0) << page.names();
    EXPECT_EQ(page.m_vecPorts[static_cast<std::size_t>(root)].kind, PK_CHIPSET_RC);
    EXPECT_EQ(page.m_vecPorts[static_cast<std::size_t>(root)].aerOffset, 0x150);
    for (std::size_t i = 0; i < page.m_vecPorts.size(); ++i)
        EXPECT_EQ(page.form().comboBoxPortSelect->itemText(static_cast<int>(i)).toStdString(), page.m_vecPorts[i].name);
    EXPECT_EQ(page.entryNamed("RC - NB-SB"), -1) << "no chipset link entries on this SoC host";
    // A direct-group host offers retrain loops only.
    EXPECT_FALSE(page.form().radioButtonLinkPresetInLoop->isVisibleTo(&page));
    EXPECT_TRUE(page.form().radioButtonLinkRetrainInLoop->isVisibleTo(&page));
    EXPECT_TRUE(page.m_pRefreshTimer->isActive());
    EXPECT_EQ(page.m_pRefreshTimer->interval(), 1000);
    EXPECT_EQ(page.m_nRunInterval, 750);
    EXPECT_EQ(page.m_nMaxWait, 5000);
    EXPECT_EQ(page.m_nDisableEnableInterval, 200);

    // Shown again after a stop: the list is built from scratch.
    const std::size_t count = page.m_vecPorts.size();
    page.hide();
    page.stop();
    EXPECT_FALSE(page.m_pRefreshTimer->isActive());
    EXPECT_TRUE(page.m_vecPorts.empty());
    page.show();
    EXPECT_EQ(page.m_vecPorts.size(), count);
    EXPECT_EQ(page.form().comboBoxPortSelect->count(), static_cast<int>(count));
}

TEST_F(PortStatusTest, RegisterGroupsShowValuesBitsExpansionAndLogLinesInOrder)
{
    buildGeneric();
    m_root->set16(kCap + 0x0A, 0x0010).set16(kCap + 0x1A, 0x0040).set32(kCap + 0x20, 0x00010000);
    m_root->set32(0x104, 0x00001000).set32(0x110, 0x00000041).set32(0x130, 0);
    TestPortStatusPage page;
    page.show();
    const int root = page.entryNamed("RC - ROOT PORT (BN:0,DN:1)");
    ASSERT_EQ(root, 0) << page.names();
    page.select(root);
    page.Update();
    EXPECT_EQ(page.group(1), QStringLiteral("DEVICE_STATUS (0x0010)"));
    EXPECT_EQ(page.checkedBits(1), std::vector<int>{4}) << "AUX_PWR only";
    EXPECT_TRUE(page.groupChecked(1));
    EXPECT_EQ(page.group(3), QStringLiteral("SLOT_STATUS (0x00000040)"));
    EXPECT_EQ(page.checkedBits(3), std::vector<int>{6});
    EXPECT_TRUE(page.expanded(3));
    EXPECT_EQ(page.group(4), QStringLiteral("ROOT_STATUS (0x00010000)"));
    EXPECT_EQ(page.checkedBits(4), std::vector<int>{0});
    EXPECT_EQ(page.group(5), QStringLiteral("PCIE_UNCORR_ERR_STATUS (0x00001000)"));
    EXPECT_EQ(page.checkedBits(5), std::vector<int>{2});
    EXPECT_EQ(page.group(6), QStringLiteral("PCIE_CORR_ERR_STATUS (0x00000041)"));
    EXPECT_EQ(page.checkedBits(6), (std::vector<int>{0, 1}));
    EXPECT_EQ(page.group(7), QStringLiteral("PCIE_ROOT_ERR_STATUS (0x00000000)"));
    EXPECT_FALSE(page.groupChecked(7)) << "no bit set";
    EXPECT_TRUE(page.expanded(7)) << "a valid value is expanded";
    EXPECT_TRUE(logged("CStatusInfo::SetPcieRootErrStatus() errDetected = 0"));
    EXPECT_TRUE(logged("AER capability block found, offset = 0x100"));

    // The log: a header with the port's name, then the eight groups, correctable before uncorrectable.
    const std::string text = logFile();
    const std::size_t header = text.rfind("  RC - ROOT PORT (BN:0,DN:1)\n");
    ASSERT_NE(header, std::string::npos) << text;
    const std::string last = text.substr(header);
    std::size_t at = 0;
    for (const char* line : {"PCIE_STATUS (0x0010)", "DEVICE_STATUS (0x0010)", "LINK_STATUS", "SLOT_STATUS (0x00000040)",
                             "ROOT_STATUS", "PCIE_CORR_ERR_STATUS", "PCIE_UNCORR_ERR_STATUS", "PCIE_ROOT_ERR_STATUS"}) {
        const std::size_t next = last.find(std::string("\n") + line, at);
        ASSERT_NE(next, std::string::npos) << line << "\n" << last;
        at = next + 1;
    }

    // Logging off: nothing more is written.
    page.form().checkBoxLogPortStatus->click();
    EXPECT_FALSE(page.m_bLogPortStatus);
    const std::size_t size = logFile().size();
    page.Update();
    EXPECT_EQ(logFile().size(), size);
}

TEST_F(PortStatusTest, UnavailableGroupsCheckNoBitRow)
{
    buildGeneric();
    TestPortStatusPage page;
    page.show();
    // The switch port has no AER capability and this is no vendor chipset: the AER groups are N/A.
    page.select(page.entryNamed("SW - DOWNSTREAM (BN:0,DN:2)"));
    for (int row : {5, 6, 7}) {
        EXPECT_TRUE(page.group(row).endsWith(QStringLiteral(" (N/A)"))) << page.group(row).toStdString();
        EXPECT_TRUE(page.checkedBits(row).empty()) << "an unreadable register is not every error at once";
        EXPECT_FALSE(page.groupChecked(row));
        EXPECT_FALSE(page.expanded(row));
    }
    // An endpoint has no slot and no root status.
    page.select(page.entryNamed("EP - NATIVE (BN:5,DN:0)"));
    EXPECT_EQ(page.group(3), QStringLiteral("SLOT_STATUS (N/A)"));
    EXPECT_EQ(page.group(4), QStringLiteral("ROOT_STATUS (N/A)"));
    EXPECT_FALSE(page.expanded(3));
    EXPECT_TRUE(page.checkedBits(3).empty());
    // ... and its controls are all disabled, the loop group too.
    for (QWidget* w : std::initializer_list<QWidget*>{page.form().checkBoxAdvErrorEnabled, page.form().checkBoxHidePort,
                                                      page.form().checkBoxLinkDisable, page.form().checkBoxSecBusReset,
                                                      page.form().groupBoxContinuousLoopSettings})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(page.form().comboBoxLinkSpeedMax->count(), 0);
}

TEST_F(PortStatusTest, ControlsOfAGenericPortWriteThroughItsCapabilities)
{
    buildGeneric();
    m_root->set16(kCap + 0x0A, 0x0005); // correctable and fatal errors detected
    m_root->set32(0x110, 0x00000001);
    TestPortStatusPage page;
    page.show();
    const int root = page.entryNamed("RC - ROOT PORT");
    page.select(root);
    EXPECT_FALSE(page.form().checkBoxAdvErrorEnabled->isEnabled());
    EXPECT_TRUE(page.form().checkBoxLinkDisable->isEnabled());

    // Error reporting of a generic port: Device Control bits 0-3 through the capability, and the set
    // Device Status bits are cleared on the way; the AER masks are not touched.
    m_machine->trace().clear();
    m_machine->trace().enable();
    page.form().checkBoxAdvErrorEnabled->setEnabled(true);
    page.form().checkBoxAdvErrorEnabled->click();
    m_machine->trace().disable();
    EXPECT_EQ(m_root->raw16(kCap + 0x08) & 0xF, 0xF);
    EXPECT_EQ(m_root->raw16(kCap + 0x0A) & 0xF, 0);
    EXPECT_TRUE(m_machine->trace().filter(TraceFilter().kind(AccessKind::Config).range(
        configTraceAddress(0, 0, 1, 0, 0x108), configTraceAddress(0, 0, 1, 0, 0x117)).writes()).empty());

    // Clear: the AER status registers and Device Status.
    page.form().pushButtonClearAdvErrors->click();
    EXPECT_EQ(m_root->raw32(0x110), 0u);

    // Sec. Bus Reset stays asserted while checked; the box follows the register.
    page.form().checkBoxSecBusReset->click();
    EXPECT_EQ(m_root->raw16(0x3E) & 0x40, 0x40);
    EXPECT_TRUE(page.form().checkBoxSecBusReset->isChecked());
    EXPECT_FALSE(page.form().groupBoxContinuousLoopSettings->isEnabled()) << "no loops while the reset is held";
    page.form().checkBoxSecBusReset->click();
    EXPECT_EQ(m_root->raw16(0x3E) & 0x40, 0);
    EXPECT_TRUE(page.form().groupBoxContinuousLoopSettings->isEnabled());

    // Link Disable, also on a hot-plug slot that reports Data Link Layer state changes: enabling clears it.
    m_root->set32(kCap + 0x14, 0x00000040).set16(kCap + 0x18, 0x1000);
    page.form().checkBoxLinkDisable->click();
    EXPECT_EQ(m_root->raw16(kCap + 0x10) & 0x10, 0x10);
    EXPECT_TRUE(page.form().checkBoxLinkDisable->isChecked());
    page.form().checkBoxLinkDisable->click();
    EXPECT_EQ(m_root->raw16(kCap + 0x10) & 0x10, 0) << "the link comes back when the box says so";
    EXPECT_FALSE(page.form().checkBoxLinkDisable->isChecked());

    // Link Disable on an endpoint writes nothing.
    m_machine->trace().clear();
    m_machine->trace().enable();
    page.SetPortLinkDisable(page.entryNamed("EP - NATIVE"), true);
    m_machine->trace().disable();
    EXPECT_TRUE(m_machine->trace().filter(TraceFilter().kind(AccessKind::Config).writes()).empty());
}

// A KT890 chipset host (index group): a chipset root port 00:02.0 whose port registers sit behind its
// 0xE0/0xE4 pair, and the two north/south-bridge link entries at the end of the list.
TEST_F(PortStatusTest, IndexGroupChipsetPortWritesConfigurationMasksAndThePortRegister)
{
    m_builder = MachineBuilder();
    m_builder.pci(0, 0, 0, 0).ids(0x1002, 0x5A10).classCode(0x060000);
    auto& port = pcieFunction(m_builder, 0, 2, 0, 0x1002, 1, 4, false);
    port.writable(0x60, 1, 0x0F).w1c(0x62, 1, 0x0F).writable(0x158, 4).writable(0x164, 4);
    SpaceOptions options;
    options.name = "port2-registers";
    options.addressing = Addressing::Indexed;
    RegisterSpace& registers = m_builder.space(options);
    registers.poke(0x6A, 0x00000001); // reporting disabled
    WindowSpec window;
    window.indexAddress = 0xE0;
    window.dataAddress = 0xE4;
    m_builder.window(port, registers, window);
    install();

    TestPortStatusPage page;
    page.show();
    const int root = page.entryNamed("RC - DEVICE2 (BN:0,DN:2)");
    ASSERT_EQ(root, 0) << page.names();
    EXPECT_EQ(page.m_vecPorts[0].aerOffset, 0x150) << "a known chipset";
    ASSERT_GE(page.m_vecPorts.size(), 3u);
    const PortEntry& nb = page.m_vecPorts[page.m_vecPorts.size() - 2];
    const PortEntry& sb = page.m_vecPorts.back();
    EXPECT_EQ(nb.name, "RC - NB-SB DEVICE8 (N/A)");
    EXPECT_EQ(nb.kind, PK_NBSB_RC);
    EXPECT_EQ(nb.devFn, 0x40);
    EXPECT_EQ(sb.name, "EP - SB (N/A)");
    EXPECT_EQ(sb.kind, PK_SB_EP);
    EXPECT_EQ(sb.index, nb.index + 1);
    // Neither retrain nor preset loops on this host.
    EXPECT_FALSE(page.form().radioButtonLinkRetrainInLoop->isVisibleTo(&page));
    EXPECT_FALSE(page.form().radioButtonLinkPresetInLoop->isVisibleTo(&page));

    page.select(root);
    EXPECT_TRUE(page.form().checkBoxAdvErrorEnabled->isEnabled());
    EXPECT_FALSE(page.form().checkBoxAdvErrorEnabled->isChecked()) << "the error-control bit is set";
    page.form().checkBoxAdvErrorEnabled->click();
    EXPECT_EQ(port.raw32(0x60) & 0xF, 0xFu);
    EXPECT_EQ(port.raw32(0x158), 0xFFFFFFFFu) << "enabling masks every uncorrectable error";
    EXPECT_EQ(port.raw32(0x164), 0xFFFFFFFFu) << "and every correctable one";
    EXPECT_EQ(registers.peek(0x6A) & 1u, 0u);
    page.select(-1);
    page.select(root);
    EXPECT_TRUE(page.form().checkBoxAdvErrorEnabled->isChecked()) << "reporting on: the box is checked";

    // Disabling sets the bit again and leaves the masks alone.
    port.set32(0x158, 0x12345678);
    page.form().checkBoxAdvErrorEnabled->click();
    EXPECT_EQ(port.raw32(0x60) & 0xF, 0u);
    EXPECT_EQ(registers.peek(0x6A) & 1u, 1u);
    EXPECT_EQ(port.raw32(0x158), 0x12345678u);

    // On a vendor chipset a port without AER capability shows the registers at aerOffset.
    port.set32(0x154, 0x00000010);
    page.Update();
    EXPECT_EQ(page.group(5), QStringLiteral("PCIE_UNCORR_ERR_STATUS (0x00000010)"));
    EXPECT_TRUE(logged("AER capability block NOT found."));
}

// The demo (a direct-group host): a root port's hide register in SMN space and its error-control
// register through the port-register path; the Tarsa21 switch entry's GPU register by core.
TEST_F(PortStatusTest, DemoHidePortAndErrorControlRoundTrips)
{
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    CELNDG_DeviceList library; // keeps the device library started, as the program does
    TestPortStatusPage page;
    page.show();
    const int root = page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)");
    ASSERT_GE(root, 0);
    page.select(root);
    ASSERT_TRUE(page.form().checkBoxHidePort->isEnabled());
    RegisterSpace& smn = *m_machine->space("smn0");
    const std::uint64_t hide = 0x13B30C04 + 0x400 * (0 + 1); // device 1 (d = 0), function 1
    page.form().checkBoxHidePort->click();
    EXPECT_EQ(smn.peek(hide) & 5u, 5u);
    EXPECT_TRUE(page.form().checkBoxHidePort->isChecked());
    page.form().checkBoxHidePort->click();
    EXPECT_EQ(smn.peek(hide) & 5u, 0u);
    EXPECT_FALSE(page.form().checkBoxHidePort->isChecked());

    for (bool enable : {false, true, false}) {
        if (page.form().checkBoxAdvErrorEnabled->isChecked() != enable)
            page.form().checkBoxAdvErrorEnabled->click();
        page.select(-1);
        page.select(root);
        EXPECT_EQ(page.form().checkBoxAdvErrorEnabled->isChecked(), enable);
    }

    const int gfx = page.entryNamed("SW - GFX UP(EP 3:0:0)");
    ASSERT_GE(gfx, 0);
    page.select(gfx);
    EXPECT_TRUE(page.form().checkBoxAdvErrorEnabled->isEnabled());
    EXPECT_FALSE(page.form().checkBoxLinkDisable->isEnabled());
    EXPECT_FALSE(page.form().groupBoxContinuousLoopSettings->isEnabled());
    EXPECT_EQ(page.group(3), QStringLiteral("SLOT_STATUS (N/A)"));
    // Core 4: the GPU's error-control register is SMN 0x111401A8 in the GPU's own SMN space.
    RegisterSpace* gpuSmn = m_machine->space("gpu-smn");
    ASSERT_NE(gpuSmn, nullptr);
    page.EnableAdvErrors(gfx, false);
    EXPECT_EQ(gpuSmn->peek(0x111401A8) & 1u, 1u);
    page.EnableAdvErrors(gfx, true);
    EXPECT_EQ(gpuSmn->peek(0x111401A8) & 1u, 0u);
}

// A 0x14A4 host whose bus is mapped to no NBIO: Hide Port is disabled with an Error line and writes nothing.
TEST_F(PortStatusTest, MappedHostWithoutBusMappingOffersNoHidePort)
{
    m_builder = MachineBuilder();
    m_builder.pci(0, 0, 0, 0).ids(0x1022, 0x14A4).classCode(0x060000);
    pcieFunction(m_builder, 0, 1, 1, 0x1022, 1, 4, false);
    install();
    TestPortStatusPage page;
    page.show();
    const int root = page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)");
    ASSERT_GE(root, 0) << page.names();
    page.select(root);
    EXPECT_FALSE(page.form().checkBoxHidePort->isEnabled());
    EXPECT_TRUE(logged("no hide register"));
    EXPECT_TRUE(page.form().radioButtonLinkPresetInLoop->isVisibleTo(&page)) << "retrain and preset on 0x14A4";
}

// The LC state history on a KT890 host (index-core): entries 0-23 in the port's registers 0xA5-0xAA,
// entries 24-47 in core 4's registers 0x22-0x27 behind the port select 0x12, which is put back.
TEST_F(PortStatusTest, LCStateHistoryReadsPortAndCoreRegistersAndRewritesOnlyChanges)
{
    m_builder = MachineBuilder();
    auto& host = m_builder.pci(0, 0, 0, 0).ids(0x1002, 0x5A10).classCode(0x060000);
    auto& port = pcieFunction(m_builder, 0, 2, 0, 0x1002, 1, 4, false);
    SpaceOptions options;
    options.addressing = Addressing::Indexed;
    options.name = "port2-registers";
    RegisterSpace& portRegisters = m_builder.space(options);
    options.name = "core-registers";
    RegisterSpace& coreRegisters = m_builder.space(options);
    WindowSpec window;
    window.indexAddress = 0xE0;
    window.dataAddress = 0xE4;
    m_builder.window(port, portRegisters, window);
    m_builder.window(host, coreRegisters, window);
    pcieFunction(m_builder, 0, 3, 0, 0x1AB4, 1, 6, false); // another vendor's switch port: no history
    portRegisters.poke(0xA5, 0x3C3B1000);
    coreRegisters.poke((4u << 16) + 0x12, 0x0000AB00);
    coreRegisters.poke((4u << 16) + 0x22, 0x00000010);
    install();

    TestPortStatusPage page;
    page.show();
    const int root = page.entryNamed("RC - DEVICE2");
    page.select(root);
    QStandardItemModel& view = *page.m_pLCStateModel;
    ASSERT_EQ(view.rowCount(), 48);
    const auto cell = [&](int row, int column) { return view.item(row, column)->text().toStdString(); };
    EXPECT_EQ(cell(0, 0), "0x00");
    EXPECT_EQ(cell(0, 1), "s_Detect_Quiet");
    EXPECT_EQ(cell(1, 0), "0x10");
    EXPECT_EQ(cell(1, 1), "Rcv_L0_and_Tx_L0");
    EXPECT_EQ(cell(2, 0), "0x3b");
    EXPECT_EQ(cell(2, 1), "s_L1_2_Exit");
    EXPECT_EQ(cell(3, 0), "N/A");
    EXPECT_EQ(cell(3, 1), "");
    EXPECT_EQ(cell(24, 1), "Rcv_L0_and_Tx_L0");
    EXPECT_EQ(coreRegisters.peek((4u << 16) + 0x12), 0x0000AB00u) << "the port select is put back";

    // The list build marks every row unknown (255), so the next refresh rewrites them once; after that the
    // same hardware rewrites no cell, and one changed entry only its row.
    page.Update();
    QStandardItem* first = view.item(0, 0);
    QStandardItem* second = view.item(1, 0);
    m_machine->trace().clear();
    m_machine->trace().enable();
    page.Update();
    m_machine->trace().disable();
    EXPECT_EQ(view.item(0, 0), first);
    EXPECT_EQ(view.item(1, 0), second);
    bool selected = false;
    for (const Access& a : m_machine->trace().all())
        if (a.write && a.space == "core-registers" && a.address == (4u << 16) + 0x12 && a.value == 0x0000AB01)
            selected = true;
    EXPECT_TRUE(selected) << "port 0 selected (mask 1) before the core registers are read";
    portRegisters.poke(0xA5, 0x3C3B101C);
    page.Update();
    EXPECT_NE(view.item(0, 0), first);
    EXPECT_EQ(cell(0, 1), "s_L23_Stall");
    EXPECT_EQ(view.item(1, 0), second);

    // A generic switch port has no history rows.
    page.select(page.entryNamed("SW - DOWNSTREAM"));
    EXPECT_EQ(view.rowCount(), 0);
}

// A Disable/Enable loop of 3 on the demo's root port: run log under pcie_reports with its header, three
// cycles of three lines each, and the summary; the link retrains after each enable.
TEST_F(PortStatusTest, DisableEnableLoopOfThreeWritesItsRunLogAndSummary)
{
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    TestPortStatusPage page;
    page.show();
    const int root = page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)");
    page.select(root);
    ASSERT_TRUE(page.form().groupBoxContinuousLoopSettings->isEnabled());
    EXPECT_FALSE(page.form().checkBoxContinuousRun->isEnabled());
    page.form().radioButtonLinkDisableInLoop->setChecked(true);
    EXPECT_TRUE(page.form().checkBoxContinuousRun->isEnabled());
    EXPECT_TRUE(page.form().comboBoxLinkDisableEnableInterval->isEnabled());
    page.form().radioButtonSecBusResetInLoop->setChecked(true);
    EXPECT_FALSE(page.form().comboBoxLinkDisableEnableInterval->isEnabled());
    EXPECT_TRUE(page.form().checkBoxContinuousRun->isEnabled());
    page.form().radioButtonLinkDisableInLoop->setChecked(true);
    page.form().spinBoxLoopCount->setValue(3);
    page.form().checkBoxContinuousRun->setChecked(true);
    ASSERT_TRUE(page.m_pRunTimer->isActive()) << page.form().m_textEdit->toPlainText().toStdString();
    EXPECT_FALSE(page.form().groupBoxPortSelection->isEnabled()) << "the port stays put during a run";
    page.form().comboBoxContinuousRunInterval->setCurrentIndex(4);
    EXPECT_EQ(page.m_pRunTimer->interval(), 1000) << "an interval change applies at once";
    runTicks(page, m_machine->virtualClock(), 10);
    EXPECT_FALSE(page.form().checkBoxContinuousRun->isChecked());
    EXPECT_FALSE(page.m_pRunTimer->isActive());
    EXPECT_TRUE(page.form().groupBoxPortSelection->isEnabled());

    const std::string path = page.m_strRunLogFile;
    EXPECT_EQ(path.rfind("./pcie_reports/LinkDisableEnable_BN00_DN01_FN1_", 0), 0u) << path;
    const std::string log = readAll(m_work.path() + "/" + path.substr(2));
    EXPECT_EQ(log.rfind("Test Start Time: ", 0), 0u) << log;
    EXPECT_NE(log.find("\nPCIE: RC - DEVICE1 (BN:0,DN:1,FN:1)\nTest: Disable/Enable\nLooping Interval: 750 msec\n"
                       "Original Link Status: Enabled, Speed:"),
              std::string::npos)
        << log;
    for (const char* line : {"Loop:0, Current Link Status:Enabled", "Loop:0, Link will be Enabled after sleep of 200 msec..",
                             "Loop:2, Enabled.., Wait for "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(log.find("Summary: LoopCount=3, SuccessLoopCount=3, FailureLoopCount=0\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Mismatch"), std::string::npos) << log;

    struct stat info {};
    ASSERT_EQ(::stat((m_work.path() + "/pcie_reports").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0022, 0u) << "the report directory is not writable by others";
}

// An unreadable clock: a warning header, no stamp in the name, and a symbolic link planted under that
// name is not followed. A disabled link is not testable.
TEST_F(PortStatusTest, RunStartWithoutClockAndOnADisabledLink)
{
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    TestPortStatusPage page;
    page.show();
    const int root = page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)");
    page.select(root);
    page.form().checkBoxLinkDisable->click();
    ASSERT_TRUE(page.form().checkBoxLinkDisable->isChecked());

    ASSERT_EQ(::mkdir((m_work.path() + "/pcie_reports").c_str(), 0755), 0);
    const std::string victim = m_work.path() + "/victim.txt";
    { std::ofstream(victim) << "keep\n"; }
    ASSERT_EQ(::symlink(victim.c_str(), (m_work.path() + "/pcie_reports/LinkDisableEnable_BN00_DN01_FN1.txt").c_str()), 0);
    m_machine->faults().failClock(true);
    page.form().radioButtonLinkDisableInLoop->setChecked(true);
    page.form().checkBoxContinuousRun->setChecked(true);
    m_machine->faults().failClock(false);
    EXPECT_FALSE(page.form().checkBoxContinuousRun->isChecked()) << "the run ends at once";
    EXPECT_EQ(page.m_strRunLogFile, "./pcie_reports/LinkDisableEnable_BN00_DN01_FN1.txt");
    EXPECT_EQ(readAll(victim), "keep\n") << "the planted link is not followed";
    const std::string text = page.form().m_textEdit->toPlainText().toStdString();
    EXPECT_EQ(text.rfind("Warning: Invalid System Date/Time", 0), 0u) << text;
    EXPECT_NE(text.find("Error : Link seems Default Disabled.\n\nHint: Please Enable the Link to valid Max Speed/Width "
                        "and start the test."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Summary:"), std::string::npos) << "no cycle, no summary";
    EXPECT_NE(text.find("Current Link Status: Disabled"), std::string::npos);
}

// A port whose Link Disable, once set, never clears: the next ticks wait, and MaxWait ends the run
// with one failed loop.
TEST_F(PortStatusTest, ALinkThatNeverReturnsEndsTheRunAtMaxWait)
{
    buildGeneric();
    // Link capabilities x4 at 8 GT/s, the link trained so.
    m_root->set32(kCap + 0x0C, 0x00000043).set16(kCap + 0x12, 0x0043);
    PciFunction* root = m_root;
    root->hook(kCap + 0x10, nullptr, [root](std::uint64_t address, unsigned width, std::uint64_t value) {
        for (unsigned i = 0; i < width; ++i) {
            std::uint8_t& byte = root->image()[address + i];
            const std::uint8_t incoming = static_cast<std::uint8_t>(value >> (8 * i));
            byte = address + i == kCap + 0x10 ? static_cast<std::uint8_t>(byte | (incoming & 0x10)) : byte;
        }
    });
    TestPortStatusPage page;
    page.show();
    page.select(page.entryNamed("RC - ROOT PORT"));
    page.form().radioButtonLinkDisableInLoop->setChecked(true);
    page.form().checkBoxContinuousRun->setChecked(true);
    ASSERT_TRUE(page.m_pRunTimer->isActive()) << page.form().m_textEdit->toPlainText().toStdString();
    runTicks(page, m_machine->virtualClock(), 20);
    EXPECT_FALSE(page.form().checkBoxContinuousRun->isChecked());
    const std::string text = page.form().m_textEdit->toPlainText().toStdString();
    EXPECT_NE(text.find("Error : Failed to Disable/Enable in loop and it hit MaxWait Time, hence Stopping the test"),
              std::string::npos)
        << text;
    // One cycle, then waiting ticks of 750 ms until 5000 ms have passed; the six that only waited count as
    // loops, the seventh ends the run.
    EXPECT_NE(text.find("Summary: LoopCount=7, SuccessLoopCount=6, FailureLoopCount=1"), std::string::npos) << text;
    EXPECT_EQ(text.find("Loop:1,"), std::string::npos) << "waiting ticks log nothing";
}

} // namespace
} // namespace hvx::test
