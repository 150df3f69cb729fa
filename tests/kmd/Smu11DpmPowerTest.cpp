// The SMU 11.0 back end's DPM, power and event operations on the simulated SMU: clock limits through the
// limit cache, forced levels, workload policy, power limits and gating, resets and the register snapshot.
#include "SmuSimFixture.h"
#include "kmd/src/smu_common_svc.h"
#include "kmd/src/smu_dpm_svc.h"
#include "kmd/src/tarsa1x/11_0_tarsa10_common/smu_11_0_internal.h"

#include <utility>
#include <vector>

namespace hvx::test {
namespace {

using Sent = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Ids = std::vector<std::uint32_t>;

class Smu11DpmPowerTest : public SmuSimTest {
protected:
    void SetUp() override
    {
        SmuSimTest::SetUp();
        if (HasFatalFailure())
            return;
        std::memset(&m_tables, 0, sizeof m_tables);
        m_pptable.assign(SMU11_PPTABLE_BYTES, 0);
        m_tables.pptable = m_pptable.data();
        m_tables.pptable_size = SMU11_PPTABLE_BYTES;
        m_tables.metrics_table = m_metrics.data();
        m_tables.smc_metrics_table.size = m_metrics.size();
        m_tables.smc_metrics_table.gpu_address = 0x1'2345'6000;
        m_tables.smc_metrics_table.cpu_address = reinterpret_cast<std::uint64_t>(m_fb.data());
        m_context->smc_tables = &m_tables;
        m_context->absolute_registers = 1;
        captureReports();
        for (std::uint32_t id : {0x0A, 0x0B, 0x0E, 0x0F, 0x12, 0x1A, 0x1B, 0x21, 0x24, 0x2B, 0x2C, 0x32, 0x33, 0x34,
                                 0x35, 0x36, 0x38, 0x40, 0x1D, 0x4A, 0x4E, 0x4F, 0x08, 0x09, 0x13, 0x22, 0x25})
            m_mailbox->reply(id, 1);
        m_context->power_context = &m_power;
        std::uint32_t size = 0;
        const void* clocks = smu_11_0_initial_clock_table(&size);
        ASSERT_EQ(size, 792u);
        ASSERT_EQ(smu_dpm_svc_initialize_dpm_context(m_context.get(), clocks, size), 0u);
        // Primary clock: 300 and 2000 MHz, third limit 1800; UCLK 100, 500, 750, 875, third limit 800.
        m_pptable[600] = 2;
        put16(814, 300);
        put16(816, 2000);
        put16(1030, 1800);
        m_pptable[648] = 4;
        const std::uint16_t uclk[] = {100, 500, 750, 875};
        for (int i = 0; i < 4; ++i)
            put16(894 + 2 * i, uclk[i]);
        put16(1034, 800);
        m_context->enabled_features = (1ull << 1) | (1ull << 3);
    }
    void TearDown() override
    {
        if (m_context) {
            EXPECT_EQ(smu_dpm_svc_destroy_dpm_context(m_context.get()), 0u);
        }
        SmuSimTest::TearDown();
    }
    std::uint64_t reg(std::uint32_t dword)
    {
        std::uint64_t value = 0;
        m_gpu.regs->read(dword * 4ull, 4, value);
        return value;
    }
    void put16(std::size_t at, std::uint16_t value) { std::memcpy(&m_pptable[at], &value, 2); }
    Sent sentSince(std::size_t from) const
    {
        Sent sent;
        const auto log = m_mailbox->log();
        for (std::size_t i = from; i < log.size(); ++i)
            sent.emplace_back(log[i].id, log[i].inputs.empty() ? 0u : log[i].inputs[0]);
        return sent;
    }
    Ids idsSince(std::size_t from) const
    {
        Ids ids;
        const auto log = m_mailbox->log();
        for (std::size_t i = from; i < log.size(); ++i)
            ids.push_back(log[i].id);
        return ids;
    }
    std::uint32_t dpm(std::uint32_t command, void* request, void* output)
    {
        return smu_11_0_dpm_control(m_context.get(), command, request, output);
    }
    std::uint32_t power(std::uint32_t command, void* request, void* output = nullptr)
    {
        return smu_11_0_power_control(m_context.get(), command, request, output);
    }
    smu_clock_entry& clock(std::uint32_t type) { return SMU_DPM_CONTEXT(m_context.get())->clocks[type]; }

