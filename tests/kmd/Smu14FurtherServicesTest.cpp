// The SMU 14.0.x back end's further services on the simulated SMU: I2C through the firmware's I2C table,
// the DPM commands over the clock table built from the pptable and the firmware's clock limits, the full
// table set-up, the pptable check, the reset, the full-screen counter, feature switching by mask, the
// debug ports and the status registers behind the indirect window.
#include "Smu14SimFixture.h"

#include <algorithm>
#include <array>

namespace hvx::test {
namespace {

// Registers behind the indirect window: the test's values by address.
std::map<std::uint32_t, std::uint32_t> g_indirect;
std::uint32_t readIndirect(void*, std::uint32_t address)
{
    auto found = g_indirect.find(address);
    return found == g_indirect.end() ? 0 : found->second;
}

class Smu14FurtherServicesTest : public Smu14SimTest {
protected:
    void SetUp() override
    {
        Smu14SimTest::SetUp();
        if (HasFatalFailure())
            return;
        // The host keeps the table images after an upload, as the firmware reads them in place.
        m_cgs = *m_context->cgs;
        m_cgs.slots[SMU_CGS_OP(1)] = 0;
        m_cgs.slots[SMU_CGS_OP(22)] = reinterpret_cast<std::uint64_t>(&readIndirect);
        m_context->cgs = &m_cgs;
        g_indirect.clear();
        setPptable(5812);
        installBackend(SMU14_INDEX_14_0_3);
        m_context->pptable_source = 2;
        m_context->tools_log_space_size = 0x1000;
        ASSERT_EQ(softwareStart(), 0u);
        ASSERT_EQ(smu_14_0_3_initialize_smc_tables(m_context.get()), 0u);
        ASSERT_EQ(smu_svc_init_fb_allocations(m_context.get()), 0u);
        m_context->power_context = m_power.data();
        m_context->enabled_features = ~0ull;
    }
    void TearDown() override
    {
        g_indirect.clear();
        Smu14SimTest::TearDown();
    }

    std::uint8_t* pptable() { return tables()->pptable; }
    void put16(std::uint8_t* at, std::uint16_t value) { std::memcpy(at, &value, 2); }
    std::uint8_t* gpuCopy(const smu_table_descriptor& d) { return reinterpret_cast<std::uint8_t*>(d.cpu_address); }

    // The clock table from a pptable and a firmware clock-limits table of the test's: the primary clock
    // (type 0) at 500 and 2500 MHz, third limit 2200; the memory clock (type 1) at 100, 500, 900 in the
    // limits table and 96, 456, 1000 in the pptable, third limit 800; DCEFCLK without levels.
    void defaultTables()
    {
        pptable()[1590] = 2;
        pptable()[1654] = 3;
        pptable()[1878] = 0;
        const std::uint16_t uclk[] = {96, 456, 1000};
        for (int i = 0; i < 3; ++i)
            put16(pptable() + 2020 + 2 * i, uclk[i]);
        std::uint8_t* limits = gpuCopy(tables()->smc_clock_limits);
        ASSERT_NE(limits, nullptr);
        std::memset(limits, 0, 372);
        const std::pair<int, std::uint16_t> words[] = {{0, 500},  {1, 2500}, {94, 2200}, {40, 100},
                                                       {41, 500}, {42, 900}, {96, 800},  {70, 77}};
        for (const auto& [index, value] : words)
            put16(limits + 2 * index, value);
        m_reports.assertions.clear();
        ASSERT_EQ(smu_14_0_3_set_default_dpm_tables(m_context.get()), 0u) << m_reports.assertions;
    }
    smu_clock_entry& clock(std::uint32_t type) { return SMU_DPM_CONTEXT(m_context.get())->clocks[type]; }

