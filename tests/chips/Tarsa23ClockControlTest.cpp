// The Tarsa23 and Tarsa24 clock controls and clock observation controls on simulated GPUs: catalogues per
// chip, reads against the clock-block models, the GFX bracket at construction, the DFLL counter reads, the
// DENTIST divider and the CLOCK data interface.
#include "Tarsa23ClockSim.h"

#include <cstdio>
#include <cstring>

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMUPMControl.h"
#include "chips/tarsa2x/clock/Tarsa21DpmSeam.h"
#include "chips/tarsa2x/clock/Tarsa23ClockControls.h"
#include "data/layouts/BuiltInLayouts.h"
#include "chips/tarsa2x/power/Tarsa21GavrelControl.h"
#include "platform/Platform.h"
#include "support/PowerTableBuilder.h"

namespace hvx::test {
namespace {

namespace mb = hvx::platform::sim::mailbox;
using hvx::platform::sim::ClockBlockModel;
using hvx::platform::sim::GfxCounterModel;
using hvx::platform::sim::SmuFirmwareModel;

class Tarsa23ClockTest : public DeviceModelTest {
protected:
    // A Tarsa23 or Tarsa24 at 03:00.0 with its clock blocks. gfxOff: the firmware keeps GFXOFF on, so the GFX
    // access needs its message; refuseGfx: the firmware refuses that message.
    CTarsa21GraphicsDevice* start(std::uint16_t deviceId, bool dfll = false, bool gfxOff = false,
                                  bool refuseGfx = false)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, deviceId);
        m_counters = addTarsa23Clocks(m_builder, 3, deviceId == kTarsa24Id, dfll);
        if (gfxOff) {
            m_fw = addSmuFirmware(m_builder, m_gpu, 3);
            m_fw->table(0).assign(0x684, 0);
            m_fw->table(0)[6] = 0x10;
            if (refuseGfx)
                m_gpu.testMailbox->reply(0x37, mb::kFailed);
        }
        install();
        CTool& tool = enumerate();
        if (tool.GetGraphicsDeviceCount() != 1)
            return nullptr;
        return dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    }
    std::shared_ptr<ClockBlockModel> block(const char* name) { return ClockBlockModel::find(*m_gpu.regs, name); }
    static std::string name(CClockControl* c, std::uint32_t id, std::uint8_t instance)
    {
        char text[32] = {};
        return c->GetClkName(id, instance, text, sizeof text) ? text : "<none>";
    }
    static std::uint64_t nowMicroseconds()
    {
        return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000;
    }

    SimTarsa21 m_gpu;
    std::shared_ptr<GfxCounterModel> m_counters;
    std::shared_ptr<SmuFirmwareModel> m_fw;
};

struct Chip {
    std::uint16_t id;
    const char* className;
    const char* observationName;
    std::uint32_t uclkCount, usbCount, counters;
    bool has122;
    std::uint32_t dfsOf125;
    std::uint32_t id125First; // GetPllDfsClock (125, 0)
    bool has120Second;        // GetPllDfsClock (120, 1)
};
const Chip kChips[] = {
    {kTarsa23Id, "CTarsa23ClockControl", "CTarsa23ClockObservationControl", 4, 1, 20, true, 3, 28, true},
    {kTarsa24Id, "CTarsa24ClockControl", "CTarsa24ClockObservationControl", 2, 0, 17, false, 2, 18, false},
};

