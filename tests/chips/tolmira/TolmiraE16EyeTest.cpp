// The E16 PHY eye margining of the Vessar and Wyndral root ports: the counter and link primitives on
// plain registers, the eye-code search and the two-point sweeps against the PHY margining model of the
// simulated Vessar, and the 2-D margining of a lane with its row, its restored overrides and its report.
#include "TolmiraSim.h"

#include "chips/tolmira/VSRPciePortMargin.h"
#include "controls/margin/MarginCsvReader.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace hvx::test {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr std::uint32_t kCore = 0x11180000;
constexpr std::uint32_t kPhy = 0x11A00000;

// A root port placed by hand: first PHY lane and core index as a test needs them.
class PlacedPort : public CVSRRCPort {
public:
    PlacedPort(CRegControl* regControl, std::uint32_t start, std::uint8_t core) : CVSRRCPort(regControl, nullptr, 0)
    {
        m_portPhylaneStart = start;
        m_Core = core;
    }
};

class TolmiraE16EyeTest : public TolmiraSimTest {
protected:
    void SetUp() override
    {
        TolmiraSimTest::SetUp();
        CPcieGen4PortMargin::s_marginResultPath.clear();
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_work.path());
    }
    void TearDown() override
    {
        m_margins.clear();
        std::filesystem::current_path(m_oldCwd);
        TolmiraSimTest::TearDown();
    }
    // A description file changed by `change`, loaded.
    template <class Change>
    void loadChanged(const std::string& file, Change change)
    {
        std::ifstream in(sourceDir() + "/sim/machines/" + file);
        nlohmann::json machine = nlohmann::json::parse(in);
        change(machine);
        const std::string path = m_work.path() + "/changed-" + file;
        std::ofstream(path) << machine.dump();
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(path, m_builder);
        Install();
        m_machine->trace().enable();
        m_regControl = std::make_unique<CTolmiraRegControl>(0, 0, 0, 0);
    }
    // vessar.json without its PHY margining model: the counters are plain registers.
    void loadPlain()
    {
        loadChanged("vessar.json", [](nlohmann::json& m) { m.erase("phyMargining"); });
    }
    void poke(std::uint32_t address, std::uint32_t value) { smn().poke(address, value); }
    std::uint64_t now() { return hvx::platform::Platform::current().clock().monotonicNanoseconds(); }
    // The centre codes the 2-D margining would capture from lane 0 of the Vessar model.
    void centreLane0(PhyEyeState& eye = VessarEyeState())
    {
        eye.phy_acc_addr = kPhy;
        eye.m_mcenter_code["center_slc_deh"] = 100;
        eye.m_mcenter_code["center_slc_del"] = 98;
        eye.m_mcenter_code["center_slc_doh"] = 102;
        eye.m_mcenter_code["center_slc_dol"] = 97;
        eye.m_mcenter_code["center_slc_deb"] = 0;
        eye.m_mcenter_code["center_slc_dob"] = 0;
        eye.m_mcenter_code["center_pmix"] = 40;
    }
    std::vector<std::uint32_t> slicerCodesWritten(std::uint32_t laneBase)
    {
        std::vector<std::uint32_t> codes;
        for (const auto& a : m_machine->trace().filter(TraceFilter().kind(AccessKind::Smn).at(laneBase + 0x2174).writes()))
            codes.push_back(std::uint32_t(a.value >> 16) & 0xFF);
        return codes;
    }
    CVSRPciePortMargin& margin(CVSRRCPort* p, bool wyndral = false)
    {
        if (wyndral)
            m_margins.push_back(std::make_unique<CWDLPciePortMargin>(p));
        else
            m_margins.push_back(std::make_unique<CVSRPciePortMargin>(p));
        CVSRPciePortMargin& m = *m_margins.back();
        const double dwell = 0.001;
        m.SetMarginParameter(ID_SET_PCIE_MARGIN_DWELL_TIME, &dwell);
        return m;
    }
    MarginLaneDetail row(CVSRPciePortMargin& m, std::uint8_t lane)
    {
        std::vector<MarginLaneDetail> rows;
        m.GetResultRecord().GetLaneDetails(lane, rows);
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? MarginLaneDetail() : rows.back();
    }

    TempDir m_work;
    std::filesystem::path m_oldCwd;
    std::vector<std::unique_ptr<CVSRPciePortMargin>> m_margins;
};