    cgs_interface m_cgs;
    std::array<std::uint32_t, 4> m_power = {0, 0, 1, 0};
};

TEST_F(Smu14FurtherServicesTest, I2cSpeedCodes)
{
    const std::pair<std::uint32_t, std::uint8_t> cases[] = {{0, 0},   {1, 0},   {50, 0},  {51, 1},
                                                            {100, 1}, {101, 2}, {400, 2}, {401, 3},
                                                            {999, 3}, {1000, 4}, {1001, 5}};
    for (const auto& [khz, code] : cases)
        EXPECT_EQ(smu14_i2c_speed_code(khz), code) << khz;
}

TEST_F(Smu14FurtherServicesTest, I2cWritesGoUpAsCommandsOfTheI2cTable)
{
    struct Case {
        std::uint32_t port, length;
        std::uint32_t result;
        bool sent;
        const char* text;
    };
    const Case cases[] = {
        {1, 24, 0, true, nullptr},
        {0, 1, 0, true, nullptr},
        {3, 2, 0, true, "Input controller port to smu_11_0_i2c_control is incorrect \n"},
        {0, 25, 5, false, "smu_14_0_3_write_i2c_data size exceeded \n"},
    };
    const std::uint8_t* gpu = gpuCopy(tables()->smc_i2c_table);
    ASSERT_NE(gpu, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.port << " " << c.length);
        m_reports.assertions.clear();
        smu14_i2c_request request{};
        request.command = 1;
        request.port = c.port;
        request.speed_khz = 400;
        request.address = 0x1A50;
        request.length = static_cast<std::uint8_t>(c.length);
        for (std::uint32_t i = 0; i < 24; ++i)
            request.data[i] = static_cast<std::uint8_t>(0xC0 + i);
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_i2c_control(m_context.get(), &request), c.result);
        if (c.text) {
            EXPECT_TRUE(asserted(c.text)) << m_reports.assertions;
        } else {
            EXPECT_EQ(m_reports.assertions, "");
        }
        if (!c.sent) {
            EXPECT_EQ(sentSince(from), Sent{});
            continue;
        }
        EXPECT_EQ(idsSince(from), (Ids{14, 15, 19}));
        EXPECT_EQ(sentSince(from)[2].second, 9u);
        EXPECT_EQ(gpu[0], c.port == 1 ? 1 : 0);
        EXPECT_EQ(gpu[1], 2);
        EXPECT_EQ(gpu[2], 0x50);
        EXPECT_EQ(gpu[3], c.length);
        for (std::uint32_t i = 0; i < c.length; ++i) {
            EXPECT_EQ(gpu[4 + 2 * i], 0xC0 + i);
            EXPECT_EQ(gpu[5 + 2 * i], i + 1 == c.length ? 0x05 : 0x04) << i;
        }
        EXPECT_EQ(gpu[4 + 2 * c.length], 0);
    }
    smu14_i2c_request odd{};
    odd.command = 7;
    EXPECT_EQ(smu_14_0_3_i2c_control(m_context.get(), &odd), 1u);
    EXPECT_TRUE(asserted("Input cmd to smu_14_0_3_i2c_control is incorrect  \n"));
    EXPECT_EQ(smu_14_0_3_i2c_control(m_context.get(), nullptr), 2u);
}

TEST_F(Smu14FurtherServicesTest, I2cReadsTakeTheBytesTheFirmwareMarked)
{
    struct Case {
        std::uint8_t length;
        int firmwareLast; // the command the firmware marks as the last one read; -1: as asked
        std::uint32_t result;
        std::uint32_t bytes;
    };
    std::uint8_t* gpu = gpuCopy(tables()->smc_i2c_table);
    ASSERT_NE(gpu, nullptr);
    int firmwareLast = -1;
    // The firmware answers the upload by filling the data positions with what it read.
    MailboxReply upload;
    upload.handler = [&](const std::vector<std::uint32_t>& inputs, MailboxReply&) {
        if (inputs.empty() || inputs[0] != 9)
            return;
        for (int i = 0; i < gpu[3]; ++i) {
            gpu[4 + 2 * i] = static_cast<std::uint8_t>(0x30 + i);
            if (firmwareLast >= 0)
                gpu[5 + 2 * i] = i == firmwareLast ? 1 : 0;
        }
    };
    m_smu->reply(19, upload);
    for (const Case& c : {Case{4, -1, 0, 4}, Case{4, 1, 2, 2}, Case{0, -1, 0, 0}, Case{24, -1, 0, 24}}) {
        SCOPED_TRACE(testing::Message() << int(c.length) << " " << c.firmwareLast);
        firmwareLast = c.firmwareLast;
        m_reports.assertions.clear();
        smu14_i2c_request request{};
        request.command = 0;
        request.speed_khz = 100;
        request.length = c.length;
        EXPECT_EQ(smu_14_0_3_i2c_control(m_context.get(), &request), c.result);
        EXPECT_EQ(gpu[3], c.length);
        for (std::uint32_t i = 0; i < 24; ++i)
            EXPECT_EQ(request.data[i], i < c.bytes ? 0x30 + i : 0) << i;
        EXPECT_EQ(asserted("read i2c data in smu_14_0_3_i2c_control failed \n"), c.result != 0);
    }
    std::uint8_t data[25] = {};
    std::uint8_t count = 9;
    EXPECT_EQ(smu_14_0_3_read_i2c_data(m_context.get(), 25, data, &count), 5u);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(asserted("smu_14_0_3_read_i2c_data size exceeded \n"));
}