TEST_F(Tarsa23ClockTest, CataloguePerChip)
{
    for (const Chip& chip : kChips) {
        SCOPED_TRACE(chip.className);
        restart();
        CTarsa21GraphicsDevice* device = start(chip.id);
        ASSERT_NE(device, nullptr);
        CClockControl* control = device->GetClockControl();
        auto* c = dynamic_cast<CTarsa2xClockCore*>(control);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->GetTraits().className, chip.className);
        EXPECT_EQ(dynamic_cast<CTarsa23ClockControl*>(control) != nullptr, chip.id == kTarsa23Id);
        EXPECT_EQ(dynamic_cast<CTarsa24ClockControl*>(control) != nullptr, chip.id == kTarsa24Id);
        struct Query {
            std::uint32_t id, word, count;
        } queries[] = {{1, 0xC0003, 1}, {2, 0x1, 1},   {3, 0x3, 1},  {4, 0, 0},    {5, 0x3, 1},
                       {6, 0x3, 1},     {10, 0x3, 1},  {16, 0x3, 1}, {20, 0, 0},   {21, 0, 0},
                       {22, 0x3, 1},    {26, 0x10001, chip.uclkCount}, {27, 0x3, 1}, {28, chip.usbCount ? 0x3u : 0u, chip.usbCount},
                       {30, 0x3, 1}};
        for (const Query& q : queries) {
            EXPECT_EQ(c->QueryClk(q.id, 0), q.word) << q.id;
            EXPECT_EQ(c->GetClkInstanceCount(q.id), q.count) << q.id;
        }
        EXPECT_EQ(c->QueryMP0CLK(), 0x18Fu);
        EXPECT_EQ(c->QuerySMCCLK(), 0x18Fu);
        EXPECT_EQ(name(c, 26, 1), "UCLK_DIV_a");
        EXPECT_EQ(name(c, 26, 2), chip.id == kTarsa23Id ? "UCLK_b" : "<none>");
        EXPECT_EQ(name(c, 2, 0), "UCLK_a");
        EXPECT_EQ(name(c, 23, 0), "DCEFLK");
        EXPECT_EQ(name(c, 5, 0), "DCLK");
        EXPECT_EQ(name(c, 22, 0), "FCLK");
        // PLLs.
        EXPECT_TRUE(c->QueryPll(100));
        EXPECT_FALSE(c->QueryPll(101));
        EXPECT_EQ(c->QueryPll(122), chip.has122);
        EXPECT_TRUE(c->QueryPll(125));
        EXPECT_FALSE(c->QueryPll(126));
        char pll[16] = {};
        EXPECT_EQ(c->GetPllName(122, pll, sizeof pll), chip.has122);
        if (chip.has122) {
            EXPECT_STREQ(pll, "CLKC2_3");
        }
        std::uint32_t count = 0, f = 0;
        EXPECT_TRUE(c->GetPllDfsCount(119, &count));
        EXPECT_EQ(count, 2u); // the MCLK divider is not registered
        EXPECT_TRUE(c->GetPllDfsCount(125, &count));
        EXPECT_EQ(count, chip.dfsOf125);
        for (std::uint32_t id : {100u, 102u, 119u, 125u}) {
            EXPECT_TRUE(c->GetPllRefClk(id, &f)) << id;
            EXPECT_EQ(f, 10000u);
        }
        EXPECT_FALSE(c->GetPllRefClk(104, &f));
        std::uint32_t clockId = 0;
        std::uint8_t instance = 0xFF;
        EXPECT_TRUE(c->GetPllDfsClock(125, 0, &clockId, &instance));
        EXPECT_EQ(clockId, chip.id125First);
        EXPECT_EQ(c->GetPllDfsClock(120, 1, &clockId, &instance), chip.has120Second);
        if (chip.has120Second) {
            EXPECT_EQ(clockId, 26u);
            EXPECT_EQ(instance, 3u);
        }
        EXPECT_EQ(c->GetPllDfsClock(122, 0, &clockId, &instance), chip.has122);
        // Observation: every divider object, clock ids ascending.
        CClockObservationControl* observation = device->GetClockObservationControl();
        ASSERT_NE(observation, nullptr);
        EXPECT_EQ(observation->GetClockCounterCount(), chip.counters);
        std::string counter;
        const std::pair<std::uint32_t, const char*> names[] = {
            {0, "GFXCLK"}, {1, "UCLK_a"}, {2, "LCLK"}, {12, "DCEFLK"}, {13, "UCLK_a"}, {chip.counters - 1, "DTBCLK"},
            {0x10000, "GFXCLK"}, {chip.counters - 3, chip.id == kTarsa23Id ? "DPPCLK" : "UCLK_DIV_a"}};
        for (const auto& [n, text] : names) {
            EXPECT_TRUE(observation->GetClockCounterName(n, counter)) << n;
            EXPECT_EQ(counter, text) << n;
        }
        std::uint32_t measured = 0;
        EXPECT_FALSE(observation->GetClockCounterName(chip.counters, counter));
        EXPECT_FALSE(observation->GetClockMeasured(chip.counters, &measured));
        EXPECT_EQ(countLogged(std::string(chip.observationName) + "::GetClockMeasured() - counter ID = " +
                              std::to_string(chip.counters) + " not supported."),
                  1u);
        // An observation control of the other chip over this clock control counts nothing.
        if (chip.id == kTarsa23Id) {
            CTarsa24ClockObservationControl foreign(device);
            EXPECT_EQ(foreign.GetClockCounterCount(), 0u);
            EXPECT_FALSE(foreign.GetClockMeasured(0, &f));
            EXPECT_EQ(countLogged("CTarsa24ClockObservationControl::GetClockMeasured() - counter ID = 0 not supported."),
                      1u);
        } else {
            CTarsa23ClockObservationControl foreign(device);
            EXPECT_EQ(foreign.GetClockCounterCount(), 0u);
        }
        // Bad input: nothing served, nothing written.
        EXPECT_FALSE(c->GetClk(0, &f));
        EXPECT_FALSE(c->GetClk(26, &f, 4));
        EXPECT_EQ(countLogged(std::string(chip.className) + "::GetClk() - instance 4 of clock 26 out of range (count " +
                              std::to_string(chip.uclkCount) + ")."),
                  1u);
        EXPECT_FALSE(c->SetDPMMonitorControl(5, 1));
        EXPECT_EQ(countLogged(std::string(chip.className) + "::SetDPMMonitorControl - unsupported."), 1u);
        EXPECT_FALSE(c->GetDPMMonitorControl(4, &f));
        EXPECT_EQ(countLogged(std::string(chip.className) + ":GetDPMMonitorControl - unsupported."), 1u);
    }
}