// ---- Counters, lane select, set-up and link checks on plain registers.

TEST_F(TolmiraE16EyeTest, LaneSelectMasksOrRefuses)
{
    loadPlain();
    CVSRRCPort* p = port(0, 1, 1);
    struct Case {
        std::uint32_t lane;
        std::int32_t result;
        std::uint32_t after;
    };
    for (const Case& c : {Case{0, 1, 0x00011234}, Case{15, 1, 0x80001234}, Case{16, 0, 0x00041234},
                          Case{31, 0, 0x00041234}}) {
        poke(kCore + 0x4E4, 0x00041234);
        m_machine->trace().clear();
        EXPECT_EQ(p->E16_pcie_select_lane(c.lane), c.result) << c.lane;
        EXPECT_EQ(smnValue(kCore + 0x4E4), c.after) << c.lane;
        if (c.result == 0) {
            EXPECT_EQ(m_machine->trace().count(TraceFilter().kind(AccessKind::Smn).writes()), 0u) << c.lane;
        }
    }
}

TEST_F(TolmiraE16EyeTest, ErrorTotalsAddThreeCountersIn64Bits)
{
    loadPlain();
    CVSRRCPort* p = port(0, 1, 1);
    struct Case {
        std::uint32_t low[4];
        std::uint32_t high[4];
        std::uint64_t total;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {1, 0, 0, 0}, 4294967296ull},
        {{5, 0, 0, 7}, {1, 0, 0, 2}, 3 * 4294967296ull + 12},
        {{0, 0, 99, 0}, {0, 0, 5, 0}, 0}, // the third counter counts another event
        {{0xFFFFFFFF, 1, 0, 0}, {0, 0, 0, 0}, 0x100000000ull},
    };
    const std::uint32_t lows[4] = {0x208, 0x20C, 0x220, 0x224}, highs[4] = {0x8E8, 0x8EC, 0x8F8, 0x8FC};
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            poke(kCore + lows[i], c.low[i]);
            poke(kCore + highs[i], c.high[i]);
        }
        CaptureStdout();
        EXPECT_EQ(p->E16_pcie_get_errcnt(), c.total);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(out.empty(), c.total == 0) << out;
    }
}

TEST_F(TolmiraE16EyeTest, MarginSetupWritesInOrder)
{
    loadPlain();
    CVSRRCPort* p = port(0, 1, 1);
    poke(kCore + 0x200, 0x1);
    poke(kCore + 0x24C, 0x12345678);
    poke(kCore + 0x250, 0xFF);
    poke(kCore + 0x204, 0xABCD0000);
    poke(kCore + 0x21C, 0x00FF00FF);
    m_machine->trace().clear();
    EXPECT_EQ(p->E16_pcie_margin_setup(), 1);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> writes;
    for (const auto& a : m_machine->trace().filter(TraceFilter().kind(AccessKind::Smn).range(kCore, kCore + 0xFFF).writes()))
        writes.emplace_back(a.address, a.value);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
        {kCore + 0x200, 0x6}, {kCore + 0x24C, 0x12345600}, {kCore + 0x250, 0x0},
        {kCore + 0x204, 0xABCD1830}, {kCore + 0x21C, 0x00FF2F01}};
    EXPECT_EQ(writes, expected);
}

