// Reading slices and PLLs of every clock IP version against the clock block model.
#include "ClockTestSupport.h"

namespace hvx::test {
namespace {

using ClockSliceTest = ClockSimTest;

TEST_F(ClockSliceTest, PllOutputHalvesOnlyUpToIp12_5AndUsesTheDividedReference)
{
    struct Row {
        std::uint32_t req, r;
        std::uint32_t halved, whole; // 11, 12, 12.5 | 13, 13.1
    };
    const Row rows[] = {{0x00001020, 0, 160000, 320000},
                        {0x00001020, 1, 80000, 160000},
                        {0x00001020, 2, 40000, 80000},
                        {0x80000020, 0, 325000, 325000}, // FbMult_frac one half, bit 12 clear
                        {0x00000010, 1, 80000, 80000}};
    for (const Row& row : rows) {
        everyVersion([&]<class P>() {
            ClockPllSpec spec = specFor<P>({8}, row.req);
            spec.refDivider = row.r;
            auto b = block<P>(spec);
            const bool halves = P::kTraits.halveBit12;
            std::uint32_t v = 0;
            ASSERT_TRUE(b.pll().GetClk(v));
            EXPECT_EQ(v, halves ? row.halved : row.whole) << P::kTraits.pll << " req 0x" << std::hex << row.req;
            EXPECT_EQ(v, b.model->vco()) << P::kTraits.pll;
            std::uint32_t out = 0;
            ASSERT_TRUE(b.slice(0).GetOutputClk(out));
            EXPECT_EQ(out, b.model->sliceOutput(0)) << P::kTraits.pll;
        });
    }
    EXPECT_TRUE(logHas("Clock11Pll::GetClk - reg_clk_pll_req.bits.FbMult_int  = 32"));
    EXPECT_TRUE(logHas("Clock13_1_Pll::GetClk -                           refclk = 5000"));

    ClockPllSpec spec = blockSpec(ClockIpVersion::V13_1, {8});
    spec.refDivider = 2;
    auto b = block<CLOCK_13_1::Clock13_1_Pll>(spec);
    std::uint32_t raw = 0, divided = 0, slice = 0;
    EXPECT_TRUE(b.pll().GetRefClk(raw, true));
    EXPECT_TRUE(b.pll().GetRefClk(divided, false));
    EXPECT_TRUE(b.slice(0).GetPLLRefClk(slice));
    EXPECT_EQ(raw, 10000u);
    EXPECT_EQ(divided, 2500u);
    EXPECT_EQ(slice, 2500u);
}

TEST_F(ClockSliceTest, OutputFollowsCodePostDividerAndMeasurementOfTheModel)
{
    everyVersion([&]<class P>() {
        ClockPllSpec spec = specFor<P>({8, 13, 64, 127});
        spec.slices[1].postDivider = 2;
        spec.slices[1].postDividerOff = false;
        auto b = block<P>(spec);
        for (std::size_t i = 0; i < 4; ++i) {
            std::uint32_t out = 0, effective = 0, measured = 0;
            ASSERT_TRUE(b.slice(i).GetOutputClk(out)) << P::kTraits.pll << i;
            EXPECT_EQ(out, b.model->sliceOutput(i)) << P::kTraits.pll << " slice " << i;
            EXPECT_TRUE(b.slice(i).GetEffectiveClk(effective));
            EXPECT_EQ(effective, out);
            b.slice(i).EnableClockCounter();
            ASSERT_TRUE(b.slice(i).GetMeasuredClk(measured));
            EXPECT_EQ(measured, b.model->sliceFrequency(i) / 100) << P::kTraits.pll << " slice " << i;
        }
        std::uint32_t code = 0;
        double divisor = 0;
        ASSERT_TRUE(b.slice(2).GetSCLKDivider(code, divisor));
        EXPECT_EQ(code, 64u);
        EXPECT_EQ(divisor, 16.0);
    });
}

TEST_F(ClockSliceTest, MeasuredClockKeepsSixtyFourBitsWhereCountTimesReferenceOverflows)
{
    everyVersion([&]<class P>() {
        ClockPllSpec spec = specFor<P>({8}, 0x00000014); // VCO 200000, slice 100000
        spec.window = 0x800000;
        auto b = block<P>(spec);
        b.slice(0).EnableClockCounter();
        const std::uint32_t count = m_mmio->read32(at(counterOf(0)));
        ASSERT_GT(std::uint64_t(count) * 10000, 0xFFFFFFFFull) << "the row must overflow 32 bits";
        std::uint32_t measured = 0;
        ASSERT_TRUE(b.slice(0).GetCounterClk(measured));
        EXPECT_EQ(measured, b.model->sliceFrequency(0) / 100) << P::kTraits.pll;
    });
    // No window: no measurement.
    ClockPllSpec spec = blockSpec(ClockIpVersion::V11, {8});
    spec.window = 0;
    auto b = block<Clock11Pll>(spec);
    std::uint32_t measured = 77;
    EXPECT_FALSE(b.slice(0).GetMeasuredClk(measured));
    EXPECT_EQ(measured, 0u);
}

TEST_F(ClockSliceTest, SetDFSDividerGivesUpAfterThePollLimitOnEitherSide)
{
    struct Row {
        bool before; // bit 16 stuck before the write, else the change never completes
        const char* text;
    };
    const Row rows[] = {
        {true, "SetDFSDivider() - timeout while polling DFS DIV status before setting "},
        {false, "SetDFSDivider() - timeout while polling  DFS DIV status after setting "},
    };
    for (const Row& row : rows) {
        auto eleven = block<Clock11Pll>(blockSpec(ClockIpVersion::V11, {8}));
        if (row.before)
            eleven.model->changeDoneStuck();
        else
            eleven.model->changeNeverCompletes();
        trace().enable();
        const std::uint64_t start = nowUs();
        EXPECT_FALSE(eleven.slice(0).SetDFSDivider(12));
        EXPECT_EQ(readsOf(sliceBase(0) + 9), row.before ? 1001u : 1002u);
        EXPECT_EQ(writesTo(sliceBase(0)), row.before ? 0u : 1u);
        EXPECT_EQ(nowUs() - start, row.before ? 0u : 200000u);
        EXPECT_TRUE(logHas(std::string("CClock11Control::") + row.text));

        auto later = block<CLOCK_13_1::Clock13_1_Pll>(blockSpec(ClockIpVersion::V13_1, {8}));
        if (row.before)
            later.model->changeDoneStuck();
        else
            later.model->changeNeverCompletes();
        trace().enable();
        EXPECT_FALSE(later.slice(0).SetDFSDivider(12));
        EXPECT_EQ(readsOf(sliceA(0) + 2), row.before ? 1001u : 1002u);
        EXPECT_EQ(writesTo(sliceA(0)), row.before ? 0u : 1u);
        EXPECT_TRUE(logHas(std::string("CClock13_1_Control::") + row.text));
    }
}

TEST_F(ClockSliceTest, BypassedSlicesReadTheirSourceThroughEachVersionsPath)
{
    // Slice bypass select 1 (the reference) with every divider code the version's field holds.
    everyVersion([&]<class P>() {
        const std::uint32_t codes = P::kTraits.wideSliceBypassDiv ? 16 : 4;
        for (std::uint32_t c = 0; c < codes; ++c) {
            ClockPllSpec spec = specFor<P>({8});
            spec.refDivider = 1;
            spec.slices[0].bypassSelect = P::kTraits.ip == hvx::clock::ClockIp::V12_5 ? 2 : 1;
            spec.slices[0].bypassDivider = c;
            auto b = block<P>(spec);
            std::uint32_t f = 0;
            ASSERT_TRUE(b.slice(0).GetClk(f)) << P::kTraits.slice << c;
            // IP 12 measures after the divider, in whole MHz.
            const std::uint32_t model = b.model->sliceFrequency(0);
            if (P::kTraits.ip == hvx::clock::ClockIp::V12) {
                EXPECT_NEAR(f, model, 100) << "divider " << c;
            } else {
                EXPECT_EQ(f, model) << P::kTraits.slice << " divider " << c;
            }
            EXPECT_EQ(b.slice(0).GetClockStatus() & 0x10, 0x10u);
        }
    });
    // The PLL's bypass source register (select in bits 24-26, divider in 22-23 or 19-22).
    struct Row {
        std::uint32_t select, divider;
    };
    const Row rows[] = {{1, 0}, {1, 1}, {3, 2}, {4, 3}, {2, 0}, {2, 5}};
    for (const Row& row : rows) {
        everyVersion([&]<class P>() {
            ClockPllSpec spec = specFor<P>({8});
            // 12.5 turns to the PLL's source only for a slice select without a frequency of its own.
            spec.slices[0].bypassSelect = P::kTraits.ip == hvx::clock::ClockIp::V12_5 ? 5 : 1;
            auto b = block<P>(spec, true);
            const std::uint32_t divider = P::kTraits.widePllBypassDiv ? row.divider << 19 : (row.divider & 3) << 22;
            m_mmio->write32(at(kPllBase + 11), (row.select << 24) | divider);
            std::uint32_t f = 0;
            const bool has = row.select != 2 || P::kTraits.pllSelect2;
            ASSERT_EQ(b.slice(0).GetClk(f), has) << P::kTraits.slice << row.select;
            if (!has)
                return;
            std::uint32_t want = b.model->sliceFrequency(0);
            if (P::kTraits.ip == hvx::clock::ClockIp::V12 && row.divider > 3)
                want = b.model->sliceFrequency(0) * row.divider; // IP 12 leaves codes above 3 alone
            EXPECT_EQ(f, want) << P::kTraits.slice << " select " << row.select << " divider " << row.divider;
        });
    }
}

TEST_F(ClockSliceTest, PllInBypassGivesTheReferenceUndividedOrDividedByVersion)
{
    everyVersion([&]<class P>() {
        ClockPllSpec spec = specFor<P>({8});
        spec.refDivider = 1;
        auto b = block<P>(spec);
        b.model->bypassPll();
        std::uint32_t f = 0;
        ASSERT_TRUE(b.slice(0).GetClk(f));
        EXPECT_EQ(f, P::kTraits.dividedRef ? 5000u : 10000u) << P::kTraits.slice;
        EXPECT_EQ(f, b.model->sliceFrequency(0));
        EXPECT_EQ(b.slice(0).GetClockStatus() & 0x10, 0x10u);
    });
}

TEST_F(ClockSliceTest, SlicesWithoutDfsRunFromTheirBypassSource)
{
    ClockPllSpec spec = blockSpec(ClockIpVersion::V12_5, {8});
    spec.slices[0] = ClockSliceSpec();
    spec.slices[0].hasDfs = false;
    spec.slices[0].regs[8] = sliceBase(0);
    spec.slices[0].regs[9] = sliceBase(0) + 1;
    spec.slices[0].present[8] = spec.slices[0].present[9] = true;
    spec.slices[0].bypassSelect = 3;
    spec.slices[0].bypassDivider = 2;
    spec.slices[0].postDivider = 1;
    spec.slices[0].postDividerOff = false;
    build();
    spec.version = ClockIpVersion::V12_5;
    auto model = attach(spec);
    Clock12_5_Pll pll(m_port.get(), 1,
                      Clock12_5_Pll::Registers{0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x108, 0x109,
                                               0x10A, 0x10B, 0x10C, 0x10D, 0x10E},
                      10000);
    CClock12_5_Control slice(m_port.get(), &pll, {sliceBase(0), counterOf(0)}, 0, "NODFS", false, false);
    pll.AddDFS(&slice);
    std::uint32_t f = 0, out = 0;
    ASSERT_TRUE(slice.GetClk(f));
    ASSERT_TRUE(slice.GetOutputClk(out));
    EXPECT_EQ(f, 20000u);
    EXPECT_EQ(out, f) << "no post divider without a DFS";
    EXPECT_EQ(out, model->sliceOutput(0));
    EXPECT_FALSE(slice.SetClkPLL(40000, false, true));
    EXPECT_TRUE(logHas("CClock1Control::SetClkPLL() - Non DFS clock setting not supported."));
    EXPECT_TRUE(slice.SetClk(60000, false, true, false));
    EXPECT_TRUE(logHas("CClock1Control::SetClk() - Non DFS clock setting by adjusting the bypass clock."));
    EXPECT_EQ(model->sliceOutput(0), 60000u);

    // 13.1 without a DFS and with an empty table: select 5 is 40000; a table gives selects 1-4.
    ClockPllSpec s131 = blockSpec(ClockIpVersion::V13_1, {8});
    s131.slices[0] = ClockSliceSpec();
    s131.slices[0].hasDfs = false;
    s131.slices[0].regs[8] = sliceC(0);
    s131.slices[0].regs[9] = sliceC(0) + 1;
    s131.slices[0].present[8] = s131.slices[0].present[9] = true;
    s131.slices[0].bypassSelect = 5;
    s131.slices[0].postDividerOff = true;
    build();
    auto m131 = attach(s131);
    CLOCK_13_1::Clock13_1_Pll p131(m_port.get(), 2,
                                   CLOCK_13_1::Clock13_1_Pll::Registers{0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106,
                                                                        0x107, 0x108, 0x109, 0x10A, 0x10B, 0x10C, 0x10D,
                                                                        0x10E},
                                   10000, false, false);
    CLOCK_13_1::CClock13_1_Control empty(m_port.get(), &p131, {sliceA(0), sliceBase(0), sliceC(0), counterOf(0)}, 0,
                                         "E", false, false, {});
    CLOCK_13_1::CClock13_1_Control table(m_port.get(), &p131, {sliceA(0), sliceBase(0), sliceC(0), counterOf(0)}, 1,
                                         "T", false, false, {11000, 22000, 33000, 44000});
    CLOCK_13_1::CClock13_1_Control shortTable(m_port.get(), &p131, {sliceA(0), sliceBase(0), sliceC(0), counterOf(0)},
                                              2, "S", false, false, {11000, 22000});
    ASSERT_TRUE(empty.GetClk(f));
    EXPECT_EQ(f, 40000u);
    EXPECT_EQ(f, m131->sliceFrequency(0));
    EXPECT_EQ(empty.GetClockStatus(), 0x10u);
    for (std::uint32_t sel = 1; sel <= 4; ++sel) {
        ASSERT_TRUE(table.GetBypassSourceClk(sel, f));
        EXPECT_EQ(f, 11000u * sel);
    }
    EXPECT_TRUE(logHas("CClock13_1_Control::CClock13_1_Control() - bypass frequency table of 2 entries refused"));
    ASSERT_TRUE(shortTable.GetBypassSourceClk(3, f));
    EXPECT_EQ(f, 40000u) << "a refused table reads as empty";
    EXPECT_FALSE(shortTable.GetBypassSourceClk(6, f));
}

TEST_F(ClockSliceTest, AdjustBypassClockFindsTheFirstExactSourceAndDivider)
{
    struct Row {
        std::uint32_t target;
        bool found;
        std::uint32_t select, divider;
    };
    const Row rows[] = {
        {40000, true, 2, 2}, {53333, true, 2, 1}, {7000, false, 0, 0}, {10000, true, 1, 0}, {5000, true, 1, 2}};
    for (const Row& row : rows) {
        auto b = block<Clock12_5_Pll>(blockSpec(ClockIpVersion::V12_5, {8}));
        trace().enable();
        EXPECT_EQ(b.slice(0).AdjustBypassClock(row.target), row.found) << row.target;
        if (!row.found) {
            EXPECT_EQ(writesTo(sliceBase(0) + 8), 0u);
            continue;
        }
        EXPECT_EQ(b.model->sliceBypassSelect(0), row.select) << row.target;
        EXPECT_EQ((m_mmio->read32(at(sliceBase(0) + 8)) >> 16) & 0xF, row.divider) << row.target;
        EXPECT_EQ(b.model->sliceFrequency(0), row.target);
    }
    EXPECT_TRUE(logHas("CClock12_5_Control::AdjustBypassClock - BYPASS_SEL = 0x2"));
    EXPECT_TRUE(logHas("CClock12_5_Control::AdjustBypassClock - BYPASS_DIV = 0x1"));
}

TEST_F(ClockSliceTest, ClockStatusFlagsFromTheSliceRegisters)
{
    struct Row {
        std::uint32_t code, bypass, r1, r2, r5, gate;
        bool stuck;
        std::uint32_t flags;
    };
    const Row rows[] = {
        {8, 0, 0, 0, 0, 0, false, 0x2},         // running, change done
        {8, 1, 0, 0, 0, 0, false, 0x12},        // slice bypass
        {0, 0, 0, 0, 0, 0, false, 0x8 | 0x2},   // code 0
        {8, 0, 0, 0, 0, 1, false, 0x100 | 0x2}, // gated
        {8, 0, 0, 0, 0, 0, true, 0x1},          // change not done
        {8, 0, 3, 1, 0, 0, false, 0x40 | 0x2},  // aux divider enabled (post divider off)
        {8, 0, 3, 1, 2, 0, false, 0x40 | 0x200 | 0x2},
    };
    for (const Row& row : rows) {
        everyVersion([&]<class P>() {
            if constexpr (P::kTraits.ip == hvx::clock::ClockIp::V13_1)
                return; // its gate and status registers move; covered below
            ClockPllSpec spec = specFor<P>({row.code});
            spec.slices[0].bypassSelect = row.bypass;
            auto b = block<P>(spec);
            if (row.stuck)
                b.model->changeDoneStuck();
            m_mmio->write32(at(sliceBase(0) + 1), row.r1);
            m_mmio->write32(at(sliceBase(0) + 2), row.r2);
            m_mmio->write32(at(sliceBase(0) + 5), row.r5);
            m_mmio->write32(at(sliceBase(0) + 7), row.gate << 4);
            EXPECT_EQ(b.slice(0).GetClockStatus(), row.flags) << P::kTraits.slice << " code " << row.code;
            EXPECT_EQ(b.slice(0).GetStatus(), row.flags);
        });
    }
    auto b = block<CLOCK_13_1::Clock13_1_Pll>(blockSpec(ClockIpVersion::V13_1, {8}));
    m_mmio->write32(at(sliceA(0) + 1), 1u << 8);
    EXPECT_EQ(b.slice(0).GetClockStatus(), 0x100u | 0x2u);
    EXPECT_TRUE(b.slice(0).UngateSlice());
    EXPECT_EQ(m_mmio->read32(at(sliceA(0) + 1)), 0u);
}

TEST_F(ClockSliceTest, IsPLLChangeNeededByVcoRangeSliceCountAndLimits)
{
    struct Row {
        std::size_t slices;
        std::uint32_t req;
        bool vcoCheck;
        std::uint32_t target;
        bool needed11;  // IP 11
        bool needed12;  // IP 12, 12.5, 13 (upper limit v / 2)
        bool needed131; // 13.1
    };
    const Row rows[] = {
        {1, 0x00000020, true, 100000, true, true, true},     // VCO 320000*? out of range: see below
        {1, 0x00000014, false, 100000, false, false, false}, // VCO 200000 / 2.0 exact
        {1, 0x00000014, false, 90000, true, true, true},     // no exact divider
        {1, 0x00000014, false, 0, false, false, false},      // target 0: no change
        {2, 0x00000014, false, 150000, false, true, false},  // above v / 2
        {2, 0x00000014, false, 1000, true, true, false},     // below v / 128
        {2, 0x00000014, false, 0, false, false, false},
        {2, 0x00000064, true, 100000, true, true, true}, // VCO 1000000: out of range
    };
    for (const Row& row : rows) {
        everyVersion([&]<class P>() {
            std::vector<std::uint32_t> codes(row.slices, 8);
            auto b = block<P>(specFor<P>(codes, row.req));
            if (row.vcoCheck)
                m_mmio->write32(at(kPllBase + 7), 3u << 16);
            std::uint32_t v = 0;
            b.pll().GetClk(v);
            const bool outOfRange = row.vcoCheck && (v < 200000 || v > 500000);
            bool needed = !outOfRange;
            ASSERT_TRUE(b.pll().IsPLLChangeNeeded(row.target, needed));
            bool want = P::kTraits.ip == hvx::clock::ClockIp::V11     ? row.needed11
                        : P::kTraits.ip == hvx::clock::ClockIp::V13_1 ? row.needed131
                                                                      : row.needed12;
            if (outOfRange)
                want = true;
            EXPECT_EQ(needed, want) << P::kTraits.pll << " target " << row.target << " VCO " << v;
        });
    }
    EXPECT_TRUE(logHas("Clock11Pll::IsPLLChangeNeeded: Yes. PLL frequencey is out of VCO range"));
    EXPECT_TRUE(logHas("Clock12Pll::IsPLLChangeNeeded: No. Single slice PLL, can get exact matching divider"));
}

TEST_F(ClockSliceTest, IsTargetOutOfRangeUsesTheVersionsUpperLimit)
{
    everyVersion([&]<class P>() {
        auto b = block<P>(specFor<P>({8}, 0x00000014)); // VCO 200000
        bool out = true;
        ASSERT_TRUE(b.slice(0).IsTargetOutOfRange(150000, out));
        EXPECT_EQ(out, P::kTraits.upperHalf) << P::kTraits.slice;
        ASSERT_TRUE(b.slice(0).IsTargetOutOfRange(1000, out));
        EXPECT_TRUE(out);
        ASSERT_TRUE(b.slice(0).IsTargetOutOfRange(0, out));
        EXPECT_FALSE(out);
        std::uint32_t f = 0;
        ASSERT_TRUE(b.slice(0).GetClockforDid(f, 16));
        EXPECT_EQ(f, 50000u);
        ASSERT_TRUE(b.slice(0).FindSCLKTarget(f, true, 3.1));
        EXPECT_EQ(f, 66666u); // 3.1 rounds to code 12 (3.0)
        EXPECT_FALSE(b.slice(0).FindSCLKTarget(f, true, 0.0));
    });
}

} // namespace
} // namespace hvx::test