TEST_F(Tarsa23ClockTest, ReadsMatchTheClockBlocks)
{
    for (const Chip& chip : kChips) {
        SCOPED_TRACE(chip.className);
        restart();
        CTarsa21GraphicsDevice* device = start(chip.id);
        ASSERT_NE(device, nullptr);
        auto* c = dynamic_cast<CTarsa2xClockCore*>(device->GetClockControl());
        ASSERT_NE(c, nullptr);
        const bool t24 = chip.id == kTarsa24Id;
        struct Read {
            std::uint32_t id;
            std::uint8_t instance;
            const char* block;
            std::size_t slice;
        } reads[] = {{1, 0, "CLKB_0", 0},
                     {2, 0, "CLKC2_0", 0},
                     {3, 0, "CLKC3_0", 2},
                     {5, 0, t24 ? "CLKC2_2" : "CLKC2_3", 0},
                     {6, 0, t24 ? "CLKC2_2" : "CLKC2_3", 1},
                     {10, 0, "CLKA_1", 0},
                     {18, 0, "CLKC3_0", 1},
                     {19, 0, "CLKA_0", 1},
                     {22, 0, t24 ? "CLKC2_1" : "CLKC2_2", 0},
                     {26, 1, "CLKC2_0", 1},
                     {30, 0, "CLKA_1", 3}};
        for (const Read& r : reads) {
            std::uint32_t f = 0;
            ASSERT_TRUE(c->GetClk(r.id, &f, r.instance)) << r.id;
            EXPECT_EQ(f, block(r.block)->sliceOutput(r.slice)) << r.id;
            EXPECT_GT(f, 0u) << r.id;
        }
        std::uint32_t f = 0;
        // What the Gavrel control asks of the device's clock control: the measured VCLK, the LCLK and MP0 clock.
        // The VCLK PLL's clock counter reads 0 until a measurement of the observation control turns it on.
        CClockControl* asked = device->GetClockControl();
        ASSERT_TRUE(asked->GetClkMeasured(6, 0, &f));
        EXPECT_EQ(f, 0u);
        ASSERT_TRUE(device->GetClockObservationControl()->GetClockMeasured(4, &f));
        ASSERT_TRUE(asked->GetClkMeasured(6, 0, &f));
        EXPECT_NEAR(double(f), block(t24 ? "CLKC2_2" : "CLKC2_3")->sliceOutput(1) / 100.0, 1.0);
        ASSERT_TRUE(asked->GetClk(CClockControl::CLOCK_LCLK, &f));
        EXPECT_EQ(f, block("CLKC3_0")->sliceOutput(2));
        ASSERT_TRUE(asked->GetClk(CClockControl::CLOCK_MP0CLK, &f));
        EXPECT_EQ(f, block("CLKA_0")->sliceOutput(2));
        EXPECT_TRUE(c->GetPllClk(100, &f));
        EXPECT_EQ(f, block("CLKB_0")->vco());
        EXPECT_TRUE(c->GetPllClk(125, &f));
        EXPECT_EQ(f, block("CLKC3_0")->vco());
        EXPECT_TRUE(c->GetREFCLK(&f));
        EXPECT_EQ(f, 10000u);
        // Engine and memory clocks outside DFLL mode: the divider clock, no counter started.
        std::uint32_t gfx = 0, memory = 0;
        EXPECT_TRUE(c->GetClocks(&gfx, &memory, ClockReadFlags{}, false));
        EXPECT_EQ(gfx, block("CLKB_0")->sliceOutput(0));
        EXPECT_EQ(memory, block("CLKC2_0")->sliceOutput(0));
        EXPECT_EQ(m_counters->starts(), 0u);
        // The observation counters measure what the blocks output (MHz).
        CClockObservationControl* observation = device->GetClockObservationControl();
        std::uint32_t measured = 0;
        // (a counter period's quantisation: within 1 MHz)
        ASSERT_TRUE(observation->GetClockMeasured(2, &measured));
        EXPECT_NEAR(double(measured), block("CLKC3_0")->sliceOutput(2) / 100.0, 1.0);
        ASSERT_TRUE(observation->GetClockMeasured(0, &measured));
        EXPECT_NEAR(double(measured), block("CLKB_0")->sliceOutput(0) / 100.0, 1.0);
        std::int32_t first = -1, second = -1;
        EXPECT_TRUE(observation->GetRealTimeClockInfo(&first, &second));
        EXPECT_NEAR(first, block("CLKB_0")->sliceOutput(0) / 100.0, 1.0);
        EXPECT_NEAR(second, block("CLKC3_0")->sliceOutput(2) / 100.0, 1.0);
    }
}

