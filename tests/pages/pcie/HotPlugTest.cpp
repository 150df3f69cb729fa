// The hot plug page: the port list and its labels, the three slot groups read field by field, Slot
// Control writes as one-field read-modify-writes, the one-bit clears, "Hot Plug Capable Only", a second
// show, and the KT890 group's accesses behind the host bridge's enable bit.
#include "PciePageFixture.h"

#include "pcie/PCIEHotPlugWidget.h"
#include "ui_PCIEHotPlugWidget.h"

#include "access/RegFunctions.h"
#include "pci/PCIDevice.h"
#include "platform/sim/Trace.h"
#include "platform/sim/models/HotPlugSlotModel.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class TestHotPlugPage : public CPCIEHotPlugWidget {
public:
    using CPCIEHotPlugWidget::InitializeGUI;
    using CPCIEHotPlugWidget::m_bKT890Host;
    using CPCIEHotPlugWidget::m_pCurrentPort;
    using CPCIEHotPlugWidget::m_pRefreshTimer;
    using CPCIEHotPlugWidget::m_vHotPlugPorts;
    using CPCIEHotPlugWidget::m_vPorts;
    Ui::CPCIEHotPlugWidgetClass& ui() { return *m_pUi; }
    QStringList ports() const
    {
        QStringList list;
        for (int i = 0; i < m_pUi->comboBoxPortSelect->count(); ++i)
            list << m_pUi->comboBoxPortSelect->itemText(i);
        return list;
    }
    void select(const QString& label) { m_pUi->comboBoxPortSelect->setCurrentIndex(ports().indexOf(label)); }
};

constexpr unsigned kCap = 0x40;

// A type-1 function with the PCI Express capability at 0x40 (port type given); the slot registers
// are plain bytes through the default masks unless a slot model is attached.
PciFunction& port(MachineBuilder& b, unsigned bus, unsigned dev, unsigned fn, std::uint16_t vendor,
                  std::uint8_t portType, std::uint32_t slotCapabilities = 0)
{
    auto& f = b.pci(0, bus, dev, fn).ids(vendor, 0x1234).classCode(0x060400).configLength(4096);
    f.set8(0x0E, 1).set16(0x06, 0x0010).set8(0x34, kCap);
    f.set8(kCap, 0x10).set16(kCap + 2, static_cast<std::uint16_t>(0x0102 | portType << 4));
    f.set32(kCap + 0x14, slotCapabilities);
    f.bridge(bus, bus + 1, bus + 1);
    return f;
}

std::uint16_t slotControl(PciFunction& f)
{
    return f.raw16(kCap + 0x18);
}
std::uint16_t slotStatus(PciFunction& f)
{
    return f.raw16(kCap + 0x1A);
}

class HotPlugTest : public PciePageTest {
protected:
    // Ports: another vendor's root port at 00:1c.4 (hot-plug capable slot model), a chipset bridge of
    // vendor 0x1022 at 00:02.0 (no slot), another vendor's switch downstream port at 0a:00.0; an endpoint
    // with the capability and a bridge without it are not ports.
    void build(bool hotPlug = true)
    {
        m_builder.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        port(m_builder, 0, 2, 0, 0x1022, 4);
        auto& root = port(m_builder, 0, 0x1c, 4, 0x1AB4, 4);
        m_root = &root;
        port(m_builder, 0x0a, 0, 0, 0x10B5, 6);
        m_builder.pci(0, 0, 3, 0).ids(0x1AB4, 0x0100).classCode(0x020000).set16(0x06, 0x0010).set8(0x34, kCap)
            .set8(kCap, 0x10);
        m_builder.pci(0, 0, 4, 0).ids(0x1AB4, 0x0200).classCode(0x060400).set8(0x0E, 1).bridge(0, 0x20, 0x20);
        if (hotPlug)
            m_slot.emplace(m_builder.machine().virtualClock(), root, HotPlugSlotSpec{});
        install();
    }
    VirtualClock& clock() { return m_machine->virtualClock(); }

    PciFunction* m_root = nullptr;
    std::optional<HotPlugSlotModel> m_slot;
};

