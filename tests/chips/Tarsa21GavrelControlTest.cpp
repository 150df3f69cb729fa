// The Tarsa2x DPM control on a simulated GPU: levels from the firmware's power table, the current level,
// forcing and releasing on the mailbox trace, features and scratch bits, the sweep, the driver power mode.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "chips/tarsa2x/Tarsa21SMUPMControl.h"
#include "chips/tarsa2x/power/Tarsa21GavrelControl.h"
#include "chips/tarsa2x/power/Tarsa21PowerDriver.h"
#include "platform/Platform.h"
#include "support/PowerTableBuilder.h"

#include <algorithm>
#include <cstring>

namespace hvx::test {
namespace {

namespace mb = hvx::platform::sim::mailbox;
using hvx::platform::sim::FirmwareDpmState;
using hvx::platform::sim::MailboxReply;
using hvx::platform::sim::SmuFirmwareModel;

struct Sent {
    std::uint32_t id;
    std::uint32_t argument;
    bool operator==(const Sent& o) const { return id == o.id && argument == o.argument; }
};
std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    return out << "{0x" << std::hex << s.id << ", 0x" << s.argument << std::dec << "}";
}

class Tarsa21GavrelControlTest : public DeviceModelTest {
protected:
    void build(const PowerTableSpec& spec = samplePowerTable(), std::uint64_t running = 0x4410FA)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        m_fw = addSmuFirmware(m_builder, m_gpu, 3);
        m_fw->table(0) = buildFirmwarePowerTable(spec);
        m_fw->table(CTarsa21SMUPMControl::kPMTableIndex).assign(0x1000, 0);
        m_dpm = addDpmState(m_gpu, running);
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_control = dynamic_cast<CTarsa21GavrelControl*>(m_device->GetGavrelControl());
        ASSERT_NE(m_control, nullptr);
        clearTrace();
    }
    void clearTrace()
    {
        m_gpu.testMailbox->clearLog();
        m_gpu.driverMailbox->clearLog();
    }
    // The DPM messages sent on the test mailbox (table transfers and queries of the tools area left out).
    std::vector<Sent> dpmTrace() const
    {
        std::vector<Sent> sent;
        for (const auto& m : m_gpu.testMailbox->log()) {
            if (m.id == 0x0B || m.id == 0x0C || m.id == 0x0D || m.id == 0x0E || m.id == 0x11 || m.id == 0x12 ||
                m.id == 0x2A || m.id == 0x2C)
                // The link release sends no argument (the register keeps whatever it held).
                sent.push_back({m.id, m.inputs.empty() || m.id == 0x12 ? 0 : m.inputs[0]});
        }
        return sent;
    }
    std::uint32_t scratch() { return static_cast<std::uint32_t>(m_gpu.regs->peek(kScratch)); }
    void setScratch(std::uint32_t value) { m_gpu.regs->poke(kScratch, value); }

    SimTarsa21 m_gpu;
    std::shared_ptr<SmuFirmwareModel> m_fw;
    std::shared_ptr<FirmwareDpmState> m_dpm;
    CTarsa21GraphicsDevice* m_device = nullptr;
    CTarsa21GavrelControl* m_control = nullptr;
};

TEST_F(Tarsa21GavrelControlTest, DeviceMakesTheControlOnceWithItsHeading)
{
    build();
    EXPECT_EQ(m_device->GetGavrelControl(), m_control);
    EXPECT_EQ(countLogged("== Tarsa21 Gavrel Control =="), 1u);
    EXPECT_EQ(countLogged("Using CTarsa21GavrelControl."), 1u);
    EXPECT_TRUE(logged(" CTarsa21GavrelControl Could not get KMD interface handle"));
    EXPECT_EQ(m_control->GetModeFlags(), 1);
    EXPECT_STREQ(m_control->GetDumpFileName(), "pptable.txt");
    EXPECT_EQ(m_control->GetClassName(), "CTarsa21GavrelControl");
    EXPECT_EQ(m_control->GetName(), "CTarsa21GavrelControl");
}

