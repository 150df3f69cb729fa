// The GPU clock page's console execution on the scripted device: the calls it makes and what it prints.
#include "ClockPageFixture.h"

#include "device/Tool.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace hvx::test {
namespace {

class GPUClockExecuteTest : public ClockPageTest {
protected:
    void SetUp() override
    {
        ClockPageTest::SetUp();
        clock().domains[0] = ScriptedClock{0x3, 80000, 0, 0, 0.0, {}, {}, {}, {}, "SCLK"};
        clock().domains[1] = ScriptedClock{0x3, 50000, 0, 0, 0.0, {}, {}, {}, {}, "MCLK"};
        clock().domains[4] = ScriptedClock{0x3, 80000, 0, 0, 0.0, {}, {}, {}, {}, "DCLK"};
        clock().domains[5] = ScriptedClock{0x3, 80000, 0, 0, 0.0, {}, {}, {}, {}, "VCLK"};
        clock().domains[6] = ScriptedClock{0x3, 40000, 0x8, 0, 0.0, {}, {}, {}, {}, "ECLK"};
        clock().domains[19] = ScriptedClock{0x3, 96000, 0, 0, 0.0, {}, {}, {}, {}, "SOCCLK"};
        clock().engine = 80000;
        clock().memory = 50000;
        clock().defaultEngine = 70000;
        clock().defaultMemory = 40000;
    }

    // Parses the arguments on a fresh page and runs them on the given devices (the scripted one by default).
    void run(std::vector<const char*> arguments, DeviceInstanceMap instances = {})
    {
        m_page.reset();
        QStringList list{QStringLiteral("halvex")};
        for (const char* argument : arguments)
            list << QString::fromLatin1(argument);
        page().Parse(list);
        // The scripted control keeps what the last set asked for; every run starts from the same clocks.
        clock().engine = 80000;
        clock().memory = 50000;
        clock().script.calls.clear();
        takeOutput();
        if (instances.empty())
            instances[m_device] = 0;
        EXPECT_TRUE(page().Execute(instances));
    }

