// Links and ASPM entries of a root port, a graphics-card switch and the GPU behind it, built as the
// PCIe pages build them, and speed changes on the link model.
#include "LinksFixture.h"
#include "api/ELNDG_DeviceList.h"
#include "links/ASPMDeviceList.h"
#include "links/ASPMRootPorts.h"
#include "links/ASPMSwitchSB.h"
#include "links/EPLinks.h"
#include "links/LinkFactories.h"
#include "links/RCGFXLink.h"
#include "links/SWGFXLinks.h"

namespace hvx::test {
namespace {

class TopologyTest : public LinksTest {
protected:
    void SetUp() override
    {
        LinksTest::SetUp();
        buildSwitchTopology(m_builder, m_topology);
        install();
        modelSwitchTopology(*m_machine, m_topology);
        m_manager = &vestrel::CPCIDeviceManager::Instance();
        m_manager->DetectDevices();
    }
    vestrel::CPCIDevice* at(unsigned bus, unsigned dev, unsigned f) { return m_manager->GetDevice(0, bus, dev, f); }
    std::string typeName(CPCIELink& link)
    {
        char text[72] = {};
        link.GetLinkTypeName(text, sizeof text);
        return text;
    }
    SwitchTopology m_topology;
    vestrel::CPCIDeviceManager* m_manager = nullptr;
};

TEST_F(TopologyTest, FactoriesBuildTheLinksThePagesList)
{
    CRCFactory rc;
    std::unique_ptr<CPCIELink> root(rc.CreatePCIELink(at(0, 1, 1)));
    ASSERT_NE(dynamic_cast<CRCGFXLink*>(root.get()), nullptr);
    auto* gfxRoot = static_cast<CRCGFXLink*>(root.get());
    EXPECT_TRUE(gfxRoot->m_bRP1483Unmapped);
    EXPECT_EQ(gfxRoot->GetLayout(), CRCGFXLink::LayoutS);
    EXPECT_EQ(typeName(*root), "ELN RC");
    EXPECT_TRUE(root->IsLinkSupported());
    EXPECT_EQ(root->m_nSecBus, 1);

    std::unique_ptr<CPCIELink> up(rc.CreatePCIELink(at(1, 0, 0)));
    ASSERT_NE(dynamic_cast<CSWGFXPelm20*>(up.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CSWGFXKZ200*>(up.get()), nullptr);
    EXPECT_EQ(typeName(*up), "SW UP (EP GFX 3:0:0)");
    EXPECT_TRUE(up->IsLinkSupported());
    EXPECT_TRUE(up->m_Options.bUseTargetSpeedOverride);
    EXPECT_TRUE(up->m_Options.bUpDownReconfig);

    std::unique_ptr<CPCIELink> down(rc.CreatePCIELink(at(2, 0, 0)));
    ASSERT_NE(down, nullptr);
    EXPECT_FALSE(down->IsLinkSupported()); // a downstream port is not listed

    CELNDG_DeviceList list;
    ASSERT_EQ(list.GetCount(), 1u);
    DeviceRecord* record = nullptr;
    ASSERT_TRUE(list.GetDevice(0, &record));
    CELNDG_ResourceAccess access(*record);
    CEPGFXFactory ep;
    std::unique_ptr<CPCIELink> gpu(ep.CreatePCIELink(at(3, 0, 0), record, &access));
    EXPECT_NE(dynamic_cast<CEPGFXTorvik1*>(gpu.get()), nullptr);
    EXPECT_EQ(typeName(*gpu), "EP GFX");
    EXPECT_TRUE(logged("CEPGFXFactory::CreatePCIELink()"));
}

TEST_F(TopologyTest, AspmListHoldsTheRootPortAndTheSwitchButNotTheGpu)
{
    CELNDG_DeviceList list;
    DeviceRecord* record = nullptr;
    ASSERT_TRUE(list.GetDevice(0, &record));
    CELNDG_ResourceAccess access(*record);
    CASPMDeviceList aspm;
    EXPECT_FALSE(aspm.AddGfxDevice(nullptr));
    EXPECT_TRUE(aspm.AddGfxDevice(&access));
    aspm.DetectASPMDevices();
    ASSERT_EQ(aspm.GetCount(), 2u);
    CASPMBase* entry = nullptr;
    ASSERT_TRUE(aspm.GetDevice(0, &entry));
    EXPECT_NE(dynamic_cast<CASPM_ELN_RC_YENNICK*>(entry), nullptr);
    char name[256];
    entry->GetName(name, sizeof name);
    EXPECT_STREQ(name, "ELN RC - GPP Bridge(0:1:1)");
    ASSERT_TRUE(aspm.GetDevice(1, &entry));
    EXPECT_NE(dynamic_cast<CASPM_ELN_SW_GFX*>(entry), nullptr);
    entry->GetName(name, sizeof name);
    EXPECT_STREQ(name, "SWITCH - UP(EP GFX 3:0:0)");
    EXPECT_TRUE(entry->IsASPML11Supported());
    EXPECT_FALSE(aspm.GetDevice(2, &entry));
    EXPECT_FALSE(aspm.GetDevice(-1, &entry));
    EXPECT_TRUE(logged("ELNGFX device detectted."));
    EXPECT_TRUE(logged("ASPM supported device (port) detection complete"));
}

TEST_F(TopologyTest, RootPortSpeedChangeTrainsTheLinkThroughItsBlock)
{
    CRCGFXLink root(at(0, 1, 1));
    int speed = -1;
    ASSERT_TRUE(root.GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 3);
    LinkOptions options = root.m_Options;
    options.bUseRetrain = false;
    options.bUseTargetSpeedOverride = true;
    EXPECT_TRUE(root.SetPCIELinkSpeed(1, &options));
    EXPECT_EQ(m_topology.link->speed(), 2u);
    ASSERT_TRUE(root.GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 1);
    // The enable bit and the training bit are back.
    EXPECT_EQ(m_machine->smn(0).peek(0x11140290) & 0x8, 0u);
    EXPECT_EQ(m_machine->smn(0).peek(0x11140284) & 0x40, 0u);
    // Code 4 on an S-layout port writes target 0 and trains to 2.5 GT/s.
    EXPECT_FALSE(root.SetPCIELinkSpeed(4, &options) && m_topology.link->speed() != 1);
    EXPECT_EQ(m_topology.link->speed(), 1u);
    // The generic method: Link Control 2 and Retrain Link.
    options.bUseRetrain = true;
    EXPECT_TRUE(root.SetPCIELinkSpeed(3, &options));
    EXPECT_EQ(m_topology.link->speed(), 4u);
    EXPECT_TRUE(logged("CRCGeneric::SetPCIELinkSpeed(), linkspeed = 3, bUseRetrain = 1"));
}

TEST_F(TopologyTest, StuckInitiateBitIsPolledTwentyTimesThenClearedAndTheRateDecides)
{
    m_topology.rootController->initiateStuck();
    CRCGFXLink root(at(0, 1, 1));
    LinkOptions options = root.m_Options;
    options.bUseRetrain = false;
    options.bUseTargetSpeedOverride = true;
    const std::uint64_t before = m_machine->virtualClock().now();
    EXPECT_TRUE(root.SetPCIELinkSpeed(1, &options)); // the link trained; only the rate counts
    const std::uint64_t spent = m_machine->virtualClock().now() - before;
    EXPECT_GE(spent, 100000000ull); // 20 polls 5 ms apart
    EXPECT_LT(spent, 200000000ull);
    EXPECT_EQ(m_machine->smn(0).peek(0x11140290) & ((1u << 10) | 0x8), 0u);
}

TEST_F(TopologyTest, SwitchInitiateNotClearRestoresEnableAndReportsIt)
{
    m_topology.switchController->initiateStuck();
    CSWGFXPelm20 up(at(1, 0, 0));
    EXPECT_FALSE(up.SetPCIELinkSpeed(1, &up.m_Options));
    EXPECT_TRUE(logged("CSWGFXPelm20::SetPCIELinkSpeed() : LC_INITIATE_LINK_SPEED_CHANGE not clear"));
    EXPECT_EQ(m_topology.gpu.smn->peek(0x11140290) & ((1u << 10) | 0x8), 0u); // L1 not enabled: enable cleared
}

TEST_F(TopologyTest, LinkDownReportsSpeedSix)
{
    m_topology.link->setFault(hvx::platform::sim::LinkFault::LinkDown);
    CRCGFXLink root(at(0, 1, 1));
    int speed = -1;
    EXPECT_TRUE(root.GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 6);
}

TEST_F(TopologyTest, SwitchSpeedChangeAndTimersGoThroughTheGpu)
{
    CSWGFXPelm20 up(at(1, 0, 0));
    int speed = -1;
    ASSERT_TRUE(up.GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 3);
    EXPECT_TRUE(up.SetPCIELinkSpeed(3, &up.m_Options)); // already there
    EXPECT_TRUE(up.SetPCIELinkSpeed(2, &up.m_Options));
    EXPECT_EQ(m_topology.link->speed(), 3u);
    // Neither method: false, nothing written.
    LinkOptions none = up.m_Options;
    none.bUseTargetSpeedOverride = false;
    const std::uint64_t register0 = m_topology.gpu.smn->peek(0x11140290);
    EXPECT_FALSE(up.SetPCIELinkSpeed(1, &none));
    EXPECT_EQ(m_topology.gpu.smn->peek(0x11140290), register0);

    CASPM_ELN_SW_GFX aspm(at(1, 0, 0));
    m_topology.gpu.smn->poke(0x11140280, 0x00003400);
    int index = -1;
    std::int32_t value = 0;
    ASSERT_TRUE(aspm.GetASPML1InactivityTimer(&index, &value));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(value, 4000);
    ASSERT_TRUE(aspm.GetASPML0sInactivityTimer(&index, &value));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(value, 200);
    EXPECT_TRUE(aspm.SetASPML1InactivityTimer(0x12));
    EXPECT_EQ(m_topology.gpu.smn->peek(0x11140280), 0x00002400u);
    EXPECT_FALSE(aspm.SetASPML0sInactivityTimer(0xF));
    // L0s enable and disable both leave the companion bit set.
    m_topology.gpu.smn->poke(0x11140284, 0);
    aspm.SetASPML0sEnable(true);
    EXPECT_TRUE(aspm.IsASPML0sEnabled());
    aspm.SetASPML0sEnable(false);
    EXPECT_FALSE(aspm.IsASPML0sEnabled());
    EXPECT_EQ(m_topology.gpu.smn->peek(0x11140284) & 0x800, 0x800u);
}

} // namespace
} // namespace hvx::test
