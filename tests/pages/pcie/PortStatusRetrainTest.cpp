// The port status page's Retrain and Preset tests: the requested-speed list, the advertised rate, full runs
// on the demo machine and on an inline two-core host with their run logs and summaries, the findings of
// each cycle, and the link controller left as the run found it (forced preset, lane select). Also the
// two-core host's port entry and its register paths.
#include "PortStatusTestPage.h"

#include "platform/sim/Trace.h"
#include "platform/sim/models/LinkControllerModel.h"
#include "platform/sim/models/PcieLinkModel.h"

#include <gtest/gtest.h>

#include <optional>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

constexpr unsigned kPortCap = 0x58; // the chipset root ports' capability: Link Control at 0x68
constexpr std::uint64_t kSmnLaneSelect = 0x11180048;

class PortStatusRetrainTest : public PciePageTest {
protected:
    // A two-core host (0x1450) with SMN through its 0xB8/0xE0 windows; ports are added with addPort.
    RegisterSpace& buildTwoCore()
    {
        m_builder = MachineBuilder();
        auto& host = m_builder.pci(0, 0, 0, 0).ids(0x1022, 0x1450).classCode(0x060000);
        RegisterSpace& smn = m_builder.smn(0);
        WindowSpec window;
        window.indexAddress = 0xB8;
        window.dataAddress = 0xBC;
        m_builder.window(host, smn, window);
        window.indexAddress = 0xE0;
        window.dataAddress = 0xE4;
        m_builder.window(host, smn, window);
        smn.poke(0x5A86C, 0x00800F00); // model 0: sixteen ports
        m_builder.pci(0, 0, 1, 0).ids(0x1022, 0x1452).classCode(0x060000).set8(0x0E, 0x80);
        return smn;
    }
    // Root port 00:01.fn (port index fn - 1) over an endpoint on bus fn: a link of `lanes` whose ends allow
    // `maxEncoding` (1 = 2.5 GT/s), trained towards `target`, with its link controller in SMN.
    PcieLinkModel addPort(RegisterSpace& smn, unsigned fn, unsigned maxEncoding, unsigned target, unsigned lanes)
    {
        const unsigned index = fn - 1;
        smn.poke(0x13B100C0 + 4 * index, 0x08 | fn);
        auto capability = [&](PciFunction& f, std::uint8_t type) {
            f.configLength(4096).set16(0x06, 0x0010).set8(0x34, kPortCap).set8(kPortCap, 0x10);
            f.set16(kPortCap + 2, static_cast<std::uint16_t>(0x0002 | type << 4));
            f.set32(kPortCap + 0x0C, maxEncoding | lanes << 4).set16(kPortCap + 0x30, static_cast<std::uint16_t>(target));
        };
        PciFunction& port = m_builder.pci(0, 0, 1, fn).ids(0x1022, 0x1453).classCode(0x060400);
        port.set8(0x0E, 0x01).bridge(0, fn, fn);
        capability(port, 4);
        PciFunction& below = m_builder.pci(0, fn, 0, 0).ids(0x1AB4, 0x2000).classCode(0x020000);
        capability(below, 0);
        PcieLinkSpec spec;
        spec.portCapability = kPortCap;
        spec.belowCapability = kPortCap;
        spec.trainNs = 2000000;
        spec.linkControl3 = 0x274;
        port.writable(0x274, 1, 0x01);
        PcieLinkModel link(m_builder.machine().virtualClock(), port, below, spec);
        const std::uint64_t base = 0x11140000u + (index << 12);
        LinkControllerSpec c;
        c.widthRegister = base + 0x288;
        c.speedRegister = c.initiateRegister = base + 0x290;
        c.stateRegister = base + 0x294;
        c.currentShift = 13; // the two-core layout's current rate, bits 14:13
        c.advertisedShift = 24;
        c.advertisedWidth = 2;
        c.advertisedCodes = {0, 1, 3};
        c.history = true;
        c.laneSelectRegister = kSmnLaneSelect;
        c.laneStatusRegister = base + 0x2E4;
        c.forcedPresets = {ForcedPresetField{base + 0x2D8, 0, 17, 18}};
        LinkControllerModel(smn, link, c);
        m_ports.push_back(&port);
        return link;
    }
    std::string text(TestPortStatusPage& page) { return page.form().m_textEdit->toPlainText().toStdString(); }
    std::string runLog(TestPortStatusPage& page) { return readAll(m_work.path() + "/" + page.m_strRunLogFile.substr(2)); }

