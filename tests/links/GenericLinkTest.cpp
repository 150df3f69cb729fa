// The link interface and the generic link over the standard PCI Express capability.
#include "LinksFixture.h"
#include "links/PCIELink.h"

#include <cstring>

namespace hvx::test {
namespace {

class GenericLinkTest : public LinksTest {};

struct GenericCase {
    const char* name;
    bool capability;
    unsigned version;
    std::uint32_t linkCap;
    std::uint16_t linkStatus;
    bool gen2;
    bool speedOk;
    int speed;
    int width;
    int maxSpeed;
    bool x16Supported;
    bool x32Supported;
};

TEST_F(GenericLinkTest, ReadOperationsFollowTheCapabilityRegisters)
{
    const GenericCase cases[] = {
        {"gen4 x16", true, 2, 0x104, 0x2104, true, true, 3, 6, 3, true, false},
        {"gen5 x32", true, 2, 0x205, 0x2205, true, true, 4, 7, 4, true, true},
        {"version 1 never gen2", true, 1, 0x42, 0x2041, false, true, 0, 3, 1, false, false},
        {"gen1 only", true, 2, 0x11, 0x2011, false, true, 0, 1, 0, false, false},
        {"speed encoding 0", true, 2, 0x83, 0x2080, true, false, -1, 4, 2, false, false},
        {"speed encoding 6 and width 3", true, 2, 0x86, 0x2036, true, false, -1, 9, 6, false, false},
        {"speed encoding 7 and width 0", true, 2, 0x87, 0x2007, true, false, -1, 9, 6, false, false},
        {"width 12", true, 2, 0xC3, 0x20C3, true, true, 2, 5, 2, false, false},
        {"no capability", false, 2, 0x104, 0x2104, false, false, -1, 9, 6, false, false},
    };
    for (const GenericCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        PcieFunctionSpec spec;
        spec.capability = c.capability;
        spec.version = c.version;
        spec.linkCap = c.linkCap;
        spec.linkStatus = c.linkStatus;
        addPcieFunction(m_builder, 1, 0, 0, spec);
        install();
        auto dev = device(1, 0, 0);
        CPCIELinkGeneric link(dev.get());
        EXPECT_EQ(link.IsGen2Supported(), c.gen2);
        int speed = -1;
        EXPECT_EQ(link.GetPCIELinkSpeed(&speed), c.speedOk);
        EXPECT_EQ(speed, c.speed);
        EXPECT_EQ(link.GetPCIELinkWidth(), c.width);
        EXPECT_EQ(link.GetMaxLinkSpeed(), c.maxSpeed);
        EXPECT_EQ(link.IsPCIELinkWidthSupported(6), c.x16Supported);
        EXPECT_EQ(link.IsPCIELinkWidthSupported(7), c.x32Supported);
        EXPECT_FALSE(link.IsPCIELinkWidthSupported(8));
        EXPECT_FALSE(link.IsGen3Supported());
        EXPECT_TRUE(link.IsLinkSupported());
        char name[32];
        link.GetLinkTypeName(name, sizeof name);
        EXPECT_STREQ(name, "PORT GENERIC");
    }
}

TEST_F(GenericLinkTest, NullDeviceAndBaseClassAnswerNothing)
{
    install();
    CPCIELinkGeneric link(nullptr);
    EXPECT_EQ(link.m_nSegment, 0);
    EXPECT_EQ(link.m_Bn, 0xFF);
    EXPECT_EQ(link.m_nDevFn, 0xFF);
    EXPECT_EQ(link.m_pUpstreamDevice, nullptr);
    int speed = 7;
    EXPECT_FALSE(link.GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 7);
    EXPECT_EQ(link.GetPCIELinkWidth(), 9);
    EXPECT_EQ(link.GetMaxLinkSpeed(), 6);
    EXPECT_EQ(link.GetUpstreamTargetLinkSpeed(), 0);
    CPCIELink base(nullptr);
    char name[8] = "xxxxxxx";
    base.GetLinkTypeName(name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(base.SetPCIELinkSpeed(1, &base.m_Options));
    EXPECT_TRUE(base.m_Options.bLongReconfig);
    EXPECT_TRUE(base.m_Options.bDisableL0sOtherSide);
    // A name never runs past the caller's capacity.
    char small[5];
    link.GetLinkTypeName(small, sizeof small);
    EXPECT_STREQ(small, "PORT");
}

TEST_F(GenericLinkTest, EndpointsRecordTheirUpstreamBridgeAndBridgesTheirBuses)
{
    PcieFunctionSpec bridge;
    bridge.header = 1;
    bridge.secondary = 1;
    bridge.subordinate = 3;
    addPcieFunction(m_builder, 0, 1, 1, bridge);
    PcieFunctionSpec ep;
    ep.vendor = 0x1002;
    addPcieFunction(m_builder, 1, 0, 0, ep);
    install();
    auto& manager = vestrel::CPCIDeviceManager::Instance();
    manager.DetectDevices();
    vestrel::CPCIDevice* port = manager.GetDevice(0, 0, 1, 1);
    vestrel::CPCIDevice* gpu = manager.GetDevice(0, 1, 0, 0);
    ASSERT_NE(port, nullptr);
    ASSERT_NE(gpu, nullptr);
    CPCIELinkGeneric endpoint(gpu);
    EXPECT_EQ(endpoint.m_pUpstreamDevice, port);
    EXPECT_EQ(endpoint.m_nUpBus, 0);
    EXPECT_EQ(endpoint.m_nUpDevFn, 0x09);
    EXPECT_TRUE(endpoint.m_bUpstreamKnownVendor);
    EXPECT_EQ(endpoint.m_nSecBus, 0xFF);
    CPCIELinkGeneric bridgeLink(port);
    EXPECT_EQ(bridgeLink.m_pUpstreamDevice, nullptr);
    EXPECT_EQ(bridgeLink.m_nSecBus, 1);
    EXPECT_EQ(bridgeLink.m_nSubBus, 3);
    // Target Link Speed of the bridge above: encoding 4 gives 3.
    fn(0, 1, 1).set16(0x88, 4);
    EXPECT_EQ(endpoint.GetUpstreamTargetLinkSpeed(), 3);
    fn(0, 1, 1).set16(0x88, 1);
    EXPECT_EQ(endpoint.GetUpstreamTargetLinkSpeed(), 0);
}

TEST_F(GenericLinkTest, TargetLinkSpeedWritesOnlyCodesOfTheTable)
{
    PcieFunctionSpec spec;
    spec.linkCap = 0x105;
    addPcieFunction(m_builder, 1, 0, 0, spec);
    install();
    auto dev = device(1, 0, 0);
    CPCIELinkGeneric link(dev.get());
    fn(1, 0, 0).set16(0x88, 0x0070);
    for (int code = 0; code <= 4; ++code) {
        link.SetTargetLinkSpeed(code);
        EXPECT_EQ(fn(1, 0, 0).raw16(0x88), 0x0070 | (code + 1)) << code;
    }
    // A code outside the table leaves the register alone (never the reserved encoding 0).
    link.SetTargetLinkSpeed(7);
    EXPECT_EQ(fn(1, 0, 0).raw16(0x88), 0x0075);
    EXPECT_TRUE(logged("CPCIELink::SetTargetLinkSpeed() : speed code 7 outside 0..4"));
}

} // namespace
} // namespace hvx::test
