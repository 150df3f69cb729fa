// The shared PHY eye-scan machinery on the simulated PHY lane model: register halves, phase tables and
// steps, level and phase searches, the C20 counter set-up, and dead or sample-less PHYs.
#include "controls/PhyEyeScan.h"

#include "ControlsTestSupport.h"
#include "platform/Platform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/PhyLaneModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace hvx::test;
using hvx::platform::sim::MachineBuilder;
using hvx::platform::sim::PhyLaneModel;
using hvx::platform::sim::PhyLaneSpec;
using hvx::platform::sim::RegisterSpace;

namespace {

class SpacePort : public IPhySmnPort {
public:
    explicit SpacePort(RegisterSpace& space) : m_space(space) {}
    std::uint32_t SmnReadDword(std::uint32_t index) override { return m_space.read32(std::uint64_t(index) * 4); }
    void SmnWriteDword(std::uint32_t index, std::uint32_t value) override
    {
        m_space.write32(std::uint64_t(index) * 4, value);
    }

private:
    RegisterSpace& m_space;
};

constexpr std::uint32_t kBase = 0x11E00000;

class PhyEyeScanTest : public ControlLogTest {
protected:
    void build(PhyLaneSpec spec = {})
    {
        spec.base = kBase;
        spec.lane = 1;
        RegisterSpace& smn = m_builder.smn(0);
        m_model = std::make_unique<PhyLaneModel>(smn, spec);
        m_machine = m_builder.build();
        hvx::platform::Platform::install(m_machine);
        m_port = std::make_unique<SpacePort>(smn);
        m_scan = std::make_unique<CPhyEyeScan>(*m_port);
        m_scan->m_phaseCodeReg = m_scan->m_stepCodeReg = spec.phaseCodeReg;
        m_scan->m_phaseStrobeReg = m_scan->m_stepStrobeReg = 0x1096;
    }
    void TearDown() override
    {
        m_scan.reset();
        hvx::platform::Platform::install(nullptr);
        ControlLogTest::TearDown();
    }
    std::uint32_t phaseCode() { return m_scan->LaneRead(CPhyEyeScan::Kind::E16, m_lane, 0x10C4) & 0xFF; }

