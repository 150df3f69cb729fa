// The firmware retrain of the Tarsa21 memory on a whole simulated GPU: the memory controller reaches the
// device's Gavrel control without any test provider, the forced memory clock goes out on the firmware's
// mailbox, and the simulated UMCs follow it into the forced DPM states, retraining on every switch.
#include "Tarsa21McSim.h"
#include "api/VestrelMC.h"
#include "chips/tarsa2x/Tarsa21SMUPMControl.h"
#include "chips/tarsa2x/mc/McPowerSeam.h"
#include "chips/tarsa2x/power/Tarsa21GavrelControl.h"
#include "platform/sim/models/Gddr6DpmInput.h"
#include "chips/tarsa2x/mc/ParamSettingLog.h"
#include "controls/mc/McPerfMonitor.h"
#include "support/PowerTableBuilder.h"
#include "support/TestSupport.h"

#include <climits>
#include <unistd.h>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

using hvx::platform::sim::FirmwareDpmState;
using hvx::platform::sim::Gddr6McModel;

class Tarsa21McForcedDpmTest : public Tarsa21McTest {
protected:
    // The GPU with its firmware (power table, DPM state) and GDDR6 controller, the UMCs following the
    // firmware's forced memory clock.
    void buildWithFirmware(hvx::platform::sim::Gddr6McSpec spec = {})
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        const PowerTableSpec table = samplePowerTable();
        m_fw = addSmuFirmware(m_builder, m_gpu, 3);
        m_fw->table(0) = buildFirmwarePowerTable(table);
        m_fw->table(CTarsa21SMUPMControl::kPMTableIndex).assign(0x1000, 0);
        m_dpm = addDpmState(m_gpu, table.features);
        m_mc = Gddr6McModel::attach(*m_gpu.regs, *m_gpu.smn, spec);
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_gavrel = dynamic_cast<CTarsa21GavrelControl*>(m_device->GetGavrelControl());
        ASSERT_NE(m_gavrel, nullptr);
        std::uint8_t key = 0;
        ASSERT_TRUE(CTarsa21GavrelControl::GetFirmwareClockIndex(1, key));
        m_key = key;
        const std::uint32_t states = m_gavrel->GetNumDPMStates(1);
        ASSERT_GE(states, 4u);
        for (std::uint32_t s = 0; s < states; ++s) {
            std::uint32_t clock = 0;
            ASSERT_TRUE(m_gavrel->GetDPMClock(1, s, clock));
            m_clocks.push_back(clock);
        }
        hvx::platform::sim::followFirmwareDpm(*m_dpm, m_mc, m_key, m_clocks);
        m_control = dynamic_cast<CTarsa21McControl*>(m_device->GetMcControl());
        ASSERT_NE(m_control, nullptr);
        m_control->EnsureSetUp();
        hvx::mc::SetOut(&m_out);
    }
    // The memory clocks forced on the firmware's mailbox, in order.
    std::vector<std::uint32_t> forcedClocks() const
    {
        std::vector<std::uint32_t> clocks;
        for (const auto& m : m_gpu.testMailbox->log())
            if (m.id == 0x0B && !m.inputs.empty() && FirmwareDpmState::keyOf(m.inputs[0]) == m_key)
                clocks.push_back(FirmwareDpmState::valueOf(m.inputs[0]));
        return clocks;
    }
    std::uint32_t trainings(unsigned umc) { return m_mc->reg(umc, Gddr6McModel::kMisc7) & 0xFFFF; }
    std::uint32_t failures(unsigned umc) { return m_mc->reg(umc, Gddr6McModel::kMisc7) >> 16; }
    std::uint32_t dpmState(unsigned umc) { return m_mc->reg(umc, Gddr6McModel::kDpmState) & 7; }

    std::shared_ptr<hvx::platform::sim::SmuFirmwareModel> m_fw;
    std::shared_ptr<FirmwareDpmState> m_dpm;
    CTarsa21GavrelControl* m_gavrel = nullptr;
    std::uint32_t m_key = 0;
    std::vector<std::uint32_t> m_clocks;
};

