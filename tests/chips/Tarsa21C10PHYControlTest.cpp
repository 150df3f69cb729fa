// The Tarsa2x PHY lane control on a simulated C10 block: register addressing, parameters, status kinds,
// the port select of the validity query, the equalisation read-out and the receiver eye scan.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/phy/Tarsa21C10PHYControl.h"
#include "platform/sim/models/C10PhyModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace hvx::test {
namespace {

using hvx::platform::sim::C10LaneSpec;
using hvx::platform::sim::C10PhyModel;

class Tarsa21C10PHY : public DeviceModelTest {
protected:
    void build(std::vector<C10LaneSpec> lanes, std::uint16_t deviceId = kTarsa21Id, bool withPhy = true)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, deviceId);
        if (withPhy)
            m_phy = C10PhyModel::attach(*m_gpu.smn, std::move(lanes));
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_control = std::make_unique<CTarsa21C10PHYControl>(m_device);
    }
    // Lanes 1 and 2 of both USB ports, all valid at rate 0 and width 2 (16-bit words).
    static std::vector<C10LaneSpec> allValid()
    {
        std::vector<C10LaneSpec> lanes;
        for (std::uint32_t port = 0; port < 2; ++port)
            for (std::uint32_t lane = 1; lane <= 2; ++lane) {
                C10LaneSpec spec;
                spec.port = port;
                spec.lane = lane;
                spec.asicIn = {0x4004 | (2u << 9)};
                lanes.push_back(spec);
            }
        return lanes;
    }
    void inTempDirectory()
    {
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        ASSERT_EQ(::chdir(m_work.path().c_str()), 0);
    }
    void TearDown() override
    {
        m_control.reset();
        if (!m_oldCwd.empty())
            (void)::chdir(m_oldCwd.c_str());
        DeviceModelTest::TearDown();
    }
    std::uint32_t smn(std::uint64_t address) { return static_cast<std::uint32_t>(m_gpu.smn->peek(address)); }

    SimTarsa21 m_gpu;
    std::shared_ptr<C10PhyModel> m_phy;
    CTarsa21GraphicsDevice* m_device = nullptr;
    std::unique_ptr<CTarsa21C10PHYControl> m_control;
    TempDir m_work;
    std::string m_oldCwd;
};

TEST_F(Tarsa21C10PHY, LaneTablesOfBothLayouts)
{
    build({});
    EXPECT_EQ(m_control->GetLaneCount(), 54u);
    const VirtLinkDef* t = m_control->GetLaneTable();
    struct Row {
        std::uint32_t index;
        const char* name;
        std::uint32_t base;
        std::uint32_t lane;
        const char* type;
    } rows[] = {
        {0, "PCIE_PHY0_LN0", 0x11E00000, 0, "ESM25"},     {15, "PCIE_PHY3_LN3", 0x11E60000, 3, "ESM25"},
        {21, "QOLT0_PHY1_LN1", 0x11A20000, 1, "ESM25"},   {47, "QOLT1_PHY3_LN3", 0x11B60000, 3, "ESM25"},
        {49, "PEMB1_PHY0_LN0", 0x11D00000, 0, "ESM25"},   {50, "USB31DP_PHY0_LN1", 0x16D20000, 1, "C10"},
        {53, "USB31DP_PHY1_LN2", 0x16D20000, 2, "C10"},   {54, "LAST", 0xFFFFFFFF, 255, "LAST"},
    };
    for (const auto& row : rows) {
        EXPECT_STREQ(t[row.index].name, row.name);
        EXPECT_EQ(t[row.index].phy_base_addr, row.base) << row.name;
        EXPECT_EQ(t[row.index].lane, row.lane) << row.name;
        EXPECT_STREQ(t[row.index].phy_type, row.type);
        EXPECT_EQ(t[row.index].index, row.index);
    }
    restart();
    build({}, kTarsa23Id);
    EXPECT_EQ(m_control->GetLaneCount(), 12u);
    EXPECT_STREQ(m_control->GetLaneTable()[8].name, "USB31DP_PHY0_LN1");
    EXPECT_STREQ(m_control->GetLaneTable()[12].name, "LAST");
}