    smu_table_context m_tables;
    smu_11_0_power_record m_power{};
    std::vector<std::uint8_t> m_pptable;
    std::vector<std::uint8_t> m_metrics = std::vector<std::uint8_t>(104);
    std::vector<std::uint8_t> m_fb = std::vector<std::uint8_t>(104);
};

TEST_F(Smu11DpmPowerTest, ForcedLevelsSendOnlyWhatTheCacheDoesNotHold)
{
    ASSERT_EQ(smu_11_0_set_default_dpm_tables(m_context.get()), 0u);
    EXPECT_EQ(clock(0).minimum, 300u);
    EXPECT_EQ(clock(0).maximum, 2000u);
    EXPECT_EQ(clock(0).soft_max, 2000u);
    EXPECT_EQ(clock(1).maximum, 875u);
    EXPECT_EQ(clock(1).third_limit, 800u);
    EXPECT_TRUE(asserted("number of discrete levels for DCEFCLK is 0")) << m_reports.assertions;

    struct Case {
        std::uint32_t command, source;
        Sent sent;
    } cases[] = {
        {0, 0, {{0x1A, 2000}, {0x1A, 0x20000 | 875}}},                           // peak
        {1, 0, {{0x1A, 300}, {0x1B, 300}, {0x1A, 0x20000 | 100}, {0x1B, 0x20000 | 100}}}, // lowest
        {2, 1, {{0x1B, 1800}, {0x1B, 0x20000 | 800}}}, // full range on the second source: the third limits
    };
    std::uint32_t none = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        m_power.power_source = c.source;
        const std::size_t from = m_mailbox->log().size();
        EXPECT_EQ(dpm(c.command, &none, &none), 0u);
        EXPECT_EQ(sentSince(from), c.sent);
    }

    // A refused first call of the primary pair skips its second call; UCLK still follows.
    m_power.power_source = 0;
    m_mailbox->reply(0x1B, 0xFF);
    std::size_t from = m_mailbox->log().size();
    EXPECT_EQ(dpm(0, &none, &none), 2u) << "the UCLK pair's failing second call is answered";
    EXPECT_EQ(sentSince(from), (Sent{{0x1B, 2000}, {0x1A, 0x20000 | 875}, {0x1B, 0x20000 | 875}}));
    EXPECT_EQ(clock(0).soft_max, 1800u) << "cache untouched by the refused limit";

