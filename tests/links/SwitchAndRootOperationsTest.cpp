// Speed changes of every switch-link generation on its register layout, and the root-port link's
// reset, retrain and width operations on the link model.
#include "LinksFixture.h"
#include "links/RCGFXLink.h"
#include "links/SWGFXLinks.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::LinkControllerModel;
using hvx::platform::sim::LinkControllerSpec;

class SwitchAndRootOperationsTest : public LinksTest {
protected:
    void SetUp() override
    {
        LinksTest::SetUp();
        buildSwitchTopology(m_builder, m_topology);
        install();
        modelSwitchTopology(*m_machine, m_topology);
        m_up = device(1, 0, 0);
        m_root = device(0, 1, 1);
    }
    SwitchTopology m_topology;
    std::unique_ptr<vestrel::CPCIDevice> m_up, m_root;
};

TEST_F(SwitchAndRootOperationsTest, EachGenerationChangesSpeedOnItsLayout)
{
    struct Row {
        const char* name;
        std::function<std::unique_ptr<CSWGFXPelm10>(vestrel::CPCIDevice*)> make;
        LinkControllerSpec spec;
        int target;
        unsigned encoding;
    };
    LinkControllerSpec pelm10;
    pelm10.speedRegister = pelm10.initiateRegister = 0x11140290;
    pelm10.widthRegister = 0x11140288;
    pelm10.stateRegister = 0x11140294;
    pelm10.targetShift = 3;
    pelm10.initiateBit = 9;
    pelm10.currentShift = 13;
    LinkControllerSpec kz200 = pelm10;
    kz200.initiateRegister = 0x11140414;
    kz200.initiateBit = 6;
    kz200.targetShift = 12;
    kz200.targetWidth = 3;
    kz200.currentShift = 5;
    kz200.currentWidth = 3;
    LinkControllerSpec tarsa3x = kz200;
    tarsa3x.speedRegister = 0x1A340290;
    tarsa3x.widthRegister = 0x1A340288;
    tarsa3x.stateRegister = 0x1A340294;
    tarsa3x.initiateRegister = 0x1A340414;
    const Row rows[] = {
        {"Pelm10 to Gen2", [](vestrel::CPCIDevice* d) { return std::make_unique<CSWGFXPelm10>(d); }, pelm10, 1, 2},
        {"KZ200 to Gen2", [](vestrel::CPCIDevice* d) { return std::make_unique<CSWGFXKZ200>(d); }, kz200, 1, 2},
        {"KZ200 to Gen1", [](vestrel::CPCIDevice* d) { return std::make_unique<CSWGFXKZ200>(d); }, kz200, 0, 1},
        {"Tarsa3x to Gen3", [](vestrel::CPCIDevice* d) { return std::make_unique<CSWGFXTarsa3x>(d); }, tarsa3x, 2, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkControllerModel controller(*m_topology.gpu.smn, *m_topology.link, row.spec);
        auto link = row.make(m_up.get());
        EXPECT_TRUE(link->SetPCIELinkSpeed(row.target, &link->m_Options));
        EXPECT_EQ(m_topology.link->speed(), row.encoding);
        int speed = -1;
        ASSERT_TRUE(link->GetPCIELinkSpeed(&speed));
        EXPECT_EQ(speed, row.target);
        m_topology.link->trainTo(4);
    }
}

TEST_F(SwitchAndRootOperationsTest, Kz200WritesThePlainGenerationValueFirst)
{
    auto link = std::make_unique<CSWGFXKZ200>(m_up.get());
    m_machine->trace().enable();
    link->SetPCIELinkSpeed(4, &link->m_Options);
    bool plain = false;
    for (const auto& access : m_machine->trace().all())
        if (access.write && access.address == 0x11140290) {
            plain = access.value == 8;
            break;
        }
    EXPECT_TRUE(plain);
    EXPECT_FALSE(link->IsPCIELinkWidthSupported(5));
    // Tarsa3x runs its sequence even with no method selected.
    auto tarsa = std::make_unique<CSWGFXTarsa3x>(m_up.get());
    LinkOptions none = tarsa->m_Options;
    none.bUseTargetSpeedOverride = false;
    const std::size_t writes = m_machine->trace().all().size();
    tarsa->SetPCIELinkSpeed(1, &none);
    EXPECT_GT(m_machine->trace().all().size(), writes);
    EXPECT_FALSE(tarsa->SetRateMode2(true, 0));
    EXPECT_TRUE(tarsa->SetRateMode2(true, 2));
    EXPECT_EQ((m_topology.gpu.smn->peek(0x1A3402EC) >> 4) & 3, 2u);
}

TEST_F(SwitchAndRootOperationsTest, EsmSpeedFromTheStatusRegister)
{
    auto link = std::make_unique<CSWGFXPelm20>(m_up.get());
    fn(1, 0, 0).set32(0x3D0, 0x0000C800);
    int speed = 0;
    EXPECT_TRUE(link->GetESMSpeed(&speed));
    EXPECT_EQ(speed, 20);
    fn(1, 0, 0).set32(0x3D0, 0x00008000);
    EXPECT_TRUE(link->GetESMSpeed(&speed));
    EXPECT_EQ(speed, 13);
    fn(1, 0, 0).set32(0x3D0, 0x00004800);
    EXPECT_FALSE(link->GetESMSpeed(&speed));
    EXPECT_TRUE(logged("CSWGFXPelm20::GetESMSpeed() - Esm Not enabled."));
}

TEST_F(SwitchAndRootOperationsTest, UpDownWidthChangeKeepsBit10)
{
    auto link = std::make_unique<CSWGFXPelm20>(m_up.get());
    m_topology.gpu.smn->poke(0x11140288, 0x400);
    link->SetUpDownLinkWidth(4, &link->m_Options);
    EXPECT_EQ(m_topology.gpu.smn->peek(0x11140288) & 0x400, 0x400u);
    EXPECT_EQ(m_topology.link->width(), 8u);
    EXPECT_TRUE(logged("CSWGFXPelm20::SetUpDownLinkWidth(), target = 4"));
}

TEST_F(SwitchAndRootOperationsTest, RootResetRetrainAndEqualisationRetrain)
{
    CRCGFXLink root(m_root.get());
    EXPECT_TRUE(root.SecondaryBusReset(2));
    EXPECT_TRUE(m_topology.link->training());
    m_machine->virtualClock().advance(5000000);
    EXPECT_EQ(m_topology.link->speed(), 2u);
    EXPECT_TRUE(logged("Performing a secondary bus reset with target link speed = Gen #2"));
    EXPECT_TRUE(root.RetrainLink(4));
    m_machine->virtualClock().advance(5000000);
    EXPECT_EQ(m_topology.link->speed(), 4u);
    // The current speed: true without a register write.
    m_machine->trace().enable();
    const std::uint64_t first = cfg(0, 1, 1, 0), last = cfg(0, 1, 1, 0xFFF);
    EXPECT_TRUE(root.RetrainWithEqualization(3, false));
    for (const auto& access : m_machine->trace().all())
        EXPECT_FALSE(access.write && access.address >= first && access.address <= last) << std::hex << access.address;
    EXPECT_FALSE(root.RetrainWithEqualization(1, false));
    EXPECT_FALSE(root.RetrainWithEqualization(4, false)); // beyond Link Capabilities
}

TEST_F(SwitchAndRootOperationsTest, RootWidthChangesOnTheBlock)
{
    CRCGFXLink root(m_root.get());
    LinkOptions options = root.m_Options;
    root.SetLinkWidth(3, &options);
    EXPECT_EQ(m_topology.link->width(), 4u);
    EXPECT_EQ(root.GetPCIELinkWidth(), 3);
    EXPECT_TRUE(logged("CRCGFXLink::SetLinkWidth() - link = 3"));
    root.SetUpDownLinkWidth(6, &options);
    EXPECT_EQ(m_topology.link->width(), 16u);
    m_topology.rootController->reconfigureStuck();
    root.SetShortLinkWidth(4, &options);
    EXPECT_TRUE(logged("CRCGFXLink::SetShortLinkWidth() : PCIE_LC_LINK_WIDTH_CNTL wait timed out"));
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

TEST_F(SwitchAndRootOperationsTest, Pelm10WaitsForAnIdleGpuWithinTheBound)
{
    auto link = std::make_unique<CSWGFXPelm10>(m_up.get());
    hvx::platform::sim::gpuBusy(*m_topology.gpu.regs, 3);
    link->SetUpDownLinkWidth(4, &link->m_Options);
    EXPECT_FALSE(logged("CSWGFXPelm10::WaitIdle() : 0x8010 wait timed out"));
    hvx::platform::sim::gpuBusy(*m_topology.gpu.regs, ~0u);
    const std::uint64_t start = m_machine->virtualClock().now();
    link->SetUpDownLinkWidth(6, &link->m_Options);
    EXPECT_TRUE(logged("CSWGFXPelm10::WaitIdle() : 0x8010 wait timed out"));
    EXPECT_LT(m_machine->virtualClock().now() - start, 2000000000ull);
}

} // namespace
} // namespace hvx::test