TEST_F(Tarsa21C10PHY, RegisterAddressingOfBothPhyKinds)
{
    build({}, kTarsa21Id, false);
    m_gpu.smn->reg(0x11E02104).value(0x12345678);
    m_control->C10PHY_RMW(0x11E00000, 0x1083, 2, 0x00FF, 0xAB00);
    EXPECT_EQ(smn(0x11E02104), 0xAB345678u) << "odd register: upper half of the shared dword";
    EXPECT_EQ(m_control->C10PHY_RD(0x11E00000, 0x1083, 2), 0xAB34u);
    EXPECT_EQ(m_control->C10PHY_RD(0x11E00000, 0x1082, 2), 0x5678u);
    m_gpu.smn->reg(0x16D2420C).value(0x12345678);
    m_control->C10PHY_RMW(0x16D20000, 0x1083, 2, 0x00FF, 0xAB00);
    EXPECT_EQ(smn(0x16D2420C), 0x1234AB78u) << "C10: the lower half of the register's own dword";
    m_control->C10PHY_WR(0x16D20000, 0x1083, 2, 0x0BAD);
    EXPECT_EQ(smn(0x16D2420C), 0x12340BADu);
    m_control->C10PHY_WR(0x11E00000, 0x1082, 4, 0xCAFEF00D);
    EXPECT_EQ(smn(0x11E02104), 0xCAFEF00Du);
    EXPECT_EQ(CTarsa21C10PHYControl::C10Register(0x16F20010, 0x10), 0x20u);
    EXPECT_EQ(CTarsa21C10PHYControl::C10Register(0x11E00000, 0x10), 0x10u);
}

TEST_F(Tarsa21C10PHY, ParametersNamesAndSelections)
{
    build({});
    char text[128];
    EXPECT_EQ(m_control->PCIESetParameter(1, nullptr, "run"), 1u);
    EXPECT_EQ(m_control->PCIESetParameter(2, nullptr, "a"), 1u);
    EXPECT_EQ(m_control->PCIEGetStatus(26, reinterpret_cast<std::uint32_t*>(text), 0), 1u);
    EXPECT_STREQ(text, "run_phyeyereport_a.txt");
    EXPECT_EQ(m_control->PCIEGetStatus(18, reinterpret_cast<std::uint32_t*>(text), 50), 1u);
    EXPECT_STREQ(text, "run_USB31DP_PHY0_LN1_a");
    EXPECT_EQ(m_control->PCIEGetStatus(25, reinterpret_cast<std::uint32_t*>(text), 53), 1u);
    EXPECT_STREQ(text, "USB31DP_PHY1_LN2");
    char small[8];
    EXPECT_EQ(m_control->GetStatusText(18, small, sizeof small, 50), 1u);
    EXPECT_STREQ(small, "run_USB") << "cut and terminated";
    // Names that would leave the working directory are refused; the old ones stay.
    EXPECT_EQ(m_control->PCIESetParameter(1, nullptr, "../x"), 0u);
    EXPECT_EQ(m_control->PCIESetParameter(2, nullptr, "a/b"), 0u);
    EXPECT_EQ(m_control->PCIESetParameter(1, nullptr, nullptr), 0u);
    EXPECT_EQ(m_control->PCIEGetStatus(26, reinterpret_cast<std::uint32_t*>(text), 0), 1u);
    EXPECT_STREQ(text, "run_phyeyereport_a.txt");

    struct Selection {
        std::vector<std::int32_t> values;
        std::uint32_t result;
    } selections[] = {
        {{0}, 1}, {{2, 50, 53}, 1}, {{1, 54}, 0}, {{1, -1}, 0}, {{54}, 0}, {{-1}, 0},
    };
    for (const auto& s : selections) {
        std::vector<std::int32_t> values = s.values;
        values.resize(60, 0);
        EXPECT_EQ(m_control->PCIESetParameter(3, values.data(), nullptr), s.result) << s.values.size();
    }
    std::vector<std::int32_t> all(54, 0);
    all[0] = 53;
    EXPECT_EQ(m_control->PCIESetParameter(3, all.data(), nullptr), 1u);
    EXPECT_EQ(m_control->PCIESetParameter(3, nullptr, nullptr), 0u);
    EXPECT_EQ(m_control->PCIESetParameter(9, all.data(), "x"), 0u);
    // Lanes outside the table are refused by every kind.
    for (std::uint32_t kind : {18u, 24u, 25u, 40u})
        EXPECT_EQ(m_control->PCIEGetStatus(kind, reinterpret_cast<std::uint32_t*>(text), 54), 0u) << kind;
    EXPECT_FALSE(m_control->C10GetRXTrainingSettings(text, sizeof text, 54));
    std::uint32_t tap = 0;
    EXPECT_EQ(m_control->PCIEGetStatus(40, &tap, 50), 1u);
    EXPECT_EQ(tap, 2u);
    EXPECT_EQ(m_control->PCIEGetStatus(40, &tap, 49), 1u);
    EXPECT_EQ(tap, 1u);
}