TEST_F(Tarsa21GavrelControlTest, LevelCountsAndClocksPerComponent)
{
    PowerTableSpec spec = samplePowerTable();
    spec.levels[5] = {400, 700}; // VCLK has fewer levels than DCLK: JIR takes the smaller count
    build(spec);
    struct Case {
        std::uint32_t component;
        std::uint32_t count;
        std::vector<std::uint32_t> clocks; // GetDPMClock per level (empty: refused)
    };
    const Case cases[] = {
        {0, 4, {500, 1200, 1800, 2300}}, {1, 4, {100, 500, 875, 1000}}, {13, 4, {480, 800, 1000, 1200}},
        {17, 4, {550, 900, 1400, 1600}}, {4, 2, {}},                    {14, 2, {}},
        {15, 2, {300, 600, 800}},        {20, 3, {300, 600, 800}},      {11, 0, {400, 700}},
        {12, 0, {300, 600, 800}},        {21, 0, {400, 700, 1000}},     {22, 0, {300, 600, 800}},
        {5, 0, {}},                      {24, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        EXPECT_EQ(m_control->GetNumDPMStates(c.component), c.count);
        std::vector<std::uint32_t> clocks;
        for (std::uint32_t level = 0; level < 16; ++level) {
            std::uint32_t clock = 0;
            if (!m_control->GetDPMClock(c.component, level, clock))
                break;
            clocks.push_back(clock);
        }
        EXPECT_EQ(clocks, c.clocks);
    }
    EXPECT_TRUE(logged("CTarsa21GavrelControl::GetDPMClock() : State : 4passed greater than max state: 3"));
    EXPECT_TRUE(m_control->IsDPMLevelClock(0, 1800));
    EXPECT_FALSE(m_control->IsDPMLevelClock(0, 1801));
    // The table is read once for the control's life.
    std::size_t reads = 0;
    for (const auto& m : m_gpu.testMailbox->log())
        reads += m.id == 0x09;
    EXPECT_EQ(reads, 1u);
}

TEST_F(Tarsa21GavrelControlTest, LevelCountsBeyondTheListsAreClipped)
{
    PowerTableSpec spec = samplePowerTable();
    spec.countOverride[0] = 200; // GFX holds 16
    spec.countOverride[2] = 9;   // UCLK holds 4
    spec.countOverride[4] = 255;
    spec.countOverride[5] = 255;
    build(spec);
    EXPECT_EQ(m_control->GetNumDPMStates(0), 16u);
    EXPECT_EQ(m_control->GetNumDPMStates(1), 4u);
    EXPECT_EQ(m_control->GetNumDPMStates(15), 8u);
    std::uint32_t clock = 0;
    EXPECT_TRUE(m_control->GetDPMClock(0, 15, clock));
    EXPECT_FALSE(m_control->GetDPMClock(0, 16, clock));
    EXPECT_FALSE(m_control->GetDPMClock(1, 4, clock));
    char report[8192] = {};
    std::uint32_t length = sizeof report;
    EXPECT_TRUE(m_control->QueryDPMStatus(report, &length, false));
    EXPECT_NE(std::string(report).find("        Level 15 : "), std::string::npos);
    EXPECT_EQ(std::string(report).find("        Level 16 : "), std::string::npos);
}

TEST_F(Tarsa21GavrelControlTest, CurrentLevelFromTheFirmwaresClock)
{
    PowerTableSpec spec = samplePowerTable();
    spec.levels[0] = {300, 500, 700};
    spec.levels[3] = {};
    build(spec);
    struct Case {
        std::uint32_t mhz;
        std::uint32_t level;
    };
    const Case cases[] = {{500, 1}, {400, 1}, {401, 1}, {399, 0}, {900, 2}, {100, 0}, {700, 2}, {650, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mhz);
        m_dpm->seeds[0] = c.mhz;
        EXPECT_EQ(m_control->GetCurrentDPMState(0), c.level);
    }
    EXPECT_TRUE(logged("CTarsa21GavrelControl::GetCurrentDPMState() : Maximum Levels: 3 for Clock Id: 0"));
    EXPECT_TRUE(logged("GetCurrentDPMState() : Current DPM Clock: 650 matched with DPM Level: 2 Clock: 700"));
    // A forced clock answers instead of the seed; a clock with no levels matches none.
    ASSERT_EQ(m_control->ForceDPMState(0, 0), 0);
    EXPECT_EQ(m_control->GetCurrentDPMState(0), 0u);
    m_dpm->seeds[3] = 1000;
    EXPECT_EQ(m_control->GetCurrentDPMState(17), 0u);
    EXPECT_TRUE(logged("GetCurrentDPMState() : Current DPM Clock: 1000not matching with any DPM state"));
    // A failed message answers 0 without a line.
    m_gpu.testMailbox->reply(0x23, mb::kFailed);
    m_dpm->seeds[0] = 700;
    EXPECT_EQ(m_control->GetCurrentDPMState(0), 0u);
}

TEST(Tarsa21GavrelNearestLevel, PicksTheCloserNeighbourAndTheUpperOnATie)
{
    const std::uint16_t list[] = {300, 500, 700};
    struct Case {
        std::uint32_t clock;
        std::uint32_t level;
    };
    for (const Case& c : {Case{100, 0}, Case{300, 0}, Case{400, 1}, Case{450, 1}, Case{350, 0}, Case{900, 2},
                          Case{700, 2}, Case{601, 2}}) {
        EXPECT_EQ(CTarsa21GavrelControl::FindNearestLevel(list, 3, c.clock), c.level) << c.clock;
    }
    EXPECT_EQ(CTarsa21GavrelControl::FindNearestLevel(list, 1, 1000), 0u);
    EXPECT_EQ(CTarsa21GavrelControl::FindNearestLevel(list, 0, 1000), 0u);
}

TEST_F(Tarsa21GavrelControlTest, ForceAndReleasePerComponentOnTheTrace)
{
    build();
    struct Case {
        std::uint32_t component;
        std::uint32_t level;
        std::uint8_t status;
        std::vector<Sent> sent;
    };
    const Case forces[] = {
        {0, 1, 0, {{0x0B, 0x00000000 | 1200}}},
        {1, 3, 0, {{0x0B, 0x00020000 | 1000}}},
        {13, 0, 0, {{0x0B, 0x00010000 | 480}}},
        {17, 2, 0, {{0x0B, 0x00030000 | 1400}}},
        {4, 1, 0, {{0x11, 1}}},
        {14, 0, 2, {}},
        {0, 4, 1, {}}, // out of range
        {11, 0, 1, {}},
    };
    for (const Case& c : forces) {
        SCOPED_TRACE(c.component);
        clearTrace();
        EXPECT_EQ(m_control->ForceDPMState(c.component, c.level), c.status);
        EXPECT_EQ(dpmTrace(), c.sent);
    }
    EXPECT_TRUE(logged("CTarsa21GavrelControl::ForceDPMState() : state is out of range."));
    EXPECT_EQ(m_control->QueryDPMForced(0), 0);
    EXPECT_EQ(m_control->IsDPMUnforced(4), 0);
    EXPECT_EQ(m_dpm->store.at(2), 1000u);
    EXPECT_EQ(m_dpm->records.at(0x11), 1u);

    const Case releases[] = {
        {0, 0, 0, {{0x0C, 0x00000000}}}, {17, 0, 0, {{0x0C, 0x00030000}}}, {4, 0, 0, {{0x12, 0}}},
        {14, 0, 2, {}},                  {5, 0, 1, {}},                    {12, 0, 0, {{0x0C, 0x00040000}}},
    };
    for (const Case& c : releases) {
        SCOPED_TRACE(c.component);
        clearTrace();
        EXPECT_EQ(m_control->UnForceDPMState(c.component), c.status);
        EXPECT_EQ(dpmTrace(), c.sent);
    }
    EXPECT_EQ(m_control->QueryDPMForced(0), 1);
    EXPECT_EQ(m_control->QueryDPMForced(4), 1);
    EXPECT_EQ(m_dpm->store.count(0), 0u);
    EXPECT_EQ(m_control->QueryDPMForced(99), 1);
}

TEST_F(Tarsa21GavrelControlTest, ForcingJirPowersTheCodecUpAndForcesDclkThenVclk)
{
    build();
    EXPECT_EQ(m_control->ForceDPMState(15, 1), 0);
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0B, 0x00040000 | 600}, {0x0B, 0x00050000 | 700}}));
    ASSERT_EQ(m_gpu.driverMailbox->log().size(), 1u);
    EXPECT_EQ(m_gpu.driverMailbox->log()[0].id, 0x2Au);
    EXPECT_EQ(m_gpu.driverMailbox->log()[0].inputs.at(0), 0u);
    EXPECT_EQ(m_control->QueryDPMForced(15), 0);
    EXPECT_EQ(m_control->QueryDPMForced(12), 1);
    // JIR1 powers up instance 1; a failed power-up is logged and the levels are forced anyway.
    clearTrace();
    m_gpu.driverMailbox->reply(0x2A, mb::kFailed);
    EXPECT_EQ(m_control->ForceDPMState(20, 0), 0);
    EXPECT_EQ(m_gpu.driverMailbox->log().at(0).inputs.at(0), 0x10000u);
    EXPECT_TRUE(logged(" JIR PowerUp message failed"));
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0B, 0x00060000 | 300}, {0x0B, 0x00070000 | 400}}));
    // Releasing JIR releases both clocks; a clock control forcing VCLK alone is recorded under VCLK.
    clearTrace();
    EXPECT_EQ(m_control->UnForceDPMState(15), 0);
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0C, 0x00040000}, {0x0C, 0x00050000}}));
    EXPECT_EQ(m_control->ForceDPMStateToClock(11, 70000), 0);
    EXPECT_EQ(m_control->QueryDPMForced(11), 0);
    EXPECT_EQ(m_control->QueryDPMForced(15), 1);
    EXPECT_EQ(m_dpm->store.at(5), 700u);
}