TEST_F(Tarsa23ClockTest, GfxBracketAtConstruction)
{
    struct Case {
        std::uint16_t chip;
        bool refuse;
        bool gfxBuilt;
    } cases[] = {{kTarsa23Id, false, true}, {kTarsa23Id, true, true}, {kTarsa24Id, false, true}, {kTarsa24Id, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.chip) + (k.refuse ? " refused" : " accepted"));
        restart();
        CTarsa21GraphicsDevice* device = start(k.chip, false, true, k.refuse);
        ASSERT_NE(device, nullptr);
        auto* c = dynamic_cast<CTarsa2xClockCore*>(device->GetClockControl());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetClkInstanceCount(1), k.gfxBuilt ? 1u : 0u);
        std::uint32_t f = 0, count = 0;
        // Tarsa24 answers the GFX PLL's divider count only under the access.
        EXPECT_EQ(c->GetPllDfsCount(100, &count), k.chip == kTarsa23Id || !k.refuse);
        if (!k.gfxBuilt) {
            // Every GFX operation answers its failure value, with the checked lookup's line where it names one.
            EXPECT_EQ(c->QueryClk(1, 0), 0u);
            EXPECT_FALSE(c->GetClk(1, &f));
            EXPECT_FALSE(c->GetSCLK(&f));
            EXPECT_FALSE(c->GetSCLKMeasured(&f));
            EXPECT_FALSE(c->GetREFCLK(&f));
            EXPECT_FALSE(c->GetPllClk(100, &f));
            EXPECT_FALSE(c->GetPllStatus(100, &f));
            EXPECT_FALSE(c->GetPllRefClk(100, &f));
            EXPECT_FALSE(c->SetClkDivider(1, true, std::uint8_t{0}, 4.0));
            EXPECT_FALSE(c->SetSCLK(100000, ClockOptions{}));
            std::uint32_t id = 0;
            std::uint8_t instance = 0;
            EXPECT_FALSE(c->GetPllDfsClock(100, 0, &id, &instance));
            EXPECT_GE(countLogged("CTarsa24ClockControl::GetClk() - instance 0 of clock 1 out of range (count 0)."),
                      1u);
            CClockObservationControl* observation = device->GetClockObservationControl();
            EXPECT_EQ(observation->GetClockCounterCount(), 16u);
            std::string counter;
            EXPECT_TRUE(observation->GetClockCounterName(0, counter));
            EXPECT_EQ(counter, "UCLK_a");
            std::int32_t first = -1, second = -1;
            EXPECT_TRUE(observation->GetRealTimeClockInfo(&first, &second));
            EXPECT_EQ(first, 0); // the graphics clock cannot be measured: 0, not a stale value
        } else if (!k.refuse) {
            EXPECT_TRUE(c->GetClk(1, &f));
            EXPECT_EQ(f, block("CLKB_0")->sliceOutput(0));
        }
    }
}

