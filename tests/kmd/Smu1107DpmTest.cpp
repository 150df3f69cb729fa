// The SMU 11.0.7 back end's DPM commands on the simulated SMU: which clocks may be driven, limits through
// the cache and from the firmware, forced levels, the workload mask, the pptable words and ranges.
#include "Smu1107SimFixture.h"

namespace hvx::test {
namespace {

class Smu1107DpmTest : public Smu1107SimTest {
protected:
    void SetUp() override
    {
        Smu1107SimTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(create(), 0u);
        ASSERT_EQ(start(), 0u) << m_reports.assertions;
        // DPM needs the power words this back end never creates itself: the tests lend a record.
        m_context->enabled_features = (1ull << 1) | (1ull << 3) | (1ull << 22);
    }
    void lendPower() { m_context->power_context = m_power; }
    void TearDown() override
    {
        if (m_context)
            m_context->power_context = nullptr;
        Smu1107SimTest::TearDown();
    }
    std::uint32_t dpm(std::uint32_t command, void* request, void* output)
    {
        return smu_11_0_7_dpm_control(m_context.get(), command, request, output);
    }

    std::uint32_t m_power[5] = {};
};

TEST_F(Smu1107DpmTest, WithoutAPowerRecordNoClockIsDriven)
{
    for (std::uint32_t type = 0; type < 18; ++type)
        EXPECT_EQ(smu_11_0_7_can_use_dpm(m_context.get(), type), 2u) << type;
    std::uint32_t none[2] = {};
    const std::size_t from = sent();
    EXPECT_EQ(dpm(0, none, none), 2u);
    EXPECT_EQ(dpm(7, none, none), 2u);
    EXPECT_TRUE(sentSince(from).empty());
    // The limits then come from the pptable.
    std::uint32_t request[2] = {0, 1}, limits[2] = {};
    EXPECT_EQ(dpm(3, request, limits), 0u);
    EXPECT_EQ(limits[0], 500u);
    EXPECT_EQ(limits[1], 2700u) << "kind 1: the third limit";
}

TEST_F(Smu1107DpmTest, ClocksNeedTheirFeatureAndTheirVideoInstance)
{
    lendPower();
    struct Case {
        std::uint32_t type;
        std::uint32_t word2, word3;
        std::uint32_t result;
    } cases[] = {
        {0, 0, 0, 0},  {1, 0, 0, 0},  {2, 0, 0, 4},  {3, 0, 0, 4},  {3, 1, 0, 0}, {4, 1, 0, 0},
        {13, 1, 0, 4}, {13, 0, 1, 0}, {14, 0, 1, 0}, {6, 0, 0, 4},  {5, 1, 1, 4}, {11, 1, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        m_power[2] = c.word2;
        m_power[3] = c.word3;
        EXPECT_EQ(smu_11_0_7_can_use_dpm(m_context.get(), c.type), c.result);
    }
    m_out.str("");
    EXPECT_EQ(smu_11_0_7_can_use_dpm(m_context.get(), 2), 4u);
    EXPECT_NE(m_out.str().find("[smu_11_0_7_can_use_dpm] SMU 11.0.7 DPM feature 20 is not supported \n"),
              std::string::npos)
        << m_out.str();
    EXPECT_EQ(smu_11_0_7_convert_clock_type(m_context.get(), 5), 0xFFFFu);
    EXPECT_TRUE(asserted("SMU 11.0.7 clock type isn't supported \n"));
    EXPECT_EQ(smu_11_0_7_convert_clock_type(m_context.get(), 15), 12u);
}

TEST_F(Smu1107DpmTest, LimitsGoOutOnlyWhenTheCacheDiffers)
{
    lendPower();
    struct Case {
        std::uint32_t type, kind, value;
        Sent sent;
    } cases[] = {
        {0, 0, 800, {{0x19, 800}}},
        {0, 0, 800, {}},
        {1, 1, 875, {{0x1A, 0x20000 | 875}}},
        {1, 2, 500, {{0x1B, 0x20000 | 500}}},
        {1, 3, 0x1'03E8, {{0x1C, 0x20000 | 0x3E8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.kind << "/" << c.value);
        smu_11_0_7_clock_limit request{c.type, c.kind, c.value};
        std::uint32_t none = 0;
        const std::size_t from = sent();
        EXPECT_EQ(dpm(4, &request, &none), 0u);
        EXPECT_EQ(sentSince(from), c.sent);
    }
    smu_11_0_7_clock_limit bad{0, 4, 1};
    std::uint32_t none = 0;
    EXPECT_EQ(dpm(4, &bad, &none), 4u);
    EXPECT_TRUE(asserted("SMU 11.0.7 clock limit type is not supported \n"));

    // Forced levels: peak, lowest, full range (second power source: the third limits).
    struct Force {
        std::uint32_t command, source;
        Sent sent;
    } forces[] = {
        {0, 0, {{0x19, 2800}, {0x19, 0x20000 | 1000}, {0x1A, 0x20000 | 1000}}}, // soft max already 2800
        {1, 0, {{0x19, 500}, {0x1A, 500}, {0x19, 0x20000 | 97}, {0x1A, 0x20000 | 97}}},
        {2, 1, {{0x1A, 2700}, {0x1A, 0x20000 | 1000}}},
    };
    for (const Force& f : forces) {
        SCOPED_TRACE(f.command);
        m_power[0] = f.source;
        const std::size_t from = sent();
        EXPECT_EQ(dpm(f.command, &none, &none), 0u);
        EXPECT_EQ(sentSince(from), f.sent);
    }
}

TEST_F(Smu1107DpmTest, TheFirmwareReportsTheLimits)
{
    lendPower();
    m_mailbox->reply(0x1D, 1, {300});
    m_mailbox->reply(0x1E, 1, {900});
    m_mailbox->reply(0x26, 1, {950});
    struct Case {
        std::uint32_t type, kind;
        std::uint32_t minimum, maximum;
        Sent sent;
    } cases[] = {
        {0, 0, 300, 900, {{0x1D, 0}, {0x1E, 0}}},
        {0, 1, 300, 950, {{0x1D, 0}, {0x26, 0}}},
        {1, 0, 300, 1000, {{0x1D, 0x20000}, {0x1E, 0x20000}}}, // UCLK: at least the pptable's maximum
        {2, 0, 500, 1200, {}},                                  // not usable: the pptable's limits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.kind);
        std::uint32_t request[2] = {c.type, c.kind}, limits[2] = {};
        const std::size_t from = sent();
        EXPECT_EQ(dpm(3, request, limits), 0u);
        EXPECT_EQ(limits[0], c.minimum);
        EXPECT_EQ(limits[1], c.maximum);
        EXPECT_EQ(sentSince(from), c.sent);
    }
    std::uint32_t unsupported[2] = {5, 0}, limits[2] = {};
    EXPECT_EQ(dpm(3, unsupported, limits), 4u);

    // All limits: asked once per clock, kept in the clock entry.
    std::uint32_t kind = 1, all[36] = {};
    std::size_t from = sent();
    EXPECT_EQ(dpm(10, &kind, all), 0u);
    EXPECT_EQ(all[0], 300u);
    EXPECT_EQ(all[1], 950u);
    EXPECT_EQ(all[4], 500u) << "the secondary clock is not usable";
    EXPECT_EQ(all[5], 1200u);
    EXPECT_EQ(clock(0).spare[1], 900u);
    EXPECT_GT(sent() - from, 0u);
    kind = 0;
    from = sent();
    EXPECT_EQ(dpm(10, &kind, all), 0u);
    EXPECT_EQ(all[1], 900u);
    EXPECT_TRUE(sentSince(from).empty()) << "kept from the first use";

    // A firmware that refuses the query fails the whole command.
    clock(0).spare[0] = clock(0).spare[1] = clock(0).spare[2] = 0;
    m_mailbox->reply(0x1D, 0xFF);
    EXPECT_EQ(dpm(10, &kind, all), 2u);
    EXPECT_TRUE(asserted("smu_11_0_get_all_pptable_clock_limits failed to retrieve clock limits \n"));
}

TEST_F(Smu1107DpmTest, WorkloadMask)
{
    struct Case {
        std::uint32_t request, mask, output;
        bool sent;
    } cases[] = {
        {0, 0x01, 0, true}, {0x20, 0x40, 0x20, true}, {0x20, 0x40, 0x20, false},
        {0x21, 0x42, 0x21, true}, {0xC0, 0x80, 0x40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        std::uint32_t request = c.request, output = 0xFFFF;
        const std::size_t from = sent();
        m_out.str("");
        EXPECT_EQ(dpm(6, &request, &output), 0u);
        EXPECT_EQ(output, c.output);
        const Sent expected = c.sent ? Sent{{0x22, c.mask}} : Sent{};
        EXPECT_EQ(sentSince(from), expected);
        std::ostringstream line;
        line << "[smu_11_0_7_set_workload_policy] SMU 11.0.7 workload policy mask is " << std::hex << c.mask << "\n";
        EXPECT_EQ(m_out.str().find(line.str()) != std::string::npos, c.sent) << m_out.str();
    }
}

TEST_F(Smu1107DpmTest, CommandsOnThePptableAndTheTables)
{
    lendPower();
    std::uint32_t none[8] = {};
    // The invalid commands.
    for (std::uint32_t command : {9u, 15u, 16u, 17u, 20u}) {
        m_reports.assertions.clear();
        EXPECT_EQ(dpm(command, none, none), 4u) << command;
        EXPECT_TRUE(asserted("SMU 11.0.7 DPM control has received an invalid command \n"));
    }
    EXPECT_EQ(dpm(13, nullptr, none), 1u);

    std::uint8_t* t = tables()->pptable;
    const std::uint16_t quarters[4] = {401, 403, 401, 404}; // at 934, 936, 938, 940
    std::memcpy(t + 934, quarters, sizeof quarters);
    std::uint32_t out[8] = {};
    EXPECT_EQ(dpm(13, none, out), 0u);
    EXPECT_EQ(std::vector<std::uint32_t>(out, out + 4), (std::vector<std::uint32_t>{100, 101, 100, 101}));

    for (std::uint32_t i = 0; i < 6; ++i) {
        const std::uint32_t word = 0xA0000000u + i;
        std::memcpy(t + 2122 + 4 * i, &word, 4);
    }
    EXPECT_EQ(dpm(18, none, out), 0u);
    EXPECT_EQ(out[0], 0xA0000000u);
    EXPECT_EQ(out[5], 0xA0000005u);

    std::uint32_t type = 1;
    EXPECT_EQ(dpm(12, &type, out), 0u);
    EXPECT_EQ(std::vector<std::uint32_t>(out, out + 5), (std::vector<std::uint32_t>{4, 97, 500, 875, 1000}));
    type = 0;
    EXPECT_EQ(dpm(12, &type, out), 5u);
    EXPECT_TRUE(asserted("smu_11_0_7_get_dpm_table control has received an invalid clock type \n"));

    // Ranges clamped to the pptable's bytes 1782 to 1785.
    const std::uint8_t bounds[4] = {10, 50, 20, 60};
    std::memcpy(t + 1782, bounds, sizeof bounds);
    smu_11_0_7_range_pair range{0, 1, 5, 70, 5, 70};
    std::size_t from = sent();
    EXPECT_EQ(dpm(14, &range, out), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{0x20, (10 << 8) | 5}, {0x20, 0x10000 | (50 << 8) | 70}}));

    // UCLK switch; feature bit 0 switched off only when on.
    from = sent();
    EXPECT_EQ(dpm(7, none, out), 0u);
    EXPECT_EQ(dpm(8, none, out), 0u);
    EXPECT_EQ(dpm(19, none, out), 0u);
    m_context->enabled_features |= 1u;
    EXPECT_EQ(dpm(19, none, out), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{0x23, 1}, {0x23, 0}, {0x0A, 1}, {0x0B, 0}}));