    std::vector<PciFunction*> m_ports;
};

// The two-core host (0x1450): its chipset root port is listed with the function in its label and both loop
// kinds; error control, hiding and the state history go through the port's SMN registers.
TEST_F(PortStatusRetrainTest, TwoCoreHostPortEntryAndItsSmnRegisterPaths)
{
    RegisterSpace& smn = buildTwoCore();
    addPort(smn, 1, 3, 3, 4);
    smn.poke(0x111401A8, 0x00000001); // reporting disabled
    install();
    TestPortStatusPage page;
    page.show();
    const int root = page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)");
    ASSERT_GE(root, 0) << page.names();
    const PortEntry& e = page.m_vecPorts[static_cast<std::size_t>(root)];
    EXPECT_EQ(e.kind, PK_CHIPSET_RC);
    EXPECT_EQ(e.aerOffset, 0x150);
    EXPECT_NE(e.link, nullptr);
    EXPECT_EQ(page.entryNamed("RC - NB-SB"), -1);
    EXPECT_TRUE(page.form().radioButtonLinkRetrainInLoop->isVisibleTo(&page));
    EXPECT_TRUE(page.form().radioButtonLinkPresetInLoop->isVisibleTo(&page));
    page.select(root);

    EXPECT_FALSE(page.form().checkBoxAdvErrorEnabled->isChecked());
    page.form().checkBoxAdvErrorEnabled->click();
    EXPECT_EQ(smn.peek(0x111401A8) & 1u, 0u) << "the port's error control, byte address 0x1A8";
    page.form().checkBoxAdvErrorEnabled->click();
    EXPECT_EQ(smn.peek(0x111401A8) & 1u, 1u);

    // Device 1 has no hide group of its own (d = 0): the word of its function, 0x13B30C04 + 0x400 * 1.
    page.form().checkBoxHidePort->click();
    EXPECT_EQ(smn.peek(0x13B31004) & 5u, 5u);
    EXPECT_TRUE(page.form().checkBoxHidePort->isChecked());
    page.form().checkBoxHidePort->click();
    EXPECT_EQ(smn.peek(0x13B31004) & 5u, 0u);

    // The history: entries 0-23 in the port's PCIE_LC_STATE0-5, newest first, 24-47 in core register 0x88.
    smn.poke(0x11180088, 0x0000003B);
    page.Update();
    QStandardItemModel& view = *page.m_pLCStateModel;
    ASSERT_EQ(view.rowCount(), 48);
    const auto cell = [&](int row) { return view.item(row, 1)->text().toStdString(); };
    EXPECT_EQ(cell(0), "Rcv_L0_and_Tx_L0");
    EXPECT_EQ(cell(1), "s_Recovery_Idle");
    EXPECT_EQ(cell(4), "s_Recovery_Eq3");
    EXPECT_EQ(cell(7), "s_Recovery_Lock");
    EXPECT_EQ(cell(24), "s_L1_2_Exit");
}

std::vector<std::string> items(QComboBox* box)
{
    std::vector<std::string> texts;
    for (int i = 0; i < box->count(); ++i)
        texts.push_back(box->itemText(i).toStdString());
    return texts;
}

