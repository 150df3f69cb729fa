// The Tarsa21 memory tool's command switch on the simulated memory controller, and the margining path end
// to end: the flat entries open the parameter-setting log and shift the BIST training values until each
// channel's eye counts EDC errors.
#include "McPowerDouble.h"
#include "Tarsa21McTuningSim.h"
#include "api/VestrelMC.h"
#include "chips/tarsa2x/mc/McOutlierCollector.h"
#include "controls/mc/McPerfMonitor.h"

#include <gtest/gtest.h>


namespace hvx::test {
namespace {

using hvx::platform::sim::Gddr6McModel;

// The commands write their files into the working directory: the test's temporary directory.
class Tarsa21McCommandsTest : public Tarsa21McWorkDirTest {
protected:
    void TearDown() override
    {
        hvx::mc::SetOutlierCollectorFactory(nullptr);
        Tarsa21McWorkDirTest::TearDown();
    }
    bool command(std::uint32_t number, std::uint32_t* p = nullptr, char* text = nullptr)
    {
        return m_control->MiscFunctions(number, p, text);
    }
};

TEST_F(Tarsa21McCommandsTest, SettingsAndQueries)
{
    build();
    struct Case {
        std::uint32_t command, value;
        std::uint32_t CTarsa21McControl::*field;
    };
    const Case cases[] = {{25, 90, &CTarsa21McControl::m_nTempLimit},
                          {26, 250, &CTarsa21McControl::m_nTempMonIntervalMs},
                          {27, 5, &CTarsa21McControl::m_nTempMonDurationS},
                          {56, 0xFE, &CTarsa21McControl::m_nUmcSelectMask},
                          {68, 100, &CTarsa21McControl::m_nOutlierIntervalMs},
                          {69, 3, &CTarsa21McControl::m_nOutlierDurationS},
                          {70, 9, &CTarsa21McControl::m_nOutlierThreshold},
                          {78, 0x3, &CTarsa21McControl::m_nChannelSelectMask},
                          {86, 2, &CTarsa21McControl::m_nOutlierPstateStart},
                          {87, 1, &CTarsa21McControl::m_nOutlierPstateEnd}};
    for (const Case& c : cases) {
        std::uint32_t p[1] = {c.value};
        EXPECT_TRUE(command(c.command, p)) << c.command;
        EXPECT_EQ(m_control->*c.field, c.value) << c.command;
        EXPECT_FALSE(command(c.command)) << c.command; // no parameter array
    }
    std::uint32_t p[4] = {0xDEAD};
    char text[16] = "unchanged";
    EXPECT_TRUE(command(0, p, text));
    EXPECT_EQ(p[0], 0x00210034u);
    EXPECT_STREQ(text, "0x210034");
    m_control->m_bSecureAsic = true;
    p[0] = 7;
    EXPECT_FALSE(command(0, p, text));
    EXPECT_EQ(p[0], 7u);
    m_control->m_bSecureAsic = false;
    EXPECT_TRUE(command(17, p));
    EXPECT_EQ(p[0], 1u);
    m_mc->setReg(5, 0x1507B, 0x04000000);
    EXPECT_TRUE(command(39, p));
    EXPECT_EQ(p[0], 1u);
    // Options: 'y' sets, 'N' clears, a selector above 2 changes nothing.
    char yes[] = "yes", no[] = "No";
    p[0] = 1;
    EXPECT_TRUE(command(79, p, yes));
    EXPECT_TRUE(m_control->m_aToolOptions[1]);
    EXPECT_TRUE(command(79, p, no));
    EXPECT_FALSE(m_control->m_aToolOptions[1]);
    p[0] = 3;
    EXPECT_TRUE(command(79, p, yes));
    EXPECT_FALSE(m_control->m_aToolOptions[0] || m_control->m_aToolOptions[1] || m_control->m_aToolOptions[2]);
    EXPECT_TRUE(command(51));
    EXPECT_TRUE(m_control->m_bDummyPStateSwitch);
    // Numbers without a tool answer false.
    for (std::uint32_t number : {3u, 14u, 96u, 108u})
        EXPECT_FALSE(command(number, p, text)) << number;
    // PPT query.
    setConfig(0, 3, 1u << 23);
    EXPECT_TRUE(command(91, p));
    EXPECT_EQ(p[0], 1u);
}

TEST_F(Tarsa21McCommandsTest, CommandWordsAreBoundedAndCopied)
{
    build();
    std::uint32_t p[70] = {};
    p[0] = 65;
    const std::size_t before = m_mc->commands(2).size();
    EXPECT_FALSE(command(59, p));
    EXPECT_EQ(m_mc->commands(2).size(), before);
    EXPECT_NE(log().find("65 command words are more than 64"), std::string::npos);
    p[0] = 2;
    p[1] = 0x00160000;
    p[2] = 0x00160080;
    EXPECT_TRUE(command(59, p));
    const std::vector<std::uint32_t> sent = m_mc->commands(2);
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before] & 0xFFFFFF, 0x160000u);
}