TEST_F(Smu14FurtherServicesTest, TheDefaultClockTableComesFromThePptableAndTheFirmwareLimits)
{
    const std::size_t from = sentCount();
    defaultTables();
    EXPECT_EQ(idsSince(from), (Ids{14, 15, 18}));
    EXPECT_EQ(sentSince(from)[2].second, 10u);
    struct Row {
        std::uint32_t type, minimum, maximum, third, softMin, softMax;
    };
    for (const Row& r : {Row{0, 500, 2500, 2200, 500, 2500}, Row{1, 100, 1000, 800, 100, 900}}) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(clock(r.type).minimum, r.minimum);
        EXPECT_EQ(clock(r.type).maximum, r.maximum);
        EXPECT_EQ(clock(r.type).third_limit, r.third);
        EXPECT_EQ(clock(r.type).soft_min, r.softMin);
        EXPECT_EQ(clock(r.type).soft_max, r.softMax);
        EXPECT_EQ(clock(r.type).hard_max, 0u);
    }
    // DCEFCLK has no levels: its limits come from its first level, its cached limits stay.
    EXPECT_EQ(clock(6).minimum, 77u);
    EXPECT_EQ(clock(6).maximum, 77u);
    EXPECT_EQ(clock(6).soft_min, 0u);
    EXPECT_TRUE(asserted("smu_14_0_3_set_default_dpm_tables number of discrete levels for DCEFCLK is 0\n"));
    // A level count past the end of the firmware's table stays inside it.
    pptable()[1910] = 255;
    ASSERT_EQ(smu_14_0_3_set_default_dpm_tables(m_context.get()), 0u);
}

TEST_F(Smu14FurtherServicesTest, ForcedLevelsPinThePrimaryClocksThroughTheLimitCache)
{
    defaultTables();
    struct Step {
        std::uint32_t command;
        std::uint32_t useThirdLimit;
        Sent sent;
    };
    const std::uint32_t uclk = 2u << 16;
    const Step steps[] = {
        // Highest: the primary clock's soft maximum is already 2500, so only its minimum moves.
        {0, 0, {{25, 2500}, {25, uclk | 1000}, {26, uclk | 1000}}},
        {1, 0, {{25, 500}, {26, 500}, {25, uclk | 100}, {26, uclk | 100}}},
        // Automatic up to the third limits.
        {2, 1, {{26, 2200}, {26, uclk | 800}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        m_power[0] = s.useThirdLimit;
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_dpm_control(m_context.get(), s.command, nullptr, nullptr), 0u);
        EXPECT_EQ(sentSince(from), s.sent);
    }
    // Without the power context nothing is forced.
    m_context->power_context = nullptr;
    EXPECT_EQ(smu_14_0_3_dpm_control(m_context.get(), 0, nullptr, nullptr), 2u);
}

TEST_F(Smu14FurtherServicesTest, ClockLimitsAndTheDpmCheck)
{
    defaultTables();
    struct Case {
        std::uint32_t type, kind, frequency;
        std::uint64_t features;
        std::uint32_t memoryWord;
        std::uint32_t result;
        Sent sent;
    };
    const Case cases[] = {
        {0, SMU_HARD_MIN, 700, ~0ull, 1, 0, {{27, 700}}},
        {0, SMU_HARD_MIN, 700, ~0ull, 1, 0, {}}, // cached
        {10, SMU_HARD_MAX, 900, ~0ull, 1, 0, {{28, (3u << 16) | 900}}},
        {17, SMU_SOFT_MAX, 0x12345, ~0ull, 1, 0, {{26, (8u << 16) | 0x2345}}},
        {3, SMU_SOFT_MIN, 400, ~0ull, 1, 0, {{25, (5u << 16) | 400}}},
        {3, SMU_SOFT_MIN, 410, ~0ull, 0, 4, {}},   // memory clocks need the power context's third word
        {0, SMU_SOFT_MIN, 410, 0x8, 1, 4, {}},     // feature 0x2 not enabled
        {5, SMU_SOFT_MIN, 410, ~0ull, 1, 4, {}},   // no firmware clock
        {13, SMU_SOFT_MIN, 410, ~0ull, 1, 4, {}},  // supported entry, but no firmware clock
        {0, 5, 410, ~0ull, 1, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.kind << " " << c.frequency);
        m_context->enabled_features = c.features;
        m_power[2] = c.memoryWord;
        const std::uint32_t request[3] = {c.type, c.kind, c.frequency};
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_dpm_control(m_context.get(), 4, const_cast<std::uint32_t*>(request), nullptr), c.result);
        EXPECT_EQ(sentSince(from), c.sent);
    }
    EXPECT_TRUE(asserted("SMU 14.0.3 clock limit type is not supported \n"));
    EXPECT_EQ(clock(10).hard_max, 900u);
    EXPECT_EQ(smu_14_0_3_convert_clock_type(m_context.get(), 5), 0xFFFFu);
    EXPECT_TRUE(asserted("SMU 14.0.3 clock type isn't supported \n"));
    m_context->power_context = nullptr;
    EXPECT_EQ(smu_14_0_3_can_use_dpm(m_context.get(), 0), 2u);
}