TEST_F(TolmiraE16EyeTest, LinkCheckNamesTheFirstFailure)
{
    loadPlain();
    CVSRRCPort* p = port(0, 1, 1);
    auto* function = m_machine->pciFunction(0, 0, 1, 1);
    struct Case {
        std::uint32_t training;
        std::int32_t stored;
        std::uint16_t pmcsr;
        std::uint32_t ltssm;
        bool ok;
        const char* reason;
    };
    const Case cases[] = {
        {0x400, 4, 0, 0x10, true, "kept"},
        {0x200, 4, 0, 0x10, false, "LTTSM Power state not in L0"},
        {0x400, 5, 0, 0x10, false, "Link speed downgrade happened"},
        {0x400, 4, 3, 0x10, false, "Power State is not 0x0"},
        {0x400, 4, 0, 0x11, false, "Link is not stable in L0"},
        {0x200, 5, 3, 0x11, false, "LTTSM Power state not in L0"},
    };
    for (const Case& c : cases) {
        poke(0x11140284, c.training);
        poke(0x11140294, c.ltssm);
        function->set16(0x54, c.pmcsr);
        p->SetLinkSpeedSetting(c.stored);
        std::string reason = "kept";
        CaptureStdout();
        EXPECT_EQ(p->E16_Check_Link_State(0, &reason), c.ok);
        GetCapturedStdout();
        EXPECT_EQ(reason, c.reason);
    }
}

TEST_F(TolmiraE16EyeTest, TxEqTurnsThePresetIntoCoefficients)
{
    loadPlain();
    CVSRRCPort* p = port(0, 1, 1);
    struct Case {
        int rate;
        double ui;
        std::uint32_t eqReg, eqValue; // force bit 10, preset 14:11
        std::uint32_t best;           // 0x2E4
        int capacity;
        std::int32_t result;
        double out[4];
        std::uint32_t bestAfter;
    };
    const double untouched = -9.0;
    const Case cases[] = {
        {0, 6.25e-11, 0x394, 0x400 | (7u << 11), 0x5, 4, 1, {-0.1, 0.7, -0.2, 7}, 0x5},
        {0, 1.25e-10, 0x390, 0, 0xC0000004, 4, 1, {0, 1.0, 0, 4}, 0x00000004},
        {4, 0.0, 0x394, 0, 0x8, 4, 1, {-0.125, 0.75, -0.125, 8}, 0x40000008},
        {0, 6.25e-11, 0x394, 0x400 | (7u << 11), 0x5, 3, 1, {untouched, untouched, untouched, untouched}, 0x5},
        {4, 0.0, 0x394, 0x400 | (10u << 11), 0x5, 4, 0, {untouched, untouched, untouched, untouched}, 0x5},
        {0, 1e-9, 0x394, 0x400 | (7u << 11), 0x5, 4, 1, {-0.1, 0.7, -0.2, 7}, 0x5}, // the link runs at 16 GT/s
    };
    for (const Case& c : cases) {
        for (std::uint32_t reg : {0x390u, 0x394u, 0x400u})
            poke(0x11140000 + reg, 0);
        poke(0x11140000 + c.eqReg, c.eqValue);
        poke(0x111402E4, c.best);
        double out[4] = {untouched, untouched, untouched, untouched};
        CaptureStdout();
        EXPECT_EQ(p->E16_get_txeq(0, 0, out, c.capacity, c.rate, c.ui), c.result);
        GetCapturedStdout();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-9) << c.rate << " " << c.ui << " " << i;
        EXPECT_EQ(smnValue(0x111402E4), c.bestAfter);
    }
}

TEST_F(TolmiraE16EyeTest, TimeElapsedOnTheMonotonicClock)
{
    loadPlain();
    CVSRRCPort* p = port(0, 1, 1);
    const std::uint64_t start = now();
    EXPECT_TRUE(p->IsTimeElapsed(start, 0.0));
    EXPECT_FALSE(p->IsTimeElapsed(start, 0.5));
    hvx::platform::Platform::current().clock().sleepMilliseconds(500);
    EXPECT_TRUE(p->IsTimeElapsed(start, 0.5));
}

// ---- The eye-code search.