    // Without the primary clock's feature nothing is sent.
    m_context->enabled_features = 1ull << 3;
    m_out.str("");
    from = m_mailbox->log().size();
    EXPECT_EQ(dpm(1, &none, &none), 4u);
    EXPECT_TRUE(sentSince(from).empty());
    EXPECT_NE(m_out.str().find("[smu_11_0_can_use_dpm] SMU 11.0 DPM feature 2 is not supported \n"),
              std::string::npos)
        << m_out.str();
}

TEST_F(Smu11DpmPowerTest, CommandsReadLimitsTablesAndPptableWords)
{
    ASSERT_EQ(smu_11_0_set_default_dpm_tables(m_context.get()), 0u);
    std::uint32_t request[2] = {1, 1};
    std::uint32_t limits[36] = {};
    EXPECT_EQ(dpm(3, request, limits), 0u);
    EXPECT_EQ(limits[0], 100u);
    EXPECT_EQ(limits[1], 800u) << "kind 1: the third limit";
    request[0] = 0;
    EXPECT_EQ(dpm(10, request, limits), 0u);
    EXPECT_EQ(limits[0], 300u);
    EXPECT_EQ(limits[1], 2000u);
    EXPECT_EQ(limits[3], 875u);

    // Metrics: the words at bytes 4, 0 and 2 of table 6, fetched through the frame buffer.
    const std::uint16_t metrics[3] = {11, 22, 33};
    std::memcpy(m_fb.data(), metrics, sizeof metrics);
    std::size_t from = m_mailbox->log().size();
    std::uint32_t clocks[3] = {};
    EXPECT_EQ(dpm(5, request, clocks), 0u);
    EXPECT_EQ(clocks[0], 33u);
    EXPECT_EQ(clocks[1], 11u);
    EXPECT_EQ(clocks[2], 22u);
    EXPECT_EQ(sentSince(from), (Sent{{0x0E, 1}, {0x0F, 0x23456000}, {0x12, 6}}));

    put16(586, 401);
    put16(588, 403);
    put16(590, 401);
    put16(592, 404);
    std::uint32_t quarter[4] = {};
    EXPECT_EQ(dpm(13, request, quarter), 0u);
    EXPECT_EQ(quarter[0], 100u);
    EXPECT_EQ(quarter[1], 101u) << "rounded up";
    EXPECT_EQ(quarter[2], 100u);
    EXPECT_EQ(quarter[3], 101u);

    std::uint32_t level_request = 1, table[5] = {};
    EXPECT_EQ(dpm(12, &level_request, table), 0u);
    EXPECT_EQ(table[0], 4u);
    EXPECT_EQ(table[4], 875u);
    level_request = 0;
    EXPECT_EQ(dpm(12, &level_request, table), 5u);
    EXPECT_TRUE(asserted("smu_11_0_get_dpm_table control has received an invalid clock type \n")) << m_reports.assertions;

    // The UCLK cap: levels above 739 are not given, the maximum falls to the highest level below 740.
    m_context->flags |= SMU_FLAG_ALT_FIRMWARE;
    m_context->device_info.pci_device_id = 0x7340;
    m_context->device_info.pci_revision_id = 0x43;
    level_request = 1;
    EXPECT_EQ(dpm(12, &level_request, table), 0u);
    EXPECT_EQ(table[0], 2u);
    ASSERT_EQ(smu_11_0_set_default_dpm_tables(m_context.get()), 0u);
    EXPECT_EQ(clock(1).maximum, 500u);
    EXPECT_EQ(clock(1).third_limit, 500u);
    EXPECT_EQ(clock(1).soft_max, 0u);

    // A pptable shorter than the layout is refused, nothing read past it.
    m_tables.pptable_size = 1000;
    EXPECT_EQ(dpm(18, request, limits), 2u);
    EXPECT_EQ(smu_11_0_set_default_dpm_tables(m_context.get()), 2u);
}

TEST_F(Smu11DpmPowerTest, WorkloadPolicyRangesAndRefusedCommands)
{
    struct Case {
        std::uint32_t request, mask;
        bool sent;
    } cases[] = {{0, 0x01, true}, {0, 0x01, false}, {0x21, 0x42, true}, {0x3F, 0x7E, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const std::size_t from = m_mailbox->log().size();
        std::uint32_t request = c.request, mask = 0;
        m_out.str("");
        EXPECT_EQ(dpm(6, &request, &mask), 0u);
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(sentSince(from), (c.sent ? Sent{{0x24, c.mask}} : Sent{}));
        std::ostringstream text;
        text << "[smu_11_0_set_workload_policy] SMU 11.0 workload policy mask is " << std::hex << c.mask << "\n";
        EXPECT_EQ(m_out.str().find(text.str()) != std::string::npos, c.sent) << m_out.str();
    }

    m_pptable[1102] = 10;
    m_pptable[1103] = 40;
    m_pptable[1104] = 5;
    m_pptable[1105] = 20;
    smu_11_0_range_pair pair{0, 1, 2, 90, 3, 90};
    std::uint32_t none = 0;
    std::size_t from = m_mailbox->log().size();
    EXPECT_EQ(dpm(14, &pair, &none), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{0x21, (10u << 8) | 3}, {0x21, 0x10000u | (40u << 8) | 90}}));

