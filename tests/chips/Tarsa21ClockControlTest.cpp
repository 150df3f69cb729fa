// The Tarsa2x clock control and clock observation on simulated Tarsa21 and Tarsa22 GPUs: the clock tree's
// maps, reads against the clock-block models, the DPM set path, the GFX counter sets, DFLL and DENTIST.
#include "Tarsa21ClockSim.h"

#include <cstring>
#include <tuple>

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/clock/Tarsa21ClockObservationControl.h"
#include "chips/tarsa2x/clock/Tarsa21DpmSeam.h"
#include "chips/tarsa2x/clock/Tarsa2xClockCore.h"
#include "controls/RLCControl.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::ClockBlockModel;
using hvx::platform::sim::GfxCounterModel;

// A Gavrel control double: DPM per DPM clock, the answers to a force, and a record of the calls.
class FakeDpm : public ITarsa21Dpm {
public:
    std::map<std::uint32_t, bool> enabled;
    std::uint32_t forceAnswer = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> forced;
    std::vector<std::uint32_t> unforced;
    bool IsDPMEnabled(std::uint32_t c) override { return enabled.count(c) && enabled[c]; }
    std::uint32_t GetDPMLevelCount(std::uint32_t) override { return 8; }
    std::uint32_t ForceDPMStateToClock(std::uint32_t c, std::uint32_t f) override
    {
        forced.emplace_back(c, f);
        return forceAnswer;
    }
    std::uint32_t UnForceDPMState(std::uint32_t c) override
    {
        unforced.push_back(c);
        return 0;
    }
    bool table = false, modeReadable = true;
    std::uint32_t modeAnswer = 0, pcieGen = 0;
    std::vector<std::uint32_t> modes;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> values;
    std::vector<std::uint32_t> linkSpeeds;
    bool GetPPMode(std::uint32_t* m) override
    {
        *m = 1;
        return modeReadable;
    }
    std::uint32_t SetPPMode(std::uint32_t mode) override
    {
        modes.push_back(mode);
        return modeAnswer;
    }
    bool SetLinkSpeed(std::uint32_t generation) override
    {
        linkSpeeds.push_back(generation);
        return true;
    }
    bool HasTable() override { return table; }
    bool GetPPModeFromName(const char*, std::uint32_t* mode) override
    {
        *mode = 3;
        return true;
    }
    std::uint32_t GetBootMode() override { return 0; }
    bool SimplifyDependencies() override { return true; }
    bool SetClockValue(std::uint32_t c, std::uint32_t level, std::uint32_t f) override
    {
        values.emplace_back(c, level, f);
        return true;
    }
    bool GetPCIEGen(std::uint32_t, std::uint32_t* generation) override
    {
        *generation = pcieGen;
        return pcieGen != 0;
    }
    bool SetPCIEGen(std::uint32_t, std::uint32_t) override { return true; }
    void PrintTable(std::ostream& out) override { out << "table" << std::endl; }
};

// An RLC double whose DFLL the GFX counter model follows.
class FakeRlc : public CRLCControl {
public:
    explicit FakeRlc(GfxCounterModel* counters) : m_counters(counters) {}
    bool init = true, dfll = false;
    std::uint32_t clock = 0;
    bool IsDFLLInit() override { return init; }
    bool DFLLInit() override { return init = true; }
    bool IsDFLLMode() override { return dfll; }
    bool SwitchToDFLL(bool on) override
    {
        dfll = on;
        if (!on)
            m_counters->releaseGfxMhz();
        return true;
    }
    bool SetDFLLClock(std::uint32_t f) override
    {
        clock = f;
        m_counters->forceGfxMhz(f / 100);
        return true;
    }

private:
    GfxCounterModel* m_counters;
};