TEST_F(Tarsa21GavrelControlTest, AFailedSecondClockReleasesTheFirstAndRecordsNothing)
{
    build();
    m_gpu.testMailbox->reply(0x0B, MailboxReply{1, {}, [this](const std::vector<std::uint32_t>& in, MailboxReply& r) {
                                                    const std::uint32_t key = FirmwareDpmState::keyOf(in.at(0));
                                                    if (key == 5 || key == 7)
                                                        r.response = mb::kFailed;
                                                    else
                                                        m_dpm->store[FirmwareDpmState::keyOf(in[0])] = in[0] & 0xFFFF;
                                                }});
    EXPECT_EQ(m_control->ForceDPMState(15, 0), 1);
    EXPECT_EQ(dpmTrace(),
              (std::vector<Sent>{{0x0B, 0x00040000 | 300}, {0x0B, 0x00050000 | 400}, {0x0C, 0x00040000}}));
    EXPECT_EQ(m_dpm->store.count(4), 0u);
    EXPECT_EQ(m_control->QueryDPMForced(15), 1);
    clearTrace();
    EXPECT_EQ(m_control->ForceDPMStateToClock(20, 50000), 1);
    EXPECT_EQ(dpmTrace(),
              (std::vector<Sent>{{0x0B, 0x00060000 | 500}, {0x0B, 0x00070000 | 500}, {0x0C, 0x00060000}}));
}

