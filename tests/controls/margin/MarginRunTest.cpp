// Gen4 margining runs on the Lane Margining model: return codes, link checks, the lanes margined and the
// margins measured against the eye configured in the model.
#include "MarginRunFixture.h"

#include <cmath>

namespace hvx::test {
namespace {

using hvx::platform::sim::MarginFault;

LaneMarginingSpec eyes(std::vector<unsigned> right, std::vector<unsigned> left, unsigned n = 20, unsigned m = 50)
{
    LaneMarginingSpec spec;
    spec.receiver1.timingSteps = std::uint8_t(n);
    spec.receiver1.maxTimingOffset = std::uint8_t(m);
    for (unsigned lane = 0; lane < right.size(); ++lane)
        spec.receiver1.laneEyes[lane] = {right[lane], left[lane], 10, 10};
    return spec;
}

TEST_F(MarginRunTest, SerialRunMeasuresTheEyeOfEveryLane)
{
    build(RootPortSpec(), eyes({10, 7, 20, 0}, {8, 3, 20, 5}));
    Trace().enable();
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_margin->MarginLink(1, 0xF, nullptr, 0), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" Starting Margining NBIO: 0 Core: 0 Port: 1"), std::string::npos);
    EXPECT_EQ(m_margin->GetWaitTime(), 100);
    EXPECT_EQ(CPCIEGen4MarginCommand::s_marginCapOffset, 0x440);
    // The last passing step of each side is the eye edge; a lane that never fails gets N.
    const std::vector<std::pair<unsigned, unsigned>> expected = {{10, 8}, {7, 3}, {20, 20}, {0, 5}};
    for (std::uint8_t lane = 0; lane < 4; ++lane) {
        SCOPED_TRACE(int(lane));
        auto s = steps(lane);
        auto m = margins(lane);
        ASSERT_EQ(s.size(), 2u);
        ASSERT_EQ(m.size(), 2u);
        EXPECT_EQ(s[0].second, expected[lane].first);
        EXPECT_EQ(s[1].second, expected[lane].second);
        EXPECT_FLOAT_EQ(m[0].second, float(expected[lane].first) * 50.0f / 2000.0f);
        EXPECT_FLOAT_EQ(m[1].second, -float(expected[lane].second) * 50.0f / 2000.0f);
    }
    EXPECT_FLOAT_EQ(margins(0)[0].second, 0.25f); // 10 steps of N = 20, M = 50
    EXPECT_TRUE(std::filesystem::exists(reportPath()));
    // The run left the receivers in normal operation with the error limit it set.
    EXPECT_EQ(m_model->errorLimit(0), 5u);
    EXPECT_NE(Log().find(" Command 13 Success on lane 3"), std::string::npos);
}

TEST_F(MarginRunTest, ReceiverSixIsMarginedLikeReceiverOneWithItsOwnEye)
{
    LaneMarginingSpec spec = eyes({2, 2, 2, 2}, {2, 2, 2, 2});
    spec.receiver6.timingSteps = 10;
    spec.receiver6.maxTimingOffset = 40;
    spec.receiver6.eye = {6, 4, 10, 10};
    build(RootPortSpec(), spec);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_margin->MarginLink(6, 0x1, nullptr, 10), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_margin->GetWaitTime(), 10);
    ASSERT_EQ(steps(0).size(), 2u);
    EXPECT_EQ(steps(0)[0].second, 6u);
    EXPECT_EQ(steps(0)[1].second, 4u);
    EXPECT_FLOAT_EQ(margins(0)[0].second, 6.0f * 40.0f / 1000.0f);
    EXPECT_TRUE(steps(1).empty());
}

struct RefusalCase {
    const char* name;
    RootPortSpec port;
    std::uint8_t receiver;
    std::int32_t result;
    const char* message;
    bool touched; // margining registers written
};

TEST_F(MarginRunTest, RunsRefusedBeforeAnyLaneIsMargined)
{
    RootPortSpec gen3;
    gen3.speed = 3;
    RootPortSpec aspm;
    aspm.linkControl = 0x2;
    RootPortSpec d3;
    d3.pmcsr = 0x3;
    RootPortSpec recovery;
    recovery.ltssm = 0x0D;
    RootPortSpec none;
    none.margining = false;
    const std::vector<RefusalCase> cases = {
        {"receiver 2", RootPortSpec(), 2, -4, " Invalid Receiver specified 2", false},
        {"Gen3 link", gen3, 1, -6, "Not in Gen4/5.Try at Gen4/5 speed", true},
        {"ASPM on", aspm, 1, -6, "ASPM on or Power State is not 0x0. Try with ASPM disabled", true},
        {"D3", d3, 1, -6, "ASPM on or Power State is not 0x0. Try with ASPM disabled", true},
        {"not in L0", recovery, 1, -6, "Link is not stable in L0.  Correct this and check again.NumTimes 0", true},
        {"no capability", none, 1, -5, " Lane Margining capability not found on port B0 D1 F1", false},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
        CPCIEGen4MarginCommand::s_marginCapOffset = 0x100; // a previous port's offset must not be used
        build(c.port, eyes({5, 5, 5, 5}, {5, 5, 5, 5}));
        Trace().enable();
        testing::internal::CaptureStdout();
        EXPECT_EQ(m_margin->MarginLink(c.receiver, 0xF, nullptr, 0), c.result);
        testing::internal::GetCapturedStdout();
        EXPECT_NE(Log().find(c.message), std::string::npos) << c.message;
        EXPECT_EQ(marginWrites() > 0, c.touched);
        const auto l1pm = Trace().count(hvx::platform::sim::TraceFilter()
                                            .kind(hvx::platform::sim::AccessKind::Config)
                                            .range(At(0, 1, 1, 0x100), At(0, 1, 1, 0x13F))
                                            .writes());
        EXPECT_EQ(l1pm, 0u);
        EXPECT_TRUE(steps(0).empty());
        EXPECT_FALSE(std::filesystem::exists(reportPath()));
    }
}