TEST_F(HotPlugTest, PortsAreListedWithTheirLabelsAndTheCapableOnlyListSwitches)
{
    build();
    TestHotPlugPage page;
    page.show();
    const QStringList all = {QStringLiteral("RC - DEVICE2 (00:02.0)"), QStringLiteral("RC - ROOT PORT (00:1c.4)"),
                             QStringLiteral("SW - DOWNSTREAM (0a:00.0)")};
    EXPECT_EQ(page.ports(), all);
    EXPECT_EQ(page.m_vHotPlugPorts.size(), 1u);
    EXPECT_FALSE(page.m_bKT890Host);
    EXPECT_FALSE(page.ui().groupBoxKYV->isVisible()) << "not a KT890 host";
    ASSERT_NE(page.m_pCurrentPort, nullptr) << "the first port is shown";
    EXPECT_EQ(page.m_pCurrentPort->m_nDevice, 2);

    page.ui().checkBoxHotPlugCapableOnly->setChecked(true);
    EXPECT_EQ(page.ports(), QStringList{QStringLiteral("RC - ROOT PORT (00:1c.4)")});
    EXPECT_EQ(page.m_pCurrentPort->m_nDevice, 0x1c);
    EXPECT_TRUE(page.ui().checkBoxSlotCapHotPlugCapable->isChecked());
    page.ui().checkBoxHotPlugCapableOnly->setChecked(false);
    EXPECT_EQ(page.ports(), all);

    // Stopped and shown again: the scan starts from empty lists.
    page.hide();
    page.stop();
    page.show();
    EXPECT_EQ(page.ports(), all);
    EXPECT_EQ(page.m_vPorts.size(), 3u);
    EXPECT_EQ(page.m_vHotPlugPorts.size(), 1u);
}

TEST_F(HotPlugTest, WithoutCapablePortsTheSlotGroupsAreDisabledUntilTheFullListReturns)
{
    build(false);
    TestHotPlugPage page;
    page.show();
    page.ui().checkBoxHotPlugCapableOnly->setChecked(true);
    EXPECT_EQ(page.ui().comboBoxPortSelect->count(), 0);
    for (QWidget* w : std::initializer_list<QWidget*>{page.ui().groupBoxSlotCap, page.ui().groupBoxSlotControl,
                                                      page.ui().checkBoxSlotControlHotPlugInterruptEnable,
                                                      page.ui().pushButtonSlotStatusCommandCompletedClear,
                                                      page.ui().lineEditSlotStatusPresenceDetectState,
                                                      page.ui().comboBoxKYVHotPlugBlinkRate})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(page.ui().groupBoxPortSelect->isEnabled());
    page.ui().checkBoxHotPlugCapableOnly->setChecked(false);
    EXPECT_EQ(page.ui().comboBoxPortSelect->count(), 3);
    EXPECT_TRUE(page.ui().groupBoxSlotControl->isEnabled());
    EXPECT_TRUE(page.ui().checkBoxSlotControlHotPlugInterruptEnable->isEnabled());
    EXPECT_FALSE(page.ui().checkBoxSlotCapHotPlugCapable->isEnabled()) << "display-only boxes stay disabled";
}

TEST_F(HotPlugTest, SlotCapabilityFieldsAndPowerLimitTexts)
{
    build();
    TestHotPlugPage page;
    page.show();
    page.select(QStringLiteral("RC - ROOT PORT (00:1c.4)"));
    struct Case {
        unsigned value, scale;
        const char *valueText, *scaleText, *limit;
    };
    for (const Case& c : {Case{25, 0, "0x19", "0x0", "25W"}, Case{75, 1, "0x4b", "0x1", "7.5W"},
                          Case{250, 2, "0xfa", "0x2", "2.5W"}, Case{0xF0, 0, "0xf0", "0x0", "250W"},
                          Case{0xF3, 0, "0xf3", "0x0", "reserved"}, Case{0xF0, 1, "0xf0", "0x1", "24W"}}) {
        m_root->set32(kCap + 0x14, 0x40u | c.value << 7 | c.scale << 15 | 1u << 17);
        page.Update();
        EXPECT_EQ(page.ui().lineEditSlotCapSlotPowerLimitValue->text().toStdString(), c.valueText);
        EXPECT_EQ(page.ui().lineEditSlotCapSlotPowerLimitScale->text().toStdString(), c.scaleText);
        EXPECT_EQ(page.ui().lineEditSlotPowerLimit->text().toStdString(), c.limit);
        EXPECT_TRUE(page.ui().checkBoxSlotCapElectroMechanicalInterlock->isChecked());
        EXPECT_FALSE(page.ui().checkBoxSlotCapAttentionButton->isChecked());
    }
}