    // Metrics: not placed in GPU memory by the start, so refused; once placed, words 8, 0 and 4.
    tables()->metrics_table = nullptr;
    EXPECT_EQ(dpm(5, none, out), 2u);
    EXPECT_TRUE(asserted("SMU 11.0.7 hasn't allocated system memory for driver table\n"));
    std::uint8_t metrics[200] = {}, fb[200] = {};
    const std::uint32_t words[3] = {11, 22, 33};
    std::memcpy(fb, words, sizeof words);
    tables()->metrics_table = metrics;
    smu_set_table_descriptor(&tables()->smc_metrics_table, 200);
    tables()->smc_metrics_table.gpu_address = 0x1'2345'6000;
    tables()->smc_metrics_table.cpu_address = reinterpret_cast<std::uint64_t>(fb);
    from = sent();
    EXPECT_EQ(dpm(5, none, out), 0u);
    EXPECT_EQ(std::vector<std::uint32_t>(out, out + 3), (std::vector<std::uint32_t>{33, 11, 22}));
    EXPECT_EQ(sentSince(from), (Sent{{0x0E, 1}, {0x0F, 0x23456000}, {0x12, 5}}));
    tables()->metrics_table = nullptr;
    std::memset(&tables()->smc_metrics_table, 0, sizeof tables()->smc_metrics_table);

    // Limits record: every valid limit of every supported clock.
    smu_11_0_7_limit_slot record[18 * 4] = {};
    record[0 * 4 + 1] = {2000, 1, {}};
    record[1 * 4 + 0] = {600, 1, {}};
    record[2 * 4 + 0] = {700, 1, {}}; // secondary clock: not usable, skipped
    from = sent();
    EXPECT_EQ(dpm(11, record, out), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{0x1A, 2000}, {0x19, 0x20000 | 600}}));
}

} // namespace
} // namespace hvx::test
