// The ASPM model: inactivity tables and lookups, the generic entry over the standard capabilities,
// and the timer registers of the chip classes.
#include "LinksFixture.h"
#include "api/ELNDG_DeviceList.h"
#include "links/ASPMEndpoints.h"
#include "links/ASPMRootPorts.h"
#include "links/ASPMSwitchSB.h"

#include <map>

namespace hvx::test {
namespace {

// A graphics access object whose port and PCIe indirect registers are a plain map; counts accesses.
class FakeGfxAccess : public CELNDG_ResourceAccess {
public:
    FakeGfxAccess() : CELNDG_ResourceAccess(DeviceRecord{}) {}
    std::uint32_t PCIEPortRegRead32(std::uint32_t index) override
    {
        ++portReads;
        return port[index];
    }
    std::uint32_t PCIEPortRegWrite32(std::uint32_t index, std::uint32_t value) override
    {
        ++portWrites;
        port[index] = value;
        return 0;
    }
    std::uint32_t PCIERegRead32(std::uint32_t index) override { return indirect[index]; }
    std::uint32_t PCIERegWrite32(std::uint32_t index, std::uint32_t value) override
    {
        indirect[index] = value;
        return 0;
    }
    std::map<std::uint32_t, std::uint32_t> port, indirect;
    unsigned portReads = 0, portWrites = 0;
};

class AspmTest : public LinksTest {
protected:
    // An endpoint at 01:00.0 with Link Control and, optionally, L1 PM Substates.
    std::unique_ptr<vestrel::CPCIDevice> endpoint(std::uint16_t linkControl = 0, bool l1pm = false,
                                                  bool capability = true, unsigned portType = 0)
    {
        PcieFunctionSpec spec;
        spec.vendor = 0x1002;
        spec.linkControl = linkControl;
        spec.l1pm = l1pm;
        spec.capability = capability;
        spec.portType = portType;
        addPcieFunction(m_builder, 1, 0, 0, spec);
        install();
        return device(1, 0, 0);
    }
    std::string nameOf(CASPMBase& entry)
    {
        char text[256];
        entry.GetName(text, sizeof text);
        return text;
    }
};

TEST_F(AspmTest, InactivityLookupsAndTheirLogLines)
{
    auto dev = endpoint();
    FakeGfxAccess gfx;
    CASPM_ELN_TORVIK1_EP b(dev.get(), &gfx);
    CASPM_ELN_ULROW_EP a(dev.get(), &gfx);
    EXPECT_EQ(b.GetASPML0sInactivityEntryCount(), 15u);
    EXPECT_EQ(a.GetASPML1InactivityEntryCount(), 15u);
    std::int32_t value = 0;
    const struct {
        CASPMBase* entry;
        bool l1;
        int index;
        bool found;
        std::int32_t value;
    } rows[] = {
        {&b, false, 0, true, 25000000}, {&b, false, 1, true, 10},      {&b, true, 14, true, 100000000},
        {&a, false, 0, true, -1},       {&a, false, 1, true, 40},      {&a, true, 3, true, 4000},
        {&a, true, 15, false, 0},       {&b, false, 15, false, 0},     {&a, false, 0x1F, false, 0},
    };
    for (const auto& row : rows) {
        value = 0;
        const bool found = row.l1 ? row.entry->GetASPML1InactivityEntry(row.index, &value)
                                  : row.entry->GetASPML0sInactivityEntry(row.index, &value);
        EXPECT_EQ(found, row.found) << row.index;
        EXPECT_EQ(value, row.value) << row.index;
    }
    // The L0s lookup writes one "setting = " line per row it visits.
    const std::size_t before = countLogged("setting = ");
    EXPECT_TRUE(b.GetASPML0sInactivityEntry(5, &value));
    EXPECT_EQ(countLogged("setting = ") - before, 6u);
    EXPECT_TRUE(logged("setting = 5, value = 100"));
    const std::size_t l1Before = countLogged("setting = ");
    EXPECT_TRUE(b.GetASPML1InactivityEntry(5, &value));
    EXPECT_EQ(countLogged("setting = "), l1Before);
}

TEST_F(AspmTest, EndpointTimersByFamily)
{
    auto dev = endpoint();
    FakeGfxAccess gfx;
    gfx.port[0xA0] = 0x500;
    int index = -1;
    std::int32_t value = 0;
    CASPM_ELN_TORVIK1_EP torvik1(dev.get(), &gfx);
    ASSERT_TRUE(torvik1.GetASPML0sInactivityTimer(&index, &value));
    EXPECT_EQ(index, 5);
    EXPECT_EQ(value, 100);
    CASPM_ELN_ULROW_EP ulrow(dev.get(), &gfx);
    ASSERT_TRUE(ulrow.GetASPML0sInactivityTimer(&index, &value));
    EXPECT_EQ(value, 400);
    gfx.port[0xA0] = 0xFFFFFFFF;
    EXPECT_TRUE(torvik1.SetASPML1InactivityTimer(3));
    EXPECT_EQ(gfx.port[0xA0], 0xFFFF3FFFu);
    // Code 15 is refused after one read and without a write.
    const unsigned reads = gfx.portReads, writes = gfx.portWrites;
    EXPECT_FALSE(ulrow.SetASPML0sInactivityTimer(0xF));
    EXPECT_EQ(gfx.portReads, reads + 1);
    EXPECT_EQ(gfx.portWrites, writes);
    // TORVIK3 logs each access; DZ never touches port register 0xA0.
    CASPM_ELN_TORVIK3_EP torvik3(dev.get(), &gfx);
    EXPECT_TRUE(torvik3.SetASPML0sInactivityTimer(0));
    EXPECT_TRUE(logged("CELNDG_ResourceAccess::WXF_PCIEregpw32 : Index = 0xa0"));
    CASPM_ELN_DZ_EP dz(dev.get(), &gfx);
    gfx.indirect[0x100100A0] = 0xB700;
    const unsigned dzReads = gfx.portReads;
    ASSERT_TRUE(dz.GetASPML1InactivityTimer(&index, &value));
    EXPECT_EQ(index, 0xB);
    EXPECT_EQ(value, 10000000);
    EXPECT_EQ(gfx.portReads, dzReads);
    EXPECT_EQ(nameOf(dz), "ELN EP (VGA Controller)");
    CASPM_ELN_INTERNAL_EP igp(dev.get(), &gfx);
    EXPECT_FALSE(igp.IsASPMSupported());
    EXPECT_EQ(nameOf(igp), "ELN EP (IGP)");
    // Without an access object the timers answer false.
    CASPM_ELN_TORVIK1_EP none(dev.get(), nullptr);
    EXPECT_FALSE(none.GetASPML1InactivityTimer(&index, &value));
    EXPECT_FALSE(none.SetASPML1InactivityTimer(1));
}

TEST_F(AspmTest, GenericEntryFollowsLinkControlAndSubstates)
{
    auto dev = endpoint(0, true);
    CASPMGeneric entry(dev.get());
    EXPECT_TRUE(entry.m_bPresent);
    EXPECT_TRUE(entry.IsASPML0sSupported());
    EXPECT_TRUE(entry.IsASPML1Supported());
    EXPECT_TRUE(entry.IsASPML11Supported());
    EXPECT_TRUE(entry.IsASPML12Supported());
    const struct {
        std::uint16_t control;
        bool l0s, l1;
    } rows[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& row : rows) {
        fn(1, 0, 0).set16(0x68, row.control);
        EXPECT_EQ(entry.IsASPML0sEnabled(), row.l0s) << row.control;
        EXPECT_EQ(entry.IsASPML1Enabled(), row.l1) << row.control;
    }
    fn(1, 0, 0).set16(0x68, 0x40);
    entry.SetASPML1Enable(true);
    EXPECT_EQ(fn(1, 0, 0).raw16(0x68), 0x42);
    entry.SetASPML0sEnable(true);
    entry.SetASPML1Enable(false);
    EXPECT_EQ(fn(1, 0, 0).raw16(0x68), 0x41);
    EXPECT_TRUE(entry.SetASPML12Enable(true));
    EXPECT_TRUE(entry.IsASPML12Enabled());
    EXPECT_FALSE(entry.IsASPML11Enabled());
    EXPECT_EQ(fn(1, 0, 0).raw32(0x108), 0x4u);
    std::uint8_t bus = 0;
    EXPECT_FALSE(entry.GetSecondaryBusNumber(&bus));
    EXPECT_FALSE(entry.GetASPML1InactivityTimer(nullptr, nullptr));
    EXPECT_EQ(entry.GetASPML0sInactivityEntryCount(), 0u);
    EXPECT_EQ(nameOf(entry).rfind("EP - NATIVE (", 0), 0u);
}

TEST_F(AspmTest, EntryWithoutCapabilityShowsNothingSupportedOrEnabled)
{
    auto dev = endpoint(3, false, false);
    CASPMGeneric entry(dev.get());
    EXPECT_FALSE(entry.m_bPresent);
    EXPECT_FALSE(entry.IsASPML0sSupported());
    EXPECT_FALSE(entry.IsASPML1Supported());
    EXPECT_FALSE(entry.IsASPML0sEnabled());
    EXPECT_FALSE(entry.IsASPML1Enabled());
    EXPECT_FALSE(entry.IsASPML11Supported());
    EXPECT_FALSE(entry.SetASPML11Enable(true));
    m_machine->trace().enable();
    entry.SetASPML0sEnable(false);
    EXPECT_EQ(m_machine->trace().all().size(), 0u);
    EXPECT_EQ(nameOf(entry).rfind("PCIE PORT - GENERIC (", 0), 0u);
}

TEST_F(AspmTest, PortTypeNamesAndCallerCapacity)
{
    const struct {
        unsigned type;
        const char* prefix;
    } rows[] = {{1, "EP - LEGACY ("},       {2, "PCIE PORT - UNKNOWN ("}, {3, "PCIE PORT - UNKNOWN ("},
                {4, "RC - ROOT PORT ("},    {5, "SWITCH - UP ("},         {6, "SWITCH - DOWN ("},
                {7, "BR - PCIE to PCI ("},  {8, "BR - PCI to PCIE ("},    {9, "EP - INTEGRATED ("},
                {10, "EP - RC EVENT CTRL ("}};
    for (const auto& row : rows) {
        restart();
        auto dev = endpoint(0, false, true, row.type);
        CASPMGeneric entry(dev.get());
        EXPECT_EQ(nameOf(entry).rfind(row.prefix, 0), 0u) << row.type;
        EXPECT_EQ(nameOf(entry).back(), ')');
        char small[8];
        entry.GetName(small, sizeof small);
        EXPECT_EQ(std::string(small), std::string(row.prefix).substr(0, 7));
    }
}

TEST_F(AspmTest, CpuRootPortTimersAndCompanionBit)
{
    PcieFunctionSpec root;
    root.header = 1;
    root.secondary = 0x2B;
    root.subordinate = 0x2B;
    m_builder.pci(0, 0, 0, 0).writable(0x40, 0xC0);
    addPcieFunction(m_builder, 0, 3, 1, root);
    addPcieFunction(m_builder, 0x2A, 3, 1, root);
    auto& smn = m_builder.smn(0);
    smn.reg(0x5A86C).value(0x00870F00);
    smn.reg(0x13B10044).value(0);
    smn.reg(0x13B100B8).value(0x19); // port 0 is devfn 3.1
    install();
    hvx::platform::sim::HostBridgeSmn pair(*m_machine, *m_machine->pciFunction(0, 0, 0, 0));
    auto dev = device(0, 3, 1);
    auto named = device(0x2A, 3, 1);
    m_machine->smn(0).poke(0x11140280, 0x3400);
    m_machine->smn(0).poke(0x11140284, 0);
    CASPM_ELN_RC_YENNICK port(dev.get());
    int index = -1;
    std::int32_t value = 0;
    ASSERT_TRUE(port.GetASPML1InactivityTimer(&index, &value));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(value, 4000);
    ASSERT_TRUE(port.GetASPML0sInactivityTimer(&index, &value));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(value, 200);
    EXPECT_TRUE(port.SetASPML1InactivityTimer(0x12));
    EXPECT_EQ(m_machine->smn(0).peek(0x11140280), 0x2400u);
    EXPECT_FALSE(port.SetASPML1InactivityTimer(0xF));
    port.SetASPML0sEnable(true);
    EXPECT_EQ(m_machine->smn(0).peek(0x11140284) & 0x800, 0x800u);
    port.SetASPML0sEnable(false);
    EXPECT_EQ(m_machine->smn(0).peek(0x11140284) & 0x800, 0x800u);
    EXPECT_FALSE(port.IsASPML0sEnabled());
    EXPECT_EQ(nameOf(*std::make_unique<CASPM_ELN_RC_YENNICK>(named.get())), "ELN RC - GPP Bridge(2a:3:1)");
    // A Vendral entry without a factory entry has no register path: false, nothing written.
    CASPM_ELN_RC_VENDRAL vendral(dev.get());
    EXPECT_TRUE(logged("CASPM_ELN_RC_VENDRAL::CASPM_ELN_RC_VENDRAL() : no port access for the port"));
    EXPECT_FALSE(vendral.GetASPML1InactivityTimer(&index, &value));
    EXPECT_FALSE(vendral.SetASPML0sInactivityTimer(1));
    vendral.SetASPML0sEnable(true);
    EXPECT_EQ(nameOf(*std::make_unique<CASPM_ELN_RC_VENDRAL>(named.get())), "Vendral RC - GPP Bridge(2a:3:1)");
}

TEST_F(AspmTest, SouthBridgeEndThroughTheALinkWindow)
{
    install();
    CASPM_ELN_SB absent;
    EXPECT_FALSE(absent.IsASPMSupported());
    EXPECT_TRUE(absent.IsASPML0sSupported());
    EXPECT_FALSE(absent.IsASPML0sEnabled());
    EXPECT_FALSE(absent.GetASPML0sInactivityTimer(nullptr, nullptr));
    std::int32_t value = 0;
    EXPECT_TRUE(absent.GetASPML0sInactivityEntry(0, &value));
    EXPECT_EQ(value, 25000000);
    CASPM_ELN_JH800 jh800;
    EXPECT_TRUE(jh800.GetASPML0sInactivityEntry(1, &value));
    EXPECT_EQ(value, 40);
    const struct {
        CASPMBase* entry;
        const char* name;
    } names[] = {{&absent, "ELN EP - SB"}, {&jh800, "ELN EP - JH800"}};
    for (const auto& n : names)
        EXPECT_EQ(nameOf(*n.entry), n.name);
    CASPM_ELN_JH900 jh900;
    EXPECT_EQ(nameOf(jh900), "ELN EP - JH900");
    EXPECT_EQ(jh900.m_nBus, 0xFF);
    std::uint8_t bus = 0;
    EXPECT_FALSE(jh900.GetSecondaryBusNumber(&bus));
}

} // namespace
} // namespace hvx::test