TEST_F(Smu14FurtherServicesTest, ClockRangesFromTheFirmwareOrThePptable)
{
    defaultTables();
    m_smu->reply(29, 1, {300}).reply(30, 1, {900}).reply(39, 1, {2700});
    struct Case {
        std::uint32_t type, secondKind;
        Ids ids;
        std::uint32_t minimum, maximum;
    };
    const Case cases[] = {
        {0, 0, {29, 30}, 300, 900},
        {0, 1, {29, 39}, 300, 2700},
        // The memory clock's maximum is at least the pptable's.
        {1, 0, {29, 30}, 300, 1000},
        // No firmware clock: the clock table's limits.
        {13, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.secondKind);
        std::uint32_t request[2] = {c.type, c.secondKind};
        std::uint32_t output[2] = {0xDEAD, 0xDEAD};
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_dpm_control(m_context.get(), 3, request, output), 0u);
        EXPECT_EQ(idsSince(from), c.ids);
        if (!c.ids.empty()) {
            EXPECT_EQ(sentSince(from)[0].second, smu_14_0_3_convert_clock_type(m_context.get(), c.type) << 16);
        }
        EXPECT_EQ(output[0], c.minimum);
        EXPECT_EQ(output[1], c.maximum);
    }
    std::uint32_t request[2] = {5, 0};
    std::uint32_t output[2] = {};
    EXPECT_EQ(smu_14_0_3_dpm_control(m_context.get(), 3, request, output), 4u);
}

TEST_F(Smu14FurtherServicesTest, WorkloadPolicyIsSentOnlyWhenItChanges)
{
    struct Case {
        std::uint32_t workload;
        Sent sent;
    };
    for (const Case& c : {Case{3, {{36, 6}}}, Case{3, {}}, Case{0, {{36, 1}}}, Case{0x85, {{36, 0xA}}}}) {
        SCOPED_TRACE(c.workload);
        std::uint32_t request = c.workload;
        std::uint32_t output = 0xDEAD;
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_dpm_control(m_context.get(), 6, &request, &output), 0u);
        EXPECT_EQ(sentSince(from), c.sent);
        EXPECT_EQ(output, c.workload);
    }
    EXPECT_EQ(SMU_DPM_CONTEXT(m_context.get())->workload_mask, 0xAu);
}

