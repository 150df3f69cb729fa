// Links whose controller registers sit behind the south bridge's AB window: the south-bridge end of the
// north/south-bridge link (A-Link port and core registers, configuration through the A-Link window)
// and the south bridge's own root ports (root-complex port and core registers).
#include "LinksFixture.h"
#include "access/SouthBridgeAB.h"
#include "links/JHRCLinks.h"
#include "links/NBSBLinks.h"

namespace hvx::test {
namespace {

using namespace hvx::platform::sim;

// One A-Link configuration dword of the south-bridge function (AB index 0x80000000 | offset).
constexpr std::uint64_t axcfg(unsigned offset)
{
    return 0x80000000u | offset;
}
// A root-complex port register of south-bridge port `port` (AB index 0x60000000 | port << 24 | index).
constexpr std::uint64_t rcPort(unsigned port, unsigned index)
{
    return 0x60000000u | (port << 24) | index;
}
constexpr std::uint64_t kRcCoreHold = 0x20000040;

class SouthBridgeLinksTest : public LinksTest {
protected:
    // The south bridge (SMBus function 0:20.0) with its AB window at I/O 0xB00, the A-Link port and
    // core spaces behind their AB index/data pairs, and the north bridge's port 0:8.0 with the link to
    // the south bridge (x8-capable ends, modelled at 1:0.0) whose controller is the A-Link port block.
    // Root ports 0:21.0-3 of the south bridge: function 1 has a Gen2 x4 link to 3:0.0 controlled by
    // root-complex port 1; function 2 runs at 2.5 GT/s only.
    void build()
    {
        auto& host = m_builder.pci(0, 0, 0, 0).writable(0x40, 0xC0);
        m_misc = &m_builder.space(SpaceOptions{"nb-misc"});
        WindowSpec misc;
        misc.indexAddress = 0x60;
        misc.dataAddress = 0x64;
        misc.indexMask = 0x7F;
        m_builder.window(host, *m_misc, misc);
        m_builder.pci(0, 0, 0x14, 0).ids(0x1022, 0x780B).classCode(0x0C0500, 0);
        auto& pm = m_builder.space(SpaceOptions{"pm"});
        m_pm = std::make_unique<SouthBridgePm>(m_builder.ioPorts(), pm);
        pm.reg(0xE0).value(0xB00);
        m_ab = &indexedSpace("ab");
        m_builder.window(m_builder.ioPorts(), *m_ab, WindowSpec{0xB00, 0xB04});
        m_alinkPort = &indexedSpace("alink-port");
        m_builder.window(*m_ab, *m_alinkPort, WindowSpec{0x40000038, 0x4000003C});
        m_alinkCore = &indexedSpace("alink-core");
        m_builder.window(*m_ab, *m_alinkCore, WindowSpec{0x30, 0x34});
        m_ab->reg(0xC00000C0).value(0x10); // the root complex is there
        // The south-bridge function as the A-Link window shows it: a Gen2 x4 endpoint at 5 GT/s.
        m_ab->reg(axcfg(0x00)).value(0x43901002);
        m_ab->reg(axcfg(0x04)).value(0x00100000);
        m_ab->reg(axcfg(0x34)).value(0x58);
        m_ab->reg(axcfg(0x58)).value(0x00020010);
        m_ab->reg(axcfg(0x64)).value(0x00000C42);
        m_ab->reg(axcfg(0x68)).value(0x00420000);
        m_ab->reg(axcfg(0x88)).value(0x2);

        PcieFunctionSpec north;
        north.device = 0x1439;
        north.header = 1;
        north.secondary = north.subordinate = 1;
        north.linkCap = 0x00000C02 | (8u << 4);
        auto& northPort = addPcieFunction(m_builder, 0, 8, 0, north);
        m_nbPort = &indexedSpace("nb-port");
        m_builder.window(northPort, *m_nbPort, WindowSpec{0xE0, 0xE4});
        PcieFunctionSpec southEnd;
        southEnd.linkCap = north.linkCap;
        addPcieFunction(m_builder, 1, 0, 0, southEnd);

        for (unsigned f = 0; f < 4; ++f) {
            PcieFunctionSpec port;
            port.header = 1;
            port.device = 0x43A0;
            port.secondary = port.subordinate = 2 + f;
            port.linkCap = 0x00000C00 | (f == 2 ? 1u : 2u) | (4u << 4);
            port.linkStatus = 0x1 | (4u << 4);
            addPcieFunction(m_builder, 0, 21, f, port);
        }
        PcieFunctionSpec endpoint;
        endpoint.linkCap = 0x00000C02 | (4u << 4);
        addPcieFunction(m_builder, 3, 0, 0, endpoint);
        install();

        PcieLinkSpec spec; // the speed sequences poll without waiting: the links train at once
        spec.portCapability = spec.belowCapability = 0x58;
        spec.trainNs = 0;
        m_sbLink = std::make_unique<PcieLinkModel>(m_machine->virtualClock(), fn(0, 8, 0), fn(1, 0, 0), spec);
        m_sbController = std::make_unique<LinkControllerModel>(*m_alinkPort, *m_sbLink, gen2Layout(0));
        m_rpLink = std::make_unique<PcieLinkModel>(m_machine->virtualClock(), fn(0, 21, 1), fn(3, 0, 0), spec);
        LinkControllerSpec rp = gen2Layout(rcPort(1, 0));
        rp.linkControl2Target = 1;
        m_rpController = std::make_unique<LinkControllerModel>(*m_ab, *m_rpLink, rp);
    }
    RegisterSpace& indexedSpace(const char* name)
    {
        SpaceOptions options;
        options.name = name;
        options.addressing = Addressing::Indexed;
        return m_builder.space(options);
    }
    // Width control at 0xA2, speed control at 0xA4 (enable bit 1, target bit 2, initiate bit 7, current
    // rate bit 11), LC_STATE0 at 0xA5.
    static LinkControllerSpec gen2Layout(std::uint64_t base)
    {
        LinkControllerSpec c;
        c.widthRegister = base | 0xA2;
        c.speedRegister = c.initiateRegister = base | 0xA4;
        c.stateRegister = base | 0xA5;
        c.enableBit = 1;
        c.targetShift = 2;
        c.targetWidth = 1;
        c.initiateBit = 7;
        c.currentShift = 11;
        c.currentWidth = 1;
        return c;
    }
    std::uint32_t sb(unsigned index) { return static_cast<std::uint32_t>(m_alinkPort->peek(index)); }
    std::uint32_t rp(unsigned index) { return static_cast<std::uint32_t>(m_ab->peek(rcPort(1, index))); }
    std::size_t writes(const std::string& space, std::uint64_t address)
    {
        return m_machine->trace().count(TraceFilter().space(space).at(address).writes());
    }
    std::vector<std::uint64_t> writtenValues(const std::string& space, std::uint64_t address)
    {
        std::vector<std::uint64_t> values;
        for (const auto& a : m_machine->trace().filter(TraceFilter().space(space).at(address).writes()))
            values.push_back(a.value);
        return values;
    }
    // Configuration accesses to function 0 of a bus.
    static TraceFilter config(unsigned bus)
    {
        return TraceFilter().kind(AccessKind::Config).range(configTraceAddress(0, bus, 0, 0, 0),
                                                            configTraceAddress(0, bus, 0, 0, 0xFFF));
    }
    std::size_t loggedCount(const std::string& text)
    {
        const std::string all = log();
        std::size_t n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
    static LinkOptions overrideOnly(LinkOptions o)
    {
        o.bUseRetrain = false;
        o.bUsePrivateRegister = false;
        o.bUseTargetSpeedOverride = true;
        return o;
    }

    RegisterSpace *m_misc = nullptr, *m_ab = nullptr, *m_alinkPort = nullptr, *m_alinkCore = nullptr;
    RegisterSpace* m_nbPort = nullptr;
    std::unique_ptr<SouthBridgePm> m_pm;
    std::unique_ptr<PcieLinkModel> m_sbLink, m_rpLink;
    std::unique_ptr<LinkControllerModel> m_sbController, m_rpController;
};

// ---- The south-bridge end of the north/south-bridge link

TEST_F(SouthBridgeLinksTest, SouthEndOffersItsSpeedMethodsFromTheALinkCapability)
{
    build();
    m_alinkPort->poke(0xA4, 0x40);
    CPCIDeviceEPSB device;
    CEPSBLink link(&device);
    // Capability version and Link Status live in the upper halves of their dwords.
    EXPECT_TRUE(link.IsGen2Supported());
    EXPECT_TRUE(link.m_Options.bTargetSpeedOverrideOffered);
    EXPECT_TRUE(link.m_Options.bPrivateRegisterOffered);
    EXPECT_TRUE(link.m_Options.bUsePrivateRegister);
    EXPECT_TRUE(link.m_Options.bForceDisableHWSpeedChangeOffered);
    EXPECT_TRUE(link.m_Options.bForceDisableHWSpeedChange);
    EXPECT_TRUE(link.IsRenegotiationSupported());
    EXPECT_TRUE(link.m_Options.bUpDownReconfig);
    EXPECT_FALSE(link.m_Options.bLongReconfig);
    EXPECT_FALSE(link.m_Options.bShortReconfig);
    int speed = -1;
    ASSERT_TRUE(link.GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 1);
    EXPECT_TRUE(logged("CEPSBLink::GetPCIELinkSpeed() : pcieLcSpeedCntl = 0x"));
    EXPECT_TRUE(link.SetForceDisableHWSpeedChange(false));
    EXPECT_FALSE(link.GetForceDisableHWSpeedChange());
    EXPECT_EQ(sb(0xA4) & 0x40, 0u);
    link.SetShortReconfig(true);
    EXPECT_TRUE(link.GetShortReconfig());
    link.SetShortReconfig(false);
    EXPECT_FALSE(link.GetShortReconfig());
    EXPECT_EQ(sb(0xA2) & 0x800, 0u);
    // An A-Link port block reading all ones: no speed, no renegotiation.
    m_alinkPort->reg(0xA4).onRead([](std::uint64_t, unsigned) -> std::uint64_t { return 0xFFFFFFFF; });
    m_alinkPort->reg(0xA2).onRead([](std::uint64_t, unsigned) -> std::uint64_t { return 0xFFFFFFFF; });
    speed = -1;
    EXPECT_FALSE(link.GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, -1);
    EXPECT_FALSE(link.IsRenegotiationSupported());
}

TEST_F(SouthBridgeLinksTest, SouthEndWidthReadsAndSupport)
{
    build();
    CPCIDeviceEPSB device;
    CEPSBLink link(&device);
    EXPECT_EQ(link.GetPCIELinkWidth(), 9); // x8 trained: field 4
    LinkOptions options = link.m_Options;
    link.SetLinkWidth(3, &options);
    EXPECT_EQ(m_sbLink->width(), 4u);
    EXPECT_EQ(link.GetPCIELinkWidth(), 3);
    link.SetLinkWidth(1, &options);
    EXPECT_EQ(link.GetPCIELinkWidth(), 1);
    m_sbLink->setFault(LinkFault::LinkDown);
    EXPECT_EQ(link.GetPCIELinkWidth(), 9); // field 0
    for (int w = 0; w <= 7; ++w)
        EXPECT_EQ(link.IsPCIELinkWidthSupported(w), w >= 1 && w <= 3) << w;
    // Another maker's host bridge: the link is not offered.
    fn(0, 0, 0).ids(0x8086, 0x1234);
    EXPECT_FALSE(link.IsLinkSupported());
}

TEST_F(SouthBridgeLinksTest, SouthEndOverrideSpeedChange)
{
    build();
    CPCIDeviceEPSB device;
    CEPSBLink link(&device);
    const LinkOptions options = overrideOnly(link.m_Options);
    struct Case {
        int target;
        unsigned trained; // PCI Express encoding after the change
    };
    // No current-speed check: the same speed runs the whole sequence; a Gen3 request is a Gen1 one.
    for (auto c : {Case{0, 1}, Case{1, 2}, Case{1, 2}, Case{3, 1}}) {
        LinkOptions o = options;
        const unsigned before = m_sbController->speedChanges();
        EXPECT_TRUE(link.SetPCIELinkSpeed(c.target, &o)) << c.target;
        EXPECT_EQ(m_sbController->speedChanges(), before + 1);
        EXPECT_EQ(m_sbLink->speed(), c.trained) << c.target;
        // Bit 3 set, bit 4 clear, bit 6 set; the override enable is off again; bit 2 is the target.
        EXPECT_EQ(sb(0xA4) & 0x5E, 0x48u | (c.target == 1 ? 0x4u : 0u)) << c.target;
    }
    // Neither method: false after the preparatory writes, nothing initiated.
    LinkOptions none = options;
    none.bUseTargetSpeedOverride = false;
    m_alinkPort->poke(0xA4, 0x10);
    const unsigned before = m_sbController->speedChanges();
    EXPECT_FALSE(link.SetPCIELinkSpeed(1, &none));
    EXPECT_EQ(sb(0xA4) & 0x5E, 0x48u);
    EXPECT_EQ(m_sbController->speedChanges(), before);
    // A link that trains only to 2.5 GT/s and an initiate bit that never clears: both lines, false.
    m_sbLink->setFault(LinkFault::LowerSpeed, 1);
    m_sbController->initiateStuck();
    LinkOptions o = options;
    EXPECT_FALSE(link.SetPCIELinkSpeed(1, &o));
    EXPECT_TRUE(
        logged("CEPSBLink::SetPCIELinkSpeed() : Time out while waiting for INIITATE SPEED CHANGE bit to return 0"));
    EXPECT_TRUE(logged("CEPSBLink::SetPCIELinkSpeed() : Link speed switch to GEN2 failed"));
    o = options;
    EXPECT_TRUE(link.SetPCIELinkSpeed(0, &o)); // the timeout line again, but 2.5 GT/s is reached
    EXPECT_EQ(m_sbLink->speed(), 1u);
}

TEST_F(SouthBridgeLinksTest, SouthEndPrivateRegisterComparesWithLinkStatus)
{
    build();
    CPCIDeviceEPSB device;
    CEPSBLink link(&device);
    LinkOptions o = link.m_Options;
    ASSERT_TRUE(o.bUsePrivateRegister);
    // Link Status (upper half of dword 0x68) says 5 GT/s.
    EXPECT_TRUE(link.SetPCIELinkSpeed(1, &o));
    EXPECT_EQ(m_ab->peek(axcfg(0x88)) & 0xF, 2u);
    EXPECT_EQ(sb(0xA4) & 0x58, 0x48u); // prepared by the speed change before it chose the method
    EXPECT_EQ(m_sbController->speedChanges(), 1u);
    o = link.m_Options;
    EXPECT_FALSE(link.SetPCIELinkSpeed(0, &o));
    EXPECT_EQ(m_ab->peek(axcfg(0x88)) & 0xF, 1u);
    EXPECT_TRUE(logged("CEPSBLink::SetPCIELinkSpeedPrivateRegister() : Target Link speed not reached, target = 0"));
    // The method itself refuses when it is not selected.
    o.bUsePrivateRegister = false;
    EXPECT_FALSE(link.SetPCIELinkSpeedPrivateRegister(1, &o));
    // Without a capability no method is offered and the private register refuses.
    m_ab->poke(axcfg(0x04), 0);
    CEPSBLink bare(&device);
    EXPECT_FALSE(bare.IsGen2Supported());
    EXPECT_FALSE(bare.m_Options.bPrivateRegisterOffered);
    EXPECT_FALSE(bare.m_Options.bTargetSpeedOverrideOffered);
    EXPECT_FALSE(bare.m_Options.bForceDisableHWSpeedChangeOffered);
    o = link.m_Options;
    EXPECT_FALSE(bare.SetPCIELinkSpeedPrivateRegister(1, &o));
}

TEST_F(SouthBridgeLinksTest, SouthEndWidthChanges)
{
    build();
    CPCIDeviceEPSB device;
    CEPSBLink link(&device);
    m_machine->trace().enable();
    // Long change: the core hold bit for its duration, the scrambling step, then the exact value back.
    struct Case {
        bool disableScrambling;
        std::uint32_t a1Before, a1After;
        bool a1Written;
    };
    for (auto c : {Case{true, 0x35, 0x38, true}, Case{false, 0x3D, 0x35, true}, Case{false, 0x30, 0x30, false}}) {
        m_machine->trace().clear();
        m_alinkCore->poke(0x40, 0xC0DE0000);
        m_alinkPort->poke(0xA1, c.a1Before);
        LinkOptions o = link.m_Options;
        o.bDisableScrambling = c.disableScrambling;
        link.SetLinkWidth(2, &o);
        EXPECT_EQ(m_sbLink->width(), 2u);
        EXPECT_EQ(m_alinkCore->peek(0x40), 0xC0DE0000u);
        EXPECT_EQ(writtenValues("alink-core", 0x40), (std::vector<std::uint64_t>{0xC0DE0001, 0xC0DE0000}));
        EXPECT_EQ(sb(0xA1), c.a1After) << c.a1Before;
        EXPECT_EQ(writes("alink-port", 0xA1), c.a1Written ? 1u : 0u) << c.a1Before;
        // The width register twice: the code, then the same value with bit 8.
        const auto widths = writtenValues("alink-port", 0xA2);
        ASSERT_EQ(widths.size(), 2u);
        EXPECT_EQ(widths[0] & 0x107, 0x2u);
        EXPECT_EQ(widths[1], widths[0] | 0x100);
    }
    // A reconfigure bit that never clears: bounded, reported, the hold register still restored.
    m_sbController->reconfigureStuck();
    LinkOptions o = link.m_Options;
    link.SetLinkWidth(3, &o);
    EXPECT_TRUE(logged("CEPSBLink::SetLinkWidth() : PCIE_LC_LINK_WIDTH_CNTL wait timed out"));
    EXPECT_EQ(m_alinkCore->peek(0x40), 0xC0DE0000u);
    m_sbController->reconfigureStuck(false);

    // Short change: the north bridge's width field first (bit 8 untouched there), then the own one.
    m_nbPort->poke(0xA2, 0x00000126);
    o = link.m_Options;
    link.SetShortLinkWidth(3, &o);
    EXPECT_EQ(m_nbPort->peek(0xA2), 0x00000123u);
    EXPECT_EQ(m_sbLink->width(), 4u);

    // Up/down: bit 10 back to what it was, bit 12 left set, one millisecond.
    for (std::uint32_t bit10 : {0u, 0x400u}) {
        m_alinkPort->poke(0xA2, bit10);
        const std::uint64_t start = m_machine->virtualClock().now();
        link.SetUpDownLinkWidth(1, &o);
        EXPECT_GE(m_machine->virtualClock().now() - start, 1000000u);
        EXPECT_EQ(sb(0xA2) & 0x1407, 0x1001u | bit10) << bit10;
        EXPECT_EQ(m_sbLink->width(), 1u);
    }
    EXPECT_TRUE(logged("CEPSBLink::SetUpDownLinkWidth(), target = 1"));
}

// ---- The south bridge's root ports

TEST_F(SouthBridgeLinksTest, RootPortNumberNamesAndOffers)
{
    build();
    for (unsigned f = 0; f < 4; ++f)
        m_ab->poke(rcPort(f, 0xA4), f == 3 ? 0x40 : 0); // only port 3 force-disables
    for (unsigned f = 0; f < 4; ++f) {
        auto device = this->device(0, 21, f);
        CJH800RCLink link(device.get());
        EXPECT_EQ(link.m_nSBPort, f);
        EXPECT_EQ(link.m_Options.bForceDisableHWSpeedChange, f == 3) << f;
        EXPECT_TRUE(link.m_Options.bPrivateRegisterOffered);
        EXPECT_TRUE(link.m_Options.bTargetSpeedOverrideOffered);
        EXPECT_TRUE(link.m_Options.bForceDisableHWSpeedChangeOffered);
    }
    auto device = this->device(0, 21, 1);
    CJH800RCLink jh800(device.get());
    CJH900RCLink jh900(device.get());
    char name[32];
    jh800.GetLinkTypeName(name, sizeof name);
    EXPECT_STREQ(name, "ELN JH800 RC");
    jh900.GetLinkTypeName(name, sizeof name);
    EXPECT_STREQ(name, "ELN JH900 RC");
    EXPECT_STREQ(jh800.GetClassName(), "CJH800RCLink");
    EXPECT_STREQ(jh900.GetClassName(), "CJH900RCLink");
    EXPECT_TRUE(jh800.IsGen2Supported());
    EXPECT_FALSE(jh800.IsGen3Supported());
    EXPECT_TRUE(jh800.IsLinkSupported());
    EXPECT_TRUE(jh800.IsRenegotiationSupported());
    EXPECT_TRUE(jh800.m_Options.bUpDownReconfig);
    EXPECT_FALSE(jh800.m_Options.bShortReconfig);
    EXPECT_FALSE(jh800.m_Options.bLongReconfig);
    int speed = -1;
    ASSERT_TRUE(jh800.GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 1);
    EXPECT_EQ(jh800.GetPCIELinkWidth(), 3); // from the capability's Link Status
    EXPECT_TRUE(jh800.SetForceDisableHWSpeedChange(true));
    EXPECT_TRUE(jh800.GetForceDisableHWSpeedChange());
    EXPECT_EQ(rp(0xA4) & 0x40, 0x40u);
    EXPECT_EQ(m_ab->peek(rcPort(0, 0xA4)) & 0x40, 0u);
    jh800.SetShortReconfig(true);
    EXPECT_TRUE(jh800.GetShortReconfig());
    // Without the root complex the port registers read 0: Gen1, and no register is written.
    m_ab->poke(0xC00000C0, 0);
    ASSERT_TRUE(jh800.GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 0);
    // A port of another maker is not offered.
    fn(0, 21, 1).ids(0x8086, 0x1234);
    EXPECT_FALSE(jh800.IsLinkSupported());
}

TEST_F(SouthBridgeLinksTest, RootPortOverrideSpeedChange)
{
    build();
    auto device = this->device(0, 21, 1);
    CJH800RCLink link(device.get());
    const LinkOptions options = overrideOnly(link.m_Options);
    struct Case {
        int target;
        unsigned trained;
    };
    // A Gen3 request runs the Gen1 sequence (bit 2 cleared) and succeeds at 2.5 GT/s.
    for (auto c : {Case{0, 1}, Case{1, 2}, Case{3, 1}}) {
        LinkOptions o = options;
        EXPECT_TRUE(link.SetPCIELinkSpeed(c.target, &o)) << c.target;
        EXPECT_EQ(m_rpLink->speed(), c.trained) << c.target;
        EXPECT_EQ(rp(0xA1) & 0x40, 0u);
        EXPECT_EQ(rp(0xA4) & 0x40086, (1u << 18) | (c.target == 1 ? 0x4u : 0u)) << c.target;
    }
    // A port that runs at 2.5 GT/s only: false before any register is written.
    m_machine->trace().enable();
    auto slow = this->device(0, 21, 2);
    CJH800RCLink gen1(slow.get());
    LinkOptions o = overrideOnly(gen1.m_Options);
    m_machine->trace().clear();
    EXPECT_FALSE(gen1.SetPCIELinkSpeed(1, &o));
    EXPECT_EQ(m_machine->trace().count(TraceFilter().space("ab").range(rcPort(2, 0), rcPort(2, 0xFF)).writes()), 0u);
    // The wrong speed after the change and a stuck initiate bit: false, no message, the training and
    // enable bits left set.
    const std::size_t errors = loggedCount("CJH800RCLink");
    m_rpLink->setFault(LinkFault::LowerSpeed, 1);
    o = options;
    EXPECT_FALSE(link.SetPCIELinkSpeed(1, &o));
    EXPECT_EQ(rp(0xA1) & 0x40, 0x40u);
    EXPECT_EQ(rp(0xA4) & 0x2, 0x2u);
    m_rpLink->setFault(LinkFault::None);
    m_ab->poke(rcPort(1, 0xA1), 0);
    m_rpController->initiateStuck();
    o = options;
    EXPECT_FALSE(link.SetPCIELinkSpeed(0, &o));
    EXPECT_EQ(rp(0xA1) & 0x40, 0x40u);
    EXPECT_EQ(rp(0xA4) & 0x2, 0x2u);
    EXPECT_EQ(loggedCount("CJH800RCLink"), errors);
    // Neither method: false at once.
    m_rpController->initiateStuck(false);
    o = options;
    o.bUseTargetSpeedOverride = false;
    m_machine->trace().clear();
    EXPECT_FALSE(link.SetPCIELinkSpeed(0, &o));
    EXPECT_EQ(m_machine->trace().count(TraceFilter().space("ab").writes()), 0u);
}

TEST_F(SouthBridgeLinksTest, RootPortPrivateRegisterAndRetrainMethods)
{
    build();
    auto device = this->device(0, 21, 1);
    CJH900RCLink link(device.get());
    LinkOptions o = link.m_Options;
    o.bUseRetrain = false;
    o.bUsePrivateRegister = true;
    EXPECT_TRUE(link.SetPCIELinkSpeed(0, &o));
    EXPECT_EQ(m_rpLink->speed(), 1u);
    EXPECT_EQ(rp(0xA4) & 0x80, 0u);
    EXPECT_TRUE(logged("CJH900RCLink::SetPCIELinkSpeedPrivateRegister(), m_Bn = 0x0, m_Dn = 0x15, FN = 0x1"));
    EXPECT_TRUE(logged("CJH900RCLink::SetPCIELinkSpeedPrivateRegister(), pcieLcSpeedCntl = 0x"));
    EXPECT_TRUE(logged("CJH900RCLink::SetPCIELinkSpeedPrivateRegister(), sequence complete, new link speed = 1, "
                       "target link speed = 0"));
    // At the asked speed already: no initiate.
    const unsigned changes = m_rpController->speedChanges();
    EXPECT_TRUE(link.SetPCIELinkSpeedPrivateRegister(0, &o));
    EXPECT_EQ(m_rpController->speedChanges(), changes);
    EXPECT_TRUE(link.SetPCIELinkSpeedPrivateRegister(1, &o));
    EXPECT_EQ(m_rpLink->speed(), 2u);
    // A link that never finishes training: bounded, reported, the initiate bit cleared, false.
    m_rpLink->setFault(LinkFault::NeverTrains);
    EXPECT_FALSE(link.SetPCIELinkSpeedPrivateRegister(0, &o));
    EXPECT_TRUE(logged("CJH900RCLink::SetPCIELinkSpeedPrivateRegister() : Link Training wait timed out"));
    EXPECT_EQ(rp(0xA4) & 0x80, 0u);
    m_rpLink->setFault(LinkFault::None);
    // The retrain method of the generic root port is chosen first.
    o = link.m_Options;
    ASSERT_TRUE(o.bUseRetrain);
    EXPECT_TRUE(link.SetPCIELinkSpeed(0, &o));
    EXPECT_EQ(m_rpLink->speed(), 1u);
    // Without a capability the private method stops after its first line.
    auto bare = this->device(0, 21, 0);
    fn(0, 21, 0).set16(0x06, 0);
    CJH800RCLink noCap(bare.get());
    o.bUsePrivateRegister = true;
    EXPECT_FALSE(noCap.SetPCIELinkSpeedPrivateRegister(1, &o));
    EXPECT_TRUE(logged("CJH800RCLink::SetPCIELinkSpeedPrivateRegister(), m_Bn = 0x0, m_Dn = 0x15, FN = 0x0"));
}

TEST_F(SouthBridgeLinksTest, RootPortWidthChanges)
{
    build();
    auto device = this->device(0, 21, 1);
    CJH800RCLink link(device.get());
    m_machine->trace().enable();
    // Short change: the width register twice, no core hold, configuration saved and restored only
    // when asked.
    for (bool save : {false, true}) {
        m_machine->trace().clear();
        LinkOptions o = link.m_Options;
        o.bSaveRestoreConfig = save;
        o.GfxBus = 3;
        o.GfxDevFn = 0;
        link.SetShortLinkWidth(2, &o);
        EXPECT_EQ(m_rpLink->width(), 2u);
        const auto widths = writtenValues("ab", rcPort(1, 0xA2));
        ASSERT_EQ(widths.size(), 2u);
        EXPECT_EQ(widths[0] & 0x107, 0x2u);
        EXPECT_EQ(widths[1], widths[0] | 0x100);
        EXPECT_EQ(writes("ab", kRcCoreHold), 0u);
        EXPECT_EQ(m_machine->trace().count(config(3).writes()),
                  save ? 64u : 0u);
        EXPECT_EQ(m_machine->trace().count(config(3).reads()) > 0,
                  save);
    }
    EXPECT_TRUE(logged("CJH800RCLink::SetShortLinkWidth() - link = 2"));
    // Long change: the core hold register set around it and restored exactly; scrambling disabled.
    m_machine->trace().clear();
    m_ab->poke(kRcCoreHold, 0x5A00);
    m_ab->poke(rcPort(1, 0xA1), 0x7);
    LinkOptions o = link.m_Options;
    o.bDisableScrambling = true;
    link.SetLinkWidth(3, &o);
    EXPECT_EQ(m_rpLink->width(), 4u);
    EXPECT_EQ(writtenValues("ab", kRcCoreHold), (std::vector<std::uint64_t>{0x5A01, 0x5A00}));
    EXPECT_EQ(rp(0xA1) & 0xF, 0x8u);
    EXPECT_TRUE(logged("CJH800RCLink::SetLinkWidth() - link = 3"));
    // Up/down: bits 12 set and 13 cleared, hold bit cleared at the end, bit 10 as it was.
    m_ab->poke(rcPort(1, 0xA2), 0x2000);
    o = link.m_Options;
    link.SetUpDownLinkWidth(1, &o);
    EXPECT_EQ(m_rpLink->width(), 1u);
    EXPECT_EQ(rp(0xA2) & 0x3400, 0x1000u);
    EXPECT_EQ(m_ab->peek(kRcCoreHold) & 1, 0u);
    // A stuck reconfigure bit: every wait ends at its bound with one line.
    m_rpController->reconfigureStuck();
    link.SetUpDownLinkWidth(3, &o);
    EXPECT_TRUE(logged("CJH800RCLink::SetUpDownLinkWidth() : PCIE_LC_LINK_WIDTH_CNTL wait timed out"));
    EXPECT_EQ(m_ab->peek(kRcCoreHold) & 1, 0u);
}

} // namespace
} // namespace hvx::test