class Tarsa21ClockTest : public DeviceModelTest {
protected:
    CTarsa21GraphicsDevice* start(std::uint16_t deviceId = kTarsa21Id, bool secured = false, bool smcActive = true)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, deviceId);
        m_counters = addTarsa21Clocks(m_builder, 3, deviceId == kTarsa21Id);
        if (secured)
            m_gpu.smn->reg(0x038101C0).value(0x80000);
        if (!smcActive)
            m_gpu.smn->reg(0x03B10024).value(0);
        install();
        CTool& tool = enumerate();
        if (tool.GetGraphicsDeviceCount() != 1)
            return nullptr;
        return dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    }
    CTarsa2xClockCore* clock(CTarsa21GraphicsDevice* device)
    {
        return dynamic_cast<CTarsa2xClockCore*>(device->GetClockControl());
    }
    std::shared_ptr<ClockBlockModel> block(const char* name) { return ClockBlockModel::find(*m_gpu.regs, name); }
    std::string name(CClockControl* c, std::uint32_t id, std::uint8_t instance)
    {
        char text[32] = {};
        return c->GetClkName(id, instance, text, sizeof text) ? text : "<none>";
    }

    SimTarsa21 m_gpu;
    std::shared_ptr<GfxCounterModel> m_counters;
};

TEST_F(Tarsa21ClockTest, ClockTreeMapsPerChip)
{
    struct Chip {
        std::uint16_t id;
        std::uint32_t uclkCount, pembCount, counters;
        std::uint32_t query122, query124;
    };
    for (const Chip& chip : {Chip{kTarsa21Id, 8, 1, 27, 1, 1}, Chip{kTarsa22Id, 6, 0, 24, 0, 0}}) {
        SCOPED_TRACE(chip.id);
        restart();
        const std::size_t headings = countLogged("== Preparing Clock Control ==");
        CTarsa21GraphicsDevice* device = start(chip.id);
        ASSERT_NE(device, nullptr);
        CTarsa2xClockCore* c = clock(device);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(clock(device), c);
        EXPECT_EQ(countLogged("== Preparing Clock Control ==") - headings, 1u);
        struct Query {
            std::uint32_t id, word, count;
        } queries[] = {{1, 0xC0003, 1}, {2, 0x1, 1},    {3, 0x3, 1},  {4, 0, 0},   {5, 0x10003, 2}, {6, 0x10003, 2},
                       {10, 0x3, 1},    {16, 0x3, 1},   {18, 0x3, 1}, {23, 0x3, 1}, {26, 0x10001, chip.uclkCount},
                       {27, 0x3, 1},    {30, 0x3, 1},   {29, 0, 0}};
        for (const Query& q : queries) {
            EXPECT_EQ(c->QueryClock(q.id), q.word) << q.id;
            EXPECT_EQ(c->GetClockInstanceCount(q.id), q.count) << q.id;
        }
        EXPECT_EQ(c->GetClockInstanceCount(21), chip.pembCount);
        EXPECT_EQ(c->QueryMP0CLK(), 0x18Fu);
        EXPECT_EQ(c->QuerySMCCLK(), 0x18Fu);
        EXPECT_EQ(name(c, 5, 1), "DCLK1");
        EXPECT_EQ(name(c, 5, 0), "DCLK0");
        EXPECT_EQ(name(c, 26, 3), "UCLK_DIV_b");
        EXPECT_EQ(name(c, 2, 0), "UCLK_a");
        EXPECT_EQ(name(c, 23, 0), "DCEFLK");
        EXPECT_EQ(name(c, 4, 0), "<none>");
        // PLL ids.
        EXPECT_EQ(c->QueryPLL(115), 1u);
        EXPECT_EQ(c->QueryPLL(101), 0u);
        EXPECT_EQ(c->QueryPLL(122), chip.query122);
        EXPECT_EQ(c->QueryPLL(124), chip.query124);
        std::uint32_t f = 0, count = 0;
        EXPECT_FALSE(c->GetPLLRefClock(115, &f));
        EXPECT_TRUE(c->GetPLLRefClock(119, &f));
        EXPECT_EQ(f, 10000u);
        char pll[16] = {};
        EXPECT_TRUE(c->GetPLLName(104, pll, sizeof pll));
        EXPECT_STREQ(pll, "CLKA_2");
        EXPECT_EQ(c->GetPLLName(122, pll, sizeof pll), chip.id == kTarsa21Id);
        EXPECT_TRUE(c->GetPLLDFSCount(125, &count));
        EXPECT_EQ(count, 3u);
        struct Index {
            std::uint32_t pll, divider;
            bool ok;
            std::uint32_t id;
            std::uint8_t instance;
        } indexes[] = {{104, 2, true, 5, 1}, {121, 1, false, 0, 0}, {100, 0, true, 1, 0},
                       {124, 1, true, 26, 7}, {125, 2, true, 3, 0}, {102, 3, true, 23, 0}};
        for (const Index& i : indexes) {
            std::uint32_t id = 0;
            std::uint8_t instance = 0xFF;
            EXPECT_EQ(c->GetPLLClockIndex(i.pll, i.divider, &id, &instance), i.ok) << i.pll << "/" << i.divider;
            if (i.ok) {
                EXPECT_EQ(id, i.id);
                EXPECT_EQ(instance, i.instance);
            }
        }
        // Observation: one counter per divider object.
        CClockObservationControl* observation = device->GetClockObservationControl();
        ASSERT_NE(observation, nullptr);
        EXPECT_EQ(observation->GetClockCounterCount(), chip.counters);
        std::string counter;
        EXPECT_TRUE(observation->GetClockCounterName(1, counter));
        EXPECT_EQ(counter, "UCLK_a");
        EXPECT_TRUE(observation->GetClockCounterName(chip.counters - 1, counter));
        EXPECT_EQ(counter, "DTBCLK");
        EXPECT_TRUE(observation->GetClockCounterName(0x10000, counter));
        EXPECT_EQ(counter, "GFXCLK");
        EXPECT_FALSE(observation->GetClockCounterName(chip.counters, counter));
        std::uint32_t measured = 0;
        EXPECT_FALSE(observation->GetClockMeasured(chip.counters, &measured));
        EXPECT_EQ(countLogged("CTarsa21ClockObservationControl::GetClockMeasured() - counter ID = " +
                              std::to_string(chip.counters) + " not supported."),
                  1u);
    }
}