TEST_F(Tarsa23ClockTest, DfllModeReadsTheCounters)
{
    for (const Chip& chip : kChips) {
        SCOPED_TRACE(chip.className);
        restart();
        CTarsa21GraphicsDevice* device = start(chip.id, true);
        ASSERT_NE(device, nullptr);
        auto* c = dynamic_cast<CTarsa2xClockCore*>(device->GetClockControl());
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->IsDFLLMode()); // from the RLC at construction
        EXPECT_EQ(c->GetSCLKStatus(), 0x2000u);
        m_counters->forceGfxMhz(1234);
        std::uint32_t f = 0;
        std::uint64_t before = nowMicroseconds();
        ASSERT_TRUE(c->GetSCLK(&f));
        EXPECT_EQ(f, 123400u);
        // One counter start (1 ms) and, on Tarsa24, the 100 ms settle before the counters are read.
        EXPECT_EQ(nowMicroseconds() - before, chip.id == kTarsa24Id ? 101000u : 1000u);
        EXPECT_EQ(m_counters->starts(), 1u);
        // Readings of 0 (the GFX PLL stopped): Tarsa23 measures 300 times, Tarsa24 once, then the divider is
        // read. Each measurement nests the GFX access once, and so does the divider read after them.
        block("CLKB_0")->powerOff();
        m_counters->releaseGfxMhz();
        const std::string nested = "CTarsa21GfxRegAccess()::SetupAccess() - Recursive access count2";
        const std::size_t nestedBefore = countLogged(nested);
        before = nowMicroseconds();
        c->GetSCLK(&f);
        EXPECT_EQ(countLogged(nested) - nestedBefore, chip.id == kTarsa24Id ? 1u + 1u : 300u + 1u);
        EXPECT_EQ(nowMicroseconds() - before, chip.id == kTarsa24Id ? 100000u : 0u);
        // The observation's counter 0 is the pre-DS counter in MHz.
        m_counters->forceGfxMhz(900);
        std::uint32_t measured = 0;
        ASSERT_TRUE(device->GetClockObservationControl()->GetClockMeasured(0, &measured));
        EXPECT_EQ(measured, 900u);
    }
}

