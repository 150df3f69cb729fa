// The Tarsa2x power-management controls on inline machines: capabilities per id with the GFX block on and
// off (one status register behind its SMN and MMIO addresses), status and state, tiles, power numbers, the
// clock-gating switches, and the differences of the Tarsa23 class.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/power/Tarsa21PowerManagementControl.h"
#include "platform/sim/Machine.h"
#include "platform/sim/models/FieldLinkModel.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::TraceFilter;

class Tarsa2xPowerManagementTest : public DeviceModelTest {
protected:
    CTarsa2xPowerManagementControl* build(std::uint16_t deviceId = kTarsa21Id)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, deviceId);
        m_regs = m_gpu.regs;
        // MM_INDEX/MM_DATA reach the registers beyond the BAR; the GFX status register is SMN 0xEC43C0 and MMIO
        // dword 0xC043C0 there.
        hvx::platform::sim::SpaceOptions options;
        options.name = "gpu3-indirect";
        RegisterSpace& indirect = m_builder.space(options);
        hvx::platform::sim::WindowSpec mm;
        mm.indexAddress = 0;
        mm.dataAddress = 4;
        m_builder.window(*m_regs, indirect, mm);
        hvx::platform::sim::attachRegisterAlias(indirect, 0xC043C0ull * 4, *m_gpu.smn, 0xEC43C0, 2);
        for (std::uint32_t r : {0xEC48u, 0xEC49u, 0x3079u, 0xEC06u, 0x127Bu, 0x187Bu, 0x127Au, 0x187Au, 0xC09u,
                                0x1504Fu, 0x168E4u, 0xEC43u, 0xEC19u, 0xEE6Eu, 0xEC4Bu, 0xEC6Eu, 0xEC1Au, 0xFECu,
                                0x3280u, 0x3281u})
            m_regs->reg(r * 4ull).value(0);
        install();
        CTool& tool = enumerate();
        if (tool.GetGraphicsDeviceCount() != 1)
            return nullptr;
        m_device = tool.GetGraphicsDevice(0);
        return dynamic_cast<CTarsa2xPowerManagementControl*>(m_device->GetPowerManagementControl());
    }
    void poke(std::uint32_t index, std::uint32_t value) { m_regs->poke(index * 4ull, value); }
    std::uint32_t reg(std::uint32_t index) { return static_cast<std::uint32_t>(m_regs->peek(index * 4ull)); }
    void gfx(bool on) { m_gpu.smn->write(0xEC43C0, 4, on ? 2 : 1); }
    hvx::platform::sim::AccessTrace& trace()
    {
        return dynamic_cast<hvx::platform::sim::Machine&>(hvx::platform::Platform::current()).trace();
    }

    SimTarsa21 m_gpu;
    RegisterSpace* m_regs = nullptr;
    CGraphicsDevice* m_device = nullptr;
};