TEST_F(Tarsa21GavrelControlTest, ForcingGfxToAClockRecordsAndRestoresTheUlvFeatures)
{
    build(samplePowerTable(), 0x4410FA | 0x41000);
    setScratch(0x40000000);
    EXPECT_EQ(m_control->ForceDPMStateToClock(0, 150000), 0);
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x2C, 0x41000}, {0x0B, 1500}}));
    EXPECT_EQ(scratch(), 0x50000000u);
    EXPECT_EQ(m_dpm->mask & 0x41000, 0u);
    clearTrace();
    EXPECT_EQ(m_control->UnForceDPMState(0), 0);
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0C, 0}, {0x2A, 0x41000}}));
    EXPECT_EQ(scratch(), 0x40000000u);
    EXPECT_EQ(m_dpm->mask & 0x41000, 0x41000u);

    // Neither feature running: the scratch register is left alone.
    m_dpm->mask &= ~0x41000ull;
    clearTrace();
    EXPECT_EQ(m_control->ForceDPMStateToClock(0, 120000), 0);
    EXPECT_EQ(scratch(), 0x40000000u);
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0B, 1200}}));
    // Other targets: 14, 18 and 19 are not supported, the link not by clock.
    EXPECT_EQ(m_control->ForceDPMStateToClock(14, 100000), 2);
    EXPECT_EQ(m_control->ForceDPMStateToClock(18, 100000), 2);
    EXPECT_EQ(m_control->ForceDPMStateToClock(4, 100000), 1);
}

TEST_F(Tarsa21GavrelControlTest, ASecondRunRestoresWhatTheFirstSwitchedOff)
{
    build(samplePowerTable(), 0x4410FA | 0x41000);
    EXPECT_EQ(m_control->ForceDPMStateToClock(0, 150000), 0);
    EXPECT_EQ(scratch() & 0x10000000u, 0x10000000u);
    // The program's objects start over on the same machine: the scratch register keeps its bits.
    DeviceModelTest::resetAll();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    auto* control = dynamic_cast<CTarsa21GavrelControl*>(tool.GetGraphicsDevice(0)->GetGavrelControl());
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control, nullptr);
    clearTrace();
    EXPECT_EQ(control->UnForceDPMState(0), 0);
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0C, 0}, {0x2A, 0x41000}}));
    EXPECT_EQ(scratch() & 0x10000000u, 0u);
}

TEST_F(Tarsa21GavrelControlTest, AnEarlierRunsUlvBitIsRestoredOnlyForEnabledFeatures)
{
    PowerTableSpec spec = samplePowerTable();
    spec.features &= ~0x40000u; // the table does not enable feature 18
    build(spec, 0x4410FA);
    setScratch(0x50000000);
    EXPECT_EQ(m_control->UnForceDPMState(0), 0);
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0C, 0}, {0x2A, 0x1000}}));
    EXPECT_EQ(scratch(), 0x40000000u);
}