    // Engine, memory and option bytes of a clock-setting record (the words in between are the library's).
    static std::string setting(const std::string& call)
    {
        const std::size_t open = call.find('(');
        std::vector<std::string> fields;
        std::string field;
        for (char c : call.substr(open + 1, call.size() - open - 2)) {
            if (c == ',') {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        fields.push_back(field);
        std::string text = fields[0] + "|" + fields[2];
        for (std::size_t i = 4; i < fields.size(); ++i)
            text += "|" + fields[i];
        return text;
    }
    // What the control receives for a clock-setting call with these arguments, made directly.
    std::string expectedSetting(std::uint32_t engine, std::uint32_t memory, std::uint32_t flags)
    {
        std::uint32_t a = 0, b = 0;
        clock().script.calls.clear();
        VESTREL_CLOCK_SetClocks(m_device, engine, &a, memory, &b, flags);
        const std::string call = clock().script.calls.back();
        clock().script.calls.clear();
        return setting(call);
    }
    std::vector<std::string> settings()
    {
        std::vector<std::string> result;
        for (const std::string& call : clock().script.callsOf("SetClocks"))
            result.push_back(setting(call));
        return result;
    }
    // The record a single-clock set with these arguments gives, made directly.
    std::string expectedDomainSet(std::uint32_t domain, std::uint32_t frequency, std::uint32_t flags)
    {
        clock().script.calls.clear();
        VESTREL_CLOCK_SetClock(m_device, domain, frequency, flags);
        const std::string call = clock().script.callsOf("SetDomain").back();
        clock().script.calls.clear();
        return call;
    }
};

TEST_F(GPUClockExecuteTest, EngineAndMemoryRequestsSendTheirTargetsAndFlagWords)
{
    start();
    struct Case {
        std::vector<const char*> arguments;
        std::vector<std::array<std::uint32_t, 3>> expected; // engine, memory, flags of each call
    };
    const std::vector<Case> cases = {
        {{"-eng=800", "-f"}, {{80000, 0, 0x8000000}}},
        {{"-clkrestore"}, {{1, 1, 2}}},
        {{"-clkrestore", "-eng=800"}, {{1, 1, 2}, {80000, 0, 0}}},
        {{"-eng=850.5", "-enable_acg", "-use_dfll"}, {{85050, 0, 0x11000000}}},
        {{"-mem=600", "-gcea"}, {{0, 60000, 0x20000000}}},
        {{"-incclk=10"}, {{71000, 41000, 0}}},
        {{"-decclk=10"}, {{69000, 39000, 0}}},
        {{"-incsclk=5", "-decmclk=5"}, {{80500, 0, 0}, {0, 49500, 0}}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const char* a : c.arguments)
            trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        std::vector<std::string> expected;
        for (const auto& e : c.expected)
            expected.push_back(expectedSetting(e[0], e[1], e[2]));
        run(c.arguments);
        EXPECT_EQ(settings(), expected);
        EXPECT_EQ(takeOutput(), "");
    }
}

TEST_F(GPUClockExecuteTest, RequestsOutsideTheClockRangeAreNotSent)
{
    start();
    struct Case {
        std::vector<const char*> arguments;
        const char* output;
    };
    const std::vector<Case> cases = {
        {{"-decsclk=900"}, "Decrement engine clock: value out of range.\n"},
        {{"-decclk=800"}, "Decrement clocks: value out of range.\n"},
        {{"-eng=abc"}, "Set engine clock: value out of range.\n"},
        {{"-eng=50000000"}, "Set engine clock: value out of range.\n"},
        {{"-mem=-5"}, "Set memory clock: value out of range.\n"},
        {{"-decmclk=501"}, "Decrement memory clock: value out of range.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        run(c.arguments);
        EXPECT_TRUE(settings().empty());
        EXPECT_EQ(takeOutput(), c.output);
    }
    // A single clock refuses with its own failure line and still reports the clock.
    run({"-socclk=-1"});
    EXPECT_TRUE(clock().script.callsOf("SetDomain").empty());
    EXPECT_EQ(takeOutput(), "    Failed to set new SOC CLK.\n\n    Current SOC CLK           : 960.00 MHz\n");
    run({"-socclk=50000000"});
    EXPECT_TRUE(clock().script.callsOf("SetDomain").empty());
}

TEST_F(GPUClockExecuteTest, MemoryThatCannotBeSetIsReported)
{
    clock().domains[1].capability = 0x1;
    start();
    run({"-mem=500", "-incmclk=5", "-decmclk=5", "-mem"});
    EXPECT_TRUE(settings().empty());
    EXPECT_EQ(takeOutput(), "Set memory clock: Not supported.\nIncrement memory clock: Not supported.\n"
                            "Decrement memory clock: Not supported.\nMemory: 500.00 Mhz\n");
}

TEST_F(GPUClockExecuteTest, SingleClocksSetAndReport)
{
    start();
    const std::string adjusted = expectedDomainSet(19, 60000, 0x80000000);
    const std::string plain = expectedDomainSet(19, 60000, 0);
    run({"-socclk=600", "-adjpll"});
    EXPECT_EQ(clock().script.callsOf("SetDomain"), std::vector<std::string>{adjusted});
    EXPECT_EQ(takeOutput(), "    Current SOC CLK           : 600.00 MHz\n");
    run({"-socclk=600"});
    EXPECT_EQ(clock().script.callsOf("SetDomain"), std::vector<std::string>{plain});
    run({"-eclk", "-aclk"});
    EXPECT_EQ(takeOutput(), "    Current JEZ ECLK           : OFF\n    Current ACP CLK            : UNKNOWN\n");
    clock().script.answers["SetDomain"] = {0};
    run({"-socclk=700"});
    EXPECT_EQ(takeOutput(), "    Failed to set new SOC CLK.\n\n    Current SOC CLK           : 600.00 MHz\n");
}

TEST_F(GPUClockExecuteTest, ReadingsAndSummary)
{
    clock().domains[0].status = 1u << 11; // ACG
    const std::uint32_t socPll = 95, clkbPll = 100; // control ids of public 94 and 99
    clock().plls[socPll] = ScriptedPll{0x1, 180000, 10000, 0x2, 0, 0.0, "SOCPLL", {}};
    clock().plls[clkbPll] = ScriptedPll{0x1, 400000, 10000, 0x2, 0, 0.0, "CLKB_0", {}};
    start();
    run({"-eng", "-mem"});
    EXPECT_EQ(takeOutput(), "Engine: 800.00 Mhz (ACG)\n");
    run({"-clkstat"});
    EXPECT_EQ(takeOutput(), "Current Clock Settings:\nSCLK = 800.00 Mhz (ACG)\nMCLK = 500.00 Mhz\nDCLK = 800.00 Mhz\n"
                            "VCLK = 800.00 Mhz\nECLK = 400.00 Mhz\nSOCCLK = 960.00 Mhz\nSOCPLL = 1800.00 Mhz\n"
                            "SOCPLL RefClk = 100.00 Mhz\nCLKB_0 PLL = 4000.00 Mhz\nCLKB_0 PLL Refclk = 100.00 Mhz\n");
    // With one device listed the clock log has no number.
    run({"-clklog"});
    EXPECT_EQ(readFile(workFile("ELNCLK.LOG")), "\nCurrent Clock Settings:\n\tEngine: 800.00 Mhz\n\tMemory: 500.00 Mhz\n");
}

TEST_F(GPUClockExecuteTest, VideoDecoderClocksGoThroughTheirDomains)
{
    start();
    const std::vector<std::string> expected = {expectedDomainSet(4, 30000, 0), expectedDomainSet(5, 40000, 0)};
    run({"-vclk=400", "-dclk=300"});
    EXPECT_EQ(clock().script.callsOf("SetDomain"), expected);
    EXPECT_EQ(takeOutput(), "    Current JOQ PLL VCLK      : 400.00 MHz\n    Current JOQ PLL DCLK      : 300.00 MHz\n");
    // Only the given clock is set through its domain; both are read back.
    const std::vector<std::string> vclkOnly = {expectedDomainSet(5, 50000, 0)};
    run({"-vclk=500"});
    EXPECT_EQ(clock().script.callsOf("SetDomain"), vclkOnly);
    EXPECT_EQ(takeOutput(), "    Current JOQ PLL VCLK      : 500.00 MHz\n    Current JOQ PLL DCLK      : 300.00 MHz\n");
    // Neither domain settable: the decoder PLL call, whose failure leaves its words at 0.
    clock().domains[4].capability = clock().domains[5].capability = 0x1;
    m_system.gpu.joqPll->script.answers["SetJOQCLK"] = {0};
    run({"-vclk=400"});
    EXPECT_TRUE(clock().script.callsOf("SetDomain").empty());
    EXPECT_EQ(takeOutput(), "    Current JOQ PLL VCLK      : 0.00 MHz\n    Current JOQ PLL DCLK      : 0.00 MHz\n");
}

// A second scripted graphics device, listed after the first.
class TwoDeviceExecuteTest : public GPUClockExecuteTest {
protected:
    void startTwo()
    {
        m_system.adopt();
        m_second = static_cast<ScriptedGraphicsDevice*>(
            CTool::Instance().AdoptForTests(std::make_unique<ScriptedGraphicsDevice>(m_secondControls)));
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_handles = enumerateAll();
        ASSERT_EQ(m_handles.size(), 2u);
        m_device = m_handles[0];
    }
    ScriptedGraphicsControls m_secondControls;
    ScriptedGraphicsDevice* m_second = nullptr;
    std::vector<DeviceData*> m_handles;
};

TEST_F(TwoDeviceExecuteTest, InstanceChoosesTheDeviceAndNamesItsClockLog)
{
    m_secondControls.clock->domains[1] = ScriptedClock{0x3, 50000, 0, 0, 0.0, {}, {}, {}, {}, "MCLK"};
    m_secondControls.clock->engine = 90000;
    m_secondControls.clock->memory = 50000;
    startTwo();
    run({"-clklog", "-eng"}, {{m_handles[1], 1}});
    EXPECT_TRUE(clock().script.callsOf("GetClocks").empty());
    EXPECT_EQ(m_secondControls.clock->script.callsOf("GetClocks").size(), 2u);
    EXPECT_EQ(takeOutput(), "Engine: 900.00 Mhz\n");
    EXPECT_FALSE(std::filesystem::exists(workFile("ELNCLK.LOG")));
    EXPECT_EQ(readFile(workFile("ELNCLK1.LOG")), "\nCurrent Clock Settings:\n\tEngine: 900.00 Mhz\n\tMemory: 500.00 Mhz\n");
}

} // namespace
} // namespace hvx::test