TEST_F(Tarsa2xPowerManagementTest, CapabilitiesFollowTheGfxBlock)
{
    CTarsa2xPowerManagementControl* pm = build();
    ASSERT_NE(pm, nullptr);
    EXPECT_NE(dynamic_cast<CTarsa21PowerManagementControl*>(pm), nullptr);
    std::uint32_t count = 0;
    EXPECT_TRUE(pm->QueryClockGatingInstanceCount(14, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(pm->QueryClockGatingInstanceCount(1, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(pm->QueryPowerGatingInstanceCount(2, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(pm->GetPowerGatingInstanceStatus(2, 1));
    EXPECT_FALSE(pm->GetPowerGatingInstanceStatus(2, 2));
    EXPECT_EQ(pm->GetPowerGatingType(10), 1);
    EXPECT_EQ(pm->GetPowerGatingType(11), 0);
    EXPECT_EQ(pm->GetPowerGatingType(6), -1);
    for (std::uint32_t id : {2u, 8u, 9u, 25u, 30u})
        EXPECT_TRUE(pm->IsPowerGatingIdListed(id)) << id;
    for (std::uint32_t id : {0u, 6u, 31u, 40u})
        EXPECT_FALSE(pm->IsPowerGatingIdListed(id)) << id;
    struct Row {
        bool on;
        bool cgStatus1, pgStatus6, pgState36;
        std::int32_t tiles8;
    };
    poke(0xEC4B, 0x0000000F);
    for (const Row& r : {Row{true, true, true, false, 4}, Row{false, false, false, true, 0}}) {
        SCOPED_TRACE(r.on);
        gfx(r.on);
        EXPECT_EQ(pm->IsClockGatingStatusSupported(1), r.cgStatus1);
        EXPECT_EQ(pm->IsPowerGatingStatusSupported(6), r.pgStatus6);
        EXPECT_EQ(pm->IsPowerGatingStateSupported(36), r.on);
        EXPECT_EQ(pm->GetPowerGatingState(36), r.pgState36);
        char text[8] = "keep";
        EXPECT_EQ(pm->GetPowerGatingPoweredOnTiles(8, text, sizeof text), r.tiles8);
        EXPECT_STREQ(text, "keep");
    }
    EXPECT_TRUE(pm->IsClockGatingStatusSupported(30));
    EXPECT_TRUE(pm->IsClockGatingStateSupported(30));
    EXPECT_FALSE(pm->IsClockGatingStateSupported(1));
    EXPECT_TRUE(pm->IsClockGatingControlSupported(24));
    EXPECT_EQ(pm->GetPowerGatingPoweredOnTiles(6, nullptr, 0), -1);
}

TEST_F(Tarsa2xPowerManagementTest, StatusStateAndPowerNumbers)
{
    CTarsa2xPowerManagementControl* pm = build();
    ASSERT_NE(pm, nullptr);
    poke(0xEC48, 0);
    poke(0xEC49, 3);
    poke(0xC09, 1u << 20);
    poke(0x1504F, 1u << 19);
    poke(0x168E4, 0x40000000);
    poke(0xEC43, 0x5);
    poke(0xEC19, 0x1);
    EXPECT_TRUE(pm->GetClockGatingStatus(1));
    EXPECT_TRUE(pm->GetClockGatingStatus(3));
    EXPECT_TRUE(pm->GetClockGatingStatus(4));
    EXPECT_TRUE(pm->GetClockGatingStatus(30));
    EXPECT_TRUE(pm->GetClockGatingStatus(31));
    EXPECT_FALSE(pm->GetClockGatingStatus(32));
    EXPECT_TRUE(pm->GetClockGatingStatus(22));
    EXPECT_FALSE(pm->GetClockGatingStatus(23));
    EXPECT_TRUE(pm->GetClockGatingState(30));
    EXPECT_TRUE(pm->GetPowerGatingStatus(6));
    EXPECT_TRUE(pm->GetPowerGatingStatus(8));
    EXPECT_FALSE(pm->GetPowerGatingStatus(9));
    EXPECT_TRUE(pm->GetPowerGatingStatus(33));
    EXPECT_TRUE(pm->GetPowerGatingState(33));
    // Power numbers: selector into 0x3280, bits 31..16 of 0x3281.
    poke(0x3281, 0x01F40000);
    std::uint32_t value = 0;
    EXPECT_TRUE(pm->QueryPowerNumber(3));
    EXPECT_FALSE(pm->QueryPowerNumber(4));
    ASSERT_TRUE(pm->GetPowerNumber(1, &value));
    EXPECT_EQ(reg(0x3280), 0xB4u);
    EXPECT_EQ(value, 500u);
    EXPECT_FALSE(pm->GetPowerNumber(4, &value));
}

TEST_F(Tarsa2xPowerManagementTest, ClockGatingSwitches)
{
    CTarsa2xPowerManagementControl* pm = build();
    ASSERT_NE(pm, nullptr);
    trace().enable();
    // MGCG: enabling before a value was saved logs and writes nothing; disabling writes all ones; a saved
    // value comes back on enabling.
    pm->SetClockGatingControl(1, true);
    EXPECT_EQ(trace().count(TraceFilter().space("gpu3").at(0xEC48 * 4ull).writes()), 0u);
    EXPECT_EQ(countLogged("no saved GFX MGCG value"), 1u);
    poke(0xEC1A, 1);
    poke(0xEC48, 0x1234);
    pm->SetClockGatingControl(1, false);
    EXPECT_EQ(reg(0xEC48), 0xFFFFFFFFu);
    poke(0xEC1A, 0);
    pm->SetClockGatingControl(1, true);
    EXPECT_EQ(reg(0xEC48), 0x1234u);
    // Clock gating 22: bits 30..24 set when disabling, written only when they change.
    trace().clear();
    pm->SetClockGatingControl(22, false);
    EXPECT_EQ(reg(0x127B), 0x7F000000u);
    EXPECT_EQ(reg(0x187B), 0x7F000000u);
    pm->SetClockGatingControl(22, false);
    EXPECT_EQ(trace().count(TraceFilter().space("gpu3").at(0x127B * 4ull).writes()), 1u);
    // Clock gating 17: bit 23 of 0xFEC cleared, enable or not.
    poke(0xFEC, 0x00800001);
    pm->SetClockGatingControl(17, true);
    EXPECT_EQ(reg(0xFEC), 1u);
    // Clock gating 23 writes nothing.
    trace().clear();
    pm->SetClockGatingControl(23, true);
    EXPECT_EQ(trace().count(TraceFilter().writes()), 0u);
}

TEST_F(Tarsa2xPowerManagementTest, Tarsa23ReadsItsPairsThroughMmioAndTarsa24HasNone)
{
    CTarsa2xPowerManagementControl* pm = build(kTarsa23Id);
    ASSERT_NE(pm, nullptr);
    EXPECT_NE(dynamic_cast<CTarsa23PowerManagementControl*>(pm), nullptr);
    EXPECT_EQ(countLogged("== Tarsa23 Power Management Control =="), 1u);
    poke(0x127A, 0x100);
    poke(0x187A, 0x100);
    EXPECT_TRUE(pm->GetClockGatingStatus(23));
    poke(0x187A, 0);
    EXPECT_FALSE(pm->GetClockGatingStatus(23));
    restart();
    EXPECT_EQ(build(kTarsa24Id), nullptr);
}

} // namespace
} // namespace hvx::test