TEST_F(Tarsa21GavrelControlTest, ReleasingMclkAndSocClearsTheirScratchBits)
{
    build();
    struct Case {
        std::uint32_t component;
        std::uint32_t before;
        std::uint32_t after;
        bool enables;
    };
    const Case cases[] = {
        {1, 0x44000000, 0x40000000, true},   {1, 0x54000000, 0x50000000, false}, {1, 0x44400000, 0x40400000, false},
        {13, 0x40400000, 0x40000000, true},  {13, 0x40000000, 0x40000000, false}, {0, 0x44000000, 0x44000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        setScratch(c.before);
        clearTrace();
        m_control->UnForceDPMState(c.component);
        EXPECT_EQ(scratch(), c.after);
        const auto trace = dpmTrace();
        EXPECT_EQ(std::count(trace.begin(), trace.end(), Sent{0x2A, 0x2000}), c.enables ? 1 : 0);
    }
}

TEST_F(Tarsa21GavrelControlTest, DpmEnabledNeedsTheTableBitAndTheRunningBit)
{
    PowerTableSpec spec = samplePowerTable();
    spec.features = 0x2 | 0x8;
    build(spec, 0x2 | 0x20);
    EXPECT_TRUE(m_control->IsDPMEnabled(0));   // both
    EXPECT_FALSE(m_control->IsDPMEnabled(1));  // table only
    EXPECT_FALSE(m_control->IsDPMEnabled(13)); // running only
    EXPECT_FALSE(m_control->IsDPMEnabled(17)); // neither
    EXPECT_FALSE(m_control->IsDPMEnabled(25));
    EXPECT_EQ(m_control->QueryDPMEnabled(0), 0);
    EXPECT_EQ(m_control->IsDPMOff(1), 1);
    EXPECT_EQ(m_control->QueryDPMEnabled(14), 1);
    m_dpm->mask = 0;
    EXPECT_FALSE(m_control->IsDPMEnabled(0));
    EXPECT_FALSE(m_control->IsFeatureBit18Running());
    m_dpm->mask = 0x40000;
    EXPECT_TRUE(m_control->QueryFeatureFlag());
    // A failed, unknown or unanswered features message answers false with its Error line.
    for (std::uint32_t response : {mb::kFailed, mb::kUnknown, mb::kNever}) {
        SCOPED_TRACE(response);
        m_gpu.testMailbox->reply(0x2E, response);
        EXPECT_FALSE(m_control->IsDPMEnabled(0));
        EXPECT_EQ(m_control->QueryDPMEnabled(0), 1);
    }
    EXPECT_TRUE(logged("CTarsa21GavrelControl::IsDPMEnabled() : Failed to send SMC message."));
}

TEST_F(Tarsa21GavrelControlTest, InactiveFirmwareFailsEveryFirmwareOperation)
{
    build();
    m_fw->setRunning(true, 0x3C); // the mini firmware
    EXPECT_EQ(m_control->GetNumDPMStates(0), 0u);
    EXPECT_FALSE(m_control->IsDPMEnabled(0));
    EXPECT_EQ(m_control->ForceDPMState(4, 0), 1);
    EXPECT_EQ(m_control->UnForceDPMState(0), 1);
    EXPECT_EQ(m_control->ForceDPMStateToClock(0, 100000), 1);
    EXPECT_FALSE(m_control->EnableDPM(0, true));
    EXPECT_EQ(m_control->QueryDPMEnabled(0), 1);
    EXPECT_EQ(m_control->GetCurrentDPMState(0), 0u);
    EXPECT_TRUE(logged("CTarsa21GavrelControl::GetPPTable() : SMC not active"));
    EXPECT_TRUE(logged("CTarsa21GavrelControl::UnForceDPMState() : SMC not active"));
    EXPECT_TRUE(logged("CTarsa21GavrelControl::EnableDPM() : SMC not active"));
    EXPECT_TRUE(dpmTrace().empty());
    // The send check asks the control; with the firmware inactive it cannot confirm driver power management.
    auto* smc = dynamic_cast<CTarsa21SMCControl*>(m_device->GetSmcControl());
    setScratch(0);
    EXPECT_FALSE(smc->can_cmd_be_sent(0x0B));
    EXPECT_FALSE(smc->IsDriverPMConfirmed());
}

TEST_F(Tarsa21GavrelControlTest, EnableDpmReleasesWhatIsForcedBeforeDisabling)
{
    build();
    EXPECT_TRUE(m_control->EnableDPM(0, true));
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x2A, 0x2}}));
    ASSERT_EQ(m_control->ForceDPMState(15, 0), 0);
    clearTrace();
    EXPECT_TRUE(m_control->EnableDPM(15, false));
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0C, 0x40000}, {0x0C, 0x50000}, {0x2C, 0x400000}}));
    EXPECT_EQ(m_control->QueryDPMForced(15), 1);
    clearTrace();
    EXPECT_TRUE(m_control->EnableDPM(17, false));
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0C, 0x30000}, {0x2C, 0x10}}));
    clearTrace();
    EXPECT_TRUE(m_control->EnableDPM(13, false));
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x2C, 0x20}}));
    EXPECT_FALSE(m_control->EnableDPM(11, true));
    EXPECT_TRUE(logged("CTarsa21GavrelControl::EnableDPM() : Unsuported DPM component."));
    m_gpu.testMailbox->reply(0x2A, mb::kFailed);
    EXPECT_FALSE(m_control->EnableDPM(1, true));
    EXPECT_TRUE(logged("CTarsa21GavrelControl::EnableFeature() : Failed to send SMC message for low mask: 8"));
}