TEST_F(HotPlugTest, EachSlotControlWriteChangesOneFieldAndNoEventBit)
{
    build();
    TestHotPlugPage page;
    page.show();
    page.select(QStringLiteral("RC - ROOT PORT (00:1c.4)"));
    auto& ui = page.ui();
    struct Case {
        const char* name;
        std::function<void()> act;
        std::uint16_t mask, expected;
    };
    const std::vector<Case> cases = {
        {"attention button", [&] { ui.checkBoxSlotControlAttentionButtonPressedEnable->click(); }, 0x0001, 0x0001},
        {"power fault", [&] { ui.checkBoxSlotControlPowerFaultDetectedEnable->click(); }, 0x0002, 0x0002},
        {"MRL", [&] { ui.checkBoxSlotControlMRLSensorChangedEnable->click(); }, 0x0004, 0x0004},
        {"presence", [&] { ui.checkBoxSlotControlPresenceDetectChangedEnable->click(); }, 0x0008, 0x0008},
        {"command", [&] { ui.checkBoxSlotControlCommandCompletedInterruptEnable->click(); }, 0x0010, 0x0010},
        {"hot plug", [&] { ui.checkBoxSlotControlHotPlugInterruptEnable->click(); }, 0x0020, 0x0020},
        {"attention blink", [&] { ui.comboBoxSlotControlAttentionIndicatorControl->setCurrentIndex(2); }, 0x00C0, 0x0080},
        {"attention reserved", [&] { ui.comboBoxSlotControlAttentionIndicatorControl->setCurrentIndex(0); }, 0x00C0, 0},
        {"power off indicator", [&] { ui.comboBoxSlotControlPowerIndicatorControl->setCurrentIndex(3); }, 0x0300, 0x0300},
        {"power controller off", [&] { ui.comboBoxSlotControlPowerControllerControl->setCurrentIndex(1); }, 0x0400, 0x0400},
        {"interlock", [&] { ui.checkBoxSlotControlElectromechanicalInterlockControl->click(); }, 0x0800, 0x0800},
        {"data link layer", [&] { ui.checkBoxSlotControlDataLinkLayerStateChangedEnable->click(); }, 0x1000, 0x1000},
        {"hot plug off", [&] { ui.checkBoxSlotControlHotPlugInterruptEnable->click(); }, 0x0020, 0},
    };
    // Pending events that no control write may clear.
    m_root->set16(kCap + 0x1A, static_cast<std::uint16_t>(slotStatus(*m_root) | 0x010F));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint16_t before = slotControl(*m_root);
        const std::uint16_t status = slotStatus(*m_root);
        c.act();
        const std::uint16_t after = slotControl(*m_root);
        EXPECT_EQ(after & c.mask, c.expected);
        EXPECT_EQ(after & ~c.mask, before & ~c.mask) << "other fields keep their values";
        EXPECT_EQ(slotStatus(*m_root) & 0x010F, status & 0x010F) << "pending events stay set";
    }
    EXPECT_TRUE(ui.checkBoxSlotControlElectromechanicalInterlockControl->isChecked()) << "bit 11 as read back";
    EXPECT_EQ(ui.comboBoxSlotControlPowerIndicatorControl->currentIndex(), 3);
}