TEST_F(Tarsa21ClockTest, EncodeDentistDivider)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{4, 8},    {63, 63},   {64, 64},   {100, 82},
                                                             {127, 95}, {128, 96},  {200, 114}, {247, 125},
                                                             {248, 126}, {511, 126}, {512, 127}, {100000, 127}};
    for (auto [a, code] : cases)
        EXPECT_EQ(CTarsa2xClockCore::EncodeDentistDivider(a), code) << a;
}

TEST_F(Tarsa21ClockTest, ReadsMatchTheClockBlocks)
{
    CTarsa21GraphicsDevice* device = start();
    ASSERT_NE(device, nullptr);
    CTarsa2xClockCore* c = clock(device);
    struct Read {
        std::uint32_t id;
        std::uint8_t instance;
        const char* block;
        std::size_t slice;
    } reads[] = {{1, 0, "CLKB_0", 0},  {2, 0, "CLKC2_0", 0},  {5, 1, "CLKA_2", 2}, {6, 0, "CLKA_2", 1},
                 {19, 0, "CLKA_0", 1}, {26, 7, "CLKC2_5", 1}, {3, 0, "CLKC3_0", 2}};
    for (const Read& r : reads) {
        std::uint32_t f = 0;
        ASSERT_TRUE(c->GetClk(r.id, &f, r.instance)) << r.id;
        EXPECT_EQ(f, block(r.block)->sliceOutput(r.slice)) << r.id;
        EXPECT_GT(f, 0u);
    }
    std::uint32_t f = 0;
    EXPECT_TRUE(c->GetPLLClock(100, &f));
    EXPECT_EQ(f, block("CLKB_0")->vco());
    // The GFX and memory clocks, and the GFX counter of the observation control.
    std::uint32_t gfx = 0, memory = 0;
    EXPECT_TRUE(c->GetClocks(&gfx, &memory, ClockReadFlags{}, false));
    EXPECT_EQ(gfx, block("CLKB_0")->sliceOutput(0));
    EXPECT_EQ(memory, block("CLKC2_0")->sliceOutput(0));
    std::uint32_t measured = 0;
    EXPECT_TRUE(device->GetClockObservationControl()->GetClockMeasured(0, &measured));
    EXPECT_GT(measured, 0u);
    // An instance past the list is refused with a line, not read.
    EXPECT_FALSE(c->GetClk(5, &f, 2));
    EXPECT_EQ(countLogged("CTarsa21ClockControl::GetClk() - instance 2 of clock 5 out of range (count 2)."), 1u);
    EXPECT_EQ(c->QueryClk(26, 8), 0u);
    EXPECT_FALSE(c->SetClk(5, 50000, std::uint8_t{9}, ClockOptions{}));
}