TEST_F(Tarsa23ClockTest, SecuredTarsa24ReadsTheDfllFromTheFirmware)
{
    m_gpu = addTarsa21(m_builder, 3, 0xF0000000, kTarsa24Id);
    m_counters = addTarsa23Clocks(m_builder, 3, true, true);
    m_gpu.smn->reg(0x038101C0).value(0x80000); // secured
    m_fw = addSmuFirmware(m_builder, m_gpu, 3);
    m_fw->table(0).assign(0x684, 0);
    m_fw->table(CTarsa21SMUPMControl::kPMTableIndex).assign(0x1000, 0);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    auto* device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    auto* c = dynamic_cast<CTarsa24ClockControl*>(device->GetClockControl());
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->IsDFLLMode());
    auto* pm = dynamic_cast<CTarsa21SMUPMControl*>(device->GetSMUPMControl());
    ASSERT_NE(pm, nullptr);
    char error[512] = {};
    ASSERT_TRUE(pm->ResetConfiguration(false, false) && pm->ParseConfigFile(nullptr, error)) << error;
    const auto set = [&](const char* name, float value) {
        const std::int32_t index = pm->GetVariableIndex(name);
        ASSERT_GE(index, 0) << name;
        std::memcpy(m_fw->table(CTarsa21SMUPMControl::kPMTableIndex).data() + pm->GetVariableOffsetBytes(index),
                    &value, sizeof value);
    };
    set("GDfll_PreDs_Frequency", 1650.9f);
    set("GDfll_Target_Frequency", 1750.6f);
    set("GDfll_PostDs_Frequency", 0.0f);
    m_counters->forceGfxMhz(1234);
    struct Case {
        int position; // read option set, -1 none
        std::uint32_t expected;
        std::uint64_t waited; // virtual microseconds
    } cases[] = {
        {-1, 165000, 100000},  // pre-DS from the firmware, truncated; 100 ms between the table requests
        {2, 175000, 100000},   // MeasureTarget
        {3, 123400, 201000}, // post-DS reads 0: the counters after another 100 ms, started in 1 ms
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.position);
        ClockReadFlags flags;
        if (k.position >= 0)
            flags.flags[k.position] = 1;
        c->SetClockReadOptions(flags);
        std::uint32_t f = 0;
        const std::uint64_t before = nowMicroseconds();
        ASSERT_TRUE(c->GetSCLK(&f));
        EXPECT_EQ(f, k.expected);
        EXPECT_EQ(nowMicroseconds() - before, k.waited);
    }
}

TEST_F(Tarsa23ClockTest, GavrelLevelOfLclkReadsTheLclk)
{
    // The link level list ends at the LCLK the blocks run (480 MHz); the memory clock (1000 MHz) matches none.
    m_gpu = addTarsa21(m_builder, 3, 0xF0000000, kTarsa23Id);
    m_counters = addTarsa23Clocks(m_builder, 3, false);
    m_fw = addSmuFirmware(m_builder, m_gpu, 3);
    PowerTableSpec spec;
    spec.lclk = {10, 480};
    m_fw->table(0) = buildFirmwarePowerTable(spec);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    auto* device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    ASSERT_EQ(block("CLKC3_0")->sliceOutput(2), 48000u);
    ASSERT_GT(block("CLKC2_0")->sliceOutput(0), 48000u);
    auto* gavrel = dynamic_cast<CTarsa21GavrelControl*>(device->GetGavrelControl());
    ASSERT_NE(gavrel, nullptr);
    EXPECT_EQ(gavrel->GetCurrentDPMState(4), 1u);
}

TEST_F(Tarsa23ClockTest, DentistDividers)
{
    for (const Chip& chip : kChips) {
        SCOPED_TRACE(chip.className);
        restart();
        CTarsa21GraphicsDevice* device = start(chip.id);
        auto* c = dynamic_cast<CTarsa2xClockCore*>(device->GetClockControl());
        const std::uint32_t vco = block("CLKA_1")->vco();
        ASSERT_GT(vco, 0u);
        auto dentist = [&] { return std::uint32_t(m_gpu.regs->peek(0x124 * 4)); };
        const std::uint32_t start = dentist();
        const std::uint64_t before = nowMicroseconds();
        EXPECT_TRUE(c->SetClk(10, vco / 4, std::uint8_t{0}, ClockOptions{})); // d = 16
        EXPECT_EQ(dentist() & 0x7F, 16u);
        EXPECT_EQ(dentist() & ~0x7Fu, start & ~0x7Fu);
        EXPECT_EQ(nowMicroseconds() - before, 100000u);
        EXPECT_TRUE(c->SetDPPCLK(vco / 18, ClockOptions{})); // d = 72 -> 68
        EXPECT_EQ((dentist() >> 24) & 0x7F, 68u);
        EXPECT_EQ(dentist() & 0x80FFFFFFu, (start & 0x80FFFFFFu & ~0x7Fu) | 16u);
        const std::uint32_t kept = dentist();
        EXPECT_FALSE(c->SetDISPCLK(0, ClockOptions{}));
        EXPECT_EQ(dentist(), kept);
        EXPECT_EQ(countLogged(std::string(chip.className) + "::SetDISPCLK() - a frequency of 0 cannot be set."), 1u);
    }
}