TEST_F(MarginRunTest, LinkChecksStopEarlyOnThreeL0PollsAndFailOnAnUnstableLink)
{
    build(RootPortSpec(), eyes({5}, {5}));
    m_margin->CreateAllCommands();
    LinkDetails details;
    const std::uint64_t start = m_machine->virtualClock().now();
    EXPECT_EQ(m_margin->CheckLinkStatus(details, 100), 0);
    EXPECT_EQ(m_machine->virtualClock().now() - start, 30000000u); // three polls 10 ms apart
    setLtssm(0x11);
    EXPECT_EQ(m_margin->CheckLinkStatus(details, 100), -8);
    EXPECT_EQ(m_machine->virtualClock().now() - start, 130000000u); // and then ten
    setLtssm(0x10);
    setPmcsr(0x0003);
    EXPECT_EQ(m_margin->CheckLinkStatus(details, 100), -9);
    EXPECT_EQ(m_margin->CheckASPMAndPowerState(details), -9);
    setPmcsr(0);
    setLinkControl(0x0001);
    EXPECT_EQ(m_margin->CheckLinkStatus(details, 100), -9);
    setLinkControl(0);
    EXPECT_EQ(m_margin->CheckASPMAndPowerState(details), 0);
    port().set16(0x6A, 0x2043); // Gen3 x4
    EXPECT_EQ(m_margin->CheckLinkStatus(details, 100), -7);
    EXPECT_EQ(m_margin->GetLinkBitRate(), 8.0e9);
    port().set16(0x6A, 0x2041);
    EXPECT_EQ(m_margin->GetLinkBitRate(), 2.5e9);
    port().set16(0x6A, 0x2045);
    EXPECT_EQ(m_margin->GetLinkBitRate(), 32.0e9);
}

TEST_F(MarginRunTest, SpeedDowngradeStopsTheRunWithoutNormalSettingsOrReport)
{
    LaneMarginingSpec spec = eyes({8, 8, 8, 8}, {8, 8, 8, 8});
    spec.dropSpeedAtStep = 3;
    spec.dropSpeedLane = 2;
    build(RootPortSpec(), spec);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_margin->MarginLink(1, 0xF, nullptr, 0), -7);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" Speed downgrade happened while margining lane: 2 Exiting margining "), std::string::npos);
    EXPECT_EQ(steps(1).size(), 2u);
    ASSERT_EQ(steps(2).size(), 1u); // the right side only, with a zero left margin
    ASSERT_EQ(margins(2).size(), 2u);
    EXPECT_EQ(margins(2)[1].second, 0.0f);
    EXPECT_TRUE(steps(3).empty());
    EXPECT_FALSE(std::filesystem::exists(reportPath()));
}

TEST_F(MarginRunTest, StepEdgeCases)
{
    // N = 0: nothing to step, zero margins, the lane still counts as done.
    LaneMarginingSpec spec = eyes({0, 0}, {0, 0}, 0, 50);
    build(RootPortSpec(), spec);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_margin->MarginLink(1, 0x1, nullptr, 0), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(steps(0).size(), 2u);
    EXPECT_EQ(steps(0)[0].second, 0u);
    EXPECT_EQ(steps(0)[1].second, 1u);
    EXPECT_EQ(margins(0)[0].second, 0.0f);
    EXPECT_EQ(margins(0)[1].second, 0.0f);
}

TEST_F(MarginRunTest, NakedStepsAndMissingTimingCapability)
{
    LaneMarginingSpec spec = eyes({12, 12}, {12, 12});
    spec.receiver1.nakTimingSteps = {5};
    spec.receiver1.laneCapabilities[1] = 0x01; // lane 1: no independent left/right timing
    build(RootPortSpec(), spec);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_margin->MarginLink(1, 0x3, nullptr, 0), -1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(steps(0).size(), 2u);
    EXPECT_EQ(steps(0)[0].second, 4u); // the receiver refused step 5
    EXPECT_EQ(steps(0)[1].second, 4u);
    EXPECT_TRUE(steps(1).empty());
    EXPECT_NE(Log().find(" MarginUI: UI margining capability not supported, Lane: 1"), std::string::npos);
}