TEST_F(HotPlugTest, ClearsTakeOneEventAndCommandCompletedFollowsAWriteAfterItsDelay)
{
    build();
    TestHotPlugPage page;
    page.show();
    page.select(QStringLiteral("RC - ROOT PORT (00:1c.4)"));
    auto& ui = page.ui();
    EXPECT_EQ(ui.lineEditSlotStatusPresenceDetectState->text(), QStringLiteral("Card Present in Slot"));
    EXPECT_EQ(ui.lineEditSlotStatusMRLSensorState->text(), QStringLiteral("MRL Closed"));
    EXPECT_FALSE(ui.pushButtonSlotStatusCommandCompletedClear->isEnabled());

    ui.checkBoxSlotControlPresenceDetectChangedEnable->click();
    EXPECT_FALSE(ui.checkBoxSlotStatusCommandCompleted->isChecked()) << "the command is still running";
    m_slot->at(clock().now() + 2000000, HotPlugEvent::AttentionButton);
    m_slot->at(clock().now() + 3000000, HotPlugEvent::PresenceToggle);
    clock().advance(5000000);
    page.Update();
    EXPECT_TRUE(ui.checkBoxSlotStatusCommandCompleted->isChecked());
    EXPECT_TRUE(ui.checkBoxSlotStatusAttentionButtonPressed->isChecked());
    EXPECT_TRUE(ui.checkBoxSlotStatusPresenceDetectChanged->isChecked());
    EXPECT_EQ(ui.lineEditSlotStatusPresenceDetectState->text(), QStringLiteral("Slot Empty"));
    EXPECT_TRUE(ui.pushButtonSlotStatusAttentionButtonPressedClear->isEnabled());
    EXPECT_FALSE(ui.pushButtonSlotStatusPowerFaultDetectedClear->isEnabled());

    ui.pushButtonSlotStatusAttentionButtonPressedClear->click();
    EXPECT_EQ(slotStatus(*m_root) & 0x011F, 0x0018) << "only Attention Button Pressed cleared";
    EXPECT_FALSE(ui.pushButtonSlotStatusAttentionButtonPressedClear->isEnabled());
    ui.pushButtonSlotStatusCommandCompletedClear->click();
    EXPECT_EQ(slotStatus(*m_root) & 0x011F, 0x0008);
    EXPECT_TRUE(ui.checkBoxSlotStatusPresenceDetectChanged->isChecked());
}

TEST_F(HotPlugTest, UpdateAndAutoRefreshWriteNothing)
{
    build();
    TestHotPlugPage page;
    page.show();
    page.select(QStringLiteral("RC - ROOT PORT (00:1c.4)"));
    m_root->set16(kCap + 0x18, 0x07C0); // indicators off, power off, which the combo boxes take on
    m_machine->trace().clear();
    m_machine->trace().enable();
    page.Update();
    m_machine->trace().disable();
    EXPECT_TRUE(m_machine->trace().filter(TraceFilter().kind(AccessKind::Config).writes()).empty());
    EXPECT_EQ(page.ui().comboBoxSlotControlAttentionIndicatorControl->currentIndex(), 3);
    EXPECT_EQ(page.ui().comboBoxSlotControlPowerControllerControl->currentIndex(), 1);

    page.ui().checkBoxAutoRefresh->setChecked(true);
    EXPECT_TRUE(page.m_pRefreshTimer->isActive());
    EXPECT_EQ(page.m_pRefreshTimer->interval(), 1000);
    page.hide();
    page.stop();
    EXPECT_FALSE(page.m_pRefreshTimer->isActive()) << "stopping the page stops the timer";
    EXPECT_TRUE(page.ui().checkBoxAutoRefresh->isChecked());
}