    for (std::uint32_t command : {15u, 16u, 19u}) {
        EXPECT_EQ(dpm(command, &none, &none), 4u) << command;
    }
    EXPECT_TRUE(asserted("smu_11_0_dpm_control src/tarsa1x/11_0_tarsa10_common/smu_11_0_dpm_svc")) << m_reports.assertions;
    EXPECT_TRUE(asserted("SMU 11.0 DPM control has received an invalid command \n")) << m_reports.assertions;
    EXPECT_EQ(power(5, &none), 4u);
    EXPECT_EQ(power(12, &none), 4u);
    EXPECT_TRUE(asserted("SMU 11.0 power control has received an invalid command \n")) << m_reports.assertions;
    EXPECT_EQ(dpm(6, nullptr, &none), 1u);
    EXPECT_EQ(power(1, nullptr), 1u);
}

TEST_F(Smu11DpmPowerTest, PowerLimitsSourcesAndGating)
{
    struct Case {
        smu_11_0_power_limit request;
        std::uint32_t result;
        std::uint32_t argument; // of 0x35 when sent
    } cases[] = {
        {{1, 2, 0x12345}, 0, 0x02012345}, {{4, 0, 150}, 0, 150}, {{6, 0, 150}, 1, 0}, {{0, 4, 150}, 1, 0},
    };
    for (const Case& c : cases) {
        const std::size_t from = m_mailbox->log().size();
        smu_11_0_power_limit request = c.request;
        EXPECT_EQ(power(1, &request), c.result);
        EXPECT_EQ(sentSince(from), (c.result ? Sent{} : Sent{{0x35, c.argument}}));
    }
    EXPECT_TRUE(asserted("SMU 11 has received incorrect power source\n")) << m_reports.assertions;
    EXPECT_TRUE(asserted("SMU 11 has received incorrect controller id\n")) << m_reports.assertions;

    // By DPM level: level 9 counts as 7, 30 percent of the pptable's limit.
    put16(494, 200);
    smu_11_0_power_limit by_level{0, 0, 9};
    std::size_t from = m_mailbox->log().size();
    EXPECT_EQ(power(11, &by_level), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{0x35, 60}}));
    put16(494, 0);
    EXPECT_EQ(power(11, &by_level), 2u);

    // Queries: the pptable when the record says so, else the firmware.
    put16(26, 220);
    m_power.limit_from_pptable = 1;
    smu_11_0_power_query query{0, 0};
    std::uint32_t value = 0;
    EXPECT_EQ(power(2, &query, &value), 0u);
    EXPECT_EQ(value, 220u);
    m_mailbox->reply(0x36, 1, {180});
    query = {1, 1};
    from = m_mailbox->log().size();
    EXPECT_EQ(power(2, &query, &value), 0u);
    EXPECT_EQ(value, 180u);
    EXPECT_EQ(sentSince(from), (Sent{{0x36, 0x01010000}}));

    // Power source 3: the limit re-applied, then the source class.
    from = m_mailbox->log().size();
    std::uint32_t source = 3;
    EXPECT_EQ(power(0, &source), 0u);
    EXPECT_EQ(m_power.power_source, 3u);
    EXPECT_EQ(sentSince(from), (Sent{{0x35, 220}, {0x38, 1}}));

    // Gating the JIR block twice powers it down once.
    m_context->enabled_features |= 1ull << 19;
    m_power.jir_powered = 1;
    smu_11_0_gating_request jir{0, 2};
    from = m_mailbox->log().size();
    EXPECT_EQ(power(9, &jir), 0u);
    EXPECT_EQ(power(9, &jir), 0u);
    EXPECT_EQ(m_power.jir_powered, 0u);
    EXPECT_EQ(power(10, &jir), 0u);
    EXPECT_EQ(m_power.jir_powered, 1u);
    EXPECT_EQ(idsSince(from), (Ids{0x2C, 0x2B}));
    EXPECT_EQ(m_mailbox->log().back().inputs.at(0), 2u) << "the instance byte";
    smu_11_0_gating_request jpeg{1, 0};
    EXPECT_EQ(power(9, &jpeg), 0u) << "feature bit 20 off: nothing to do";
    smu_11_0_gating_request unknown{2, 0};
    EXPECT_EQ(power(9, &unknown), 1u);
    EXPECT_TRUE(asserted("SMU 11.0 enable power gating failed. IP block not known!\n")) << m_reports.assertions;

    std::uint8_t enabled = 7;
    EXPECT_EQ(power(4, &source, &enabled), 0u);
    EXPECT_EQ(enabled, 0u);
}

