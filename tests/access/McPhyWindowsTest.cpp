// Memory-controller, channel, SRAM and APB PHY windows over a simulated GPU aperture and SMN.
#include "ChipsetTestFixture.h"

#include "access/McPhyWindows.h"
#include "platform/sim/models/ChipsetModels.h"

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

constexpr std::uint64_t kBase = 0xE0000000;

class McPhyWindows : public ChipsetTest {
protected:
    void SetUp() override
    {
        ChipsetTest::SetUp();
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
        m_regs = &b.mmio(kBase, 0x100000, "gpu");
        auto m = install(b);
        m_gpu = std::make_unique<SimGpu>(kBase, &m->smn(0));
    }
    RegisterSpace& smn() { return m_machine->smn(0); }
    RegisterSpace* m_regs = nullptr;
    std::unique_ptr<SimGpu> m_gpu;
};

TEST_F(McPhyWindows, ControllerWindowWritesThroughSelectOrSmn)
{
    const std::uint32_t select = 0x50;
    CUMCRegAccess one(m_gpu.get(), 0x40000, select, {0, 0}, 0, 0x00F3, 2, 1, 0, 0);
    one.WriteRegister32(0x100, 0x11, false);
    EXPECT_EQ(smn().peek(0x200400), 0x11u);
    smn().reg(select * 4).value(0x12340000);
    m_machine->trace().enable();
    CUMCRegAccess all(m_gpu.get(), 0x40000, select, {0, 0}, 0, 0x00F3, 0xFF, 1, 0, 0);
    all.WriteRegister32(0x100, 0x22, false);
    EXPECT_EQ(m_regs->peek(0x400), 0x22u);
    EXPECT_EQ(m_machine->trace().count(TraceFilter().kind(AccessKind::Smn).at(select * 4).writes().value(0x923400F3)),
              1u);
    EXPECT_EQ(smn().peek(select * 4), 0x12340000u); // old select value back
    CUMCRegAccess noSelect(m_gpu.get(), 0x1000, 0, {0, 0}, 0, 0, 0xFF, 1, 0, 0);
    std::uint32_t v = 0;
    noSelect.ReadRegister32(0x10, &v, false);
    EXPECT_EQ(noSelect.GetInstance(), 0u);
}

TEST_F(McPhyWindows, ChannelAddressesAndBroadcast)
{
    CUMCCHRegAccess three(m_gpu.get(), 3, {8, 2}, {0x40000, 0x400}, {0, 0});
    EXPECT_EQ(three.ChannelAddress(3, 0x10), 0x40410u);
    three.WriteRegister32(0x10, 0x33, false);
    EXPECT_EQ(smn().peek(0x40410u * 4), 0x33u);
    CUMCCHRegAccess one(m_gpu.get(), 1, {8, 2}, {0x40000, 0x400}, {0, 0});
    one.WriteRegister32(0x10, 0x44, false);
    EXPECT_EQ(m_regs->peek(0x410u * 4), 0x44u);
    m_machine->trace().enable();
    CUMCCHRegAccess all(m_gpu.get(), 0xFF, {8, 2}, {0x40000, 0x400}, {0, 0});
    all.WriteRegister32(0x20, 1, false);
    EXPECT_EQ(m_machine->trace().count(TraceFilter().kind(AccessKind::Smn).writes()), 14u);
    EXPECT_EQ(m_machine->trace().count(TraceFilter().space("gpu").writes()), 2u);
}

TEST_F(McPhyWindows, PhyWindowSelectsAndPolls)
{
    CUMCRegAccess inner(m_gpu.get(), 0, 0, {0, 0}, 0, 0, 0, 1, 0, 0);
    ApbPhy phy(smn(), ApbPhySpec{0x100 * 4, 0x102 * 4, 2});
    std::uint32_t selected = 0;
    phy.setSelectSource([&](std::uint32_t) { return selected; });
    smn().reg(0x101 * 4).value(0x5).onWrite([&](std::uint64_t, unsigned, std::uint64_t v) {
        selected = (v >> 16) & 0x1F;
        smn().poke(0x101 * 4, v);
    });
    CAPBPHYAccess first(m_gpu.get(), &inner, {0x100, 0x101}, 0x102, false);
    first.SelectPhy(3);
    EXPECT_EQ(first.WriteRegister32(0x20, 0xAB, false), 0);
    EXPECT_EQ(phy.phyRegister(30, 0x20), 0xAB);
    EXPECT_EQ(smn().peek(0x101 * 4), 0x5u); // select register restored
    std::uint32_t v = 0;
    EXPECT_EQ(first.ReadRegister32(0x20, &v, false), 0);
    EXPECT_EQ(v, 0xABu);
    first.SelectPhy(11);
    EXPECT_EQ(first.GetWriteSelectCode(), 30u);

    CAPBPHYAccessPhy20 second(m_gpu.get(), &inner, {0x100, 0x101}, 0x102, false);
    phy.setSelectSource([](std::uint32_t command) { return (command >> 24) & 0x1F; });
    phy.slaveError();
    EXPECT_EQ(second.ReadRegister32(0x20, &v, false), -1);
    EXPECT_TRUE(logged("PslvErr is set, returning error"));

    phy.slaveError(false).neverReady();
    v = 0x77;
    const auto before = m_machine->virtualClock().now();
    EXPECT_EQ(first.ReadRegister32(0x20, &v, false), 0);
    EXPECT_EQ(v, 0x77u);
    EXPECT_EQ(m_machine->virtualClock().now() - before, 5001u * 50000u);
}

TEST_F(McPhyWindows, SramWindowUnusableOnSecuredPartWithAllOnesControl)
{
    CUMCRegAccess inner(m_gpu.get(), 0, 0, {0, 0}, 0, 0, 0, 1, 0, 0);
    smn().reg(0x200 * 4).value(0xFFFFFFFF);
    m_gpu->secured = true;
    CUMCSRAMAccess blocked(m_gpu.get(), &inner, 0, {0x201, 0x202}, {0x200, 0x210}, {0x211, 0x212}, 0x213);
    EXPECT_TRUE(blocked.IsUnusable());
    m_gpu->secured = false;
    smn().reg(0x200 * 4).value(0x8);
    smn().reg(0x202 * 4).value(0xD00D);
    CUMC810SRAMAccess sram(m_gpu.get(), &inner, 0, {0x201, 0x202}, {0x200, 0x210}, {0x211, 0x212}, 0x213);
    std::uint32_t v = 0;
    EXPECT_EQ(sram.ReadRegister32(0x33, &v, false), 0);
    EXPECT_EQ(v, 0xD00Du);
    EXPECT_EQ(smn().peek(0x211 * 4), 0x17FFFu);
    EXPECT_EQ(smn().peek(0x201 * 4), 0x33u);
    EXPECT_EQ(smn().peek(0x200 * 4), 0x8u); // control put back
    EXPECT_TRUE(logged("CUMC810SRAMAccess::ReadRegister32, after writing , UMC MP Register: 10000002"));
}

} // namespace
} // namespace hvx::test
