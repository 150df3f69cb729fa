// The Tarsa2x data agent: decoder windows and percentages, averaged temperatures with their statistics, the
// accumulators, and the timer running against concurrent reads.
#include "Tarsa21SimMachine.h"

#include <atomic>
#include <stdexcept>

#include "chips/tarsa2x/Tarsa21DataAgentControl.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21TemperatureSeam.h"
#include "controls/JOQControl.h"
#include "controls/ThermalControl.h"
#include "platform/Platform.h"

namespace hvx::test {
namespace {

// A decoder whose VCPU status and JPEG state come from a script, one entry per call and instance.
class ScriptJOQ : public CJOQControl {
public:
    std::vector<std::uint32_t> status[2];
    std::size_t next[2] = {0, 0};
    bool fail[2] = {false, false};
    std::uint32_t busy = 1;
    bool GetVCPUStatus(std::uint32_t instance, std::uint32_t* result) override
    {
        if (fail[instance])
            return false;
        const auto& s = status[instance];
        *result = s.empty() ? 0 : s[next[instance]++ % s.size()];
        return true;
    }
    bool GetJpegDecodeStatus(std::uint32_t, std::uint32_t* result) override
    {
        *result = busy;
        return true;
    }
};

// A thermal control whose codes are eighths of a degree.
class EighthsThermal : public CThermalControl, public ITarsa21TemperatureCodes {
public:
    using CThermalControl::CThermalControl;
    bool GetRemoteTemperature(double*) override { return false; }
    std::int32_t GetRPMs() override { return 0; }
    bool GetManualRPMControl() override { return false; }
    bool SetManualRPMControl(bool) override { return false; }
    std::uint32_t GetFanSpeedSetting() override { return 0; }
    bool SetFanSpeedSetting(std::uint8_t) override { return false; }
    bool ConvertTemperatureCode(std::uint32_t code, double* celsius) override
    {
        *celsius = code / 8.0;
        return true;
    }
};

class Tarsa21DataAgentTest : public DeviceModelTest {
protected:
    void SetUp() override
    {
        DeviceModelTest::SetUp();
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        install();
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(enumerate().GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
    }
    void setCode(std::int32_t item, std::uint32_t code)
    {
        m_gpu.regs->reg(CTarsa21DataAgentControl::TemperatureRegister(item) * 4).value(code << 12);
    }
    SimTarsa21 m_gpu;
    CTarsa21GraphicsDevice* m_device = nullptr;
};

TEST_F(Tarsa21DataAgentTest, DecoderClassesWindowsAndPercentages)
{
    ScriptJOQ joq;
    // Instance 0: class 1 (8), class 2 (0x10), class 9 (0x48, nowhere), 88 (nowhere), class 10 (0x50).
    joq.status[0] = {0x8, 0x10, 0x48, 0x58, 0x50};
    joq.status[1] = {0x20};
    CTarsa21DataAgentControl agent(m_device, &joq, nullptr, nullptr);
    double v = -1;
    // Only item 10 enabled: the pass does nothing (nor do the timer's ticks, stopped here so that the passes
    // below are the test's own).
    ASSERT_TRUE(agent.EnableItem(10, true));
    agent.StopTimer();
    agent.Sample();
    EXPECT_FALSE(agent.GetItemValueOfInstance(10, 0, &v));
    // Item 3 read before a window closes: enabled by the read, 0.
    EXPECT_TRUE(agent.GetItemValueOfInstance(3, 0, &v));
    EXPECT_EQ(v, 0.0);
    for (std::int32_t item : {4, 5, 6, 9})
        ASSERT_TRUE(agent.EnableItem(item, true));
    for (int i = 0; i < 100; ++i)
        agent.Sample();
    ASSERT_TRUE(agent.GetItemValueOfInstance(3, 0, &v));
    EXPECT_EQ(v, 20.0); // 100 samples of a 5-entry script: 20 of class 1
    ASSERT_TRUE(agent.GetItemValueOfInstance(4, 0, &v));
    EXPECT_EQ(v, 20.0); // class 2 only
    ASSERT_TRUE(agent.GetItemValueOfInstance(4, 1, &v));
    EXPECT_EQ(v, 100.0); // instance 1: class 4 every pass
    ASSERT_TRUE(agent.GetItemValueOfInstance(5, 0, &v));
    EXPECT_EQ(v, 20.0);
    ASSERT_TRUE(agent.GetItemValueOfInstance(9, 0, &v));
    EXPECT_EQ(v, 20.0);
    EXPECT_FALSE(agent.GetItemValueOfInstance(5, 0, &v)); // read again without a pass
    ASSERT_TRUE(agent.GetItemValueOfInstance(10, 1, &v));
    EXPECT_EQ(v, 100.0);
    // A failed status read ends the pass: instance 1 gets no samples.
    EXPECT_TRUE(agent.GetItemValueOfInstance(6, 1, &v));
    joq.fail[0] = true;
    agent.Sample();
    EXPECT_FALSE(agent.GetItemValueOfInstance(6, 1, &v));
    // Instance 2 is outside the decoder's two.
    try {
        agent.GetItemValueOfInstance(5, 2, &v);
        ADD_FAILURE() << "no range error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("GetItemValueOfInstance"), std::string::npos);
    }
    // Instance 256 is instance 0.
    EXPECT_TRUE(agent.GetItemValueOfInstance(3, 256, &v));
}

TEST_F(Tarsa21DataAgentTest, AveragedTemperaturesAndStatistics)
{
    EighthsThermal thermal(m_device);
    {
        CTarsa21DataAgentControl agent(m_device, nullptr, nullptr, &thermal);
        double v = -1;
        ASSERT_TRUE(agent.EnableItem(14, true));
        ASSERT_TRUE(agent.EnableItem(13, true));
        agent.StopTimer(); // averaged mode is off: the ticks so far sampled nothing; the passes are the test's
        setCode(14, 400); // 50 degrees
        agent.Sample();   // averaged mode off: nothing
        ASSERT_TRUE(agent.GetItemValueOfInstance(14, 0, &v));
        EXPECT_EQ(v, 0.0);
        agent.SetAveragedMode(true);
        agent.Sample();
        setCode(14, 480); // 60 degrees
        agent.Sample();
        ASSERT_TRUE(agent.GetItemValueOfInstance(14, 0, &v));
        EXPECT_DOUBLE_EQ(v, 55.0);
        ASSERT_TRUE(agent.GetItemValueOfInstance(14, 0, &v)); // no new sample: the previous average
        EXPECT_DOUBLE_EQ(v, 55.0);
        for (int i = 0; i < 4; ++i)
            agent.Sample();
        ASSERT_TRUE(agent.GetItemValueOfInstance(14, 0, &v));
        EXPECT_DOUBLE_EQ(v, 60.0);
        ASSERT_TRUE(agent.GetItemValueOfInstance(13, 0, &v)); // no register: never sampled
        EXPECT_EQ(v, 0.0);
        EXPECT_FALSE(agent.GetItemValueOfInstance(15, 0, &v)); // not enabled
        // Leaving averaged mode discards the unread sums.
        agent.Sample();
        agent.SetAveragedMode(false);
        agent.SetAveragedMode(true);
        ASSERT_TRUE(agent.GetItemValueOfInstance(14, 0, &v));
        EXPECT_DOUBLE_EQ(v, 60.0);
        EXPECT_EQ(agent.GetTemperatureSampleTotal(), 7u);
    }
    EXPECT_EQ(countLogged("m_ullAllItemAccumCountTotal = 7"), 1u);
    EXPECT_EQ(countLogged(" ID = 14 accum min,max,avg = 2,4,3"), 1u);
    // Without a thermal control the temperature items answer false and the pass is skipped.
    CTarsa21DataAgentControl bare(m_device, nullptr, nullptr, nullptr);
    bare.EnableItem(14, true);
    bare.SetAveragedMode(true);
    bare.Sample();
    double v = 0;
    EXPECT_FALSE(bare.GetItemValueOfInstance(14, 0, &v));
    EXPECT_EQ(bare.GetTemperatureSampleTotal(), 0u);
}

TEST_F(Tarsa21DataAgentTest, AccumulatorItemsEnableOnRead)
{
    CTarsa21DataAgentControl agent(m_device, nullptr, nullptr, nullptr);
    double v = -1;
    EXPECT_FALSE(agent.IsItemEnabled(1));
    EXPECT_TRUE(agent.GetItemValueOfInstance(1, 0, &v));
    EXPECT_TRUE(agent.IsItemEnabled(1));
    EXPECT_EQ(v, 0.0);
    // Item 0 without a graphics register access has no accumulator: false while disabled.
    EXPECT_FALSE(agent.GetItemValueOfInstance(0, 0, &v));
    EXPECT_FALSE(agent.GetItemValue(3, &v));
}

TEST_F(Tarsa21DataAgentTest, TimerAgainstConcurrentReads)
{
    ScriptJOQ joq;
    joq.status[0] = {0x8};
    joq.status[1] = {0x10};
    EighthsThermal thermal(m_device);
    setCode(20, 320);
    auto agent = std::make_unique<CTarsa21DataAgentControl>(m_device, &joq, nullptr, &thermal);
    agent->SetAveragedMode(true);
    ASSERT_TRUE(agent->EnableItem(20, true));
    ASSERT_TRUE(agent->EnableItem(5, true)); // starts the timer
    std::atomic<int> good{0};
    auto reader = [&] {
        double v = 0;
        for (int i = 0; i < 2000 && good == 0; ++i) {
            if (agent->GetItemValueOfInstance(3, 0, &v) && v == 100.0)
                ++good;
            agent->GetItemValueOfInstance(20, 0, &v);
            agent->GetItemValueOfInstance(5, i % 2, &v);
            hvx::platform::Platform::current().clock().sleepMicroseconds(500);
        }
    };
    auto& threads = hvx::platform::Platform::current().threads();
    hvx::platform::Thread a, b;
    {
        hvx::platform::Threads::TakingPart starting(threads);
        a = threads.start(reader);
        b = threads.start(reader);
    }
    a.join();
    b.join();
    // Windows of instance 0 closed with every pass a hit; the temperature average held.
    double v = 0;
    EXPECT_TRUE(agent->GetItemValueOfInstance(3, 0, &v));
    EXPECT_EQ(v, 100.0);
    EXPECT_GT(good.load(), 0);
    agent.reset(); // stops the timer first
}

} // namespace
} // namespace hvx::test