TEST_F(Tarsa21C10PHY, LaneValidityChoosesThePortAndPutsTheSelectBack)
{
    struct Row {
        std::uint16_t chip;
        std::uint32_t index;
        std::uint32_t port; // the port whose lane is read
    } rows[] = {
        {kTarsa21Id, 50, 0}, {kTarsa21Id, 51, 0}, {kTarsa21Id, 52, 1}, {kTarsa21Id, 53, 1},
        {kTarsa23Id, 8, 0},  {kTarsa23Id, 9, 0},  {kTarsa23Id, 10, 1}, {kTarsa23Id, 11, 1},
    };
    for (const auto& row : rows) {
        restart();
        // Only the lane of the expected port reads valid.
        std::vector<C10LaneSpec> lanes;
        for (std::uint32_t port = 0; port < 2; ++port)
            for (std::uint32_t lane = 1; lane <= 2; ++lane) {
                C10LaneSpec spec;
                spec.port = port;
                spec.lane = lane;
                spec.asicIn = {port == row.port ? 0x4004u : 0x4005u};
                lanes.push_back(spec);
            }
        build(lanes, row.chip);
        m_gpu.smn->poke(C10PhyModel::kPortControl, 0xA5A5F0F0);
        // The model keeps the select in its own hook; put a known value there first.
        m_device->WriteSMNReg32(C10PhyModel::kPortControl, 0xA5A5F0F0);
        EXPECT_EQ(m_control->PCIEGetStatus(24, nullptr, row.index), 1u) << row.index;
        EXPECT_EQ(m_device->ReadSMNReg32(C10PhyModel::kPortControl), 0xA5A5F0F0u) << "select restored";
    }
    // ESM25 lanes are valid without a register access.
    restart();
    build(allValid());
    const unsigned writes = m_phy->portControlWrites();
    EXPECT_EQ(m_control->PCIEGetStatus(24, nullptr, 3), 1u);
    EXPECT_EQ(m_phy->portControlWrites(), writes);
}

TEST_F(Tarsa21C10PHY, OnlyTheSecondAsicReadPasses)
{
    std::vector<C10LaneSpec> lanes(1);
    lanes[0].asicIn = {0x4005, 0x4004};
    build(lanes);
    EXPECT_EQ(m_control->PCIEGetStatus(24, nullptr, 50), 1u);
    restart();
    lanes[0].asicIn = {0x4024};
    build(lanes);
    EXPECT_EQ(m_control->PCIEGetStatus(24, nullptr, 50), 0u) << "PSTATE not 0";
    char text[256] = "untouched";
    EXPECT_FALSE(m_control->C10GetRXTrainingSettings(text, sizeof text, 50));
    EXPECT_STREQ(text, "untouched");
}