TEST_F(Smu14FurtherServicesTest, DpmCommandsOverThePptableWords)
{
    defaultTables();
    put16(pptable() + 1464, 1001);
    put16(pptable() + 1436, 1001);
    put16(pptable() + 1466, 8);
    put16(pptable() + 1438, 9);
    for (int i = 0; i < 6; ++i)
        put16(pptable() + 3948 + 2 * i, static_cast<std::uint16_t>(100 + i));
    std::uint32_t out[6] = {};
    ASSERT_EQ(smu_14_0_3_dpm_control(m_context.get(), 13, nullptr, out), 0u);
    EXPECT_EQ(std::vector<std::uint32_t>(out, out + 4), (std::vector<std::uint32_t>{250, 251, 2, 3}));
    ASSERT_EQ(smu_14_0_3_dpm_control(m_context.get(), 18, nullptr, out), 0u);
    EXPECT_EQ(std::vector<std::uint32_t>(out, out + 6), (std::vector<std::uint32_t>{100, 101, 102, 103, 104, 105}));

    // The memory clock's levels.
    std::uint32_t levels[8] = {};
    std::uint32_t type = 1;
    ASSERT_EQ(smu_14_0_3_dpm_control(m_context.get(), 12, &type, levels), 0u);
    EXPECT_EQ(levels[0], 3u);
    EXPECT_EQ(levels[1], 96u);
    EXPECT_EQ(levels[3], 456u);
    EXPECT_EQ(levels[5], 1000u);
    type = 0;
    EXPECT_EQ(smu_14_0_3_dpm_control(m_context.get(), 12, &type, levels), 5u);
    EXPECT_TRUE(asserted("smu_14_0_3_get_dpm_table control has received an invalid clock type \n"));
    type = 1;
    pptable()[1654] = 0;
    EXPECT_EQ(smu_14_0_3_dpm_control(m_context.get(), 12, &type, levels), 5u);

    // Every supported clock's limits, the third limits in the second half.
    std::uint32_t limits[72] = {};
    ASSERT_EQ(smu_14_0_3_dpm_control(m_context.get(), 10, nullptr, limits), 0u);
    EXPECT_EQ(limits[0], 500u);
    EXPECT_EQ(limits[1], 2500u);
    EXPECT_EQ(limits[2 * 18 + 1], 2200u);
    EXPECT_EQ(limits[2 * 19 + 1], 800u);
}

TEST_F(Smu14FurtherServicesTest, PcieParametersPerLinkLevel)
{
    const std::uint8_t speeds[3] = {1, 3, 5}, widths[3] = {2, 6, 16};
    std::memcpy(pptable() + 2480, speeds, 3);
    std::memcpy(pptable() + 2483, widths, 3);
    struct Case {
        std::uint8_t fixedSpeed, fixedWidth;
        std::array<std::uint64_t, 4> bounds; // lowest and highest speed, lowest and highest width
        std::vector<std::uint32_t> sent;
    };
    const Case cases[] = {
        {0, 0, {2, 4, 4, 8}, {0x00204, 0x10306, 0x20408}},
        {1, 0, {2, 4, 4, 8}, {0x00404, 0x10406, 0x20408}},
        {0, 1, {0, 9, 1, 12}, {0x0010C, 0x1030C, 0x2050C}},
        // A lowest speed above the highest leaves the highest as the floor.
        {0, 0, {7, 4, 1, 32}, {0x00402, 0x10406, 0x20410}},
    };
    for (const Case& c : cases) {
        std::uint8_t request[40] = {c.fixedSpeed, c.fixedWidth};
        std::memcpy(request + 8, c.bounds.data(), 32);
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_dpm_control(m_context.get(), 14, request, nullptr), 0u);
        std::vector<std::uint32_t> sent;
        for (const auto& [id, parameter] : sentSince(from)) {
            EXPECT_EQ(id, 32u);
            sent.push_back(parameter);
        }
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(Smu14FurtherServicesTest, DpmCommandsRefusedOrIncomplete)
{
    struct Case {
        std::uint32_t command;
        bool request, output;
        std::uint32_t result;
        bool invalidText;
    };
    const Case cases[] = {
        {9, true, true, 4, true},    {15, true, true, 4, true},  {16, true, true, 4, true},
        {17, true, true, 4, true},   {19, true, true, 4, true},  {7, true, true, 4, false},
        {8, true, true, 4, false},   {4, false, true, 1, false}, {3, true, false, 1, false},
        {5, true, false, 1, false},  {14, false, false, 1, false},
    };
    std::uint32_t request[144] = {};
    std::uint32_t output[72] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        m_reports.assertions.clear();
        EXPECT_EQ(smu_14_0_3_dpm_control(m_context.get(), c.command, c.request ? request : nullptr,
                                         c.output ? output : nullptr),
                  c.result);
        EXPECT_EQ(asserted("SMU 14.0.3 DPM control has received an invalid command \n"), c.invalidText);
    }
}