TEST_F(Tarsa23ClockTest, ClockDataInterface)
{
    for (const Chip& chip : kChips) {
        SCOPED_TRACE(chip.className);
        restart();
        CTarsa21GraphicsDevice* device = start(chip.id);
        auto* c = dynamic_cast<CTarsa2xClockCore*>(device->GetClockControl());
        EXPECT_TRUE(c->IsDataInterfaceSupported());
        char error[1024] = "x";
        ASSERT_TRUE(c->ParseConfigFile(nullptr, error));
        EXPECT_EQ(hvx::data::TextVersion(c->GetConfigLayout()), 0x23u); // Tarsa24 reads the 0x23 text too
        ASSERT_EQ(c->GetVariableCount(), 2);
        float gfx = 0, uclk = 0;
        ASSERT_TRUE(c->GetVariableValue(0, &gfx));
        EXPECT_FLOAT_EQ(gfx, float(block("CLKB_0")->sliceOutput(0) * 0.01));
        ASSERT_TRUE(c->GetVariableValue(1, &uclk));
        EXPECT_FLOAT_EQ(uclk, float(block("CLKC2_0")->sliceOutput(0) * 0.01));
        char text[64];
        ASSERT_TRUE(c->GetVariableValueString(0, text, sizeof text));
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.3f", block("CLKB_0")->sliceOutput(0) * 0.01);
        EXPECT_STREQ(text, expected);
        EXPECT_FALSE(c->GetVariableValue(2, &gfx));
        EXPECT_GE(countLogged(std::string(chip.className) +
                              "::GetVariableValue() - Variable index 2 is out of range (0 - 2) or list is empty."),
                  1u);
    }
}