TEST_F(Tarsa21C10PHY, EqualisationFieldsDecode)
{
    std::vector<C10LaneSpec> lanes(1);
    lanes[0].registers = {
        {0x106B, 0x12},       // att
        {0x4C017, 5u << 5},   // vga
        {0x4C019, (9u << 5) | (3u << 10)}, // boost, pole
        {0x4C01A, 0x7Fu << 6}, // tap1 -1
        {0x4C01D, 0x40u << 5}, // tap2 0
        {0x3019, 0x1A},        // iq from this register (bit 4 set): 0xA
        {0x1059, 0x1234},      // DPLL
        {0x4B011, 0x77},       // fom
        {0x4C018, 0},          // offset 3
    };
    build(lanes);
    RxEqRecord record{};
    EXPECT_EQ(m_control->C10rxeq_read(0x16D20000, 1, nullptr, &record), 20);
    const std::vector<std::int32_t> expected = {0x12, 5, 9, 3, -1, 0, 0, 0xA, 0x1234, 0x77, 3,
                                                -1,   -1, -1, -1, -1, -1, -1, -1, 193};
    EXPECT_EQ(std::vector<std::int32_t>(record.words, record.words + 20), expected);
    char text[256];
    ASSERT_TRUE(m_control->C10GetRXTrainingSettings(text, sizeof text, 50));
    EXPECT_STREQ(text, "att 18\nvga 5\nboost 9\npole 3\ntap1 -1\ntap2 0\ntap3 0\ntap4 10\ntap5 4660\nfom 119\n");
    inTempDirectory();
    m_control->PCIESetParameter(0, nullptr, nullptr);
    m_control->C10rxeq_read(0x16D20000, 1, "lane", nullptr);
    EXPECT_EQ(readFile(m_work.file("lane.RXEQ")), "5\n18\n9\n3\n-1\n0\n0\n10\n4660\n119\n");
    EXPECT_EQ(readFile(m_work.file("TARSAEYE.RXEQ")), "5\n9\n-1\n0\n119\n10\n");
}