    MachineBuilder m_builder;
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
    std::unique_ptr<PhyLaneModel> m_model;
    std::unique_ptr<SpacePort> m_port;
    std::unique_ptr<CPhyEyeScan> m_scan;
    CPhyEyeScan::Lane m_lane{kBase, 1};
};

TEST(PhyEyeScanTables, CodesMapsAndLookups)
{
    const PhyPhaseTables& t = CPhyEyeScan::Tables();
    const std::int32_t firsts[10] = {78, 48, 46, 16, 14, 144, 142, 112, 110, 80};
    for (int g = 0; g < 10; ++g)
        EXPECT_EQ(t.codes[g * 8], firsts[g]) << g;
    EXPECT_EQ(t.codes[39], 0);
    EXPECT_EQ(t.codes[47], 158);
    EXPECT_EQ(t.phaseToColumn[0], 0);
    EXPECT_EQ(t.phaseToColumn[7], 7);
    EXPECT_EQ(t.phaseToColumn[8], 7);
    EXPECT_EQ(t.phaseToColumn[78], 69);
    EXPECT_EQ(t.phaseToColumn[79], 0);
    EXPECT_EQ(t.columnToPhase[6], 6);
    EXPECT_EQ(t.columnToPhase[7], 8);
    EXPECT_EQ(t.columnToPhase[69], 78);
    const std::pair<int, int> lookups[] = {{6, 36}, {46, 16}, {112, 56}, {7, 0}, {160, 0}};
    for (auto [code, index] : lookups)
        EXPECT_EQ(CPhyEyeScan::LookupStartCode(code), index) << code;
}

TEST_F(PhyEyeScanTest, RegisterHalvesKeepTheirNeighbours)
{
    build();
    m_scan->E16RegWrite(kBase, 0x10, 4, 0x11112222);
    m_scan->E16RegWrite(kBase, 0x11, 2, 0xABCD);  // register 0x11 is the high half of the same word
    EXPECT_EQ(m_scan->E16RegRead(kBase, 0x10, 4), 0xABCD2222u);
    m_scan->E16RegUpdate(kBase, 0x10, 2, 0xFF00, 0x0033);
    EXPECT_EQ(m_scan->E16RegRead(kBase, 0x10, 4), 0xABCD2233u);
    m_scan->E16RegUpdate(kBase, 0x11, 2, 0x00FF, 0x1100);
    EXPECT_EQ(m_scan->E16RegRead(kBase, 0x11, 2), 0x11CDu);
    m_scan->C20RegWrite(kBase, 0x4001, 2, 0x5555);
    EXPECT_EQ(m_scan->C20RegRead(kBase, 0x4000, 4) >> 16, 0x5555u);
}

TEST_F(PhyEyeScanTest, PhaseStepCountsDirectionsAndWraps)
{
    build();
    const std::int32_t* codes = CPhyEyeScan::Tables().codes;
    struct Case {
        std::int32_t start, count, direction, expected;
    };
    const Case cases[] = {{10, -1, 1, 10}, {10, -3, 1, (10 + 77) % 80}, {10, 3, 0, 13}, {79, 1, 1, 0}, {0, 1, -1, 79}};
    for (const Case& c : cases) {
        m_scan->m_stepStartIndex = c.start;
        m_scan->m_stepCount = c.count;
        m_scan->m_stepDirection = c.direction;
        m_scan->LaneWrite(CPhyEyeScan::Kind::E16, m_lane, 0x10C4, 0xAB00);
        EXPECT_EQ(m_scan->PhaseStep(CPhyEyeScan::Kind::E16, m_lane, codes, 80), c.expected) << c.count;
        const std::uint32_t written = m_scan->LaneRead(CPhyEyeScan::Kind::E16, m_lane, 0x10C4);
        EXPECT_EQ(written >> 8, 0xABu);  // the upper byte is kept
        if (c.count != -1) {
            EXPECT_EQ(static_cast<std::int32_t>(written & 0xFF), codes[c.expected]);
        }
    }
    // A column step right of 1 from position 69 lands on position 0 and phase 0: 78 -> 79 -> 0.
    std::int32_t position = 69;
    EXPECT_EQ(m_scan->ColumnStep(CPhyEyeScan::Kind::E16, m_lane, position, 78, 1, true), 0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(m_scan->ColumnStep(CPhyEyeScan::Kind::E16, m_lane, position, 0, 1, false), 78);
    EXPECT_EQ(position, 69);
}

TEST_F(PhyEyeScanTest, LevelSearchConvergesAndSaturates)
{
    PhyLaneSpec spec;
    spec.heightCodes = 300;  // the upper signal level lies above the highest code
    build(spec);
    // At the eye's centre phase half the samples lie above the middle level.
    m_scan->LaneWrite(CPhyEyeScan::Kind::E16, m_lane, 0x10C4, CPhyEyeScan::Tables().codes[36]);
    const std::int32_t level = m_scan->LevelSearch(CPhyEyeScan::Kind::E16, m_lane);
    EXPECT_NEAR(level, 128, 2);
    EXPECT_EQ(m_model->measurements(), 11u);
    // A ratio always above the target: 192, 224, ... 255, and the fine rounds stay at 255.
    m_scan->m_targetRatio = 0.0;
    m_scan->m_levelStartCode = 128;
    EXPECT_EQ(m_scan->LevelSearch(CPhyEyeScan::Kind::E16, m_lane), 127 + 128);
    m_scan->m_levelFineSteps = 0;
    m_scan->m_levelCoarseSteps = 2;
    EXPECT_EQ(m_scan->LevelSearch(CPhyEyeScan::Kind::E16, m_lane), 128 + 64 + 32);
}

TEST_F(PhyEyeScanTest, PhaseSearchStaysInsideTheTable)
{
    PhyLaneSpec spec;
    spec.centrePhase = 10;
    build(spec);
    // Level 200 sits in the eye's upper signal band: the count falls as the phase nears the centre.
    m_scan->LaneWrite(CPhyEyeScan::Kind::E16, m_lane, 0x10BB, 200);
    m_scan->m_phaseStartIndex = 76;
    m_scan->m_targetRatio = 0.0;  // every deviation positive: the index climbs past 79
    const std::int32_t best = m_scan->PhaseSearch(CPhyEyeScan::Kind::E16, m_lane, CPhyEyeScan::Tables().codes);
    EXPECT_GE(best, 0);
    EXPECT_LT(best, 80);
    EXPECT_EQ(phaseCode(), static_cast<std::uint32_t>(CPhyEyeScan::Tables().codes[best]));
}

TEST_F(PhyEyeScanTest, DeadAndSamplelessPhys)
{
    build();
    m_model->noSamples();
    CPhyEyeScan::Measurement m;
    ASSERT_TRUE(m_scan->Measure(CPhyEyeScan::Kind::E16, m_lane, true, m));
    EXPECT_EQ(m.samples, 0u);
    EXPECT_EQ(m.Ratio(), 0.0);
    m_model->noSamples(false);
    m_model->doneNeverSet();
    const std::uint64_t before = hvx::platform::Platform::current().clock().monotonicNanoseconds();
    EXPECT_EQ(m_scan->LevelSearch(CPhyEyeScan::Kind::E16, m_lane), 128);
    EXPECT_TRUE(m_scan->TimedOut());
    const std::uint64_t waited = hvx::platform::Platform::current().clock().monotonicNanoseconds() - before;
    EXPECT_GE(waited, CPhyEyeScan::kWaitNs);
    EXPECT_LT(waited, 2 * CPhyEyeScan::kWaitNs);  // one wait, then the search ends
    EXPECT_TRUE(logHas("CPhyEyeScan::Measure - lane 1 of PHY 0x11e00000: eye-scan measurement did not finish"));
    std::vector<std::int32_t> codes{10, 20};
    double counts[2] = {}, samples[2] = {};
    EXPECT_FALSE(m_scan->C20LevelSweep(m_lane, codes, counts, samples));
}

TEST_F(PhyEyeScanTest, C20CounterSetUpValues)
{
    build();
    for (std::uint32_t reg : {0x43C8u, 0x43CCu, 0x43D0u, 0x43D4u, 0x4400u, 0x4404u, 0x4414u})
        m_scan->LaneWrite(CPhyEyeScan::Kind::C20, m_lane, reg, 0xFFFF);
    m_scan->C20ErrorCounterSetup(m_lane);
    auto reg = [&](std::uint32_t r) { return m_scan->LaneRead(CPhyEyeScan::Kind::C20, m_lane, r); };
    EXPECT_EQ(reg(0x43C8), 0x3FFFu);
    EXPECT_EQ(reg(0x43CC), 0xF000u);
    EXPECT_EQ(reg(0x43D0), 0xFFFFu & ~0x83DEu);
    EXPECT_EQ(reg(0x43D4), 0x2408u);
    EXPECT_EQ(reg(0x4400), 0xFF88u);
    EXPECT_EQ(reg(0x4404), 0x8000u);
    EXPECT_EQ(reg(0x4414), 0xFFF8u);
}

} // namespace

namespace {

TEST_F(PhyEyeScanTest, E16CollectionRecordsCutsAndSideFiles)
{
    PhyLaneSpec spec;
    spec.centrePhase = 76;  // where the alignment leaves this model's lane
    spec.doneNs = 10000;
    build(spec);
    CToolLog::Instance().SetLevel(1);
    std::vector<std::int32_t> buffer(3 * CPhyEyeScan::kE16RecordWords, -7);
    std::vector<CPhyEyeScan::CollectLane> none;
    EXPECT_EQ(m_scan->E16Collect(none, buffer.data(), buffer.size(), {}), 0);
    EXPECT_EQ(buffer[0], -7);

    TempDir dir;
    CPhyEyeScan::CollectOptions options;
    options.dumpFiles = true;
    options.filePrefix = dir.path() + "/run_";
    options.fileSuffix = "_a";
    int rxeqCalls = 0;
    options.rxeqRead = [&](const CPhyEyeScan::Lane&, const std::string& file, std::int32_t* words) {
        ++rxeqCalls;
        if (words)
            words[0] = 42;
        else
            EXPECT_EQ(file, dir.path() + "/run_LN1_a");
    };
    // Lane 0 valid, lane 1 not valid, then "LAST" and a lane behind it that is never looked at.
    std::vector<CPhyEyeScan::CollectLane> lanes = {
        {m_lane, true, "LN1"}, {m_lane, false, "LN1B"}, {m_lane, true, "LAST"}, {m_lane, true, "BEHIND"}};
    ASSERT_EQ(m_scan->E16Collect(lanes, buffer.data(), buffer.size(), options), 1);
    EXPECT_EQ(lanes.size(), 2u);
    const std::int32_t* rec0 = buffer.data();
    const std::int32_t* rec1 = rec0 + CPhyEyeScan::kE16RecordWords;
    EXPECT_EQ((std::vector<std::int32_t>{rec0[0], rec0[1], rec0[2]}), (std::vector<std::int32_t>{256, 71, 1}));
    EXPECT_EQ((std::vector<std::int32_t>{rec1[0], rec1[1], rec1[2]}), (std::vector<std::int32_t>{256, 71, 0}));
    EXPECT_EQ(rec1[3], -7);  // nothing but the header for a lane that is not valid
    EXPECT_EQ(rec0[3 + 2 * CPhyEyeScan::kE16SetWords], 42);
    EXPECT_EQ(rxeqCalls, 2);
    EXPECT_EQ(buffer[2 * CPhyEyeScan::kE16RecordWords], -7);  // no header behind "LAST"
    // The sets accumulate downwards: high at level 0, falling to 0 above the upper signal level.
    const std::int32_t* dfe0 = rec0 + 3;
    EXPECT_EQ(dfe0[35], 2 * 30000);
    EXPECT_EQ(dfe0[255 * 71 + 35], 0);
    // The eye opens in the middle column: the middle level shows no samples between neighbouring rows.
    EXPECT_EQ(dfe0[120 * 71 + 35], dfe0[136 * 71 + 35]);
    EXPECT_GT(dfe0[120 * 71 + 0], dfe0[136 * 71 + 0]);  // at the edge the levels cross
    const std::string side = readFile(dir.file("run_LN1_a.DFE0"));
    EXPECT_EQ(std::count(side.begin(), side.end(), '\n'), 18176);
    EXPECT_EQ(side.substr(0, side.find('\n')), "0xea60");

    // Side files that cannot be opened leave one Error line each; the records are unchanged.
    options.filePrefix = dir.path() + "/missing/dir/";
    m_model->doneNeverSet();
    std::vector<CPhyEyeScan::CollectLane> dead = {{m_lane, true, "LN1"}};
    EXPECT_EQ(m_scan->E16Collect(dead, buffer.data(), buffer.size(), options), 0);
    EXPECT_EQ(buffer[2], 0);
    EXPECT_TRUE(logHas("CPhyEyeScan::E16Collect - lane LN1: eye-scan measurement timed out, lane not recorded"));
}

TEST_F(PhyEyeScanTest, E16CollectionSideFileErrors)
{
    PhyLaneSpec spec;
    spec.doneNs = 10000;
    build(spec);
    CToolLog::Instance().SetLevel(1);
    std::vector<std::int32_t> buffer(CPhyEyeScan::kE16RecordWords, 0);
    CPhyEyeScan::CollectOptions options;
    options.dumpFiles = true;
    options.filePrefix = "/nonexistent-halvex-dir/";
    std::vector<CPhyEyeScan::CollectLane> lanes = {{m_lane, true, "LN1"}};
    ASSERT_EQ(m_scan->E16Collect(lanes, buffer.data(), buffer.size(), options), 1);
    EXPECT_TRUE(logHas("CPhyEyeScan::E16Collect - cannot open \"/nonexistent-halvex-dir/LN1.DFE0\": No such file"));
    EXPECT_TRUE(logHas("\"/nonexistent-halvex-dir/LN1.DFE1\""));
    // A buffer too small for the lanes records only those that fit.
    std::vector<CPhyEyeScan::CollectLane> two = {{m_lane, false, "A"}, {m_lane, false, "B"}};
    EXPECT_EQ(m_scan->E16Collect(two, buffer.data(), buffer.size(), {}), 0);
    EXPECT_EQ(two.size(), 1u);
    EXPECT_TRUE(logHas("CPhyEyeScan::E16Collect - the buffer holds 1 of 2 lane records"));
}

} // namespace