TEST_F(Smu11DpmPowerTest, ResetEventsAndTheRegisterSnapshot)
{
    m_context->enabled_features |= 1ull << 16;
    const std::uint32_t mode3 = 3, mode2 = 2, mode5 = 5;
    smu_11_0_event reset{16, 9, &mode3};
    std::size_t from = m_mailbox->log().size();
    EXPECT_EQ(smu_11_0_notify_event(m_context.get(), &reset), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{0x0A, 1u << 16}, {0x0B, 0}, {0x33, SMU11_RESET_GUARD}}));
    reset.mode = &mode2;
    m_context->enabled_features = 0;
    from = m_mailbox->log().size();
    EXPECT_EQ(smu_11_0_notify_event(m_context.get(), &reset), 0u);
    EXPECT_EQ(idsSince(from), (Ids{0x34}));
    reset.mode = &mode5;
    EXPECT_EQ(smu_11_0_notify_event(m_context.get(), &reset), 1u);
    EXPECT_TRUE(asserted("smu_11_0_notify_event reset received wrong reset mode\n")) << m_reports.assertions;
    reset.mode = nullptr;
    EXPECT_EQ(smu_11_0_notify_event(m_context.get(), &reset), 1u);
    smu_11_0_event later{16, 12, nullptr};
    EXPECT_EQ(smu_11_0_notify_event(m_context.get(), &later), 2u);
    later.type = 3;
    EXPECT_EQ(smu_11_0_notify_event(m_context.get(), &later), 0u);

    // The snapshot: version, mailbox registers, 50 status samples, the further mailbox registers.
    m_context->ucode_info.version = 0x002A4300;
    m_gpu.regs->write((kSmuBase + 0x286) * 4, 4, 0x286);
    m_gpu.regs->write((kSmuBase + 0x272) * 4, 4, 0x272);
    smu_11_0_event snapshot{16, 11, nullptr};
    EXPECT_EQ(smu_11_0_notify_event(m_context.get(), &snapshot), 0u);
    EXPECT_EQ(m_context->hang_dump[0], 0u) << "the hang flag is not the snapshot's";
    EXPECT_EQ(m_context->hang_dump[1], 0x002A4300u);
    EXPECT_EQ(m_context->hang_dump[119], 0x286u);
    EXPECT_EQ(m_context->hang_dump[148], 0x272u);
    ASSERT_FALSE(m_reports.events.empty());
    EXPECT_EQ(m_reports.events.back(), std::make_pair(0x900C0601u, 680u));
}

TEST_F(Smu11DpmPowerTest, SmallOperations)
{
    m_pptable[17] = 0x1F;
    m_context->enabled_features = (1ull << 17) | (1ull << 33) | (1ull << 32);
    std::uint8_t caps[10];
    std::memset(caps, 0xEE, sizeof caps);
    EXPECT_EQ(smu_11_0_get_power_feature_caps(m_context.get(), caps), 0u);
    EXPECT_EQ(caps[0], 0x80 | 0x02 | 0x04 | 0x01 | 0x08);
    EXPECT_EQ(caps[1], 0x02 | 0x01 | 0x20);
    EXPECT_EQ(caps[2], 0);

    EXPECT_EQ(smu_11_0_fullscreen_event(m_context.get(), 1), 0u);
    EXPECT_EQ(smu_11_0_fullscreen_event(m_context.get(), 1), 0u);
    EXPECT_EQ(reg(kSmuBase + 0x2C4), 2u);
    EXPECT_EQ(smu_11_0_fullscreen_event(m_context.get(), 2), 0u);
    EXPECT_EQ(reg(kSmuBase + 0x2C4), 0u);
    EXPECT_EQ(smu_11_0_fullscreen_event(m_context.get(), 3), 2u);
    EXPECT_TRUE(asserted("Input event to smu_11_0_fullscreen_event is incorrect \n")) << m_reports.assertions;

    const std::size_t from = m_mailbox->log().size();
    EXPECT_EQ(smu_11_0_send_plain_32(m_context.get()), 0u);
    EXPECT_EQ(smu_11_0_send_plain_40(m_context.get(), 9), 0u);
    EXPECT_EQ(idsSince(from), (Ids{0x32, 0x40}));
    EXPECT_EQ(m_mailbox->log().back().inputs.at(0), 9u);
}