// A Gavrel double for the table override: GFX and UCLK DPM running, the modes switched recorded, and the table
// steps that fail chosen by the test.
class OverrideDpm : public ITarsa21Dpm {
public:
    bool simplify = true, pcieWritten = true;
    std::vector<std::uint32_t> modes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> forced;
    bool IsDPMEnabled(std::uint32_t c) override { return c == 0 || c == 1 || c == 15; }
    std::uint32_t GetDPMLevelCount(std::uint32_t) override { return 4; }
    std::uint32_t ForceDPMStateToClock(std::uint32_t c, std::uint32_t f) override
    {
        forced.emplace_back(c, f);
        return 0;
    }
    std::uint32_t UnForceDPMState(std::uint32_t) override { return 0; }
    bool GetPPMode(std::uint32_t* mode) override
    {
        *mode = 2;
        return true;
    }
    std::uint32_t SetPPMode(std::uint32_t mode) override
    {
        modes.push_back(mode);
        return 0;
    }
    bool SetLinkSpeed(std::uint32_t) override { return true; }
    bool HasTable() override { return true; }
    bool GetPPModeFromName(const char*, std::uint32_t* mode) override
    {
        *mode = 3;
        return true;
    }
    std::uint32_t GetBootMode() override { return 0; }
    bool SimplifyDependencies() override { return simplify; }
    bool SetClockValue(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
    bool GetPCIEGen(std::uint32_t, std::uint32_t* generation) override
    {
        *generation = 3;
        return true;
    }
    bool SetPCIEGen(std::uint32_t, std::uint32_t) override { return pcieWritten; }
    void PrintTable(std::ostream& out) override { out << "table" << std::endl; }
};

TEST_F(Tarsa23ClockTest, TableOverrideRestoresTheModeOnEveryFailure)
{
    struct Case {
        const char* what;
        bool simplify, pcie, result;
        std::vector<std::uint32_t> modes;
    } cases[] = {
        {"dependencies refused", false, true, false, {0, 2}},
        {"PCIe generation refused", true, false, false, {0, 2}},
        {"done", true, true, true, {0, 2}},
    };
    for (const Chip& chip : kChips) {
        restart();
        CTarsa21GraphicsDevice* device = start(chip.id);
        auto* c = dynamic_cast<CTarsa2xClockCore*>(device->GetClockControl());
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(chip.className) + " " + k.what);
            OverrideDpm dpm;
            dpm.simplify = k.simplify;
            dpm.pcieWritten = k.pcie;
            c->UseDpm(&dpm);
            ClockOptions options{};
            options.OverrideViaGavrelTable = 1;
            std::uint32_t gfx = 0, memory = 0;
            EXPECT_EQ(c->SetClocks(100000, &gfx, 80000, &memory, 0, options), k.result);
            EXPECT_EQ(dpm.modes, k.modes);
        }
        // The own slots: the DPM set path by its name and the GFX level count.
        OverrideDpm dpm;
        c->UseDpm(&dpm);
        auto* t23 = dynamic_cast<CTarsa23ClockControl*>(c);
        auto* t24 = dynamic_cast<CTarsa24ClockControl*>(c);
        const auto setDpm = [&](std::uint32_t id, std::uint32_t f) {
            return t23 != nullptr ? t23->SetDPMClocks(id, true, f, ClockOptions{})
                                  : t24->SetDPMClocks(id, true, f, ClockOptions{});
        };
        EXPECT_EQ(setDpm(1, 120000), 0u);
        EXPECT_EQ(setDpm(4, 120000), 3u);  // not catalogued
        EXPECT_EQ(setDpm(17, 120000), 3u); // no DPM mapping
        EXPECT_EQ(setDpm(19, 60000), 2u);  // SOCCLK DPM not running
        // VCLK and DCLK: the video feature's state, each forced on its own sub-component.
        EXPECT_EQ(setDpm(6, 50000), 0u);
        EXPECT_EQ(setDpm(5, 40000), 0u);
        EXPECT_EQ(dpm.forced,
                  (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 120000}, {11, 50000}, {12, 40000}}));
        EXPECT_EQ(t23 != nullptr ? t23->GetNumGfxDPMStates() : t24->GetNumGfxDPMStates(), 4u);
    }
}

// The Itanium C++ ABI (GCC, Clang) holds a pointer to a virtual member as 1 + the member's byte offset in the
// class's table of virtual operations; -1 for a member that is not virtual.
template <class Member> std::ptrdiff_t SlotOf(Member member)
{
    struct Raw {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } raw{};
    static_assert(sizeof(Member) == sizeof(Raw));
    std::memcpy(&raw, &member, sizeof raw);
    if ((raw.pointer & 1) == 0)
        return -1;
    return static_cast<std::ptrdiff_t>((raw.pointer - 1) / sizeof(void*));
}

// The three own operations are virtual and follow the inherited ones in their order: SetDPPCLK, SetDPMClocks,
// GetNumGfxDPMStates.
template <class Control> void ExpectOwnSlots()
{
    const std::ptrdiff_t first = SlotOf(&Control::SetDPPCLK);
    ASSERT_GE(first, 0);
    EXPECT_EQ(SlotOf(&Control::SetDPMClocks), first + 1);
    EXPECT_EQ(SlotOf(&Control::GetNumGfxDPMStates), first + 2);
    // After the base's last one.
    EXPECT_EQ(SlotOf(&CClockControl::GetFamilyName) + 1, first);
}

TEST(Tarsa23ClockSlots, OwnOperationsFollowTheInheritedOnesInOrder)
{
    ExpectOwnSlots<CTarsa23ClockControl>();
    ExpectOwnSlots<CTarsa24ClockControl>();
}

} // namespace
} // namespace hvx::test