TEST_F(Tarsa21GavrelControlTest, SweepMessagesPerFirmwareClock)
{
    build();
    EXPECT_EQ(m_control->DpmSweepPrepare(15, 0x12345, 7), 0);
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0D, 0x42345}, {0x0D, 0x52345}}));
    EXPECT_EQ(m_dpm->keyedRecords.at(0x0D).at(5), 0x52345u);
    clearTrace();
    EXPECT_EQ(m_control->DisableDPMSweep(1), 0);
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0E, 0x20000}}));
    EXPECT_EQ(m_control->DpmSweepPrepare(4, 1, 0), 2);
    EXPECT_EQ(m_control->DpmSweepEnable(0), 2);
    m_gpu.testMailbox->reply(0x0E, mb::kFailed);
    EXPECT_EQ(m_control->DpmSweepDisable(0), 1);
}

TEST_F(Tarsa21GavrelControlTest, UnforceAllReleasesWhatRuns)
{
    build(samplePowerTable(), 0x2 | 0x400000 | 0x80);
    EXPECT_TRUE(m_control->UnForceAllDPMStates());
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0C, 0},
                                            {0x0C, 0x40000},
                                            {0x0C, 0x50000},
                                            {0x0C, 0x60000},
                                            {0x0C, 0x70000},
                                            {0x12, 0}}));
}

// A driver double: the mode it holds and whether it answers.
class FakePowerDriver : public CTarsa21PowerDriver {
public:
    bool GetDriverPPTable(const std::uint8_t*& address, std::uint32_t& size, std::uint32_t) override
    {
        address = table.empty() ? nullptr : table.data();
        size = static_cast<std::uint32_t>(table.size());
        return tableAnswers;
    }
    bool LoadPPTable(const std::uint8_t* bytes, std::uint32_t size) override
    {
        loaded.assign(bytes, bytes + size);
        return true;
    }
    bool HasGavrelInterface() override { return gavrel; }
    bool GetPPMode(std::uint32_t& value) override
    {
        value = mode;
        return answers;
    }
    bool SetPPMode(std::uint32_t value) override
    {
        mode = value;
        return answers;
    }
    std::vector<std::uint8_t> table, loaded;
    bool tableAnswers = true, gavrel = true, answers = true;
    std::uint32_t mode = 3;
};

TEST_F(Tarsa21GavrelControlTest, PowerModeFromTheDriverOrTheFirmware)
{
    build();
    std::uint32_t mode = 9;
    // No driver services: the mode is unknown and cannot be set.
    EXPECT_FALSE(m_control->GetPPMode(mode));
    EXPECT_EQ(m_control->SetPPMode(1), 1);
    FakePowerDriver driver;
    SetTarsa21PowerDriverForTests(m_device, &driver);
    CTarsa21GavrelControl control(m_device);
    EXPECT_TRUE(control.GetPPMode(mode));
    EXPECT_EQ(mode, 3u);
    EXPECT_TRUE(logged("CTarsa21GavrelControl::GetPPMode() - mode = 3 status = 0"));
    EXPECT_EQ(control.SetPPMode(2), 0);
    EXPECT_EQ(driver.mode, 2u);
    driver.answers = false;
    EXPECT_FALSE(control.GetPPMode(mode));
    EXPECT_EQ(control.SetPPMode(1), 1);
    EXPECT_TRUE(logged("CTarsa21GavrelControl::GetPPMode() - Failed to get current PP mode."));
    driver.gavrel = false;
    EXPECT_EQ(control.SetPPMode(1), 1);
    SetTarsa21PowerDriverForTests(m_device, nullptr);
}