TEST_F(TolmiraE16EyeTest, SlicerWalksLoadEveryCodeAndStopBeforeTheRangeEnd)
{
    load("vessar.json");
    CVSRRCPort* p = port(0, 1, 1);
    centreLane0();
    double results[2] = {-1, -1};
    m_machine->trace().clear();
    EXPECT_EQ(p->VSR_E16_fpeye_margin_slc(0, 0, 0, 0, 3, results, 2), 3);
    EXPECT_EQ(slicerCodesWritten(kPhy), (std::vector<std::uint32_t>{101, 99, 103, 98, 102, 100, 104, 99, 103, 101,
                                                                      105, 100}));
    EXPECT_EQ(results[0], 0.0);
    EXPECT_EQ(results[1], 3.0);
    EXPECT_EQ(smnValue(kPhy + 0x2178) >> 16 & 1, 0u); // the override enable is cleared again

    // Equal offsets: the enable is set and cleared, nothing loaded.
    m_machine->trace().clear();
    EXPECT_EQ(p->VSR_E16_fpeye_margin_slc(0, 0, 0, 3, 3, results, 2), 3);
    EXPECT_TRUE(slicerCodesWritten(kPhy).empty());
    EXPECT_EQ(m_machine->trace().count(TraceFilter().kind(AccessKind::Smn).at(kPhy + 0x2178).writes()), 2u);

    // A centre at 250: the walk stops before the first code above 255 and says so.
    VessarEyeState().m_mcenter_code["center_slc_deh"] = 250;
    m_machine->trace().clear();
    EXPECT_EQ(p->VSR_E16_fpeye_margin_slc(0, 0, 0, 0, 10, results, 2), 5);
    EXPECT_EQ(results[0], 1.0);
    EXPECT_EQ(results[1], 5.0);
    for (std::uint32_t code : slicerCodesWritten(kPhy))
        EXPECT_LT(code, 256u);
    EXPECT_EQ(slicerCodesWritten(kPhy).size(), 20u);
    // Walking back, a new call starts with the flag cleared.
    EXPECT_EQ(p->VSR_E16_fpeye_margin_slc(0, 0, 0, 5, 0, results, 2), 0);
    EXPECT_EQ(results[0], 0.0);

    // The bypass receiver loads its two slicers.
    VessarEyeState().m_mcenter_code["center_slc_deb"] = 90;
    VessarEyeState().m_mcenter_code["center_slc_dob"] = 80;
    m_machine->trace().clear();
    EXPECT_EQ(p->VSR_E16_fpeye_margin_slc(0, 0, 1, 0, -2, results, 2), -2);
    EXPECT_EQ(slicerCodesWritten(kPhy), (std::vector<std::uint32_t>{89, 79, 88, 78}));
}

