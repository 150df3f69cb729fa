// The south bridge's AB window: base discovery through the power-management bytes, one- and
// two-level index sequences, and a machine without the south bridge.
#include "ChipsetTestFixture.h"

#include "platform/sim/models/ChipsetModels.h"

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class SouthBridgeAB : public ChipsetTest {
protected:
    // A south bridge with its power-management bytes 0xE0-0xE3 behind 0xCD6/0xCD7 and the AB window.
    std::shared_ptr<Machine> machine(std::uint32_t id, std::uint8_t revision, std::uint32_t pmBase)
    {
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
        if (id)
            b.pci(0, 0, 0x14, 0).ids(id & 0xFFFF, id >> 16).classCode(0x0C0500, revision);
        auto& pm = b.space(SpaceOptions{"pm"});
        m_pmModel = std::make_unique<SouthBridgePm>(b.ioPorts(), pm);
        pm.reg(0xE0).value(pmBase);
        m_ab = &b.space(SpaceOptions{"ab"});
        const std::uint32_t base = (pmBase == 0 || pmBase == 0xFFFFFFFFu) ? 0xCD8 : pmBase;
        b.window(b.ioPorts(), *m_ab, WindowSpec{base, base + 4});
        return install(b);
    }
    RegisterSpace* m_ab = nullptr;
    std::unique_ptr<SouthBridgePm> m_pmModel;
};

TEST_F(SouthBridgeAB, BaseFromThePowerManagementBytes)
{
    struct Case {
        std::uint32_t id;
        std::uint8_t revision;
        std::uint32_t pm, base;
    };
    for (auto c : {Case{0x43851002, 0x40, 0x00000B00, 0xB00}, Case{0x43851002, 0x41, 0xFFFFFFFF, 0xCD8},
                   Case{0x780B1022, 0, 0x00000C00, 0xC00}, Case{0x43851002, 0x3A, 0x00000B00, 0}}) {
        auto m = machine(c.id, c.revision, c.pm);
        m->trace().enable();
        EXPECT_EQ(SB_ABRegBar::IOBase(), c.base) << std::hex << c.id;
        if (c.base == 0) {
            EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Io)), 0u);
        }
        resetAll();
        SetUp();
    }
}

TEST_F(SouthBridgeAB, IndexWordsOfEachSpace)
{
    auto m = machine(0x780B1022, 0, 0xB00);
    m->trace().enable();
    AXCFGregr16(0x12); // 16 bits at the data port itself, not at data + 2
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Io).at(0xB00).writes().value(0x80000012)), 1u);
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Io).range(0xB04, 0xB07).reads()), 1u);
    EXPECT_EQ(m->trace().first(TraceFilter().kind(AccessKind::Io).range(0xB04, 0xB07).reads())->address, 0xB04u);
    m->trace().disable();
    AXINDCregw32(0x21, 0x55);
    EXPECT_EQ(m_ab->peek(0x30), 0x21u);
    EXPECT_EQ(m_ab->peek(0x34), 0x55u);
    m_ab->reg(0xC00000C0).value(0x10); // root complex present
    RCINDPregw32(5, 0x20, 0x66);
    EXPECT_EQ(m_ab->peek(0x60000000u | (1u << 24) | 0x20), 0x66u);
    m_ab->reg(0xC00000C0).value(0x0F);
    m->trace().enable();
    EXPECT_EQ(RCINDCregr32(0x4), 0u);
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Io).writes().value(0x20000004)), 0u);
}

TEST_F(SouthBridgeAB, WithoutASouthBridgeNothingIsWrittenAndOneLineSaysSo)
{
    auto m = machine(0, 0, 0);
    m->trace().enable();
    AXCFGregw32(0x4, 1);
    ABCFGregw32(0x4, 1);
    EXPECT_EQ(AXCFGregr32(0x4), 0xFFFFFFFFu);
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Io).writes()), 0u);
    EXPECT_EQ(countLogged("SB_ABRegBar::IOBase() - No south bridge with an AB register window found"), 1u);
}

} // namespace
} // namespace hvx::test
