// The north/south-bridge link ends: the link objects and the ASPM entries that make the hidden north
// port visible around each access.
#include "LinksFixture.h"
#include "links/ASPMRootPorts.h"
#include "links/NBSBLinks.h"

namespace hvx::test {
namespace {

class NorthSouthBridgeTest : public LinksTest {
protected:
    void build()
    {
        auto& host = m_builder.pci(0, 0, 0, 0).writable(0x40, 0xC0);
        hvx::platform::sim::SpaceOptions options;
        options.name = "nb-misc";
        m_misc = &m_builder.space(options);
        hvx::platform::sim::WindowSpec misc; // misc register index with its write-enable bit 7
        misc.indexAddress = 0x60;
        misc.dataAddress = 0x64;
        misc.indexMask = 0x7F;
        misc.indexShift = 0;
        m_builder.window(host, *m_misc, misc);
        PcieFunctionSpec port;
        port.device = 0x1439;
        port.header = 1;
        port.secondary = 1;
        port.subordinate = 1;
        port.linkControl = 0x2;
        addPcieFunction(m_builder, 0, 8, 0, port);
        install();
    }
    hvx::platform::sim::RegisterSpace* m_misc = nullptr;
};

TEST_F(NorthSouthBridgeTest, NorthEndIsShownForEachAccessAndHiddenAgain)
{
    build();
    CPCIDeviceNBSB device;
    EXPECT_EQ(device.m_sName, "RC_NBSB_PORT");
    for (bool visible : {false, true}) {
        m_misc->poke(0, visible ? 0x40 : 0);
        CASPM_ELN_RC_NBSB entry(&device);
        EXPECT_TRUE(entry.m_bPresent);
        EXPECT_TRUE(entry.IsASPML1Enabled());
        EXPECT_FALSE(entry.IsASPML0sEnabled());
        EXPECT_EQ(m_misc->peek(0) & 0x40, visible ? 0x40u : 0u) << visible;
        std::int32_t value = 0;
        EXPECT_TRUE(entry.GetASPML0sInactivityEntry(0, &value));
        EXPECT_EQ(value, -1); // set A, where its base reports set B
        char name[32];
        entry.GetName(name, sizeof name);
        EXPECT_STREQ(name, "ELN RC SB");
    }
}

TEST_F(NorthSouthBridgeTest, LinkObjectsOfBothEnds)
{
    build();
    CPCIDeviceNBSB device;
    CRCNBSBLink north(&device);
    EXPECT_TRUE(north.m_bNBSBPort);
    EXPECT_TRUE(north.HasGen3SpeedLayout());
    EXPECT_TRUE(north.IsGen2Supported());
    EXPECT_TRUE(north.m_Options.bUseRetrain);
    EXPECT_TRUE(north.IsLinkSupported()); // the host bridge is the maker's
    EXPECT_TRUE(north.IsPCIELinkWidthSupported(3));
    EXPECT_FALSE(north.IsPCIELinkWidthSupported(4));
    char name[16];
    north.GetLinkTypeName(name, sizeof name);
    EXPECT_STREQ(name, "RC SB");
    CPCIDeviceEPSB south;
    EXPECT_EQ(south.m_sName, "RC_EPSB_PORT");
    CEPSBLink end(&south);
    end.GetLinkTypeName(name, sizeof name);
    EXPECT_STREQ(name, "EP SB");
    EXPECT_FALSE(end.m_Options.bPrivateRegisterOffered); // no south bridge: no capability
    EXPECT_FALSE(end.IsPCIELinkWidthSupported(4));
    EXPECT_TRUE(end.IsLinkSupported());
}

} // namespace
} // namespace hvx::test