TEST_F(TolmiraE16EyeTest, PhaseWalksThroughTheCodeTables)
{
    load("vessar.json");
    CVSRRCPort* p = port(0, 1, 1);
    centreLane0();
    PhyEyeState& eye = VessarEyeState();
    // Centre phase-mixer code 78 is IQC code 0 and phase code 0.
    eye.m_mcenter_code["center_pmix"] = 78;
    auto pmixWritten = [&] {
        std::vector<std::uint32_t> codes;
        for (const auto& a : m_machine->trace().filter(TraceFilter().kind(AccessKind::Smn).at(kPhy + 0x2188).writes()))
            if (a.value >> 16 & 1)
                codes.push_back(std::uint32_t(a.value & 0xFF));
        return codes;
    };
    // Bypass (no waits): an upward walk from phase 68 (IQC 77) to 70 = 0 passes IQC 78, 79, 0.
    m_machine->trace().clear();
    EXPECT_EQ(p->VSR_E16_fpeye_margin_iqc(0, 0, 1, 68, 70), 70);
    EXPECT_EQ(pmixWritten(), (std::vector<std::uint32_t>{std::uint32_t(eye.m_ipmix_code_space[78]),
                                                           std::uint32_t(eye.m_ipmix_code_space[79]),
                                                           std::uint32_t(eye.m_ipmix_code_space[0])}));
    // Downward from phase 0 continues at IQC 78.
    m_machine->trace().clear();
    EXPECT_EQ(p->VSR_E16_fpeye_margin_iqc(0, 0, 1, 0, -1), -1);
    EXPECT_FALSE(p->PhaseWalkLimited());
    EXPECT_EQ(pmixWritten(), (std::vector<std::uint32_t>{std::uint32_t(eye.m_ipmix_code_space[78])}));
    // A target beyond the step limits: -1, the limit flag and the offset reached kept.
    EXPECT_EQ(p->VSR_E16_fpeye_margin_iqc(0, 0, 1, 0, 200), -1);
    EXPECT_TRUE(p->PhaseWalkLimited());
    EXPECT_GT(p->PhaseWalkReached(), 100);
    EXPECT_LT(p->PhaseWalkReached(), 200);
    // A negative phase sum wraps: start -5 from centre 0 is phase 65 (IQC 74), one step on is IQC 75.
    m_machine->trace().clear();
    EXPECT_EQ(p->VSR_E16_fpeye_margin_iqc(0, 0, 1, -5, -4), -4);
    EXPECT_EQ(pmixWritten(), (std::vector<std::uint32_t>{std::uint32_t(eye.m_ipmix_code_space[75])}));

    // The normal receiver waits 4 x 100 ms per IQC code; bypass not at all.
    std::uint64_t t0 = now();
    EXPECT_EQ(p->VSR_E16_fpeye_margin_iqc(0, 0, 0, 0, 2), 2);
    const std::uint64_t normal = now() - t0;
    EXPECT_GE(normal, 800000000ull);
    EXPECT_LT(normal, 810000000ull);
    t0 = now();
    EXPECT_EQ(p->VSR_E16_fpeye_margin_iqc(0, 0, 1, 2, 0), 0);
    EXPECT_LT(now() - t0, 10000000ull);
}

// ---- The sweeps against the eye model (lane 0: right 9, left 8, up 20, down 18).

TEST_F(TolmiraE16EyeTest, SweepsFindTheModelsEdges)
{
    load("vessar.json");
    CVSRRCPort* p = port(0, 1, 1);
    p->SetLinkSpeedSetting(4);
    centreLane0();
    struct Case {
        bool vertical;
        int direction;
        std::uint32_t step;
        std::int32_t maxSteps;
        double extent;
        const char* text;
    };
    const Case cases[] = {
        {false, 1, 1, 25, 9, "Too many error"},
        {false, -1, 1, 25, -8, "Too many error"},
        {false, 1, 1, 4, 4, "Reached step limit"},
        {true, 1, 1, 100, 20, "Too many error"},
        {true, -1, 2, 100, -18, "Too many error"},
        {true, 1, 1, 10, 10, "Reached step limit"},
        {true, -1, 1, 0, -18, "Too many error"},
    };
    for (const Case& c : cases) {
        std::string text = "N/A";
        CaptureStdout();
        const double extent =
            c.vertical ? p->VSR_E16_Vrtc_eye_swp_2p(0, 0, 0, c.step, c.direction, 0.001, text, c.maxSteps, 1, 0)
                       : p->VSR_E16_Hrzt_eye_swp_2p(0, 0, 0, 0, c.step, 0.001, c.direction, text, c.maxSteps, 1, 0);
        GetCapturedStdout();
        EXPECT_EQ(extent, c.extent) << c.vertical << " " << c.direction << " " << c.maxSteps;
        EXPECT_EQ(text, c.text) << c.vertical << " " << c.direction << " " << c.maxSteps;
        // The counter stopped, and the phase back at the centre code.
        EXPECT_EQ(smnValue(kCore + 0x200) & 1, 0u);
        if (!c.vertical) {
            const auto last = m_machine->trace().last(TraceFilter().kind(AccessKind::Smn).at(kPhy + 0x218C).writes());
            ASSERT_TRUE(last.has_value());
            EXPECT_EQ(last->value & 0xFF, 40u);
        }
    }
    // The slicers back at their centre codes: the last code loaded is the odd-low slicer's centre.
    EXPECT_EQ(smnValue(kPhy + 0x2174) >> 16 & 0xFF, 97u);
}

