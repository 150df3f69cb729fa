// The equalisation register controls of a root port reached through the port-to-core map: the command
// entry point, the mode and control-bit kinds, preset value, mask and search fields, the preset
// coefficient table and its scaled readers, and the port/lane selection; ports outside the map are
// left alone.
#include "LinksFixture.h"
#include "links/RCGFXLink.h"
#include "platform/sim/models/PortCoreMap.h"

namespace hvx::test {
namespace {

using namespace hvx::platform::sim;

class EqualisationControlsTest : public LinksTest {
protected:
    // Root port 00:01.1 (bus pair 0/1, entered as port 1 of group 0x1A3 and as strap entry 11 of the
    // single NBIO) with a Gen4 x16 link to 01:00.0 and its 32 GT/s physical-layer capability words.
    void build(std::uint16_t portId = 0x14A5, std::uint32_t phy32Capabilities = 0x3)
    {
        m_builder.pci(0, 0, 0, 0).writable(0x40, 0xC0);
        PcieFunctionSpec port;
        port.device = portId;
        port.header = 1;
        port.secondary = port.subordinate = 1;
        addPcieFunction(m_builder, 0, 1, 1, port)
            .set32(0x504, phy32Capabilities)
            .writable(0x508, 4)
            .writable(0x27C, 0x40); // lane equalisation control at 8 GT/s
        addPcieFunction(m_builder, 1, 0, 0, PcieFunctionSpec{});
        auto& smn = m_builder.smn(0);
        smn.reg(0x5A86C).value(0x00870F00); // one NBIO
        smn.reg(0x13B10044).value(0);
        smn.reg(0x13B100B8 + 4 * 11).value(0x09);
        m_map = mapPortToCore(smn, 0x1A3, 1, 0, 1);
        install();
        m_smnPair = std::make_unique<HostBridgeSmn>(*m_machine, fn(0, 0, 0));
        m_device = device(0, 1, 1);
        m_link = std::make_unique<CRCGFXLink>(m_device.get());
        m_link->ReadLinkStatus(nullptr, nullptr);
    }
    RegisterSpace& smn() { return m_machine->smn(0); }
    std::uint32_t port(std::uint32_t offset) { return static_cast<std::uint32_t>(smn().peek(m_map.portBase + offset)); }
    void setPort(std::uint32_t offset, std::uint32_t value) { smn().poke(m_map.portBase + offset, value); }
    std::uint32_t core(std::uint32_t offset) { return static_cast<std::uint32_t>(smn().peek(m_map.coreBase + offset)); }
    // SMN writes of the operations since the last clear, as (address, value).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> smnWrites()
    {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
        for (const auto& a : m_machine->trace().filter(TraceFilter().kind(AccessKind::Smn).writes()))
            out.emplace_back(a.address, a.value);
        return out;
    }