TEST_F(Tarsa21McForcedDpmTest, FirmwareRetrainForcesStateZeroThenThreeAndEveryUmcRetrainsTwice)
{
    buildWithFirmware();
    ASSERT_TRUE(m_gavrel->IsDPMEnabled(1));
    hvx::mc::McPowerQueries* power = hvx::mc::PowerQueriesOf(m_device);
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power, hvx::mc::PowerQueriesOf(m_device));
    m_gpu.testMailbox->clearLog();
    m_control->m_rxOffset = 5;
    EXPECT_TRUE(m_control->MCUcodeTrain());
    EXPECT_EQ(forcedClocks(), (std::vector<std::uint32_t>{m_clocks[0], m_clocks[3]}));
    for (unsigned u = 0; u < 8; ++u) {
        EXPECT_EQ(dpmState(u), 3u) << "UMC" << u;
        EXPECT_EQ(trainings(u), 2u) << "UMC" << u;
        EXPECT_TRUE(m_mc->mailboxFunctions(u).empty()) << "UMC" << u;
    }
    // The firmware form keeps the phase offsets.
    EXPECT_EQ(m_control->m_rxOffset, 5);
    // Commands 86 and 87 choose the states: 3 - 2 = 1 first, then 3 - 1 = 2.
    m_control->m_nOutlierPstateStart = 2;
    m_control->m_nOutlierPstateEnd = 1;
    m_gpu.testMailbox->clearLog();
    EXPECT_TRUE(m_control->MCUcodeTrain());
    EXPECT_EQ(forcedClocks(), (std::vector<std::uint32_t>{m_clocks[1], m_clocks[2]}));
    EXPECT_EQ(dpmState(0), 2u);
    EXPECT_EQ(trainings(0), 4u);
    // The memory DPM state the control reports comes from the Gavrel control, and a release lets the
    // UMCs go back to the state they started in.
    std::uint32_t state = 0;
    EXPECT_TRUE(m_control->GetMclkDpmState(&state));
    EXPECT_LT(state, 127u);
    EXPECT_EQ(power->UnForceDPMState(1), 0);
    EXPECT_EQ(dpmState(0), 3u);
    EXPECT_EQ(trainings(0), 5u);
}

TEST_F(Tarsa21McForcedDpmTest, RefusedStateOrFailedTrainingShowsAndTheFlatRetrainAnswersThree)
{
    buildWithFirmware();
    // A state beyond the memory clock's levels is refused by the Gavrel control: the retrain fails.
    m_control->m_nOutlierPstateStart = 3;
    m_control->m_nOutlierPstateEnd = 0xFFFFFFF0u; // 3 - this wraps far beyond the last level
    EXPECT_FALSE(m_control->MCUcodeTrain());
    EXPECT_NE(log().find("CTarsa21McControl::MCUcodeTrain() - ForceDPMState failed"), std::string::npos);
    EXPECT_EQ(VESTREL_MC_Retrain(m_device->GetVestrelHandle()), 3);
    // A UMC that fails its training on the switch counts it, as the memory tool's statistics read it.
    m_control->m_nOutlierPstateEnd = 0;
    m_mc->failTraining(4);
    const std::uint32_t before = failures(4);
    EXPECT_TRUE(m_control->MCUcodeTrain());
    EXPECT_GT(failures(4), before);
    EXPECT_EQ(failures(3), 0u);
}

TEST_F(Tarsa21McForcedDpmTest, WithoutRunningMemoryDpmTheMicrocodeTrains)
{
    // No firmware on the GPU: the Gavrel control exists but memory DPM does not run.
    build();
    ASSERT_NE(hvx::mc::PowerQueriesOf(m_device), nullptr);
    EXPECT_TRUE(m_control->MCUcodeTrain());
    EXPECT_EQ(m_mc->mailboxFunctions(0), std::vector<std::uint32_t>{1});
    std::uint32_t state = 0;
    EXPECT_TRUE(m_control->GetMclkDpmState(&state));
    EXPECT_EQ(state, 127u);
    EXPECT_EQ(hvx::mc::PowerQueriesOf(nullptr), nullptr);
}