TEST_F(MarginRunTest, ParallelRunStepsAllLanesWithTheLastLanesStepCount)
{
    LaneMarginingSpec spec = eyes({3, 15, 6, 9}, {2, 15, 6, 4});
    spec.receiver1.laneEyes[3] = {9, 4, 10, 10};
    build(RootPortSpec(), spec);
    // Lane 3 reports 10 steps and the others 20: every lane is stepped at most 10 times.
    m_margin->CreateAllCommands();
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_margin->MarginLinkParallel(1, 0xF, "parallel", 0, 63), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_model->errorLimit(0), 63u);
    const std::vector<std::pair<unsigned, unsigned>> expected = {{3, 2}, {15, 15}, {6, 6}, {9, 4}};
    for (std::uint8_t lane = 0; lane < 4; ++lane) {
        SCOPED_TRACE(int(lane));
        ASSERT_EQ(steps(lane).size(), 2u);
        EXPECT_EQ(steps(lane)[0].second, expected[lane].first);
        EXPECT_EQ(steps(lane)[1].second, expected[lane].second);
    }
    EXPECT_TRUE(std::filesystem::exists(reportPath("parallel")));
}

TEST_F(MarginRunTest, ErrorLimitAboveSixtyThreeFallsBackToFive)
{
    build(RootPortSpec(), eyes({4}, {4}));
    m_margin->CreateAllCommands();
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_margin->ErrorCountLimitLanes(1, {0, 1}, 64), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error Count Limit must be less than 63. Reset to deafult 5."), std::string::npos);
    EXPECT_EQ(m_model->errorLimit(1), 5u);
}

TEST_F(MarginRunTest, SilentOrConfusedReceiversFailTheParameterQuery)
{
    for (MarginFault fault : {MarginFault::SilentReceiver, MarginFault::WrongType, MarginFault::WrongReceiver}) {
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
        build(RootPortSpec(), eyes({4}, {4}));
        m_model->setFault(fault);
        testing::internal::CaptureStdout();
        EXPECT_EQ(m_margin->MarginLink(1, 0x1, nullptr, 0), -5);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(" PCIE Margin: Querying capabilities failed! "), std::string::npos);
        EXPECT_NE(Log().find(" Command 3 failed on lane 0"), std::string::npos);
    }
}

TEST_F(MarginRunTest, LaneMaskSelectsByLaneModulo32)
{
    build(RootPortSpec(), eyes({4}, {4}));
    struct Margin : TestGen4PortMargin {
        using TestGen4PortMargin::TestGen4PortMargin;
        Lanes select(std::uint32_t mask) { return SelectLanes(mask); }
    } margin(m_port.get());
    margin.InitActiveLanes(40);
    EXPECT_EQ(margin.select(0xF), (CPcieGen4PortMargin::Lanes{0, 1, 2, 3, 32, 33, 34, 35}));
    EXPECT_EQ(margin.select(0x2), (CPcieGen4PortMargin::Lanes{1, 33}));
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

TEST_F(MarginRunTest, RetrainWaitIsBounded)
{
    build(RootPortSpec(), LaneMarginingSpec());
    // Nothing clears Retrain Link on this port: the wait gives up after 1000 polls of 1 ms.
    const std::uint64_t start = m_machine->virtualClock().now();
    const std::uint16_t last = m_port->SetTargetLinkSpeedAndRetrain(3);
    EXPECT_EQ(last & 0x20, 0x20);
    EXPECT_EQ(m_machine->virtualClock().now() - start, 1000u * 1000000u);
    EXPECT_EQ(port().raw16(0x88) & 0xF, 3);
    EXPECT_NE(Log().find("CPCIERCPort::SetTargetLinkSpeedAndRetrain Retrain Link still set after 1000 ms"),
              std::string::npos);
    // A port that clears the bit ends the wait at the first poll.
    port().hook(0x68, [](std::uint64_t, unsigned) -> std::uint64_t { return 0; }, nullptr);
    const std::uint64_t again = m_machine->virtualClock().now();
    EXPECT_EQ(m_port->SetTargetLinkSpeedAndRetrain(4), 0);
    EXPECT_EQ(m_machine->virtualClock().now() - again, 1000000u);
}

TEST_F(MarginRunTest, LoopingCapabilityListEndsAsNotFound)
{
    RootPortSpec spec;
    spec.margining = false;
    build(spec);
    port().set32(0x100, 0x1001001E); // next pointer back to itself
    Trace().enable();
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_margin->MarginLink(1, 0xF, nullptr, 0), -5);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(marginWrites(), 0u);
}

} // namespace
} // namespace hvx::test