TEST_F(Tarsa21McCommandsTest, LogOpensOnceAndPhaseDumpsGoIntoIt)
{
    build();
    ParamSettingLog::ResetForTests();
    struct Collector : hvx::mc::McOutlierCollector {
        std::string file;
        void TakeSample() override {}
        void TakeSamplerSample() override {}
        void WriteSamplerReport() override {}
        void TakeVrefSample() override {}
        void WritePerBitVrefReport() override {}
        void WritePhaseReport(std::uint32_t mode) override
        {
            writeFile(file, "phase mode " + std::to_string(mode) + "\nsecond row\n");
        }
        void DumpTrainData(std::uint32_t) override {}
        void TakeFrameSample() override {}
        void WriteFrameReport() override {}
    };
    hvx::mc::SetOutlierCollectorFactory([](const hvx::mc::McOutlierSetup& setup) {
        auto made = std::make_unique<Collector>();
        made->file = setup.fileName;
        return made;
    });
    std::uint32_t p[1] = {2};
    EXPECT_TRUE(command(67, p));
    EXPECT_EQ(out(), "Phase data is dumped into RX_TX_PHASE_DUMP.log\n");
    // Command 83 answers false (status 1), also once the log is open.
    DeviceData* handle = m_device->GetVestrelHandle();
    EXPECT_EQ(VESTREL_MC_MiscFunctions(handle, 83, nullptr, nullptr), 1);
    EXPECT_TRUE(ParamSettingLog::IsOpen());
    EXPECT_EQ(VESTREL_MC_MiscFunctions(handle, 83, nullptr, nullptr), 1);
    EXPECT_EQ(VESTREL_MC_MiscFunctions(handle, 109, p, nullptr), 1);
    EXPECT_TRUE(command(67, p));
    EXPECT_EQ(out(), "");
    EXPECT_EQ(readFile(m_dir.file("Param_Setting.log")), "phase mode 2\nsecond row\n");
}

// Forces the memory DPM state of the simulated UMCs, as the firmware does: every switch retrains.
class ForcingPower : public McPowerDouble {
public:
    explicit ForcingPower(std::shared_ptr<Gddr6McModel> model) : m_model(std::move(model)) {}
    std::int32_t ForceDPMState(std::uint32_t clock, std::uint32_t state) override
    {
        m_model->setDpmState(state);
        return McPowerDouble::ForceDPMState(clock, state);
    }

private:
    std::shared_ptr<Gddr6McModel> m_model;
};

TEST_F(Tarsa21McCommandsTest, MarginingFindsEachChannelsEdge)
{
    hvx::platform::sim::Gddr6McSpec spec;
    for (unsigned ch = 0; ch < 16; ++ch) {
        hvx::platform::sim::Gddr6Eye eye;
        eye.rx = 1 + ch % 5;
        eye.gpuVref = 2 + ch % 3;
        eye.tx = eye.dramVref = 60;
        spec.eyes.push_back(eye);
    }
    build(spec);
    ForcingPower power(m_mc);
    DeviceData* handle = m_device->GetVestrelHandle();
    EXPECT_EQ(VESTREL_MC_MiscFunctions(handle, 83, nullptr, nullptr), 1);
    // The read-error counts of every channel after an offset: counters set up, then 100 us of traffic.
    auto readErrors = [&] {
        std::uint32_t layout[1] = {0};
        EXPECT_EQ(VESTREL_MC_MiscFunctions(handle, 65, layout, nullptr), 0);
        hvx::platform::Platform::current().clock().sleepMicroseconds(100);
        std::vector<std::uint64_t> errors;
        for (std::uint32_t ch = 0; ch < 16; ++ch)
            errors.push_back(m_control->m_pPerfMonitor->ReadCounter(ch, 1));
        return errors;
    };
    for (std::uint32_t id : {163u, 165u}) {
        for (std::int32_t offset = 1; offset <= 6; ++offset) {
            std::uint32_t value = static_cast<std::uint32_t>(offset);
            ASSERT_EQ(VESTREL_MC_SetShmooParaFunctions(handle, id, 0, &value), 0);
            const std::vector<std::uint64_t> errors = readErrors();
            for (unsigned ch = 0; ch < 16; ++ch) {
                const unsigned margin = id == 163 ? spec.eyes[ch].rx : spec.eyes[ch].gpuVref;
                EXPECT_EQ(errors[ch] > 0, static_cast<unsigned>(offset) > margin)
                    << "id " << id << " offset " << offset << " channel " << ch;
                if (static_cast<unsigned>(offset) > margin) {
                    EXPECT_GE(errors[ch], 100u * (offset - margin));
                }
            }
        }
        std::uint32_t zero = 0;
        ASSERT_EQ(VESTREL_MC_SetShmooParaFunctions(handle, id, 0, &zero), 0);
        for (std::uint64_t e : readErrors())
            EXPECT_EQ(e, 0u) << id;
    }
    const std::string log = readFile(m_dir.file("Param_Setting.log"));
    EXPECT_NE(log.find("Force DPM 0\nSetRxBISTOffset (UMC0) (Addr:0x9f0) 0x30 - 0x31\n"), std::string::npos);
}

} // namespace
} // namespace hvx::test