// The requested-speed list per maximum and current speed, with the speed the link runs at selected, and
// the advertised rate of the two-core layout (bits 25:24) decoded per speed.
TEST_F(PortStatusRetrainTest, SpeedListFollowsMaximumAndCurrentSpeedAndTheAdvertisedRateDecodes)
{
    RegisterSpace& smn = buildTwoCore();
    struct Case {
        unsigned max, target;
        std::vector<std::string> list;
        std::string selected, advertised;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {5, 5, {"32 Gt/s", "16 Gt/s", "8 Gt/s"}, "32 Gt/s", "", true}, // the two-core fields end at 8 GT/s
        {5, 3, {"32 Gt/s", "16 Gt/s", "8 Gt/s"}, "8 Gt/s", "8 GT/s", true},
        {4, 3, {"16 Gt/s", "8 Gt/s"}, "8 Gt/s", "8 GT/s", true},
        {3, 3, {"8 Gt/s"}, "8 Gt/s", "8 GT/s", true},
        {2, 2, {"5 Gt/s"}, "5 Gt/s", "5 GT/s", false},
        {1, 1, {"2.5 Gt/s"}, "2.5 Gt/s", "2.5 GT/s", false},
    };
    for (unsigned i = 0; i < cases.size(); ++i)
        addPort(smn, i + 1, cases[i].max, cases[i].target, 8);
    install();
    TestPortStatusPage page;
    page.show();
    for (unsigned i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("port " + std::to_string(i + 1));
        const int entry = page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:" + std::to_string(i + 1) + ")");
        ASSERT_GE(entry, 0) << page.names();
        page.select(entry);
        EXPECT_EQ(items(page.form().comboBoxLinkSpeedMax), c.list);
        EXPECT_EQ(page.form().comboBoxLinkSpeedMax->currentText().toStdString(), c.selected);
        EXPECT_EQ(page.form().radioButtonLinkPresetInLoop->isEnabled(), c.enabled);
        EXPECT_EQ(page.form().radioButtonLinkRetrainInLoop->isEnabled(), c.enabled);
        std::string advertised;
        int code = 6;
        page.GetAdvertisedRateText(advertised, code);
        if (!c.advertised.empty()) {
            EXPECT_EQ(advertised, c.advertised);
        }
        std::uint16_t value = 0;
        std::string hex, speed, width;
        int speedCode = 6, widthCode = 9;
        ASSERT_TRUE(page.ReadLinkStatusRegister(value, hex, speed, width, speedCode, widthCode));
        EXPECT_EQ(width, "x8");
        EXPECT_EQ(widthCode, 4);
        EXPECT_EQ(speedCode, static_cast<int>(c.target) - 1);
    }
    // No entry, no maximum: the list is empty and the Retrain and Preset controls are disabled.
    page.FillLinkSpeedList(-1);
    EXPECT_EQ(page.form().comboBoxLinkSpeedMax->count(), 0);
    EXPECT_FALSE(page.form().radioButtonLinkPresetInLoop->isEnabled());
}