TEST_F(Tarsa21GavrelControlTest, LevelTextsAndStatusReport)
{
    PowerTableSpec spec = samplePowerTable();
    spec.levels[0] = {500, 2000};
    spec.levels[4] = {800, 900};
    spec.levels[5] = {1000, 1100};
    spec.levels[6] = {800, 900};
    spec.levels[7] = {1000, 1100};
    build(spec, 0x2 | 0x8);
    char text[64];
    struct Case {
        std::uint32_t component, level;
        bool ok;
        const char* text;
    };
    const Case cases[] = {{4, 0, true, "Gen-2(320.00)"}, {4, 1, true, "Gen-4(615.00)"},
                          {15, 0, true, "1000.00 | 800.00"}, {20, 0, true, "1000.00 | 800.00"},
                          {0, 1, true, "2000.00"}, {14, 1, true, "1000.00"}, {11, 0, false, "N/A"},
                          {0, 2, false, "N/A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(m_control->GetDPMStateInfo(c.component, c.level, text, sizeof text), c.ok);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_FALSE(m_control->GetDPMStateInfo(0, 0, nullptr, 8));
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE(m_control->GetDPMStateInfo(0, 1, text, 4));
    EXPECT_STREQ(text, "200");

    m_dpm->seeds[0] = 2000;
    m_dpm->seeds[2] = 100;
    char report[4096];
    std::uint32_t length = sizeof report;
    ASSERT_TRUE(m_control->QueryDPMStatus(report, &length, false));
    const std::string full = report;
    EXPECT_EQ(full.substr(0, full.find("    SOC DPM")), "    GFX DPM : ON\n"
                                                        "        Level 0 : 500.00 MHz ( Active )\n"
                                                        "        Level 1 : 2000.00 MHz ( Active, Current )\n"
                                                        "\n");
    EXPECT_NE(full.find("    MCLK DPM : ON\n        Level 0 : 100.00 MHz ( Active, Current )\n"), std::string::npos);
    EXPECT_NE(full.find("    SOC DPM : OFF\n"), std::string::npos);
    EXPECT_NE(full.find("    PCIE Link DPM : OFF\n        Level 0 : Gen-2(320.00) ( Active"), std::string::npos);
    ASSERT_TRUE(m_control->QueryDPMStatus(report, &length, true));
    EXPECT_EQ(std::string(report).rfind("    GFX DPM : ON\n"
                                        "        Level 0 : Active\n"
                                        "        Level 1 : Active, Current\n"
                                        "\n    SOC DPM : OFF\n",
                                        0),
              0u);
    length = 1;
    report[0] = 'x';
    EXPECT_TRUE(m_control->QueryDPMStatus(report, &length, false));
    EXPECT_EQ(report[0], '\0');
    length = 0;
    EXPECT_TRUE(m_control->QueryDPMStatus(report, &length, false));
}

TEST_F(Tarsa21GavrelControlTest, EngineClockOffsetWritesOnlyTheGfxLevels)
{
    PowerTableSpec spec = samplePowerTable();
    spec.levels[0] = {500, 1200, 2105, 2300, 2400, 2500};
    build(spec);
    // The firmware changes its table after the control read it: the offset must not undo that.
    ASSERT_EQ(m_control->GetNumDPMStates(0), 6u);
    std::vector<std::uint8_t>& firmware = m_fw->table(0);
    firmware[100] = 0x5A;
    hvx::platform::Platform::current().clock().sleepMilliseconds(1);
    const std::vector<std::uint8_t> before = firmware;
    m_dpm->seeds[0] = 1200;
    clearTrace();
    EXPECT_TRUE(m_control->SetSCLKOffset(5000, 2, false, false));
    for (std::size_t i = 0; i < firmware.size(); ++i) {
        if (i < 524 || i >= 540) {
            ASSERT_EQ(firmware[i], before[i]) << i;
        }
    }
    EXPECT_EQ(getU16(firmware, 524 + 4), 2155u);
    EXPECT_EQ(getU16(firmware, 524 + 2), 1200u);
    // The level switch: current 1, so level 0, then 1 again, then released.
    EXPECT_EQ(dpmTrace(), (std::vector<Sent>{{0x0B, 500}, {0x0B, 1200}, {0x0C, 0}}));
    EXPECT_TRUE(logged("CTarsa21GavrelControl::SetSCLKOffset() - SclkFrequency      = 2155"));
    EXPECT_TRUE(logged("CTarsa21GavrelControl::SetSCLKOffset() - Spread Percent0.5"));
    std::uint32_t clock = 0;
    EXPECT_TRUE(m_control->GetDPMClock(0, 2, clock));
    EXPECT_EQ(clock, 2155u);
    // A second +50 starts from the first read again; lowering by 25 MHz (2599 / 100).
    EXPECT_TRUE(m_control->SetSCLKOffset(5000, 2, false, false));
    EXPECT_EQ(getU16(firmware, 528), 2155u);
    EXPECT_TRUE(m_control->SetSCLKOffset(0x80000000u + 2599, 0, true, false));
    EXPECT_EQ(getU16(firmware, 524), 475u);
    EXPECT_EQ(getU16(firmware, 528), 2080u);
    EXPECT_EQ(getU16(firmware, 524 + 12), 0u); // level 6 is 0: skipped
    EXPECT_TRUE(logged("SetSCLKOffset() - skipping this state since current clock speed is 0."));
    EXPECT_TRUE(m_control->SetSCLKOffsetPercent(2, false, false, 10.0));
    EXPECT_EQ(getU16(firmware, 528), 2315u);
}

TEST_F(Tarsa21GavrelControlTest, EngineClockOffsetRefusalsWriteNothing)
{
    build();
    ASSERT_EQ(m_control->GetNumDPMStates(0), 4u);
    const std::vector<std::uint8_t> before = m_fw->table(0);
    clearTrace();
    EXPECT_FALSE(m_control->SetSCLKOffset(5000, 8, false, false));
    EXPECT_FALSE(m_control->SetSCLKOffset(5000, 8, true, false));
    EXPECT_TRUE(logged("CTarsa21GavrelControl::SetSCLKOffset() - target DPM state of 8 invalid."));
    EXPECT_FALSE(m_control->SetSCLKOffset(5000, 0, false, true));
    EXPECT_FALSE(m_control->SetSCLKOffset(0x80000000u + 60000, 0, true, false)); // 500 - 600 MHz
    EXPECT_FALSE(m_control->SetSCLKOffset(6400000, 3, false, false));            // 2300 + 64000 MHz
    EXPECT_FALSE(m_control->SetSCLKOffsetPercent(1, false, false, -100.0));
    EXPECT_FALSE(m_control->SetSCLKOffsetPercent(1, false, true, 5.0));
    EXPECT_TRUE(logged("SetSCLKOffsetPercent() - PLL only update not supported."));
    EXPECT_EQ(m_fw->table(0), before);
    EXPECT_TRUE(dpmTrace().empty());
    // One GFX level: no switch can be forced.
    PowerTableSpec one = samplePowerTable();
    one.levels[0] = {800};
    restart();
    build(one);
    EXPECT_FALSE(m_control->TriggerSCLKDPMSwitching());
    EXPECT_TRUE(dpmTrace().empty());
}

TEST_F(Tarsa21GavrelControlTest, BusyQueryAveragesThePMTablesVariables)
{
    build();
    auto* pm = dynamic_cast<CTarsa21SMUPMControl*>(m_device->GetSMUPMControl());
    ASSERT_NE(pm, nullptr);
    char error[512] = {};
    ASSERT_TRUE(pm->ResetConfiguration(false, false) && pm->ParseConfigFile(nullptr, error)) << error;
    auto set = [&](const char* name, float value) {
        const std::int32_t index = pm->GetVariableIndex(name);
        ASSERT_GE(index, 0) << name;
        std::memcpy(m_fw->table(CTarsa21SMUPMControl::kPMTableIndex).data() + pm->GetVariableOffsetBytes(index),
                    &value, sizeof value);
    };
    set("Jir0Busy", 30.7f);
    set("Jir1Busy", 10.2f);
    set("GfxBusy", 42.9f);
    clearTrace();
    std::uint32_t percent = 99;
    ASSERT_TRUE(m_control->GetEngineBusyPercent(15, percent));
    EXPECT_EQ(percent, 20u);
    // Two table requests 100 ms of virtual time apart.
    std::vector<std::uint64_t> requests;
    for (const auto& m : m_gpu.testMailbox->log()) {
        if (m.id == 0x9)
            requests.push_back(m.time);
    }
    ASSERT_GE(requests.size(), 2u);
    EXPECT_GE(requests.back() - requests[requests.size() - 2], 100000000u);
    double activity = 0;
    EXPECT_TRUE(m_device->GetGfxActivity(activity));
    EXPECT_EQ(activity, 42.0);
    set("GfxBusy", 250.0f);
    EXPECT_FALSE(m_device->GetGfxActivity(activity));
    percent = 7;
    EXPECT_FALSE(m_control->GetEngineBusyPercent(1, percent));
    EXPECT_EQ(percent, 0u);
    EXPECT_FALSE(m_control->GetDPMActivity(6, percent)); // the layout has no "JezBusy"
}

TEST_F(Tarsa21GavrelControlTest, TwoGpusKeepTheirOwnPowerMode)
{
    // The open-source driver offers its power table for both GPUs, so each control works the mode out from
    // its own firmware: one runs features, the other none.
    for (unsigned bus : {3u, 4u}) {
        const std::string dir = "/sys/bus/pci/devices/0000:0" + std::to_string(bus) + ":00.0";
        m_builder.file(dir + "/driver/bind", "");
        m_builder.file(dir + "/pp_table", std::string(8, '\0'));
    }
    m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
    auto fw3 = addSmuFirmware(m_builder, m_gpu, 3);
    fw3->table(0) = buildFirmwarePowerTable(samplePowerTable());
    auto dpm3 = addDpmState(m_gpu, 0x2);
    SimTarsa21 second = addTarsa21(m_builder, 4, 0xE0000000);
    auto fw4 = addSmuFirmware(m_builder, second, 4);
    auto dpm4 = addDpmState(second, 0);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
    ASSERT_TRUE(tool.GetEnvironment()->isDriverGavrelControlSupported(tool.GetGraphicsDevice(0)));
    std::vector<std::uint32_t> modes;
    for (std::uint32_t round = 0; round < 2; ++round) {
        for (std::uint32_t i = 0; i < 2; ++i) {
            CGavrelControl* control = tool.GetGraphicsDevice(i)->GetGavrelControl();
            ASSERT_NE(control, nullptr);
            std::uint32_t mode = 99;
            EXPECT_TRUE(control->GetPPMode(mode));
            modes.push_back(mode);
        }
        // The cached mode stays even when the firmware changes.
        dpm3->mask = 0;
        dpm4->mask = 0x2;
    }
    EXPECT_EQ(modes, (std::vector<std::uint32_t>{1, 0, 1, 0}));
}

} // namespace
} // namespace hvx::test