// A KT890 host bridge whose switch downstream port sits on bus 3: the chipset group reaches device 0 of
// bus 3, functions 0 and 1, and puts function 0's register 0x4C back.
TEST_F(HotPlugTest, KT890GroupReadsAndWritesOnThePortsBusBehindTheEnableBit)
{
    m_builder = MachineBuilder();
    m_builder.pci(0, 0, 0, 0).ids(0x1002, 0x5A10).classCode(0x060000);
    port(m_builder, 0, 2, 0, 0x1002, 4).bridge(0, 3, 4);
    auto& f0 = port(m_builder, 3, 0, 0, 0x10B5, 6);
    f0.set8(0x0E, 0x81).set32(0x4C, 0x00000010);
    auto& f1 = m_builder.pci(0, 3, 0, 1).ids(0x10B5, 0x1235).classCode(0x088000);
    f1.set32(0xF0, 0x0000ABCD).set32(0xF4, 0x12345678).set32(0x90, 0x00000102);
    gateKT890HotPlugRegisters(f0, f1);
    install();

    TestHotPlugPage page;
    page.show();
    ASSERT_TRUE(page.m_bKT890Host);
    EXPECT_TRUE(page.ui().groupBoxKYV->isVisible());
    m_machine->trace().clear();
    m_machine->trace().enable();
    page.select(QStringLiteral("SW - DOWNSTREAM (03:00.0)"));
    m_machine->trace().disable();
    EXPECT_EQ(page.ui().lineEditKYVHotPlugSpare0->text(), QStringLiteral("0x0000ABCD"));
    EXPECT_EQ(page.ui().lineEditKYVHotPlugSpare1->text(), QStringLiteral("0x12345678"));
    EXPECT_EQ(page.ui().comboBoxKYVHotPlugBlinkRate->currentIndex(), 2);
    EXPECT_EQ(f0.raw32(0x4C), 0x00000010u) << "the enable register is put back";
    const auto writes = m_machine->trace().filter(TraceFilter().kind(AccessKind::Config).writes());
    ASSERT_EQ(writes.size(), 2u) << "nothing but the enable and its restore";
    EXPECT_EQ(writes[0].address, configTraceAddress(0, 3, 0, 0, 0x4C));
    EXPECT_EQ(writes[0].value, 0x11u);
    EXPECT_EQ(writes[1].value, 0x10u);
    EXPECT_TRUE(log().find("CPCIEHotPlugWidget::UpdateKT890Status(), BN = 3, data = 0xabcd") != std::string::npos)
        << log();

    page.ui().comboBoxKYVHotPlugBlinkRate->setCurrentIndex(4);
    EXPECT_EQ(f1.raw32(0x90), 0x00000104u);
    EXPECT_EQ(f0.raw32(0x4C), 0x00000010u);

    // A field of 5 to 7 leaves the combo box without a current item and writes nothing back.
    f1.set32(0x90, 0x00000107);
    m_machine->trace().clear();
    m_machine->trace().enable();
    page.Update();
    m_machine->trace().disable();
    EXPECT_EQ(page.ui().comboBoxKYVHotPlugBlinkRate->currentIndex(), -1);
    EXPECT_EQ(m_machine->trace().filter(TraceFilter().kind(AccessKind::Config).writes()).size(), 2u);
    EXPECT_EQ(f1.raw32(0x90), 0x00000107u);

    // The gate: with 0x4C bit 0 clear, function 1's registers read all ones.
    std::uint32_t value = 0;
    PCI_readdword(0, 3, 1, 0xF0, &value);
    EXPECT_EQ(value, 0xFFFFFFFFu);
}

// The KT890 chipset machine: its root port 00:03.0 has an empty hot-plug slot, and the host bridge's
// function 1 holds the spare registers behind 0x4C bit 0.
TEST_F(HotPlugTest, KT890MachineShowsItsEmptySlotAndTheSpareRegisters)
{
    installDescription("chipset-kt890.json");
    TestHotPlugPage page;
    page.show();
    ASSERT_TRUE(page.m_bKT890Host);
    page.ui().checkBoxHotPlugCapableOnly->setChecked(true);
    EXPECT_EQ(page.ports(), QStringList{QStringLiteral("RC - DEVICE3 (00:03.0)")});
    EXPECT_EQ(page.ui().lineEditSlotStatusPresenceDetectState->text(), QStringLiteral("Slot Empty"));
    EXPECT_EQ(page.ui().lineEditSlotPowerLimit->text(), QStringLiteral("75W"));
    EXPECT_EQ(page.ui().lineEditKYVHotPlugSpare0->text(), QStringLiteral("0x0100A55A"));
    EXPECT_EQ(page.ui().lineEditKYVHotPlugSpare1->text(), QStringLiteral("0x08000000"));
    EXPECT_EQ(page.ui().comboBoxKYVHotPlugBlinkRate->currentIndex(), 1);
    EXPECT_EQ(m_machine->pciFunction(0, 0, 0, 0)->raw32(0x4C) & 1u, 0u) << "the enable bit is put back";
}

} // namespace
} // namespace hvx::test