TEST_F(Tarsa21ClockTest, SetClkOverDpmOutcomes)
{
    struct Case {
        const char* what;
        bool gavrel, dpmRunning, smcActive, secured, allInstances;
        std::uint32_t forceAnswer, id;
        std::uint8_t instance;
        bool result;
        std::uint32_t dividerWrites; // code writes on CLKA_2 (DCLK) or CLKA_0 (SOCCLK) or CLKB_0 (GFX)
    } cases[] = {
        {"no Gavrel, SMC idle: dividers", false, false, false, false, false, 0, 5, 1, true, 1},
        {"no Gavrel, SMC active: refused", false, false, true, false, false, 0, 5, 0, false, 0},
        {"DPM not running: dividers", true, false, true, false, false, 0, 5, 0, true, 1},
        {"all instances", true, false, true, false, true, 0, 5, 0, true, 2},
        {"firmware refuses", true, true, true, false, false, 1, 5, 0, false, 0},
        {"firmware took it, not secured: dividers too", true, true, true, false, false, 0, 5, 0, true, 1},
        {"firmware took it, secured: no divider", true, true, true, true, false, 0, 5, 0, true, 0},
        {"firmware took GFX: no divider", true, true, true, false, false, 0, 1, 0, true, 0},
        {"not a DPM clock", true, true, true, false, false, 0, 17, 0, true, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        restart();
        CTarsa21GraphicsDevice* device = start(kTarsa21Id, k.secured, k.smcActive);
        ASSERT_NE(device, nullptr);
        CTarsa2xClockCore* c = clock(device);
        FakeDpm dpm;
        dpm.forceAnswer = k.forceAnswer;
        for (std::uint32_t d : {0u, 1u, 13u, 15u, 18u, 19u})
            dpm.enabled[d] = k.dpmRunning;
        // Without a Gavrel control the device's own one (the machine has none that answers) is kept out too.
        c->UseDpm(k.gavrel ? &dpm : nullptr);
        const char* blockName = k.id == 1 ? "CLKB_0" : k.id == 5 ? "CLKA_2" : "CLKA_0";
        const std::uint32_t before = block(blockName)->codeWrites();
        ClockOptions options{};
        options.AllInstances = k.allInstances;
        const std::uint32_t target = k.id == 1 ? 100000 : 50000;
        EXPECT_EQ(c->SetClk(k.id, target, k.instance, options), k.result);
        EXPECT_EQ(block(blockName)->codeWrites() - before, k.dividerWrites);
        if (k.gavrel && k.dpmRunning && k.id != 17) {
            ASSERT_EQ(dpm.forced.size(), 1u);
            EXPECT_EQ(dpm.forced[0].second, target);
        }
    }
}

TEST_F(Tarsa21ClockTest, ReadOnlyAndUnservedClocksAreNotSet)
{
    CTarsa21GraphicsDevice* device = start();
    CTarsa2xClockCore* c = clock(device);
    FakeDpm dpm;
    c->UseDpm(&dpm);
    EXPECT_FALSE(c->SetClock(2, 50000, ClockOptions{}));
    EXPECT_FALSE(c->SetClock(26, 50000, ClockOptions{}));
    EXPECT_FALSE(c->SetClock(4, 50000, ClockOptions{}));
    EXPECT_EQ(countLogged("CTarsa21ClockControl::SetClk() - Clock setting is not supported for 26"), 1u);
    EXPECT_EQ(countLogged("CTarsa21ClockControl::SetClk() - Clock setting is not supported for 4"), 1u);
    // The memory clock goes only through DPM.
    EXPECT_FALSE(c->SetMCLK(80000, ClockOptions{}));
    dpm.enabled[1] = true;
    EXPECT_TRUE(c->SetMCLK(80000, ClockOptions{}));
    ASSERT_EQ(dpm.forced.size(), 1u);
    EXPECT_EQ(dpm.forced[0], std::make_pair(1u, 80000u));
}

TEST_F(Tarsa21ClockTest, DisplayClocksThroughTheDentistDivider)
{
    CTarsa21GraphicsDevice* device = start();
    CTarsa2xClockCore* c = clock(device);
    const std::uint32_t vco = block("CLKA_1")->vco();
    ASSERT_GT(vco, 0u);
    auto dentist = [&] { return std::uint32_t(m_gpu.regs->peek(0x124 * 4)); };
    const std::uint32_t start = dentist();
    const auto before = hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000;
    EXPECT_TRUE(c->SetClock(10, vco / 25, ClockOptions{})); // a = 100 -> 82
    EXPECT_EQ(dentist() & 0x7F, 82u);
    EXPECT_EQ(dentist() & ~0x7Fu, start & ~0x7Fu);
    EXPECT_GE(hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000 - before, 100000u);
    EXPECT_TRUE(c->SetClock(27, vco / 50, ClockOptions{})); // a = 200 -> 114
    EXPECT_EQ((dentist() >> 24) & 0x7F, 114u);
    EXPECT_EQ(dentist() & 0x7F, 82u);
    const std::uint32_t kept = dentist();
    EXPECT_FALSE(c->SetDISPCLK(0, ClockOptions{}));
    EXPECT_FALSE(c->SetDPPCLK(0, ClockOptions{}));
    EXPECT_EQ(dentist(), kept);
    EXPECT_FALSE(c->SetDISPCLKDivider(true, 4.0));
}

TEST_F(Tarsa21ClockTest, GfxClockThroughTheDfllAndItsCounters)
{
    CTarsa21GraphicsDevice* device = start(kTarsa21Id, false, false);
    CTarsa2xClockCore* c = clock(device);
    FakeRlc rlc(m_counters.get());
    c->UseRlc(&rlc);
    ClockOptions dfll{};
    dfll.UseDFLL = 1;
    EXPECT_TRUE(c->SetSCLK(150000, dfll));
    EXPECT_TRUE(c->IsDFLLMode());
    EXPECT_EQ(rlc.clock, 150000u);
    EXPECT_EQ(c->GetSCLKStatus(), 0x2000u);
    std::uint32_t f = 0;
    ASSERT_TRUE(c->GetSCLK(&f));
    EXPECT_EQ(f, 150000u); // measured by counter set A: 1500 MHz
    // Sets B and C measure the same clock; a reference reading 0 fails the measurement, not divides by it.
    for (int set : {2, 3}) {
        ClockReadFlags flags;
        flags.flags[set] = 1;
        c->SetClockReadOptions(flags);
        ASSERT_TRUE(c->GetSCLK(&f)) << set;
        EXPECT_EQ(f, 150000u) << set;
    }
    c->SetClockReadOptions(ClockReadFlags{});
    // A counter that keeps reading 0: 300 attempts, then the divider.
    m_counters->forceGfxMhz(0);
    ASSERT_TRUE(c->GetSCLK(&f));
    EXPECT_EQ(f, block("CLKB_0")->sliceOutput(0));
    m_counters->zeroReference();
    std::uint32_t measured = 7;
    EXPECT_FALSE(device->GetClockObservationControl()->GetClockMeasured(0, &measured));
    EXPECT_EQ(measured, 7u);
    m_counters->zeroReference(false);
    // Back to the dividers.
    const std::uint32_t writes = block("CLKB_0")->codeWrites();
    EXPECT_TRUE(c->SetSCLK(100000, ClockOptions{}));
    EXPECT_FALSE(c->IsDFLLMode());
    EXPECT_FALSE(rlc.dfll);
    EXPECT_GT(block("CLKB_0")->codeWrites(), writes);
    ASSERT_TRUE(c->GetSCLK(&f));
    EXPECT_EQ(f, block("CLKB_0")->sliceOutput(0));
}

TEST_F(Tarsa21ClockTest, SetClocksModes)
{
    CTarsa21GraphicsDevice* device = start(kTarsa21Id, false, false);
    CTarsa2xClockCore* c = clock(device);
    // Plain: nothing asked, both read back.
    std::uint32_t gfx = 0, memory = 0;
    EXPECT_TRUE(c->SetClocks(0, &gfx, 0, &memory, 0, ClockOptions{}));
    EXPECT_EQ(gfx, block("CLKB_0")->sliceOutput(0));
    EXPECT_EQ(memory, block("CLKC2_0")->sliceOutput(0));
    // A memory clock without UCLK DPM fails; the engine clock is programmed.
    EXPECT_FALSE(c->SetClocks(100000, &gfx, 80000, &memory, 0, ClockOptions{}));
    EXPECT_EQ(countLogged("CTarsa21ClockControl:SetClocks - SetMCLK() failed."), 1u);
    EXPECT_EQ(gfx, block("CLKB_0")->sliceOutput(0));
    // The Gavrel-table override without a Gavrel control.
    c->UseDpm(nullptr);
    ClockOptions table{};
    table.OverrideViaGavrelTable = 1;
    EXPECT_FALSE(c->SetClocks(100000, &gfx, 0, &memory, 0, table));
    EXPECT_EQ(countLogged("CTarsa21ClockControl:SetClocks - Valid GavrelControl instance required when overriding "
                          "clocks via PPTable."),
              1u);
    // Restore releases every DPM clock.
    FakeDpm dpm;
    for (std::uint32_t d : {0u, 1u, 13u, 15u, 18u, 19u})
        dpm.enabled[d] = true;
    c->UseDpm(&dpm);
    ClockOptions restore{};
    restore.RestoreClocks = 1;
    EXPECT_TRUE(c->SetClocks(0, &gfx, 0, &memory, 0, restore));
    EXPECT_EQ(dpm.unforced, (std::vector<std::uint32_t>{0, 1, 12, 11, 19, 13, 18}));
}

TEST_F(Tarsa21ClockTest, SetClocksThroughTheGavrelTableAndTheVideoBios)
{
    CTarsa21GraphicsDevice* device = start(kTarsa21Id, false, false);
    CTarsa2xClockCore* c = clock(device);
    FakeDpm dpm;
    c->UseDpm(&dpm);
    ClockOptions table{};
    table.OverrideViaGavrelTable = 1;
    std::uint32_t gfx = 0, memory = 0;
    EXPECT_FALSE(c->SetClocks(100000, &gfx, 80000, &memory, 0, table));
    EXPECT_EQ(countLogged("CTarsa21ClockControl:SetClocks - Cannot obtain Gavrel Failed to obtain current Gavrel "
                          "mode."),
              1u);
    dpm.table = true;
    dpm.modeReadable = false;
    EXPECT_FALSE(c->SetClocks(100000, &gfx, 80000, &memory, 0, table));
    EXPECT_EQ(countLogged("CTarsa21ClockControl:SetClocks - Failed to obtain current Gavrel mode."), 1u);
    // Both DPMs running: the table gets both clocks at level 255, the kept mode comes back, the link speed
    // is left to the table (0xFF).
    dpm.modeReadable = true;
    dpm.enabled[0] = dpm.enabled[1] = true;
    dpm.pcieGen = 4;
    EXPECT_TRUE(c->SetClocks(100000, &gfx, 80000, &memory, 0, table));
    EXPECT_EQ(dpm.values.size(), 2u);
    EXPECT_EQ(dpm.values[0], std::make_tuple(0u, 255u, 100000u));
    EXPECT_EQ(dpm.values[1], std::make_tuple(1u, 255u, 80000u));
    EXPECT_EQ(dpm.modes, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(dpm.linkSpeeds, (std::vector<std::uint32_t>{0xFF}));
    // A refused restart of the kept mode fails the call.
    dpm.modeAnswer = 1;
    EXPECT_FALSE(c->SetClocks(100000, &gfx, 80000, &memory, 0, table));
    EXPECT_EQ(countLogged("CTarsa21ClockControl:SetClocks - Failed to disable Gavrel."), 1u);
    // The video-BIOS method sets the engine clock as the plain path does (here through GFX DPM).
    ClockOptions vbios{};
    vbios.UseVBIOS = 1;
    dpm.forced.clear();
    EXPECT_TRUE(c->SetClocks(100000, &gfx, 0, &memory, 0, vbios));
    ASSERT_EQ(dpm.forced.size(), 1u);
    EXPECT_EQ(dpm.forced[0], std::make_pair(0u, 100000u));
    // The DPM monitor: id 5 tells whether the firmware runs; the others are refused.
    std::uint32_t running = 7;
    EXPECT_TRUE(c->GetDPMMonitorControl(5, &running));
    EXPECT_EQ(running, 0u);
    EXPECT_FALSE(c->GetDPMMonitorControl(4, &running));
    EXPECT_FALSE(c->SetDPMMonitorControl(5, 1));
    EXPECT_EQ(countLogged("CTarsa21ClockControl::SetDPMMonitorControl - unsupported."), 1u);
}

// The built-in layout with a third variable of another type, to see the type-code formats.
class TypedClockControl : public CTarsa21ClockControl {
public:
    using CTarsa21ClockControl::CTarsa21ClockControl;
    bool GetConfigStructure(char*) override
    {
        static const char* const text[] = {
            "//$$ ASIC = Tarsa21",
            "//$$ VERSION = 0x21",
            "uint32 GFXCLK;   //$$ Thermal Entities  |    PLL Frequency      | GFXCLK            |             |    0     "
            "|     3     |     no    |    yes   |   uint32  | Frequency | 0",
            "float MEMCLK;    //$$ Thermal Entities  |    PLL Frequency      | MEMCLK            |             |    0     "
            "|     3     |     no    |    yes   |   float  | not a clock | 0",
            ""};
        ChooseText(text, nullptr, 0, 0x21);
        return true;
    }
};

TEST_F(Tarsa21ClockTest, ClockDataInterface)
{
    for (std::uint16_t chip : {kTarsa21Id, kTarsa22Id}) {
        SCOPED_TRACE(chip);
        restart();
        CTarsa21GraphicsDevice* device = start(chip);
        CTarsa2xClockCore* c = clock(device);
        EXPECT_TRUE(c->IsDataInterfaceSupported());
        EXPECT_TRUE(c->AllowsExternalParameters());
        char error[1024] = "x";
        ASSERT_TRUE(c->ParseConfigFile(nullptr, error));
        EXPECT_EQ(hvx::data::TextVersion(c->GetConfigLayout()), chip == kTarsa21Id ? 0x21u : 0x22u);
        ASSERT_EQ(c->GetVariableCount(), 2);
        float gfx = 0, uclk = 0;
        ASSERT_TRUE(c->GetVariableValue(0, &gfx));
        EXPECT_FLOAT_EQ(gfx, block("CLKB_0")->sliceOutput(0) * 0.01f);
        ASSERT_TRUE(c->GetVariableValue(1, &uclk)); // clock 26 instance 0: the CLKC2_0 divider 0
        EXPECT_FLOAT_EQ(uclk, block("CLKC2_0")->sliceOutput(0) * 0.01f);
        char text[64];
        ASSERT_TRUE(c->GetVariableValueString(0, text, sizeof text));
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.3f", block("CLKB_0")->sliceOutput(0) * 0.01);
        EXPECT_STREQ(text, expected);
        // A short buffer gets a cut, terminated text.
        char shortText[4] = {'x', 'x', 'x', 'x'};
        ASSERT_TRUE(c->GetVariableValueString(0, shortText, sizeof shortText));
        EXPECT_EQ(std::string(shortText), std::string(expected).substr(0, 3));
        EXPECT_FALSE(c->GetVariableValue(2, &gfx));
        EXPECT_GE(countLogged("CTarsa21ClockControl::GetVariableValue() - Variable index 2 is out of range (0 - 2) or "
                              "list is empty."),
                  1u);
        EXPECT_FALSE(c->GetVariableValue(0, nullptr));
    }
    // Another type code, and a variable that names no clock.
    restart();
    CTarsa21GraphicsDevice* device = start();
    TypedClockControl typed(device);
    char error[1024] = "";
    ASSERT_TRUE(typed.ParseConfigFile(nullptr, error));
    char text[32] = {};
    ASSERT_TRUE(typed.GetVariableValueString(0, text, sizeof text));
    EXPECT_EQ(std::string(text), std::to_string(block("CLKB_0")->sliceOutput(0)));
    EXPECT_FALSE(typed.GetVariableValueString(1, text, sizeof text));
}

} // namespace
} // namespace hvx::test
