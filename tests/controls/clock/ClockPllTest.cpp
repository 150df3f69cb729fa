// Programming PLLs of every clock IP version against the clock block model: reprogramming for a slice,
// bypass around it, feedback and lock, power sequences and the SMN route.
#include "ClockTestSupport.h"

namespace hvx::test {
namespace {

using ClockPllTest = ClockSimTest;

// Index in the trace of the first access matching f at or after `from`; npos when none.
std::size_t indexOf(const std::vector<hvx::platform::sim::Access>& all, const TraceFilter& f, std::size_t from = 0)
{
    for (std::size_t i = from; i < all.size(); ++i)
        if (f.matches(all[i]))
            return i;
    return std::string::npos;
}

TEST_F(ClockPllTest, SetPLLDFSClkReprogramsThePllAndEverySliceInOrder)
{
    for (std::size_t count : {std::size_t(1), std::size_t(2)}) {
        everyVersion([&]<class P>() {
            std::vector<std::uint32_t> codes(count, 8);
            auto b = block<P>(specFor<P>(codes, 0x00000020)); // VCO 320000
            m_mmio->write32(at(kPllBase + 2), 0xABCD0000);
            std::uint32_t before1 = 0;
            if (count == 2)
                b.slice(1).GetOutputClk(before1);
            trace().enable();
            const std::uint64_t start = nowUs();
            ASSERT_TRUE(b.pll().SetPLLDFSClk(0, 100000)) << P::kTraits.pll << count;
            EXPECT_EQ(b.model->sliceOutput(0), 100000u) << P::kTraits.pll << count;
            std::uint32_t out = 0;
            ASSERT_TRUE(b.slice(0).GetOutputClk(out));
            EXPECT_EQ(out, b.model->sliceOutput(0));
            EXPECT_EQ(m_mmio->read32(at(kPllBase + 2)), 0xABCD1000u) << "lock value in the low half";
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(b.model->sliceBypassSelect(i), 0u) << P::kTraits.pll << " slice " << i << " left in bypass";
            if (count == 2) {
                // The other slice keeps (to the nearest divider) the frequency it had.
                std::uint32_t code = 0;
                double d = 0;
                ASSERT_TRUE(P::Slice::FindDivider(code, true, double(b.model->vco()) / before1));
                ASSERT_TRUE(P::Slice::DecodeDivider(code, d));
                EXPECT_EQ(b.model->sliceOutput(1), std::uint32_t(b.model->vco() / d)) << P::kTraits.pll;
                ASSERT_TRUE(b.slice(1).GetOutputClk(out));
                EXPECT_EQ(out, b.model->sliceOutput(1));
            }
            // Order: every slice into bypass, the feedback, the target slice, the others, the release.
            const auto all = trace().all();
            const bool v13_1 = P::kTraits.ip == hvx::clock::ClockIp::V13_1;
            auto bypassReg = [&](std::size_t i) { return sliceBase(i) + (v13_1 ? 7 : 8); };
            const std::size_t bypass0 = indexOf(all, TraceFilter().space("clk").at(at(bypassReg(0))).writes());
            const std::size_t feedback = indexOf(all, TraceFilter().space("clk").at(at(kPllBase + 1)).writes());
            const std::size_t code0 =
                indexOf(all, TraceFilter()
                                 .space("clk")
                                 .at(at(P::kTraits.ip == hvx::clock::ClockIp::V13_1 ? sliceA(0) : sliceBase(0)))
                                 .writes());
            ASSERT_NE(bypass0, std::string::npos) << P::kTraits.pll << count << trace().dump(TraceFilter().writes());
            EXPECT_EQ(all[bypass0].value & 7, 1u);
            EXPECT_LT(bypass0, feedback);
            EXPECT_LT(feedback, code0);
            if (count == 2) {
                const std::size_t code1 =
                    indexOf(all, TraceFilter()
                                     .space("clk")
                                     .at(at(P::kTraits.ip == hvx::clock::ClockIp::V13_1 ? sliceA(1) : sliceBase(1)))
                                     .writes());
                EXPECT_LT(code0, code1);
                // The last bypass write of each slice releases it.
                for (std::size_t i = 0; i < 2; ++i) {
                    auto last = trace().last(TraceFilter().space("clk").at(at(bypassReg(i))).writes());
                    ASSERT_TRUE(last.has_value());
                    EXPECT_EQ(last->value & 7, 0u);
                    EXPECT_GT(last->sequence, all[feedback].sequence);
                }
            }
            if (P::kTraits.ip == hvx::clock::ClockIp::V11 && count == 1) {
                EXPECT_EQ(nowUs() - start, 1200u) << "one lock poll and one divider change";
            }
        });
    }
}

TEST_F(ClockPllTest, EveryFailureAfterTheBypassReleasesTheSlices)
{
    struct Row {
        const char* what;
        std::size_t slices;
        std::uint32_t target;
        const char* text; // after the class name
    };
    const Row rows[] = {
        {"above the VCO limit", 2, 450000, "SetPLLDFSClk: Target frequency 4500cannot be achieved with 4GHz VCO"},
        {"below the minimum divisor", 1, 300000, "SetPLLDFSClk: Target frequency 3000cannot be achieved with 4GHz VCO"},
    };
    for (const Row& row : rows) {
        everyVersion([&]<class P>() {
            std::vector<std::uint32_t> codes(row.slices, 8);
            auto b = block<P>(specFor<P>(codes, 0x00000020));
            trace().enable();
            const bool ok = b.pll().SetPLLDFSClk(0, row.target);
            if (P::kTraits.ip == hvx::clock::ClockIp::V11 && row.slices == 1) {
                EXPECT_TRUE(ok) << "IP 11 reaches 300000 with divisor 1.5";
                return;
            }
            if (P::kTraits.ip == hvx::clock::ClockIp::V13_1 && row.slices == 1) {
                EXPECT_TRUE(ok) << "13.1 accepts divisor 1.5";
                return;
            }
            EXPECT_FALSE(ok) << P::kTraits.pll << " " << row.what;
            EXPECT_TRUE(logHas(std::string(P::kTraits.pll) + row.text)) << P::kTraits.pll << " " << row.what;
            for (std::size_t i = 0; i < row.slices; ++i)
                EXPECT_EQ(b.model->sliceBypassSelect(i), 0u) << P::kTraits.pll << " " << row.what;
            EXPECT_EQ(writesTo(kPllBase + 1), 0u) << "no feedback change";
        });
    }
    // 13.1: code 5 needs a VCO above 500000; the next code (4) reads as divisor 0.
    auto b = block<CLOCK_13_1::Clock13_1_Pll>(specFor<CLOCK_13_1::Clock13_1_Pll>({8}, 0x20));
    EXPECT_FALSE(b.pll().SetPLLDFSClk(0, 450000));
    EXPECT_TRUE(logHas("Clock13_1_Pll::SetPLLDFSClk: Target frequency 4500cannot be achieved with 4GHz VCO"));
    EXPECT_EQ(b.model->sliceBypassSelect(0), 0u);
}

TEST_F(ClockPllTest, FailedLockOrDividerMakesTheReprogrammingFail)
{
    everyVersion([&]<class P>() {
        auto b = block<P>(specFor<P>({8, 8}, 0x00000020));
        b.model->lockNeverComes();
        const std::uint64_t start = nowUs();
        EXPECT_FALSE(b.pll().SetPLLDFSClk(0, 100000));
        EXPECT_EQ(nowUs() - start, 1000u * 1000u) << "1000 polls of 1 ms";
        EXPECT_TRUE(logHas(std::string(P::kTraits.pll) + "ProgramFeedback() - PLL not locked, register 0x108"));
        EXPECT_EQ(b.model->sliceBypassSelect(0), 0u);
        EXPECT_EQ(b.model->sliceBypassSelect(1), 0u);
        EXPECT_EQ(m_mmio->read32(at(kPllBase + 4)) & 0x3FFF00, 0u) << "change hold restored";

        auto c = block<P>(specFor<P>({8, 8}, 0x00000020));
        c.model->changeNeverCompletes();
        EXPECT_FALSE(c.pll().SetPLLDFSClk(0, 100000)) << P::kTraits.pll << ": a failed divider change is reported";
        EXPECT_EQ(c.model->sliceBypassSelect(0), 0u);
        EXPECT_EQ(c.model->sliceBypassSelect(1), 0u);
    });
    auto b = block<Clock11Pll>(specFor<Clock11Pll>({8}));
    EXPECT_FALSE(b.pll().SetPLLDFSClk(9, 100000));
    EXPECT_TRUE(logHas("Clock11Pll::SetPLLDFSClk: ClockId 9not found"));
}

TEST_F(ClockPllTest, FeedbackUsesTheDividedReferenceAndRefusesOversizedMultipliers)
{
    everyVersion([&]<class P>() {
        ClockPllSpec spec = specFor<P>({8}, 0x00000020);
        spec.refDivider = 1; // 5000
        auto b = block<P>(spec);
        ASSERT_TRUE(b.pll().WriteFeedback(300000));
        EXPECT_EQ(m_mmio->read32(at(kPllBase + 1)), 60u);
        std::uint32_t v = 0;
        b.pll().GetClk(v);
        EXPECT_EQ(v, 300000u) << P::kTraits.pll << ": what is written reads back";
        trace().enable();
        EXPECT_FALSE(b.pll().WriteFeedback(5000 * 0x200));
        EXPECT_FALSE(b.pll().ProgramFeedback(0x200, 0, 0x1000));
        EXPECT_EQ(writesTo(kPllBase + 1), 0u);
        EXPECT_TRUE(
            logHas(std::string(P::kTraits.pll) + "ProgramFeedback() - feedback integer part 0x200 out of range"));
    });
}

TEST_F(ClockPllTest, SetClkTakesThePllOrTheDividerPathAndRefusesTargetZeroForThePll)
{
    everyVersion([&]<class P>() {
        auto b = block<P>(specFor<P>({8}, 0x00000020)); // VCO 320000, slice 160000
        // Exact divider: 320000 / 4 = 80000, no PLL change.
        trace().enable();
        ASSERT_TRUE(b.rig->setClk(0, 80000)) << P::kTraits.slice;
        EXPECT_EQ(writesTo(kPllBase + 1), 0u);
        EXPECT_EQ(b.model->sliceOutput(0), 80000u);
        // No exact divider: the PLL is reprogrammed.
        ASSERT_TRUE(b.rig->setClk(0, 123400)) << P::kTraits.slice;
        EXPECT_EQ(writesTo(kPllBase + 1), 1u);
        EXPECT_NEAR(double(b.model->sliceOutput(0)), 123400.0, 123400.0 * 0.01);
        // Target 0 writes code 0, nothing else.
        ASSERT_TRUE(b.rig->setClk(0, 0)) << P::kTraits.slice;
        EXPECT_EQ(b.model->sliceCode(0), 0u);
        EXPECT_FALSE(logHas("nan"));
        EXPECT_FALSE(b.slice(0).SetClkPLL(0, false, true));
        EXPECT_TRUE(logHas(std::string(P::kTraits.slice) + "SetClkPLL() - target frequency 0 refused"));
        // SetClkPLL: a 3 GHz VCO and a divisor of a multiple of 0.5.
        ASSERT_TRUE(b.slice(0).SetClkPLL(100000, false, true));
        EXPECT_EQ(b.model->vco(), 300000u);
        EXPECT_EQ(b.model->sliceOutput(0), 100000u);
    });
    EXPECT_TRUE(logHas("CClock1Control::SetClk() - PLL frequency.320000"));
    EXPECT_TRUE(logHas("CClock11Control::SetClk() - PLL frequency.320000"));
}

TEST_F(ClockPllTest, SetClkOfIp13_1ReprogramsWhenAllowedOrOutOfVcoRange)
{
    auto b = block<CLOCK_13_1::Clock13_1_Pll>(specFor<CLOCK_13_1::Clock13_1_Pll>({8, 8}, 0x20));
    trace().enable();
    ASSERT_TRUE(b.slice(0).SetClk(80000, false, true, true));
    EXPECT_EQ(writesTo(kPllBase + 1), 1u) << "allow VCO change always reprograms";
    EXPECT_TRUE(logHas("CClock1Control::SetClk() - allowVcoChange = 1"));
    trace().clear();
    ASSERT_TRUE(b.slice(1).SetClk(123400, false, true, false));
    EXPECT_EQ(writesTo(kPllBase + 1), 0u) << "several slices: only the divider";
    m_mmio->write32(at(kPllBase + 7), 3u << 16);
    m_mmio->write32(at(kPllBase + 1), 0x64); // VCO 1000000, out of range
    trace().clear();
    ASSERT_TRUE(b.slice(1).SetClk(100000, false, true, false));
    EXPECT_EQ(writesTo(kPllBase + 1), 1u);
    EXPECT_TRUE(logHas("CClock1Control::SetClk() - pllChangeNeeded = 1"));
}

TEST_F(ClockPllTest, PowerSequencesWaitForTheirHandshakesWithinTheBound)
{
    everyVersion([&]<class P>() {
        auto b = block<P>(specFor<P>({8, 8}));
        std::uint64_t start = nowUs();
        ASSERT_TRUE(b.pll().PowerDownPLL()) << P::kTraits.pll;
        EXPECT_FALSE(b.model->poweredUp());
        EXPECT_EQ(nowUs() - start, 1000000u);
        EXPECT_TRUE(logHas(std::string(P::kTraits.pll) + "PowerDownPLL : PLL Powered down"));
        ASSERT_TRUE(b.pll().PowerUpPLL());
        EXPECT_TRUE(b.model->poweredUp());
        EXPECT_TRUE(b.model->locked());
        // Powering up a running PLL: 12.5 and 13.1 leave it alone.
        trace().enable();
        start = nowUs();
        ASSERT_TRUE(b.pll().PowerUpPLL());
        const bool onlyWhenOff = P::kTraits.powerUp == hvx::clock::PowerUp::WhenOff ||
                                 P::kTraits.powerUp == hvx::clock::PowerUp::WhenOffMasks;
        EXPECT_EQ(writesTo(kPllBase + 12), onlyWhenOff ? 0u : 1u) << P::kTraits.pll;

        auto c = block<P>(specFor<P>({8, 8}));
        c.model->handshakeNeverClears();
        trace().enable();
        EXPECT_FALSE(c.pll().PowerDownPLL());
        EXPECT_EQ(readsOf(kPllBase + 13), 10001u) << "the set, then 10000 polls";
        EXPECT_TRUE(logHas(std::string(P::kTraits.pll) + "PowerDownPLL - timeout while polling register 0x10d"));
    });
    // The power-down handshake of IP 12 and later covers every slice (mask 2^n - 1).
    auto b = block<Clock12Pll>(specFor<Clock12Pll>({8, 8, 8}));
    trace().enable();
    b.pll().PowerDownPLL();
    EXPECT_EQ(trace().first(TraceFilter().space("clk").at(at(kPllBase + 13)).writes())->value, 7u);
}

TEST_F(ClockPllTest, SlicePowerRequestsSucceedOnAnyOfTheirTenPolls)
{
    for (unsigned reads : {0u, 9u, 10u}) {
        ClockPllSpec spec = specFor<CLOCK_13_1::Clock13_1_Pll>({8, 8, 8});
        spec.handshakeReads = reads;
        auto b = block<CLOCK_13_1::Clock13_1_Pll>(spec);
        const std::uint64_t start = nowUs();
        EXPECT_EQ(b.pll().RequestSlicePower(2), reads < 10) << reads;
        EXPECT_EQ(nowUs() - start, std::uint64_t(std::min(reads + 1, 10u)) * 1000);
        EXPECT_EQ(b.pll().RequestSlicePowerDown(1), reads < 10);
    }
    auto b = block<Clock13Pll>(specFor<Clock13Pll>({8}));
    trace().enable();
    EXPECT_TRUE(b.pll().RequestSlicePower(3));
    EXPECT_EQ(trace().first(TraceFilter().space("clk").at(at(kPllBase + 13)).writes())->value, 1u << 19);
}

TEST_F(ClockPllTest, Ip13_1OnTheSmnRouteReachesNothingThroughMmio)
{
    for (bool alt : {false, true}) {
        auto b = block<CLOCK_13_1::Clock13_1_Pll>(specFor<CLOCK_13_1::Clock13_1_Pll>({8, 8}, 0x20), false, !alt, alt);
        EXPECT_TRUE(b.slice(0).IsSmnAccess());
        trace().enable();
        ASSERT_TRUE(b.pll().SetPLLDFSClk(0, 100000));
        EXPECT_EQ(b.model->sliceOutput(0), 100000u);
        EXPECT_EQ(trace().count(TraceFilter().space("clk")), 0u);
        EXPECT_GT(trace().count(TraceFilter().space("clk-smn").at(std::uint64_t(kPllBase + 1) * 4).writes()), 0u);
        // A refused slice still takes the PLL's flags.
        CLOCK_13_1::CClock13_1_Control twin(m_port.get(), &b.pll(), {sliceA(0), sliceBase(0), sliceC(0), counterOf(0)},
                                            0, "TWIN", true, false, {});
        EXPECT_FALSE(twin.IsSmnAccess());
        EXPECT_FALSE(b.pll().AddDFS(&twin));
        EXPECT_TRUE(twin.IsSmnAccess());
        EXPECT_EQ(b.pll().GetDFSCount(), 2u);
    }
}

TEST_F(ClockPllTest, Ip14WithoutDfsBypassRequestsSlicePowerInstead)
{
    auto b = block<CLOCK_13_1::Clock13_1_Pll>(specFor<CLOCK_13_1::Clock13_1_Pll>({8, 8}));
    std::unique_ptr<CLOCK_13_1::CClock13_1_Control> fourteen = std::make_unique<CLOCK_14::CClock14_Control>(
        m_port.get(), &b.pll(), CLOCK_13_1::SliceRegisters{sliceA(3), sliceBase(3), sliceC(3), counterOf(3)}, 3, "C14",
        true, false, std::vector<std::uint32_t>{}, false);
    trace().enable();
    EXPECT_TRUE(fourteen->SetBypassMode(true));
    EXPECT_EQ(trace().first(TraceFilter().space("clk").at(at(kPllBase + 13)).writes())->value, 1u << 3);
    EXPECT_GE(readsOf(kPllBase + 13), 1u);
    EXPECT_EQ(trace().count(TraceFilter().space("clk").range(at(sliceBase(3)), at(sliceBase(3) + 9)).writes()), 0u);
    EXPECT_TRUE(fourteen->SetBypassMode(false));
    EXPECT_EQ(trace().last(TraceFilter().space("clk").at(at(kPllBase + 13)).writes())->value, 1u << 19);

    CLOCK_14::CClock14_Control withBypass(m_port.get(), &b.pll(), {sliceA(1), sliceBase(1), sliceC(1), counterOf(1)}, 1,
                                          "C14B", true, false, {}, true);
    EXPECT_TRUE(withBypass.SetBypassMode(true));
    EXPECT_EQ(b.model->sliceBypassSelect(1), 1u);
    EXPECT_TRUE(logHas("CClock14_Control::SetBypassMode() - 1"));
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// A CPU device reaches the block by byte address (ten registers 4 bytes apart) with access flag 1.
TEST_F(ClockPllTest, CpuDevicesUseByteAddressesWithAccessFlagOne)
{
    ClockPllSpec spec;
    spec.version = ClockIpVersion::V11;
    spec.scale = 1;
    spec.req = 0x20;
    for (unsigned i = 0; i < 15; ++i) {
        spec.regs[i] = 0x5000 + 4 * i;
        spec.present[i] = true;
    }
    ClockSliceSpec s;
    s.code = 12;
    for (unsigned r = 0; r < 10; ++r) {
        s.regs[r] = 0x6000 + 4 * r;
        s.present[r] = true;
    }
    s.counter = 0x6100;
    s.hasCounter = true;
    spec.slices.push_back(s);
    auto model = attach(spec, true);
    ClockCpuPort cpu(*m_smn);
    Clock11Pll::Registers regs{};
    for (unsigned i = 0; i < 14; ++i)
        regs[i] = 0x5000 + 4 * i;
    Clock11Pll pll(&cpu, 1, regs, 10000, true);
    EXPECT_NE(pll.GetAfll(), nullptr) << "made, with no graphics device behind it";
    CClock11Control slice(&cpu, &pll, {0x6000, 0x6100}, 0, "CPUCLK", false);
    pll.AddDFS(&slice);
    std::uint32_t f = 0;
    ASSERT_TRUE(slice.GetOutputClk(f));
    EXPECT_EQ(f, model->sliceOutput(0));
    ASSERT_TRUE(slice.SetClk(80000, false, true));
    EXPECT_EQ(model->sliceOutput(0), 80000u);
    ASSERT_FALSE(cpu.flags.empty());
    EXPECT_EQ(std::count(cpu.flags.begin(), cpu.flags.end(), 1), std::ptrdiff_t(cpu.flags.size()));
    EXPECT_FALSE(pll.IsAfllMode()) << "the AFLL of a CPU device has no registers to reach";
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

TEST_F(ClockPllTest, PllOffReadsOffAndPowersUpWhereTheVersionDoesSo)
{
    everyVersion([&]<class P>() {
        auto b = block<P>(specFor<P>({8}));
        b.model->powerOff();
        std::uint32_t status = 0;
        ASSERT_TRUE(b.pll().ReadStatus(status));
        EXPECT_EQ(status, 0x4u) << P::kTraits.pll << ": off";
        ASSERT_TRUE(b.pll().PowerUpPLL());
        EXPECT_TRUE(b.model->poweredUp()) << P::kTraits.pll;
        ASSERT_TRUE(b.pll().ReadStatus(status));
        EXPECT_EQ(status & 0x6, 0x2u);
    });
    // IP 13 powers its PLL up before a divider change when it finds it off.
    auto b = block<Clock13Pll>(specFor<Clock13Pll>({8}, 0x20));
    b.model->powerOff();
    ASSERT_TRUE(b.slice(0).SetClkDivider(true, 4.0));
    EXPECT_TRUE(b.model->poweredUp());
    EXPECT_EQ(b.model->sliceOutput(0), 80000u);
    // 12.5 reads a PLL that is neither locked nor powered down as neither on nor off.
    auto c = block<Clock12_5_Pll>(specFor<Clock12_5_Pll>({8}));
    c.model->lockNeverComes();
    m_mmio->write32(at(kPllBase + 3), 0x10);
    m_mmio->write32(at(kPllBase + 1), 0x20); // a feedback change drops the lock
    std::uint32_t status = 9;
    ASSERT_TRUE(c.pll().ReadStatus(status));
    EXPECT_EQ(status, 0u);
}

TEST_F(ClockPllTest, DescriptionFormBuildsBlocksOfEveryLayout)
{
    build();
    hvx::platform::sim::MachineBuilder b;
    hvx::platform::sim::SpaceOptions mm;
    mm.name = "gpu";
    RegisterSpace& gpu = b.space(mm);
    hvx::platform::sim::loadClockBlocks(R"([
      {"name": "S", "smn": 0, "version": "13.1", "registers": [256,257,258,259,260,261,262,263,264,265,266,267,268,269,270],
       "req": "0x20", "refDivider": 1,
       "slices": [{"a": "0x400", "b": "0x200", "counter": "0x2F0", "code": 12},
                  {"dfs": false, "c": "0x500", "bypassSelect": 2, "bypassTable": [11000, 22000, 33000, 44000]}]},
      {"name": "G", "space": "gpu", "version": "12", "registers": [256,257,258,259,260,261,null,263,264,265,266,267,268,269],
       "req": "0x28", "slices": [{"base": "0x200", "counter": "0x2F0", "code": 16}],
       "afll": {"registers": [384,385,386,387,388,389,390,391,392,393,394,395,396,397,398,399,400], "threshold": 7}}
    ])",
                                        b);
    auto machine = b.build();
    hvx::platform::Platform::install(machine);
    auto smnModel = ClockBlockModel::find(machine->smn(0), "S");
    auto gpuModel = ClockBlockModel::find(gpu, "G");
    ASSERT_NE(smnModel, nullptr);
    ASSERT_NE(gpuModel, nullptr);
    EXPECT_EQ(ClockBlockModel::find(gpu, "S"), nullptr);
    EXPECT_EQ(smnModel->vco(), 160000u);
    EXPECT_EQ(smnModel->sliceOutput(0), 160000u / 3);
    EXPECT_EQ(smnModel->sliceOutput(1), 22000u);
    EXPECT_EQ(gpuModel->vco(), 400000u);
    EXPECT_EQ(gpuModel->sliceOutput(0), 100000u);
    ASSERT_TRUE(gpuModel->spec().afll.has_value());
    EXPECT_EQ(gpuModel->spec().afll->regs[16], 400u);
    EXPECT_THROW(hvx::platform::sim::parseClockIpVersion("15"), std::runtime_error);
}

} // namespace
} // namespace hvx::test