TEST_F(Smu14FurtherServicesTest, MetricsAndAllLimitsAtOnce)
{
    defaultTables();
    std::uint8_t* metrics = gpuCopy(tables()->smc_metrics_table);
    ASSERT_NE(metrics, nullptr);
    const std::uint32_t words[3] = {11, 22, 33};
    std::memcpy(metrics, words, sizeof words);
    std::uint32_t out[3] = {};
    std::size_t from = sentCount();
    ASSERT_EQ(smu_14_0_3_dpm_control(m_context.get(), 5, nullptr, out), 0u);
    EXPECT_EQ(sentSince(from).back(), (std::pair<std::uint32_t, std::uint32_t>{18, 5}));
    EXPECT_EQ(std::vector<std::uint32_t>(out, out + 3), (std::vector<std::uint32_t>{33, 11, 22}));

    // Command 11: the flagged limits of every clock; an unsupported clock is skipped, 4 counts as 0.
    std::uint8_t request[18 * 32] = {};
    auto set = [&](std::uint32_t type, std::uint32_t kind, std::uint32_t frequency) {
        std::memcpy(request + 32 * type + 8 * kind, &frequency, 4);
        request[32 * type + 8 * kind + 4] = 1;
    };
    set(0, SMU_SOFT_MAX, 2000);
    set(1, SMU_HARD_MIN, 200);
    set(5, SMU_SOFT_MIN, 10);
    set(13, SMU_SOFT_MIN, 10);
    from = sentCount();
    EXPECT_EQ(smu_14_0_3_dpm_control(m_context.get(), 11, request, nullptr), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{26, 2000}, {27, (2u << 16) | 200}}));
}

TEST_F(Smu14FurtherServicesTest, TheFullTableSetUpAndItsRelease)
{
    struct Row {
        const smu_table_descriptor* descriptor;
        std::uint64_t size;
        const void* copy;
    };
    for (const Row& r : {Row{&tables()->smc_metrics_table, 412, tables()->metrics_table},
                         Row{&tables()->smc_driver_smu_config_table, 84, tables()->driver_smu_config_table},
                         Row{&tables()->smc_pennard_table, 156, tables()->pennard_table},
                         Row{&tables()->smc_i2c_table, 116, tables()->i2c_table},
                         Row{&tables()->smc_clock_limits, 372, tables()->clock_limits_table},
                         Row{&tables()->smc_pm_status_log_table, 0x1000, nullptr}}) {
        EXPECT_EQ(r.descriptor->size, r.size);
        EXPECT_EQ(r.descriptor->alignment, 4096u);
        EXPECT_NE(r.descriptor->gpu_address, 0u);
        if (r.size != 0x1000) {
            EXPECT_NE(r.copy, nullptr);
        }
    }
    EXPECT_EQ(m_context->status2 & 1, 0);
    // The tools log and the memory pool are announced by address.
    std::size_t from = sentCount();
    EXPECT_EQ(smu_14_0_3_notify_tools_log(m_context.get()), 0u);
    const std::uint64_t log = tables()->smc_pm_status_log_table.gpu_address;
    EXPECT_EQ(sentSince(from), (Sent{{16, static_cast<std::uint32_t>(log >> 32)}, {17, static_cast<std::uint32_t>(log)}}));
    from = sentCount();
    EXPECT_EQ(smu_14_0_3_notify_memory_pool(m_context.get()), 0u);
    EXPECT_EQ(sentSince(from), Sent{});
    smu_table_descriptor& pool = tables()->smc_memory_pool;
    pool.cpu_address = 0x0000'7F12'3456'7000ull;
    pool.gpu_address = 0x0000'0080'1000'0000ull;
    pool.size = 0x10000000;
    from = sentCount();
    EXPECT_EQ(smu_14_0_3_notify_memory_pool(m_context.get()), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{48, 0x7F12}, {49, 0x34567000}, {33, 0x80}, {34, 0x10000000}, {35, 0x10000000}}));
    pool = smu_table_descriptor{};
    from = sentCount();
    EXPECT_EQ(smu_14_0_3_send_msg_46(m_context.get()), 0u);
    EXPECT_EQ(idsSince(from), Ids{46});
    // With alt firmware the activity-monitor table is part of the set-up.
    m_context->flags |= SMU_FLAG_ALT_FIRMWARE;
    g_smu14Keys["SMU_ActivityMonitorTable"] = std::vector<std::uint8_t>(108, 1);
    ASSERT_EQ(smu_14_0_3_initialize_smc_tables(m_context.get()), 0u);
    EXPECT_TRUE(m_context->flags & SMU_FLAG_ACTIVITY_MONITOR);
    EXPECT_EQ(smu_14_0_3_free_smc_tables(m_context.get()), 0u);
    EXPECT_FALSE(m_context->flags & SMU_FLAG_ACTIVITY_MONITOR);
    EXPECT_EQ(tables()->metrics_table, nullptr);
    EXPECT_EQ(m_context->dpm_context, nullptr);
}