TEST_F(TolmiraE16EyeTest, SweepsStopOnTheModelsFaults)
{
    struct Case {
        const char* name;
        nlohmann::json change;
        bool vertical;
        const char* text;
    };
    const Case cases[] = {
        {"power state leaves L0", {{"powerStateAfterMoves", 4}}, false, "LTTSM Power state not in L0"},
        {"power state leaves L0", {{"powerStateAfterMoves", 12}}, true, "LTTSM Power state not in L0"},
        {"speed drops",
         {{"speedDropAfterMoves", 4}, {"linkFunction", "0000:00:01.1"}},
         false,
         "Link speed downgrade happened"},
        {"speed drops",
         {{"speedDropAfterMoves", 12}, {"linkFunction", "0000:00:01.1"}},
         true,
         "Link speed downgrade happened"},
        {"counts beyond 2^32", {{"errorsPerUs", 1e9}}, true, "Too many error"},
        {"receive-valid never", {{"rxValidNever", true}}, false, "Too many error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ports.clear();
        loadChanged("vessar.json", [&](nlohmann::json& m) { m["phyMargining"][0].update(c.change); });
        CVSRRCPort* p = port(0, 1, 1);
        p->SetLinkSpeedSetting(4);
        centreLane0();
        std::string text = "N/A";
        const std::uint64_t t0 = now();
        CaptureStdout();
        const double extent = c.vertical ? p->VSR_E16_Vrtc_eye_swp_2p(0, 0, 0, 1, 1, 0.001, text, 100, 5, 0)
                                         : p->VSR_E16_Hrzt_eye_swp_2p(0, 0, 0, 0, 1, 0.001, 1, text, 25, 5, 0);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(text, c.text);
        EXPECT_GE(extent, 0.0);
        if (std::string(c.name) == "counts beyond 2^32") {
            EXPECT_EQ(extent, 20.0);
            const std::size_t at = out.find("err_sta cond: ");
            ASSERT_NE(at, std::string::npos) << out;
            EXPECT_GT(std::stoull(out.substr(at + 14)), 4294967296ull) << out;
        }
        if (std::string(c.name) == "receive-valid never") {
            EXPECT_EQ(extent, 9.0);
            EXPECT_GE(now() - t0, 5100000000ull); // 51 reads, 100 ms after each
        }
        if (std::string(c.name) == "power state leaves L0" || std::string(c.name) == "speed drops") {
            EXPECT_LT(extent, c.vertical ? 20.0 : 9.0);
        }
        m_ports.clear();
    }
}

// ---- 2-D margining of a lane.

TEST_F(TolmiraE16EyeTest, ASpeedDropDuringARunIsTheRowsReason)
{
    loadChanged("vessar.json", [](nlohmann::json& m) {
        m["phyMargining"][0]["speedDropAfterMoves"] = 6;
        m["phyMargining"][0]["linkFunction"] = "0000:00:01.1";
    });
    CVSRRCPort* p = port(0, 1, 1);
    CVSRPciePortMargin& m = margin(p);
    ASSERT_TRUE(m.IsReadyFor2D()); // stores 16 GT/s as the run's speed
    CaptureStdout();
    ASSERT_EQ(m.MarginPerLane2D(0, 1), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Link speed downgrade happened from speed : 4 to speed 3"), std::string::npos) << out;
    const MarginLaneDetail r = row(m, 0);
    // The right sweep stops where the speed fell, short of the eye's edge; the link stays down, so the
    // other three sweeps stop at their first check. The row keeps each reason and fails.
    EXPECT_LT(r.rightStep, 9.0f);
    EXPECT_EQ(r.failCauseRight, "Link speed downgrade happened");
    EXPECT_EQ(r.failCauseLeft, "Link speed downgrade happened");
    EXPECT_EQ(r.failCauseTop, "Link speed downgrade happened");
    EXPECT_EQ(r.failCauseBottom, "Link speed downgrade happened");
    EXPECT_EQ(r.passFail, "Fail");
    EXPECT_EQ(m_machine->pciFunction(0, 0, 1, 1)->raw16(0x6A) & 0xF, 3u);
}

TEST_F(TolmiraE16EyeTest, LanePlacementPicksThePhyAndItsBase)
{
    load("vessar.json");
    struct Case {
        std::uint32_t start;
        std::uint8_t lane;
        std::uint8_t core;
        std::int32_t result;
        std::uint32_t firstPhyRead; // 0: none
    };
    const Case cases[] = {
        {14, 0, 0, 0, 0x11A00000 + 0x60400 + 0x6080},
        {14, 2, 0, -1, 0},
        {10, 0, 0, 0, 0x11A00000 + 0x60000 + 0x6080},
        {2, 1, 0, 0, 0x11A00000 + 0x600 + 0x6080},
        {0, 1, 1, 0, 0x11B00000 + 0x200 + 0x6080},
    };
    for (const Case& c : cases) {
        PlacedPort port(m_regControl.get(), c.start, c.core);
        CVSRPciePortMargin& m = margin(&port);
        m_machine->trace().clear();
        CaptureStdout();
        EXPECT_EQ(m.MarginPerLane2D(c.lane, 1), c.result) << c.start << " " << unsigned(c.lane);
        const std::string out = GetCapturedStdout();
        const auto phy = m_machine->trace().first(TraceFilter().kind(AccessKind::Smn).range(0x11A00000, 0x11BFFFFF));
        if (c.firstPhyRead == 0) {
            EXPECT_FALSE(phy.has_value());
            EXPECT_NE(out.find("[ERROR] : MarginPerLane2D :  , lane 2, logicalLaneIndex 2, phy 4"), std::string::npos)
                << out;
        } else {
            ASSERT_TRUE(phy.has_value());
            EXPECT_EQ(phy->address, c.firstPhyRead);
        }
        m_margins.clear();
    }
}

TEST_F(TolmiraE16EyeTest, RowsFollowTheModelsEyes)
{
    // Lane 0 as in vessar.json; lanes 1 to 3 with eyes at the verdict's edges.
    loadChanged("vessar.json", [](nlohmann::json& m) {
        auto& lanes = m["phyMargining"][0]["lanes"];
        lanes[1]["eye"] = {{"right", 5}, {"left", 6}, {"up", 10}, {"down", 10}};
        lanes[2]["eye"] = {{"right", 5}, {"left", 5}, {"up", 10}, {"down", 10}};
        lanes[3]["eye"] = {{"right", 14}, {"left", 7}, {"up", 10}, {"down", 9}};
    });
    CVSRRCPort* p = port(0, 1, 1);
    CVSRPciePortMargin& m = margin(p);
    p->SetLinkSpeedSetting(4);
    struct Case {
        std::uint8_t lane;
        float right, left, top, bottom;
        const char* verdict;
    };
    const Case cases[] = {
        {0, 9, -8, 20, -18, "Pass"},
        {1, 5, -6, 10, -10, "Pass"},
        {2, 5, -5, 10, -10, "Fail"},
        {3, 14, -7, 10, -9, "Fail"},
    };
    for (const Case& c : cases) {
        const std::uint32_t base = kPhy + c.lane * 0x200;
        const std::uint32_t fsm = smnValue(base + 0x6080), ovrd = smnValue(base + 0x200C);
        CaptureStdout();
        ASSERT_EQ(m.MarginPerLane2D(c.lane, 1), 0);
        GetCapturedStdout();
        const MarginLaneDetail r = row(m, c.lane);
        EXPECT_EQ(r.rightStep, c.right) << unsigned(c.lane);
        EXPECT_EQ(r.leftStep, c.left) << unsigned(c.lane);
        EXPECT_EQ(r.top, c.top) << unsigned(c.lane);
        EXPECT_EQ(r.bottom, c.bottom) << unsigned(c.lane);
        EXPECT_EQ(r.eyeHeight, c.top - c.bottom);
        EXPECT_FLOAT_EQ(r.rightUI, float(c.right / 35.0));
        EXPECT_EQ(r.eyeWidthStep, std::int32_t(c.right - c.left));
        EXPECT_EQ(r.passFail, c.verdict) << unsigned(c.lane);
        EXPECT_EQ(r.failCauseRight, "Too many error");
        EXPECT_EQ(r.failCauseBottom, "Too many error");
        // The receiver overrides are back.
        EXPECT_EQ(smnValue(base + 0x6080), fsm);
        EXPECT_EQ(smnValue(base + 0x200C), ovrd);
    }
    // The centre codes of the lane measured last.
    EXPECT_EQ(VessarEyeState().m_mcenter_code["center_slc_deh"], 100 + 3 + 5);
    EXPECT_EQ(VessarEyeState().m_mcenter_code["center_pmix"], 48);
    // A lane measured again keeps one row.
    CaptureStdout();
    ASSERT_EQ(m.MarginPerLane2D(2, 1), 0);
    GetCapturedStdout();
    row(m, 2);
}

TEST_F(TolmiraE16EyeTest, TwoDimensionalRunWritesItsReport)
{
    load("vessar.json");
    CVSRRCPort* p = port(0, 1, 1);
    p->AddChildPort(vestrel::CPCIDeviceManager::Instance().GetDevice(0, 1, 0, 0));
    CVSRPciePortMargin& m = margin(p);
    CaptureStdout();
    EXPECT_EQ(m.MarginLink2D(1, 0xF, "eye2d", 0), 0);
    GetCapturedStdout();
    const struct {
        float right, left, top, bottom;
    } eyes[4] = {{9, -8, 20, -18}, {7, -8, 22, -16}, {9, -9, 18, -18}, {6, -7, 24, -20}};
    for (std::uint8_t lane = 0; lane < 4; ++lane) {
        const MarginLaneDetail r = row(m, lane);
        EXPECT_EQ(r.rightStep, eyes[lane].right) << unsigned(lane);
        EXPECT_EQ(r.leftStep, eyes[lane].left) << unsigned(lane);
        EXPECT_EQ(r.top, eyes[lane].top) << unsigned(lane);
        EXPECT_EQ(r.bottom, eyes[lane].bottom) << unsigned(lane);
    }
    const std::string file = m_work.path() + "/pcie_margin_results_B0_D1_F1.csv";
    ASSERT_TRUE(std::filesystem::exists(file));
    if (!HavePython())
        GTEST_SKIP() << "no python3";
    const auto rows = DataRows(ReadCsvLines(file, m_work.path()));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].cells[0], "0");
    EXPECT_EQ(rows[3].cells[0], "3");
}

TEST_F(TolmiraE16EyeTest, WyndralMeasuresWithItsOwnState)
{
    load("wyndral.json");
    CWDLRCPort* p = port<CWDLRCPort>(0, 2, 1);
    CVSRPciePortMargin& vessar = margin(p);
    CaptureStdout();
    EXPECT_EQ(vessar.MarginPerLane2D(0, 1), -1); // a Wyndral port is not measured as a Vessar one
    CVSRPciePortMargin& m = margin(p, true);
    p->SetLinkSpeedSetting(4);
    VessarEyeState().m_mcenter_code["center_pmix"] = 1234;
    EXPECT_EQ(m.MarginPerLane2D(1, 1), 0);
    GetCapturedStdout();
    const MarginLaneDetail r = row(m, 1);
    EXPECT_EQ(r.rightStep, 8.0f);
    EXPECT_EQ(r.leftStep, -9.0f);
    EXPECT_EQ(r.top, 21.0f);
    EXPECT_EQ(r.bottom, -18.0f);
    EXPECT_EQ(WyndralEyeState().m_mcenter_code["center_pmix"], 44);
    EXPECT_EQ(VessarEyeState().m_mcenter_code["center_pmix"], 1234);
}

} // namespace
} // namespace hvx::test