TEST_F(Tarsa21C10PHY, PhaseCodes)
{
    const std::pair<std::uint32_t, std::uint8_t> rows[] = {{0, 0x00}, {6, 0x0C},  {7, 0x1E}, {13, 0x12},
                                                           {14, 0x20}, {83, 0xB2}, {84, 0x00}};
    for (const auto& [phase, code] : rows)
        EXPECT_EQ(CTarsa21C10PHYControl::C10PhaseCode(phase), code) << phase;
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// The eye scan on lanes with model eyes.
class Tarsa21C10Eye : public Tarsa21C10PHY {
protected:
    static C10LaneSpec lane(std::uint32_t port, std::uint32_t number, std::uint32_t asicIn,
                            hvx::platform::sim::C10LaneEye eye)
    {
        C10LaneSpec spec;
        spec.port = port;
        spec.lane = number;
        spec.asicIn = {asicIn};
        spec.eye = eye;
        return spec;
    }
    bool select(std::vector<std::int32_t> indexes)
    {
        std::vector<std::int32_t> values{static_cast<std::int32_t>(indexes.size())};
        values.insert(values.end(), indexes.begin(), indexes.end());
        return m_control->PCIESetParameter(3, values.data(), nullptr) == 1;
    }
};

TEST_F(Tarsa21C10Eye, CorrelationFindsTheModelsStartPhase)
{
    struct Row {
        std::uint32_t asicIn;
        std::uint32_t bit;
        std::int32_t low, high;
        std::int32_t start;
    } rows[] = {
        // rate 0, 16-bit words: opening 10..20 (centre 15); bit 2 aligns up to 5, bit 15 down to 12.
        {0x4404, 2, 10, 20, 15},
        {0x4404, 15, 10, 20, 267},
        // rate 3: pstep 8, UI 336; the centre in the lower UI moves up one UI with the bit one lower.
        {0x4584, 2, 80, 160, 456},
    };
    for (const auto& row : rows) {
        restart();
        hvx::platform::sim::C10LaneEye eye;
        eye.bit = row.bit;
        eye.delay = 5;
        eye.openLow = row.low;
        eye.openHigh = row.high;
        build({lane(0, 1, row.asicIn, eye)});
        ASSERT_TRUE(select({50}));
        EXPECT_EQ(m_control->PCIEGetStatus(27, nullptr, 1), 1u) << row.bit;
        EXPECT_EQ(m_control->GetStartPhase(0), row.start) << row.bit << " " << row.asicIn;
        EXPECT_TRUE(m_control->IsLaneValid(0));
        EXPECT_EQ(m_control->GetLaneIterations(), 1);
        EXPECT_EQ(m_control->GetSelectedName(1), "LAST");
        if (HasFailure()) {
            std::string all = log();
            std::istringstream in(all); std::string l; while (std::getline(in, l)) if (l.find("(Error)") != std::string::npos || l.find("Correlation") != std::string::npos || l.find("limit") != std::string::npos || l.find("align") != std::string::npos) std::cerr << l << std::endl;
            return;
        }
    }
}

// Expected plane value of a model eye at a scan step (rate 0: one phase unit per step) and DAC level.
std::int32_t planeValue(const hvx::platform::sim::C10LaneEye& eye, std::uint32_t k, std::uint32_t v, std::uint32_t plane)
{
    const std::int32_t fromCentre = static_cast<std::int32_t>(k) - 42;
    const std::uint32_t even = C10PhyModel::eyeMatches(eye, fromCentre, v, 2 * plane);
    const std::uint32_t odd = C10PhyModel::eyeMatches(eye, fromCentre, v, 2 * plane + 1);
    const std::int32_t samples = C10PhyModel::kSamples;
    return samples - static_cast<std::int32_t>((samples - static_cast<double>(odd) + even) * 0.5);
}

TEST_F(Tarsa21C10Eye, TwoLanesCollectTheirOwnEyes)
{
    hvx::platform::sim::C10LaneEye a;
    a.bit = 2;
    a.delay = 5;
    a.openLow = 10;
    a.openHigh = 20;
    hvx::platform::sim::C10LaneEye b;
    b.bit = 3;
    b.delay = 1;
    b.openLow = 4;
    b.openHigh = 26;
    b.halfWidth = 12;
    b.halfHeight = 90;
    build({lane(0, 1, 0x4404, a), lane(0, 2, 0x4404, b)});
    inTempDirectory();
    CToolLog::Instance().SetLevel(1);
    ASSERT_TRUE(select({50, 51}));
    ASSERT_EQ(m_control->PCIESetParameter(0, nullptr, nullptr), 1u);
    ASSERT_EQ(m_control->PCIESetParameter(1, nullptr, "run"), 1u);
    ASSERT_EQ(m_control->PCIEGetStatus(27, nullptr, 2), 1u);
    std::vector<C10EyeLaneRecord> records(2);
    EXPECT_EQ(m_control->PCIEGetStatus(28, reinterpret_cast<std::uint32_t*>(records[0].words), 1), 0u) << "fewer records than lanes";
    ASSERT_EQ(m_control->PCIEGetStatus(28, reinterpret_cast<std::uint32_t*>(records[0].words), 2), 1u);
    const hvx::platform::sim::C10LaneEye* eyes[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].words[0], 256);
        EXPECT_EQ(records[i].words[1], 84);
        EXPECT_EQ(records[i].words[2], 1);
        for (std::uint32_t plane = 0; plane < 4; ++plane)
            for (std::uint32_t k : {0u, 30u, 42u, 50u, 83u})
                for (std::uint32_t v : {0u, 100u, 128u, 200u, 255u})
                    ASSERT_EQ(records[i].words[3 + plane * C10EyeLaneRecord::PLANE_WORDS + 256 * k + v],
                              planeValue(*eyes[i], k, v, plane))
                        << plane << " " << k << " " << v;
        EXPECT_EQ(records[i].words[3 + 4 * C10EyeLaneRecord::PLANE_WORDS + 19], 193) << "equalisation record";
    }
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_EQ(lines(readFile(m_work.file("TARSAEYE.00X"))), 2 * 84 * 256);
    EXPECT_EQ(lines(readFile(m_work.file("TARSAEYE.11X"))), 2 * 84 * 256);
    const std::string dfe = readFile(m_work.file("run_PKG0_DIE0_USB31DP_PHY0_LN2.DFE01"));
    EXPECT_EQ(lines(dfe), 84 * 256);
    char expected[8];
    std::snprintf(expected, sizeof expected, "%04x\n", static_cast<unsigned>(planeValue(b, 42, 128, 1)));
    EXPECT_EQ(dfe.substr((42 * 256 + 128) * 5, 5), expected);
    EXPECT_FALSE(readFile(m_work.file("run_PKG0_DIE0_USB31DP_PHY0_LN1.RXEQ")).empty());
    // Both lanes' state machines are released.
    EXPECT_EQ(m_phy->peek(0, 1, 0x3020) & 0x4000, 0u);
    EXPECT_EQ(m_phy->peek(0, 2, 0x3020) & 0x4000, 0u);
}