TEST_F(Smu11DpmPowerTest, SwitchesLimitsRecordAndDeepSleep)
{
    ASSERT_EQ(smu_11_0_set_default_dpm_tables(m_context.get()), 0u);
    std::uint32_t none = 0;
    std::size_t from = m_mailbox->log().size();
    EXPECT_EQ(dpm(7, &none, &none), 0u);
    EXPECT_EQ(dpm(8, &none, &none), 0u);
    std::uint32_t dcefclk = 60000;
    EXPECT_EQ(dpm(9, &dcefclk, &none), 4u) << "DCEFCLK DPM not enabled";
    m_context->enabled_features |= (1ull << 7) | (1ull << 13);
    EXPECT_EQ(dpm(9, &dcefclk, &none), 0u);
    EXPECT_EQ(SMU_DPM_CONTEXT(m_context.get())->dcefclk, 60000u);
    EXPECT_EQ(sentSince(from), (Sent{{0x25, 1}, {0x25, 0}, {0x22, 600}}));

    // The limits record: every valid limit of every supported type; a type without DPM counts as done.
    smu_11_0_limit_slot record[18 * 4] = {};
    record[0 * 4 + 1] = {1500, 1, {}};
    record[0 * 4 + 3] = {1900, 1, {}};
    record[1 * 4 + 0] = {200, 1, {}};
    record[2 * 4 + 0] = {400, 1, {}}; // feature bit 4 is off
    from = m_mailbox->log().size();
    EXPECT_EQ(dpm(11, record, &none), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{0x1B, 1500}, {0x1D, 1900}, {0x1A, 0x20000 | 200}}));

    // Deep sleep: bit 10 first, then 11 and 12 where enabled; nothing without bit 10.
    from = m_mailbox->log().size();
    EXPECT_EQ(power(7, &none), 0u);
    EXPECT_TRUE(sentSince(from).empty());
    m_context->enabled_features |= (1ull << 10) | (1ull << 12);
    EXPECT_EQ(power(8, &none), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{0x0A, 1u << 10}, {0x0B, 0}, {0x0A, 1u << 12}, {0x0B, 0}}));
    m_mailbox->reply(0x08, 0xFF);
    from = m_mailbox->log().size();
    EXPECT_EQ(power(7, &none), 0u) << "always 0";
    EXPECT_EQ(idsSince(from), (Ids{0x08}));
    EXPECT_TRUE(asserted("SMU 11 Gfx Clk deep sleep failed\n")) << m_reports.assertions;
}

