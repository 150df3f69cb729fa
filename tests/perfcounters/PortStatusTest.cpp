// The port-status group: the selected bridge's state register, its port list and no rate.
#include "perfcounters/PortStatus.h"
#include "PerfTestFixture.h"

#include <gtest/gtest.h>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class PortStatusTest : public PerfGroupTest {};

TEST_F(PortStatusTest, ReadsTheSelectedPortsStateRegister)
{
    MachineBuilder b;
    RegisterSpace& ports = bridge(b, 0, 0x1002, 0x9600);
    (void)ports;
    // The port bridges' own index pairs at 0xE0/0xE4 (register numbers).
    SpaceOptions o;
    o.addressing = Addressing::Indexed;
    o.name = "sb-port";
    RegisterSpace& sb = b.space(o);
    b.window(b.pci(0, 0, 8, 0).ids(0x1002, 0x9608).writable(0x40, 0xC0), sb, WindowSpec{0xE0, 0xE4, 0xFF, 0, 0});
    o.name = "dev10";
    RegisterSpace& dev10 = b.space(o);
    b.window(b.pci(0, 0, 10, 0).ids(0x1002, 0x9609).writable(0x40, 0xC0), dev10, WindowSpec{0xE0, 0xE4, 0xFF, 0, 0});
    sb.reg(0xA5).value(0x11);
    dev10.reg(0xA5).value(0x22);
    install(b);

    CPC_PortStatus g;
    EXPECT_EQ(g.GroupName, "NB_PORT_STATUS_COUNTERS");
    std::uint32_t port = 99;
    ASSERT_TRUE(g.GetSelectedPort(0, &port));
    EXPECT_EQ(port, 0u);
    std::uint32_t low = 0, high = 7;
    m_machine->trace().enable();
    g.ReadCounter(0, &low, &high);
    EXPECT_EQ(low, 0x11u);
    EXPECT_EQ(high, 7u);
    // Registers 0xA5 to 0xAA of the selected bridge, in order.
    std::vector<std::uint64_t> read;
    for (const auto& a : m_machine->trace().filter(TraceFilter().space("sb-port")))
        read.push_back(a.address);
    EXPECT_EQ(read, (std::vector<std::uint64_t>{0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA}));
    g.ReadCounter(0, &low, &high);
    EXPECT_FALSE(g.HasChanged(0));

    ASSERT_TRUE(g.SelectPort(0, 8));
    EXPECT_EQ(g.GetPortDevFn(), 0x50);
    ASSERT_TRUE(g.GetSelectedPort(0, &port));
    EXPECT_EQ(port, 8u);
    EXPECT_TRUE(g.SelectPort(0, 9)); // changes nothing
    EXPECT_EQ(g.GetPortDevFn(), 0x50);
    EXPECT_FALSE(g.SelectPort(1, 0));
    g.ReadCounter(0, &low, &high);
    EXPECT_EQ(low, 0x22u);

    std::uint32_t delta = 5;
    EXPECT_FALSE(g.GetDelta(&delta, 0));
    EXPECT_EQ(delta, 0u);
    EXPECT_FALSE(g.GetMaxDelta(&delta, 0));
    char t[kPerfTextSize];
    ASSERT_TRUE(g.GetPortName(0, 8, t));
    EXPECT_STREQ(t, "DEV10");
    EXPECT_FALSE(g.GetPortName(0, 9, t));
    ASSERT_TRUE(g.GetEventName(0, 0, t));
    EXPECT_STREQ(t, "Port state machine monitor");
    g.GetCounterName(0, t);
    EXPECT_STREQ(t, "NBP-Status");
}

} // namespace
} // namespace hvx::test