// End to end through the flat entries: with the parameter log opened (command 83), the BIST offsets of
// the Rx phases (163) and the GPU Vref codes (165) move the SRAM training words, the forced DPM switch
// trains the lanes from them, and each channel counts EDC errors exactly once the offset passes its
// margin; offset 0 brings every channel back to none.
TEST_F(Tarsa21McForcedDpmTest, BistOffsetsFindEachChannelsMarginThroughTheEntries)
{
    hvx::platform::sim::Gddr6McSpec spec;
    for (unsigned ch = 0; ch < 16; ++ch)
        spec.eyes.push_back({2 + ch % 5, 30, 3 + (ch * 3) % 7, 30, 10});
    buildWithFirmware(spec);
    // Command 83 opens the log in the working directory: a temporary one for this test.
    TempDir dir;
    struct InDirectory {
        explicit InDirectory(const std::string& path)
        {
            char cwd[PATH_MAX];
            old = ::getcwd(cwd, sizeof cwd) ? cwd : "";
            hvx::mc::ParamSettingLog::ResetForTests();
            entered = ::chdir(path.c_str()) == 0;
        }
        ~InDirectory()
        {
            hvx::mc::ParamSettingLog::ResetForTests();
            if (!old.empty())
                (void)::chdir(old.c_str());
        }
        std::string old;
        bool entered = false;
    } inDir(dir.path());
    ASSERT_TRUE(inDir.entered);
    DeviceData* gpu = m_device->GetVestrelHandle();
    EXPECT_EQ(VESTREL_MC_MiscFunctions(gpu, 83, nullptr, nullptr), 1);
    auto errors = [&] {
        std::uint32_t layout[1] = {0};
        EXPECT_EQ(VESTREL_MC_MiscFunctions(gpu, 65, layout, nullptr), 0);
        hvx::platform::Platform::current().clock().sleepMicroseconds(10);
        std::vector<std::uint64_t> counts;
        for (std::uint32_t ch = 0; ch < 16; ++ch)
            counts.push_back(m_control->m_pPerfMonitor->ReadCounter(ch, 1));
        return counts;
    };
    struct Sweep {
        std::uint32_t id;
        unsigned hvx::platform::sim::Gddr6Eye::*margin;
    };
    for (const Sweep& sweep : {Sweep{163, &hvx::platform::sim::Gddr6Eye::rx},
                               Sweep{165, &hvx::platform::sim::Gddr6Eye::gpuVref}}) {
        std::int32_t edge[16] = {};
        for (std::int32_t offset = 1; offset <= 12; ++offset) {
            std::uint32_t value = static_cast<std::uint32_t>(offset);
            ASSERT_EQ(VESTREL_MC_SetShmooParaFunctions(gpu, sweep.id, 0, &value), 0) << sweep.id << " " << offset;
            const std::vector<std::uint64_t> counts = errors();
            for (unsigned ch = 0; ch < 16; ++ch) {
                if (counts[ch] > 0 && edge[ch] == 0)
                    edge[ch] = offset;
                if (edge[ch] != 0) {
                    EXPECT_GT(counts[ch], 0u) << sweep.id << " ch " << ch << " offset " << offset;
                }
            }
        }
        for (unsigned ch = 0; ch < 16; ++ch)
            EXPECT_EQ(edge[ch], static_cast<std::int32_t>(spec.eyes[ch].*sweep.margin) + 1)
                << sweep.id << " ch " << ch;
        std::uint32_t zero = 0;
        ASSERT_EQ(VESTREL_MC_SetShmooParaFunctions(gpu, sweep.id, 0, &zero), 0);
        for (std::uint64_t count : errors())
            EXPECT_EQ(count, 0u) << sweep.id;
    }
    EXPECT_NE(readFile(dir.file("Param_Setting.log")).find("Force DPM 3"), std::string::npos);
}

} // namespace
} // namespace hvx::test