TEST_F(Smu11DpmPowerTest, PowerUpWritesTheTablesAndReinitialisationRestoresItsFeature)
{
    std::vector<std::uint8_t> pptableFb(1192), configFb(44), config(44, 0x3C);
    for (std::size_t i = 0; i < m_pptable.size(); ++i)
        m_pptable[i] = static_cast<std::uint8_t>(m_pptable[i] + i);
    m_tables.driver_smu_config_table = config.data();
    m_power.jir_powered = 1;
    m_mailbox->reply(0x03, 1, {55});
    const std::uint32_t mode2 = 2, mode3 = 3;

    for (smu_11_0_event event : {smu_11_0_event{16, 0, nullptr}, smu_11_0_event{16, 10, &mode2}}) {
        SCOPED_TRACE(event.type);
        // The host takes each table's CPU copy with the flush that moves it into the frame buffer (GPU
        // address 0xF4000000 is frame-buffer byte 0), so each power-up gets its buffers anew.
        m_tables.smc_pptable = {1192, 4096, 0xF400'1000, 1, reinterpret_cast<std::uint64_t>(pptableFb.data()), 0};
        m_tables.smc_driver_smu_config_table = {44, 4096, 0xF400'3000, 1,
                                                reinterpret_cast<std::uint64_t>(configFb.data()), 0};
        const std::size_t from = m_mailbox->log().size();
        clock(0).soft_max = 1;
        EXPECT_EQ(smu_11_0_notify_event(m_context.get(), &event), 0u);
        EXPECT_EQ(idsSince(from), (Ids{0x03, 0x0E, 0x0F, 0x13, 0x0E, 0x0F, 0x13}));
        EXPECT_EQ(sentSince(from + 1), (Sent{{0x0E, 0}, {0x0F, 0xF4001000}, {0x13, 0}, {0x0E, 0}, {0x0F, 0xF4003000}, {0x13, 7}}));
        EXPECT_EQ(std::memcmp(pptableFb.data(), m_pptable.data() + 482, 1192), 0) << "the SMC part of the copy";
        EXPECT_EQ(configFb, config);
        std::uint32_t first = 0, configWord = 0;
        std::memcpy(&first, m_pptable.data() + 482, 4);
        std::memcpy(&configWord, config.data(), 4);
        EXPECT_EQ(m_gpu.fb32(0x1000), first) << "flushed into the frame buffer";
        EXPECT_EQ(m_gpu.fb32(0x3000), configWord);
        EXPECT_EQ(m_tables.smc_pptable.cpu_address, 0u) << "the CPU copy went to the host";
        EXPECT_EQ(m_power.jir_powered, 0u);
        EXPECT_EQ(clock(0).soft_max, clock(0).maximum) << "default DPM tables set again";
    }

    m_context->enabled_features |= 1ull << 16;
    const smu_11_0_event reinit{16, 10, &mode3};
    const std::size_t from = m_mailbox->log().size();
    EXPECT_EQ(smu_11_0_notify_event(m_context.get(), &reinit), 0u);
    EXPECT_EQ(idsSince(from), (Ids{0x33, 0x03, 0x08, 0x09}));
    EXPECT_EQ(m_mailbox->log()[from].inputs.at(0), 0u);
    EXPECT_EQ(m_mailbox->log()[from + 2].inputs.at(0), 1u << 16);

    // A firmware on another interface version stops the power-up before any table.
    m_mailbox->reply(0x03, 1, {54});
    const smu_11_0_event power_up{16, 4, nullptr};
    EXPECT_EQ(smu_11_0_notify_event(m_context.get(), &power_up), 2u);
    EXPECT_EQ(m_mailbox->log().back().id, 0x03u);
}

TEST_F(Smu11DpmPowerTest, I2cResultsComeFromEveryFourthByte)
{
    std::vector<std::uint8_t> i2c(72);
    for (std::size_t i = 0; i < i2c.size(); ++i)
        i2c[i] = static_cast<std::uint8_t>(0x80 + i);
    m_tables.smc_i2c_table = {72, 4096, 0x9000, 1, reinterpret_cast<std::uint64_t>(i2c.data()), 0};
    smu_11_0_i2c_request request{};
    request.count = 9;
    EXPECT_EQ(smu_11_0_read_i2c_results(m_context.get(), &request), 0u);
    EXPECT_EQ(request.transactions[0][0], 0x80 + 10);
    EXPECT_EQ(request.transactions[1][0], 0x80 + 14);
    EXPECT_EQ(request.transactions[7][0], 0x80 + 38) << "at most eight transactions";
    m_context->smc_tables = nullptr;
    EXPECT_EQ(smu_11_0_read_i2c_results(m_context.get(), &request), 2u);
}

TEST_F(Smu11DpmPowerTest, MemoryControllerWorkaround)
{
    ASSERT_EQ(smu_11_0_set_default_dpm_tables(m_context.get()), 0u);
    std::vector<std::uint8_t> dummy(0x40000, 0x55);
    m_tables.smc_dummy_read_1_table.size = dummy.size();
    m_tables.smc_dummy_read_1_table.gpu_address = 0x2'0000'8000;
    m_tables.smc_dummy_read_1_table.cpu_address = reinterpret_cast<std::uint64_t>(dummy.data());
    m_context->ip_index = 3;
    m_context->enable_dummy_pstate_table = 1;

    // Not for the alternative firmware.
    m_context->flags = SMU_FLAG_ALT_FIRMWARE;
    std::size_t from = m_mailbox->log().size();
    EXPECT_EQ(smu_11_0_run_umc_cdr_workaround(m_context.get()), 0u);
    EXPECT_TRUE(idsSince(from).empty());

    // Flags without bit 1: the dummy P-state table, 32 pairs of pattern pages.
    m_context->flags = 0;
    m_mailbox->reply(0x50, 1, {0});
    from = m_mailbox->log().size();
    EXPECT_EQ(smu_11_0_run_umc_cdr_workaround(m_context.get()), 0u);
    EXPECT_EQ(idsSince(from), (Ids{0x50, 0x4E, 0x4F}));
    EXPECT_EQ(sentSince(from + 1), (Sent{{0x4E, 2}, {0x4F, 0x8000}}));
    for (std::size_t page : {std::size_t{0}, std::size_t{31 * 8192}}) {
        SCOPED_TRACE(page);
        const std::uint8_t* a = &dummy[page];
        const std::uint8_t* b = &dummy[page + 4096];
        // 0xFE: bits 127 to 121 set, bit 120 clear; bit 126 is written full on page A.
        EXPECT_EQ(a[0], 0x0F);
        EXPECT_EQ(a[2], 0xFF);
        EXPECT_EQ(a[3], 0xFF);
        EXPECT_EQ(a[4], 0x0F);
        EXPECT_EQ(a[14], 0xF0);
        EXPECT_EQ(a[256 + 2], 0xFF) << "every repetition";
        EXPECT_EQ(a[255], 0xF0) << "bit 0 of 0x...02 is clear";
        EXPECT_EQ(b[0], 0xFF);
        EXPECT_EQ(b[2], 0xFF);
        EXPECT_EQ(b[14], 0x00);
        EXPECT_EQ(b[253], 0xFF) << "bit 1 of 0x...02 is set";
    }
    EXPECT_EQ(dummy.back(), 0x00);

    // Mode 2 on the first 11.0 version: the UCLK hard maximum low, then high, then the dummy P-state.
    m_context->enable_dummy_pstate_table = 2;
    from = m_mailbox->log().size();
    EXPECT_EQ(smu_11_0_run_umc_cdr_workaround(m_context.get()), 0u);
    EXPECT_EQ(idsSince(from), (Ids{0x50})) << "top UCLK level 875 is above 750";
    put16(900, 700);
    from = m_mailbox->log().size();
    EXPECT_EQ(smu_11_0_run_umc_cdr_workaround(m_context.get()), 0u);
    EXPECT_EQ(idsSince(from), (Ids{0x50, 0x1D, 0x1D, 0x4A}));
    EXPECT_EQ(sentSince(from + 1).front(), std::make_pair(0x1Du, 0x20000u | 100));
    EXPECT_EQ(sentSince(from + 2).front(), std::make_pair(0x1Du, 0x20000u | 700));

    // Flag bit 0: nothing to do.
    m_mailbox->reply(0x50, 1, {1});
    from = m_mailbox->log().size();
    EXPECT_EQ(smu_11_0_run_umc_cdr_workaround(m_context.get()), 0u);
    EXPECT_EQ(idsSince(from), (Ids{0x50}));
}

} // namespace
} // namespace hvx::test