// A Preset loop of 3 on a x4 link at 8 GT/s: every lane of the link's width trains to the forced preset
// (lanes 4-15 of the x4 link are not checked), the state history shows the equalisation, and the end puts
// the forced-preset fields, the lane select and Perform Equalization back.
TEST_F(PortStatusRetrainTest, PresetLoopOfThreeChecksTheLinksLanesAndRestoresTheController)
{
    RegisterSpace& smn = buildTwoCore();
    PcieLinkModel link = addPort(smn, 1, 3, 3, 4);
    smn.poke(0x111402D8, 0x00000100); // search mode 1, no preset forced
    smn.poke(kSmnLaneSelect, 0x00000005);
    install();
    TestPortStatusPage page;
    page.show();
    page.select(page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)"));
    ASSERT_TRUE(page.form().radioButtonLinkPresetInLoop->isVisibleTo(&page));
    ASSERT_TRUE(page.form().radioButtonLinkPresetInLoop->isEnabled());
    page.form().radioButtonLinkPresetInLoop->setChecked(true);
    page.form().comboBoxPresetValue->setCurrentText(QStringLiteral("5"));
    page.form().spinBoxLoopCount->setValue(3);
    m_machine->trace().clear();
    m_machine->trace().enable();
    page.form().checkBoxContinuousRun->setChecked(true);
    ASSERT_TRUE(page.m_pRunTimer->isActive()) << text(page);
    EXPECT_EQ(m_ports[0]->raw32(0x274) & 1u, 1u) << "Perform Equalization set for the run";
    EXPECT_EQ(smn.peek(0x111402D8), 0x00000100u | 3u << 8 | 1u << 17 | 5u << 18);
    runTicks(page, m_machine->virtualClock(), 10);
    m_machine->trace().disable();
    ASSERT_FALSE(page.form().checkBoxContinuousRun->isChecked());

    EXPECT_EQ(page.m_strRunLogFile.rfind("./pcie_reports/Preset_BN00_DN01_FN1_", 0), 0u) << page.m_strRunLogFile;
    const std::string log = runLog(page);
    for (const char* line :
         {"Test: Preset\n", "STRAP_REVERSE_LC_LANES:0\n", "PERFORM_EQUALIZATION to 0x1.\n",
          "LC_EQ_SEARCH_MODE to 3 and LC_FORCE_PRESET_IN_EQ_REQ_PHASE to 1 and LC_FORCE_PRESET_VALUE to 5.\n",
          "Loop:0, Current Link Status:Enabled, Speed:8 GT/s, Width:x4\n",
          "Loop:0, SetLinkSpeed TARGET_LINK_SPEED to 8 Gt/s.., Disabling..\n",
          "Loop:1, LINK_STATUS:0x2043, CURRENT_LINK_SPEED:8 GT/s, NEGOTIATED_LINK_WIDTH:x4, \n",
          "PCIE_LC_STATE0:0x20212210, PCIE_LC_STATE1:0x20353637, ", "Loop:2, Enabled.., Wait for 750 msec\n",
          "Reverting LC_EQ_SEARCH_MODE to 1 and LC_FORCE_PRESET_IN_EQ_REQ_PHASE to 0 and LC_FORCE_PRESET_VALUE to 0.\n",
          "Reverting PERFORM_EQUALIZATION to 0.\n",
          "Summary: LoopCount=3, SuccessLoopCount=3, FailureLoopCount=0 [linkStatusMismatchFail=0, UnstableGenFail=0, "
          "PresetValueMismatchFail=0]\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;

    // Only the four lanes of the link were selected, and the select was put back after each read.
    std::uint32_t lanes = 0;
    for (const Access& a : m_machine->trace().all())
        if (a.write && a.address == kSmnLaneSelect && a.value != 0x00000005)
            lanes |= static_cast<std::uint32_t>(a.value);
    EXPECT_EQ(lanes, 0x000F0000u);
    EXPECT_EQ(smn.peek(kSmnLaneSelect), 0x00000005u);
    EXPECT_EQ(smn.peek(0x111402D8), 0x00000100u) << "the forced-preset fields as the run found them";
    EXPECT_EQ(m_ports[0]->raw32(0x274) & 1u, 0u);

    // A later equalisation trains the lanes to their own preset again, not to the test's.
    m_ports[0]->image()[0x274] |= 1;
    link.startTraining();
    m_machine->virtualClock().advance(3000000);
    int preset = -1;
    std::uint32_t raw = 0;
    ASSERT_TRUE(page.ReadLanePreset(0, preset, raw));
    EXPECT_EQ(preset, 7);
}

// Findings of the Preset cycle: a training without equalisation is unstable, and lanes at another preset
// give one mismatch line and one count per cycle however many lanes differ.
TEST_F(PortStatusRetrainTest, PresetCycleCountsUnstableStateAndPresetMismatchOncePerCycle)
{
    RegisterSpace& smn = buildTwoCore();
    PcieLinkModel link = addPort(smn, 1, 3, 3, 4);
    install();
    TestPortStatusPage page;
    page.show();
    page.select(page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)"));
    page.form().radioButtonLinkPresetInLoop->setChecked(true);
    page.form().comboBoxPresetValue->setCurrentText(QStringLiteral("4"));
    page.form().spinBoxLoopCount->setValue(3);
    page.form().checkBoxContinuousRun->setChecked(true);
    ASSERT_TRUE(page.m_pRunTimer->isActive()) << text(page);
    runTicks(page, m_machine->virtualClock(), 1); // loop 0: the lanes train to preset 4
    // The next trainings equalise to preset 6 (the forced field changed behind the run's back), then not at all.
    smn.poke(0x111402D8, (smn.peek(0x111402D8) & ~(0xFull << 18)) | 6u << 18);
    runTicks(page, m_machine->virtualClock(), 1);
    link.skipEqualisation();
    runTicks(page, m_machine->virtualClock(), 10);
    ASSERT_FALSE(page.form().checkBoxContinuousRun->isChecked());
    const std::string log = runLog(page);
    std::size_t mismatchLines = 0;
    for (std::size_t at = log.find("Error:[Preset Value Mismatch]"); at != std::string::npos;
         at = log.find("Error:[Preset Value Mismatch]", at + 1))
        ++mismatchLines;
    EXPECT_NE(log.find("Loop:1, Error:[Preset Value Mismatch].\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Loop:2, Error: Unstable in Gen3. PCIE_LC_STATE1 is not equal to 0x20353637.\n"),
              std::string::npos)
        << log;
    // Loops 1 and 2 and the end each find the lanes at 6: three lines, three failures; loop 2 and the end
    // are unstable.
    EXPECT_EQ(mismatchLines, 3u) << log;
    EXPECT_NE(log.find("Summary: LoopCount=3, SuccessLoopCount=0, FailureLoopCount=3 [linkStatusMismatchFail=0, "
                       "UnstableGenFail=2, PresetValueMismatchFail=3]"),
              std::string::npos)
        << log;
}

// A link that does not come back after the Preset cycle's enable: the status mismatch stops the run with
// "Stop on Error", and the controller is still put back.
TEST_F(PortStatusRetrainTest, PresetRunOnALinkThatDoesNotComeBackStopsAndStillRestores)
{
    RegisterSpace& smn = buildTwoCore();
    PcieLinkModel link = addPort(smn, 1, 3, 3, 4);
    install();
    TestPortStatusPage page;
    page.show();
    page.select(page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)"));
    page.form().radioButtonLinkPresetInLoop->setChecked(true);
    page.form().checkBoxStopOnError->setChecked(true);
    page.form().checkBoxContinuousRun->setChecked(true);
    ASSERT_TRUE(page.m_pRunTimer->isActive()) << text(page);
    link.setFault(LinkFault::NeverTrains);
    runTicks(page, m_machine->virtualClock(), 10);
    ASSERT_FALSE(page.form().checkBoxContinuousRun->isChecked());
    const std::string log = runLog(page);
    EXPECT_NE(log.find("Loop:1, Current Link Status:Enabled, Speed:"), std::string::npos) << log;
    EXPECT_NE(log.find("Error:[Link Status Mismatch]: Current Link Status:"), std::string::npos) << log;
    EXPECT_NE(log.find("Warning: Loop Stopped due to occurrence of failure..\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FailureLoopCount=1 [linkStatusMismatchFail=1, UnstableGenFail=0, PresetValueMismatchFail=0]"),
              std::string::npos)
        << log;
    EXPECT_EQ(smn.peek(0x111402D8), 0u);
    EXPECT_EQ(m_ports[0]->raw32(0x274) & 1u, 0u);
}

// With lane reversal strapped, lane 0 is read through bit 31 of the lane select and lane 15 through bit 16.
TEST_F(PortStatusRetrainTest, LaneReversalSelectsLanesFromTheTop)
{
    RegisterSpace& smn = buildTwoCore();
    addPort(smn, 1, 4, 4, 16);
    smn.poke(0x11140300, 1u << 14);
    install();
    TestPortStatusPage page;
    page.show();
    page.select(page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)"));
    for (const auto& [lane, select] : std::vector<std::pair<int, std::uint32_t>>{{0, 0x80000000u}, {15, 0x00010000u}}) {
        m_machine->trace().clear();
        m_machine->trace().enable();
        int preset = -1;
        std::uint32_t raw = 0;
        ASSERT_TRUE(page.ReadLanePreset(lane, preset, raw));
        m_machine->trace().disable();
        bool selected = false;
        for (const Access& a : m_machine->trace().all())
            selected = selected || (a.write && a.address == kSmnLaneSelect && a.value == select);
        EXPECT_TRUE(selected) << "lane " << lane;
        EXPECT_EQ(preset, 7);
    }
}

// A Retrain loop of 3 on the demo's root port of the Tarsa21 (16 GT/s x16): each cycle requests the speed
// and retrains; the advertised rate and Link Status agree; the report ends in its summary.
TEST_F(PortStatusRetrainTest, DemoRetrainLoopOfThreeWritesItsReportAndSummary)
{
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    TestPortStatusPage page;
    page.show();
    page.select(page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)"));
    EXPECT_EQ(items(page.form().comboBoxLinkSpeedMax), (std::vector<std::string>{"16 Gt/s", "8 Gt/s"}));
    EXPECT_EQ(page.form().comboBoxLinkSpeedMax->currentText(), QStringLiteral("16 Gt/s"));
    ASSERT_TRUE(page.form().radioButtonLinkRetrainInLoop->isEnabled());
    page.form().radioButtonLinkRetrainInLoop->setChecked(true);
    page.form().spinBoxLoopCount->setValue(3);
    page.form().checkBoxContinuousRun->setChecked(true);
    ASSERT_TRUE(page.m_pRunTimer->isActive()) << text(page);
    PciFunction* port = m_machine->pciFunction(0, 0, 1, 1);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->raw32(0x274) & 1u, 1u);
    runTicks(page, m_machine->virtualClock(), 10);
    ASSERT_FALSE(page.form().checkBoxContinuousRun->isChecked());

    EXPECT_EQ(page.m_strRunLogFile.rfind("./pcie_reports/Retrain_BN00_DN01_FN1_", 0), 0u) << page.m_strRunLogFile;
    const std::string log = runLog(page);
    for (const char* line :
         {"Test: Retrain\n", "PERFORM_EQUALIZATION to 0x1.\n",
          "Loop:0, SetLinkSpeed TARGET_LINK_SPEED to 16 Gt/s and RETRAIN_LINK to 1.., Wait for 750 msec\n",
          "Loop:2, Current Link Status:Enabled, Speed:16 GT/s, Width:x16, LC_DATA_RATE_ADVERTISED:16 GT/s, "
          "LINK_STATUS:0x2104, CURRENT_LINK_SPEED: 16 GT/s, NEGOTIATED_LINK_WIDTH:x16, \n",
          "Current Link Status: Enabled, Speed:16 GT/s, Width:x16, LC_DATA_RATE_ADVERTISED:16 GT/s, "
          "LINK_STATUS:0x2104, CURRENT_LINK_SPEED:16 GT/s, NEGOTIATED_LINK_WIDTH:x16, \n",
          "Reverting PERFORM_EQUALIZATION to 0.\n", "Summary: LoopCount=3, SuccessLoopCount=3, FailureLoopCount=0\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(port->raw32(0x274) & 1u, 0u);
}

// A Retrain loop whose link comes back slower: from loop 1 on both speed checks fail, without "Stop on
// Error" every loop counts and the run goes on.
TEST_F(PortStatusRetrainTest, RetrainLoopOnALinkThatComesBackSlowerCountsEveryLoop)
{
    RegisterSpace& smn = buildTwoCore();
    PcieLinkModel link = addPort(smn, 1, 3, 3, 8);
    install();
    TestPortStatusPage page;
    page.show();
    page.select(page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:1)"));
    page.form().radioButtonLinkRetrainInLoop->setChecked(true);
    page.form().spinBoxLoopCount->setValue(3);
    page.form().checkBoxContinuousRun->setChecked(true);
    ASSERT_TRUE(page.m_pRunTimer->isActive()) << text(page);
    link.setFault(LinkFault::LowerSpeed, 2);
    runTicks(page, m_machine->virtualClock(), 10);
    ASSERT_FALSE(page.form().checkBoxContinuousRun->isChecked());
    const std::string log = runLog(page);
    for (const char* line : {"Error:[Link Status Mismatch]: Current Link Status:Enabled, Speed:5 GT/s, Width:x8 [ "
                             "TestStart Link Status:Enabled, Speed:8 GT/s, Width:x8 ]\n",
                             "Error:[Link Speed Mismatch]: Current LC_DATA_RATE_ADVERTISED:5 GT/s [ Requested Speed:8 "
                             "Gt/s ]\n",
                             "Error:[Link Speed Mismatch]: Current Link Speed:5 GT/s [ Requested Speed:8 Gt/s ]\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(log.find("Summary: LoopCount=3, SuccessLoopCount=0, FailureLoopCount=3\n"), std::string::npos) << log;
}

// On the demo (direct family) a Preset run on the x4 network card's port at 8 GT/s forces the preset in
// PCIE_LC_CNTL4 after PCIE_LC_CNTL5 bits 1:0; a request of 32 GT/s is not supported there: the run does not
// start, nothing is forced, and Perform Equalization is reverted.
TEST_F(PortStatusRetrainTest, DemoPresetRunsAt8GTsAndRefuses32GTs)
{
    installDescription("demo.json");
    RegisterChipDeviceClasses();
    TestPortStatusPage page;
    page.show();
    page.select(page.entryNamed("RC - DEVICE1 (BN:0,DN:1,FN:3)"));
    RegisterSpace& smn = *m_machine->space("smn0");
    ASSERT_EQ(page.form().comboBoxLinkSpeedMax->currentText(), QStringLiteral("8 Gt/s"));
    page.form().radioButtonLinkPresetInLoop->setChecked(true); // hidden on this host; the cycle is the family's
    page.form().comboBoxPresetValue->setCurrentText(QStringLiteral("2"));
    page.form().spinBoxLoopCount->setValue(2);
    smn.poke(0x111422DC, 0x00000003);
    page.form().checkBoxContinuousRun->setChecked(true);
    ASSERT_TRUE(page.m_pRunTimer->isActive()) << text(page);
    EXPECT_EQ(smn.peek(0x111422DC) & 3u, 0u) << "PCIE_LC_CNTL5 bits 1:0 select 8 GT/s";
    EXPECT_EQ(smn.peek(0x111422D8), 3u << 8 | 1u << 17 | 2u << 18);
    runTicks(page, m_machine->virtualClock(), 10);
    std::string log = runLog(page);
    EXPECT_NE(log.find("Summary: LoopCount=2, SuccessLoopCount=2, FailureLoopCount=0 [linkStatusMismatchFail=0, "
                       "UnstableGenFail=0, PresetValueMismatchFail=0]"),
              std::string::npos)
        << log;
    EXPECT_EQ(smn.peek(0x111422D8), 0u);
    EXPECT_EQ(smn.peek(0x111422DC) & 3u, 3u);

    page.form().comboBoxLinkSpeedMax->addItem(QStringLiteral("32 Gt/s"), 4);
    page.form().comboBoxLinkSpeedMax->setCurrentIndex(page.form().comboBoxLinkSpeedMax->count() - 1);
    page.form().checkBoxContinuousRun->setChecked(true);
    EXPECT_FALSE(page.form().checkBoxContinuousRun->isChecked());
    EXPECT_FALSE(page.m_pRunTimer->isActive());
    log = text(page);
    EXPECT_NE(log.find("PERFORM_EQUALIZATION to 0x1."), std::string::npos) << log;
    EXPECT_NE(log.find("Error : Failed to set LC_EQ_SEARCH_MODE to 3 and LC_FORCE_PRESET_IN_EQ_REQ_PHASE to 1 and "
                       "LC_FORCE_PRESET_VALUE to 2."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Reverting PERFORM_EQUALIZATION to 0."), std::string::npos) << log;
    EXPECT_EQ(log.find("Summary:"), std::string::npos);
    EXPECT_EQ(smn.peek(0x11142374), 0u) << "nothing forced";
    EXPECT_EQ(smn.peek(0x111422DC) & 3u, 3u);
    EXPECT_EQ(m_machine->pciFunction(0, 0, 1, 3)->raw32(0x274) & 1u, 0u);
}

} // namespace
} // namespace hvx::test