TEST_F(Smu14FurtherServicesTest, PptableCheckResetAndFullScreenEvent)
{
    struct Check {
        std::uint8_t format;
        std::uint16_t size;
        std::uint32_t result;
        const char* text;
    };
    for (const Check& c : {Check{6, 5812, 0, nullptr}, Check{5, 5812, 2, "Unsupported PPTable format!"},
                           Check{7, 0, 2, "Invalid Gavrel Table!"}}) {
        m_reports.assertions.clear();
        pptable()[2] = c.format;
        put16(pptable(), c.size);
        EXPECT_EQ(smu_14_0_3_check_pptable(m_context.get()), c.result) << int(c.format);
        if (c.text) {
            EXPECT_TRUE(asserted(c.text));
        }
    }

    struct Reset {
        std::uint32_t mode, result;
        const char* text;
    };
    for (const Reset& r : {Reset{1, 0, nullptr}, Reset{2, 4, " SMU 14.0.3 has received unsupported reset mode\n"},
                           Reset{3, 5, " SMU 14.0.3 has received invalid reset mode\n"}}) {
        setReg(kBase1 + SMU14_DEBUG_ARG_REG, 0x55);
        const std::size_t from = m_debug->log().size();
        const std::uint32_t request[2] = {8, r.mode};
        EXPECT_EQ(smu_14_0_3_full_asic_reset(m_context.get(), request), r.result);
        if (r.text) {
            EXPECT_TRUE(asserted(r.text));
        }
        // Mode 1 writes message 2 straight to the debug port, with its argument cleared.
        const auto log = m_debug->log();
        EXPECT_EQ(log.size() - from, r.mode == 1 ? 1u : 0u);
        if (log.size() > from) {
            EXPECT_EQ(log.back().id, 2u);
        }
        EXPECT_EQ(reg(kBase1 + SMU14_DEBUG_ARG_REG), r.mode == 1 ? 0u : 0x55u);
    }

    setReg(kBase7 + SMU14_FULLSCREEN_REG, 5);
    EXPECT_EQ(smu_14_0_3_fullscreen_event(m_context.get(), 1), 0u);
    EXPECT_EQ(reg(kBase7 + SMU14_FULLSCREEN_REG), 6u);
    EXPECT_EQ(smu_14_0_3_fullscreen_event(m_context.get(), 2), 0u);
    EXPECT_EQ(reg(kBase7 + SMU14_FULLSCREEN_REG), 0u);
    EXPECT_EQ(smu_14_0_3_fullscreen_event(m_context.get(), 3), 2u);
    EXPECT_TRUE(asserted("Input event to smu_14_0_3_fullscreen_event is incorrect \n"));
}

TEST_F(Smu14FurtherServicesTest, FeaturesByMask)
{
    struct Case {
        bool scpm;
        std::uint8_t enable;
        std::uint64_t mask;
        Sent sent;
    };
    const Case cases[] = {
        {false, 1, 0x0000000300000001ull, {{8, 1}, {9, 3}}},
        {false, 0, 0x0000000300000001ull, {{10, 1}, {11, 3}}},
        {true, 1, 0x1, {}}, // not the driver's to switch under SCPM
        {true, 0, 0x2, {{10, 2}, {11, 0}}},
        {true, 1, 0x100000000000ull, {{8, 0}, {9, 0x1000}}},
    };
    for (const Case& c : cases) {
        m_context->flags2 = c.scpm ? SMU_FLAG2_SCPM_ALLOWED : 0;
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_set_features_by_mask(m_context.get(), c.enable, c.mask), 0u);
        EXPECT_EQ(sentSince(from), c.sent);
    }
}