TEST_F(Tarsa21C10Eye, FaultsEndTheSearchWithTheirLines)
{
    // A count that never completes: the coarse search gives up after the poll limit.
    hvx::platform::sim::C10LaneEye stuck;
    stuck.stuckDone = true;
    build({lane(0, 1, 0x4404, stuck)});
    CToolLog::Instance().SetLevel(1);
    m_control->C10setup_stats_block(0x16D20000, 1);
    EXPECT_EQ(m_control->C10find_correlation(0x16D20000, 1), -1);
    EXPECT_EQ(countLogged("ERROR: First: Waiting for LANEN_DIG_RX_STAT_STAT_CNT_1.bits.SMPL_CNT1_DONE : phybase   "),
              1u);

    // A stream that matches everywhere has no edge: the centring walk is cut short.
    restart();
    hvx::platform::sim::C10LaneEye everywhere;
    everywhere.correlatesEverywhere = true;
    build({lane(0, 1, 0x4404, everywhere)});
    CToolLog::Instance().SetLevel(1);
    ASSERT_TRUE(select({50}));
    EXPECT_EQ(m_control->PCIEGetStatus(27, nullptr, 1), 0u);
    EXPECT_EQ(countLogged("   Error During centering   "), 5u) << "once per attempt";
    EXPECT_TRUE(logged("CTarsa21C10PHYControl::C10rx_data_eye_start(): Failed to correlate: lane: 1"));
    EXPECT_FALSE(m_control->IsLaneValid(0));
    EXPECT_EQ(m_phy->peek(0, 1, 0x3020) & 0x4000, 0u) << "the failed lane's override is released";
}

TEST_F(Tarsa21C10Eye, ALaneTimingOutInTheCollectionIsDroppedAndTheOtherCompletes)
{
    hvx::platform::sim::C10LaneEye a;
    hvx::platform::sim::C10LaneEye b;
    b.bit = 3;
    b.delay = 1;
    build({lane(0, 1, 0x4404, a), lane(0, 2, 0x4404, b)});
    inTempDirectory();
    CToolLog::Instance().SetLevel(1);
    ASSERT_TRUE(select({50, 51}));
    ASSERT_EQ(m_control->PCIEGetStatus(27, nullptr, 2), 1u);
    m_phy->failAfter(0, 2, 1000);
    std::vector<C10EyeLaneRecord> records(2);
    ASSERT_EQ(m_control->PCIEGetStatus(28, reinterpret_cast<std::uint32_t*>(records[0].words), 2), 1u);
    EXPECT_EQ(records[0].words[2], 1);
    EXPECT_EQ(records[1].words[2], 0);
    EXPECT_EQ(countLogged("CTarsa21C10PHYControl::C10rx_data_eye_collect: timed out wating for pattern"), 1u);
    EXPECT_EQ(m_phy->peek(0, 2, 0x3020) & 0x4000, 0u);
    EXPECT_EQ(records[0].words[3 + 256 * 83 + 255], planeValue(a, 83, 255, 0));
}

} // namespace
} // namespace hvx::test