    PortCoreMapEntry m_map;
    std::unique_ptr<HostBridgeSmn> m_smnPair;
    std::unique_ptr<vestrel::CPCIDevice> m_device;
    std::unique_ptr<CRCGFXLink> m_link;
};

TEST_F(EqualisationControlsTest, CommandsActOnTheRateArgumentsRegister)
{
    build();
    ASSERT_TRUE(m_link->UsesPortRegisterMap());
    m_machine->trace().enable();
    struct Case {
        int command, rate;
        std::vector<int> data;
        std::uint32_t reg, before, after;
    };
    const Case cases[] = {
        {1, 3, {0}, 0x390, 0x20, 0x2C},                   // mode 0: bits 2, 3
        {16, 3, {1}, 0x390, 0x20, 0x1C},                  // mode 1: bit 5 cleared, bits 2-4
        {31, 5, {2}, 0x4DC, 0x1, 0x80000001},             // mode 2: search start
        {1, 4, {3}, 0x4FC, 0x1, 0x3},                     // mode 3: the rate's start bit
        {4, 3, {1, 1}, 0x390, 0x0, 0x1},                  // kind 1: bit 0
        {20, 4, {2, 1}, 0x394, 0x0, 0x40},                // kind 2: bit 6
        {36, 5, {3, 0}, 0x400, 0xFFFFFFFF, 0xFFFFFDFF},   // kind 3: bit 9 cleared
        {5, 4, {7, 1}, 0x394, 0x1234, 0x1234},            // another kind: written back unchanged
        {7, 4, {0x1B}, 0x394, 0x0, 0xB << 11},            // preset value: 4 bits
        {22, 3, {0x5}, 0x390, 0xFFFFFFFF, 0xFFFFAFFF},    // the group does not choose the rate
        {23, 5, {0x7FF}, 0x404, 0x0, 0x3FFu << 20},       // preset mask: 10 bits of the rate
        {40, 3, {0x155}, 0x404, 0xFFFFFFFF, 0xFFFFFD55},  //
        {9, 3, {0x3FFFFF}, 0x4D4, 0x80000000, 0x801FFFFF}, // search field, bits 21-31 kept
        {41, 4, {0x12345}, 0x4D8, 0xFFFFFFFF, 0xFFE12345}, //
        {25, 4, {1}, 0x4D8, 0x0, 0x40000000},             // search enable
        {42, 5, {0}, 0x4DC, 0x40000001, 0x1},             //
        {10, 5, {2}, 0x4DC, 0x40000001, 0x40000001},      // another value: written back as read
    };
    for (const Case& c : cases) {
        setPort(c.reg, c.before);
        m_machine->trace().clear();
        std::vector<int> data = c.data;
        EXPECT_TRUE(m_link->EqControl(c.command, c.rate, data.data(), static_cast<int>(data.size()))) << c.command;
        EXPECT_EQ(port(c.reg), c.after) << c.command;
        const auto writes = smnWrites();
        ASSERT_EQ(writes.size(), 1u) << c.command;
        EXPECT_EQ(writes[0].first, m_map.portBase + c.reg) << c.command;
    }
    // Counts below what a command needs and null data: false, nothing written.
    struct Refusal {
        int command, count;
    };
    int data[80] = {};
    for (auto r : {Refusal{1, 0}, Refusal{4, 1}, Refusal{19, 1}, Refusal{38, 1}, Refusal{11, 20}, Refusal{27, 20},
                   Refusal{43, 20}, Refusal{13, 79}, Refusal{30, 79}}) {
        m_machine->trace().clear();
        EXPECT_FALSE(m_link->EqControl(r.command, 4, data, r.count)) << r.command;
        EXPECT_TRUE(smnWrites().empty()) << r.command;
    }
    EXPECT_FALSE(m_link->EqControl(7, 4, nullptr, 1));
    // Commands above 47 and command 0: true, nothing written.
    m_machine->trace().clear();
    EXPECT_TRUE(m_link->EqControl(48, 3, data, 1));
    EXPECT_TRUE(m_link->EqControl(0, 3, data, 1));
    EXPECT_TRUE(smnWrites().empty());
}

TEST_F(EqualisationControlsTest, ModesAndControlBitKinds)
{
    build(0x14A5, 0x2); // 32 GT/s capability bit 0 clear, bit 1 set
    m_machine->trace().enable();
    // Mode 4 forms a value and writes nothing; another mode is refused; another rate does nothing.
    EXPECT_TRUE(m_link->SetEqMode(3, 4));
    EXPECT_FALSE(m_link->SetEqMode(3, 5));
    EXPECT_EQ(m_link->m_nEqMode, 5);
    EXPECT_TRUE(m_link->SetEqMode(6, 0));
    EXPECT_TRUE(smnWrites().empty());
    // Kinds 4 and 5 at 32 GT/s live in configuration space and need their capability bit.
    EXPECT_FALSE(m_link->SetEqControlBit(5, 1, 4));
    EXPECT_EQ(fn(0, 1, 1).raw32(0x508), 0u);
    EXPECT_TRUE(m_link->SetEqControlBit(5, 1, 5));
    EXPECT_EQ(fn(0, 1, 1).raw32(0x508), 0x2u);
    EXPECT_TRUE(m_link->SetEqControlBit(5, 2, 5)); // only bit 0 of the value counts
    EXPECT_EQ(fn(0, 1, 1).raw32(0x508), 0u);
    // Kind 4 below 32 GT/s, other kinds at 32 GT/s and other rates: true, no register changes.
    setPort(0x394, 0x5A5A);
    EXPECT_TRUE(m_link->SetEqControlBit(4, 1, 4));
    EXPECT_EQ(port(0x394), 0x5A5Au);
    m_machine->trace().clear();
    EXPECT_TRUE(m_link->SetEqControlBit(5, 1, 6));
    EXPECT_TRUE(m_link->SetEqControlBit(2, 1, 1));
    EXPECT_TRUE(m_link->SetEqPresetValue(6, 3));
    EXPECT_TRUE(m_link->SetEqSearchField(2, 3));
    EXPECT_TRUE(m_link->SetEqSearchEnable(3, 1)); // 8 GT/s: read, not written
    EXPECT_TRUE(smnWrites().empty());
    EXPECT_EQ(fn(0, 1, 1).raw32(0x508), 0u);
    // The mask of another rate writes 0x404 back unchanged.
    setPort(0x404, 0x12345678);
    EXPECT_TRUE(m_link->SetEqPresetMask(7, 0x3FF));
    EXPECT_EQ(port(0x404), 0x12345678u);
    EXPECT_EQ(smnWrites().size(), 1u);
}

TEST_F(EqualisationControlsTest, PresetCoefficientTableAndItsReaders)
{
    build();
    for (std::uint32_t g = 0; g < 7; ++g)
        setPort(0x4E0 + 4 * g, 0xC0000000 | g);
    int a[21], b[21];
    for (int i = 0; i < 21; ++i) {
        a[i] = 0x10 | (i % 16); // bit 4 is cut
        b[i] = 0x20 | i;        // bit 5 is cut
    }
    m_machine->trace().enable();
    EXPECT_FALSE(m_link->SetPresetCoefficientTable(3, nullptr, true, b, true));
    EXPECT_FALSE(m_link->SetPresetCoefficientTable(3, a, true, nullptr, true));
    EXPECT_TRUE(smnWrites().empty());
    ASSERT_TRUE(m_link->SetPresetCoefficientTable(7, a, true, nullptr, false)); // the rate plays no part
    EXPECT_EQ(smnWrites().size(), 6u); // group 1 is read, not written
    EXPECT_EQ(port(0x4E4), 0xC0000001u);
    ASSERT_TRUE(m_link->SetPresetCoefficientTable(3, nullptr, false, b, true));
    for (std::uint32_t g = 0; g < 7; ++g) {
        if (g == 1)
            continue;
        std::uint32_t expected = 0xC0000000;
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned i = 3 * g + k;
            expected |= (std::uint32_t(a[i]) & 0xF) << (5 + 10 * k);
            expected |= (std::uint32_t(b[i]) & 0x1F) << (10 * k);
        }
        EXPECT_EQ(port(0x4E0 + 4 * g), expected) << g;
        EXPECT_EQ(m_link->GetPresetTableField4(3, false, int(3 * g + 2)), a[3 * g + 2] & 0xF) << g;
        EXPECT_EQ(m_link->GetPresetTableField5(3, false, int(3 * g + 1)), b[3 * g + 1] & 0x1F) << g;
    }
    // Scaled by the rate's full swing over 24; cursor = FS - both fields.
    setPort(0x4E0, 6u << 5);
    setPort(0x4E4, (3u << 15) | (5u << 10));
    setPort(0x2E8, 24u << 19);
    setPort(0x380, 48u << 19 | 0x7FFFF);
    setPort(0x41C, 0x3Fu << 19);
    struct Read {
        int rate;
        bool scaled;
        int index;
        std::uint16_t field4, field5;
        int cursor;
    };
    for (auto r : {Read{3, false, 4, 3, 5, 16}, Read{3, true, 4, 3, 5, 16}, Read{4, true, 0, 12, 0, 36},
                   Read{4, false, 0, 6, 0, 42}, Read{5, true, 4, 7, 13, 43}, Read{6, true, 4, 0, 0, 0},
                   Read{6, false, 4, 3, 5, -8}, Read{3, false, 21, 0, 0, 24}, Read{3, false, -1, 0, 0, 24}}) {
        EXPECT_EQ(m_link->GetPresetTableField4(r.rate, r.scaled, r.index), r.field4) << r.rate << " " << r.index;
        EXPECT_EQ(m_link->GetPresetTableField5(r.rate, r.scaled, r.index), r.field5) << r.rate << " " << r.index;
        EXPECT_EQ(m_link->GetPresetCursor(r.rate, r.scaled, r.index), r.cursor) << r.rate << " " << r.index;
    }
}

TEST_F(EqualisationControlsTest, PresetCommandsReachEveryLaneOfTheLink)
{
    build();
    // Initial presets for each lane of the x16 link (the lane registers in configuration space).
    int preset = 7;
    EXPECT_TRUE(m_link->EqControl(17, 3, &preset, 1));
    for (unsigned lane = 0; lane < 16; ++lane)
        EXPECT_EQ(fn(0, 1, 1).raw16(0x27C + 2 * lane) & 0xF, 7u) << lane;
    // The TX equalisation readout fills one record of five per lane.
    setPort(0x2E4, 0x50u << 22 | 8u << 16 | 40u << 10 | 3u << 4 | 9u);
    std::vector<int> records(80, -1);
    EXPECT_TRUE(m_link->EqControl(45, 4, records.data(), 80));
    for (unsigned lane = 0; lane < 16; ++lane) {
        EXPECT_EQ(records[5 * lane], 0x50) << lane;
        EXPECT_EQ(records[5 * lane + 4], 9) << lane;
    }
}

TEST_F(EqualisationControlsTest, SelectPortLaneUsesThePortIndexOfTheStrapTable)
{
    build();
    smn().poke(m_map.coreBase + 0x48, 0xFFFE0000 | 0x1);
    smn().poke(m_map.coreBase + 0x4E4, 0x0000ABCD);
    const std::uint64_t start = m_machine->virtualClock().now();
    m_link->SelectPortLane(5, 3);
    EXPECT_EQ(m_link->m_nPortIndex, 2u); // strap entry 11, modulo 9
    EXPECT_EQ(core(0x48), 0xFFFF0000u | (1u << 2));
    EXPECT_EQ(core(0x4E4), 0x0000ABCDu | (1u << 21));
    EXPECT_GE(m_machine->virtualClock().now() - start, 1000000u);
    m_link->SelectPortLane(0, 0);
    EXPECT_EQ(core(0x48), 0xFFFE0000u | (1u << 2));
    EXPECT_EQ(core(0x4E4), 0x0001ABCDu);
}

TEST_F(EqualisationControlsTest, PortsOutsideTheMapAreLeftAlone)
{
    build(0x43F4); // a generic-path port: neither mapped nor on the SMN transport
    ASSERT_FALSE(m_link->UsesPortRegisterMap());
    setPort(0x4E0, 6u << 5);
    setPort(0x2E8, 24u << 19);
    m_machine->trace().enable();
    int data[21] = {};
    EXPECT_TRUE(m_link->SetEqMode(3, 0));
    EXPECT_TRUE(m_link->SetEqControlBit(4, 1, 1));
    EXPECT_TRUE(m_link->SetEqPresetValue(3, 5));
    EXPECT_TRUE(m_link->SetEqPresetMask(3, 5));
    EXPECT_TRUE(m_link->SetEqSearchField(3, 5));
    EXPECT_TRUE(m_link->SetEqSearchEnable(4, 1));
    EXPECT_TRUE(m_link->SetPresetCoefficientTable(3, data, true, data, true));
    m_link->SelectPortLane(1, 1);
    EXPECT_TRUE(smnWrites().empty());
    EXPECT_EQ(m_link->GetPresetTableField4(3, false, 0), 0);
    EXPECT_EQ(m_link->GetPresetCursor(3, false, 0), 0);
}

} // namespace
} // namespace hvx::test