TEST_F(Smu14FurtherServicesTest, DebugPortsAndStatusRegisters)
{
    // The debug port without an argument on base 1, the one with an argument on base 7.
    MailboxResponder& debug = *m_debug;
    debug.reply(0x21, 1);
    MailboxResponder& debug2 = *m_debug2;
    debug2.reply(0x22, 1, {0xBEEF}).reply(0x23, 0xFE);
    EXPECT_EQ(smu_14_0_3_send_debug_msg(m_context.get(), 0x21), 0u);
    ASSERT_EQ(debug.log().size(), 1u);
    EXPECT_EQ(smu_14_0_3_send_debug_msg_with_param(m_context.get(), 0x22, 0x99), 0u);
    ASSERT_EQ(debug2.log().size(), 1u);
    EXPECT_EQ(debug2.log()[0].inputs.at(0), 0x99u);
    std::uint32_t value = 0;
    EXPECT_EQ(smu_14_0_3_read_debug_arg(m_context.get(), &value), 0u);
    EXPECT_EQ(value, 0xBEEFu);
    EXPECT_EQ(smu_14_0_3_send_debug_msg_with_param(m_context.get(), 0x23, 0), 4u);
    EXPECT_NE(m_out.str().find("Sending debug port msg = 22, Param = 99\n"), std::string::npos) << m_out.str();

    // Firmware alive: message 1 answering 1.
    m_smu->reply(1, 1, {1});
    EXPECT_TRUE(smu_14_0_3_fw_alive(m_context.get()));
    m_smu->reply(1, 1, {0});
    EXPECT_FALSE(smu_14_0_3_fw_alive(m_context.get()));

    // The status word and the firmware flags through the indirect window of base 2.
    const std::uint32_t base2 = m_context->adapter_info.words[2 + 9 + 2];
    const std::uint32_t status = ((base2 + SMU14_STATUS_REG) * 4u) | SMU14_STATUS_APERTURE;
    const std::uint32_t flags = ((base2 + SMU14_FW_FLAGS_REG) * 4u) | SMU14_FW_FLAGS_APERTURE;
    for (const auto& [word, set] : {std::pair<std::uint32_t, bool>{0, false}, {4, true}, {8, false}, {1, true}}) {
        g_indirect[status] = word;
        EXPECT_EQ(smu_14_0_3_query_status_bits(m_context.get()) != 0, set) << word;
    }
    g_indirect[flags] = 1;
    EXPECT_TRUE(smu_14_0_3_check_fw_loaded(reinterpret_cast<std::uint64_t>(m_context.get())));
    g_indirect[flags] = 0;
    EXPECT_FALSE(smu_14_0_3_check_fw_loaded(reinterpret_cast<std::uint64_t>(m_context.get())));
}

// The firmware check (a further service here, not part of the start) waits for the loaded flag first.
TEST_F(Smu14FurtherServicesTest, TheFirmwareCheckWaitsForTheLoadedFlag)
{
    const std::uint32_t base2 = m_context->adapter_info.words[2 + 9 + 2];
    const std::uint32_t flags = ((base2 + SMU14_FW_FLAGS_REG) * 4u) | SMU14_FW_FLAGS_APERTURE;
    m_smu->reply(3, 1, {50});
    m_context->ucode_info.present = 1;
    m_context->wait_timeout = 20;
    struct Case {
        std::uint32_t flagWord, result;
        Ids ids;
    };
    for (const Case& c : {Case{1, 0, {3}}, Case{0, 3, {}}}) {
        SCOPED_TRACE(c.flagWord);
        g_indirect[flags] = c.flagWord;
        m_reports.assertions.clear();
        m_reports.events.clear();
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_check_fw_status(m_context.get()), c.result);
        EXPECT_EQ(idsSince(from), c.ids);
        EXPECT_EQ(asserted("smu_14_0_3_wait_for_fw_loaded has failed \n"), c.result != 0);
        const bool reported = std::any_of(m_reports.events.begin(), m_reports.events.end(),
                                          [](const auto& event) { return event.first == 0xC0140201u; });
        EXPECT_EQ(reported, c.result != 0);
    }
}

} // namespace
} // namespace hvx::test
