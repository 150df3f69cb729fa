// The SMU 13.0.x services no bound operation reaches, on the simulated SMU: the full table set-up and its
// release, the activity-monitor table, the pptable check, the trace buffer, the reset, the full-screen
// event, the small message services and the 13.0.0 debug port.
#include "Smu13TestFixture.h"

#include <functional>
#include <memory>
#include <tuple>

namespace hvx::test {
namespace {

constexpr std::uint32_t k13_0_0 = 14, k13_0_7 = 19;

class Smu13FurtherServicesTest : public Smu13Test {
protected:
    void SetUp() override
    {
        Smu13Test::SetUp();
        if (HasFatalFailure())
            return;
        useVersion(k13_0_0);
        givePptable(SMU13_PPTABLE_BYTES);
        ASSERT_EQ(smu13_core_sw_init(ctx(), variant()), 0u);
    }
    void setSmn(std::uint32_t reg, std::uint32_t value) { m_gpu.smn[0]->poke(smn(reg, SMU13_APERTURE_MP1), value); }
    std::uint32_t getSmn(std::uint32_t reg) const
    {
        return static_cast<std::uint32_t>(m_gpu.smn[0]->peek(smn(reg, SMU13_APERTURE_MP1)));
    }
    std::unique_ptr<MailboxResponder> m_debug; // hooked on the device's registers until the machine goes
};

TEST_F(Smu13FurtherServicesTest, TableSetUpSizesAllocatesAndReleasesTheCopies)
{
    for (std::uint32_t ipIndex : {k13_0_0, k13_0_7}) {
        SCOPED_TRACE(ipIndex);
        useVersion(ipIndex);
        m_context->tools_log_space_size = 0x2000;
        setSmn(SMU13_REG_STB_SIZE, 0x24); // low five bits 4: 16 entries
        ASSERT_EQ(smu13_initialize_smc_tables(ctx(), variant()), 0u);
        EXPECT_EQ(m_context->status2 & SMU13_STATUS2_TABLES, 0);
        const std::pair<const smu_table_descriptor*, std::uint64_t> sizes[] = {
            {&tables()->smc_metrics_table, 392},  {&tables()->smc_driver_smu_config_table, 80},
            {&tables()->smc_pennard_table, 140},  {&tables()->smc_i2c_table, 116},
            {&tables()->smc_clock_limits, 372},   {&tables()->smc_pm_status_log_table, 0x2000},
            {&tables()->smc_activity_monitor_table, 96}, {&tables()->smc_trace_buffer, 128},
        };
        for (const auto& [d, size] : sizes) {
            EXPECT_EQ(d->size, size);
            EXPECT_EQ(d->alignment, 4096u);
        }
        EXPECT_EQ(tables()->smc_trace_buffer.domain, 3u);
        for (void* copy : {tables()->metrics_table, tables()->driver_smu_config_table, tables()->pennard_table,
                           tables()->i2c_table, tables()->clock_limits_table, m_context->trace_data})
            EXPECT_NE(copy, nullptr);
        // The trace-buffer record: FIFO register, count twice, size.
        EXPECT_EQ(m_context->trace_record[3], 16u);
        EXPECT_EQ(m_context->trace_fifo_reg, SMU13_REG_STB_DATA);
        EXPECT_EQ(m_context->trace_count, 16u);
        EXPECT_EQ(m_context->trace_size, 128u);

        EXPECT_EQ(smu13_free_smc_tables(ctx()), 0u);
        for (void* copy : {tables()->metrics_table, tables()->driver_smu_config_table, tables()->pennard_table,
                           tables()->i2c_table, tables()->clock_limits_table, m_context->trace_data})
            EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(m_context->dpm_context, nullptr);
        ASSERT_EQ(smu13_core_initialize_smc_tables(ctx(), variant()), 0u) << "DPM context back for the next round";
    }
    // Without a table context nothing is set up.
    void* saved = m_context->smc_tables;
    m_context->smc_tables = nullptr;
    EXPECT_EQ(smu_13_0_0_initialize_smc_tables(ctx()), 2u);
    EXPECT_EQ(smu_13_0_0_initialize_activity_monitor_coeff_table(ctx()), 2u);
    m_context->smc_tables = saved;
}

TEST_F(Smu13FurtherServicesTest, ActivityMonitorTableIsTakenOnlyAtExactly96Bytes)
{
    struct Case {
        std::size_t bytes; // of the setting; 0: no setting
        bool loaded;
    } cases[] = {{96, true}, {95, false}, {40, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        m_context->flags &= static_cast<std::uint8_t>(~SMU_FLAG_ACTIVITY_MONITOR);
        m_host.keys.erase("SMU_ActivityMonitorTable");
        std::vector<std::uint8_t> blob(c.bytes);
        for (std::size_t i = 0; i < blob.size(); ++i)
            blob[i] = static_cast<std::uint8_t>(i + 3);
        if (c.bytes)
            m_host.keys["SMU_ActivityMonitorTable"] = blob;
        EXPECT_EQ(smu_13_0_0_initialize_activity_monitor_coeff_table(ctx()), 0u);
        EXPECT_EQ((m_context->flags & SMU_FLAG_ACTIVITY_MONITOR) != 0, c.loaded);
        if (c.loaded) {
            EXPECT_EQ(tables()->smc_activity_monitor_table.size, 96u);
            EXPECT_EQ(std::memcmp(tables()->activity_monitor_table, blob.data(), 96), 0);
        }
    }

    // A loaded table goes to the firmware as table 7 in the hardware start.
    m_context->flags |= SMU_FLAG_ACTIVITY_MONITOR;
    const std::size_t from = mark();
    EXPECT_EQ(smu13_core_smc_table_hw_init(ctx(), variant()), 0u) << m_host.assertions;
    EXPECT_EQ(idsSince(from), (Ids{14, 15, 19, 14, 15, 19, 4, 5, 6, 12, 13}));
    const Sent sent = sentSince(from);
    const std::uint64_t monitor = tables()->smc_activity_monitor_table.gpu_address;
    EXPECT_EQ(sent[2].second, 0u);
    EXPECT_EQ(sent[3].second, static_cast<std::uint32_t>(monitor >> 32));
    EXPECT_EQ(sent[4].second, static_cast<std::uint32_t>(monitor));
    EXPECT_EQ(sent[5].second, 7u);
}

TEST_F(Smu13FurtherServicesTest, PptableCheckLooksAtFormatAndSize)
{
    struct Case {
        std::uint8_t format;
        std::uint16_t size;
        std::uint32_t result;
        std::vector<std::string> texts;
    } cases[] = {
        {15, 4804, 0, {}},
        {14, 4804, 2, {"smu_13_0_0_check_pptable src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_table_svc 251 Unsupported PPTable format!"}},
        {15, 0, 2, {"257 Invalid Gavrel Table!"}},
        {3, 0, 2, {"251 Unsupported PPTable format!", "257 Invalid Gavrel Table!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.format) << " " << c.size);
        m_host.assertions.clear();
        tables()->pptable[2] = c.format;
        std::memcpy(tables()->pptable, &c.size, 2);
        EXPECT_EQ(smu_13_0_0_check_pptable(ctx()), c.result);
        for (const std::string& text : c.texts)
            EXPECT_TRUE(asserted(text)) << m_host.assertions;
        if (c.texts.empty()) {
            EXPECT_TRUE(m_host.assertions.empty());
        }
    }
    useVersion(k13_0_7);
    tables()->pptable[2] = 1;
    EXPECT_EQ(smu_13_0_7_check_pptable(ctx()), 2u);
    EXPECT_TRUE(asserted("share_13_0_7_table_svc 247 Unsupported PPTable format!"));
}

TEST_F(Smu13FurtherServicesTest, TraceBufferIsCollectedFromTheFifoOrTheFirmwaresCopy)
{
    setSmn(SMU13_REG_STB_SIZE, 2); // 4 entries, 32 bytes
    ASSERT_EQ(smu_13_0_0_trace_buffer_init(ctx()), 0u);
    ASSERT_EQ(m_context->trace_size, 32u);
    setSmn(SMU13_REG_STB_CONTROL, 0x800A2345);
    setSmn(SMU13_REG_STB_HEADER0, 0xAAAA0000);
    setSmn(SMU13_REG_STB_HEADER1, 0xBBBB1111);
    // The FIFO hands out a rising word on every read.
    std::uint32_t next = 100;
    m_gpu.smn[0]->hook(smn(SMU13_REG_STB_DATA, SMU13_APERTURE_MP1), [&](std::uint64_t, unsigned) { return next++; },
                       nullptr);

    struct Case {
        std::uint32_t alive; // message 1's answer in the argument
        std::uint32_t status;
        std::vector<std::uint32_t> words;
        Ids sent;
    } cases[] = {
        {0, 0, {100, 101, 102, 103, 104, 105, 106, 107}, {1}},
        {0, 2, {0, 0, 0, 0, 0, 0, 0, 0}, {1}}, // status bit 1: the FIFO is not drained
        {1, 0, {7, 7, 7, 7, 7, 7, 7, 7}, {1, 61}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alive " << c.alive << " status " << c.status);
        next = 100;
        std::memset(m_context->trace_data, 0, 32);
        m_host.events.clear();
        setSmn(SMU13_REG_STB_STATUS, c.status);
        m_mailbox->reply(SMU13_MSG_TEST, 1, {c.alive});
        std::vector<std::uint32_t> firmware(8, 7);
        if (c.alive) {
            // The firmware's own copy, in the GPU memory of the trace-buffer descriptor.
            tables()->smc_trace_buffer.cpu_address = reinterpret_cast<std::uint64_t>(firmware.data());
            tables()->smc_trace_buffer.gpu_address = 0x1000;
        }
        const std::size_t from = mark();
        EXPECT_EQ(smu_13_0_0_collect_tracebuffer_info(ctx()), 0u) << m_host.assertions;
        EXPECT_EQ(idsSince(from), c.sent);
        const auto* words = static_cast<const std::uint32_t*>(m_context->trace_data);
        EXPECT_EQ(std::vector<std::uint32_t>(words, words + 8), c.words);
        EXPECT_EQ(getSmn(SMU13_REG_STB_CONTROL), 0x800A2345u) << "bit 31 set again";
        EXPECT_EQ(m_context->trace_record[0], 0xAAAA0000u);
        EXPECT_EQ(m_context->trace_record[1], 0xBBBB1111u);
        EXPECT_EQ(m_context->trace_record[2], 0x22345u) << "13.0.0: the low 19 bits";
        ASSERT_EQ(m_host.events.size(), 2u);
        EXPECT_EQ(m_host.events[0].code, 0x900C0602u);
        EXPECT_EQ(m_host.events[0].length, 32u);
        EXPECT_EQ(m_host.events[1].code, 0x900C0604u);
        EXPECT_EQ(m_host.events[1].length, 28u);
        tables()->smc_trace_buffer.cpu_address = 0;
        tables()->smc_trace_buffer.gpu_address = 0;
    }
    // 13.0.7 keeps 20 bits of the write position.
    m_mailbox->reply(SMU13_MSG_TEST, 1, {0});
    EXPECT_EQ(smu_13_0_7_collect_tracebuffer_info(ctx()), 0u);
    EXPECT_EQ(m_context->trace_record[2], 0xA2345u);

    // The driver's own entries go to the FIFO register only with STB logging on.
    std::vector<std::uint32_t> pushed;
    m_gpu.smn[0]->hook(smn(SMU13_REG_STB_DATA, SMU13_APERTURE_MP1), nullptr,
                       [&](std::uint64_t, unsigned, std::uint64_t value) { pushed.push_back(static_cast<std::uint32_t>(value)); });
    m_context->enable_stb_logging = 0;
    EXPECT_EQ(smu_13_0_0_push_to_stb(ctx(), 0x11), 0u);
    m_context->enable_stb_logging = 1;
    EXPECT_EQ(smu_13_0_0_push_to_stb(ctx(), 0x22), 0u);
    EXPECT_EQ(pushed, std::vector<std::uint32_t>{0x22});

    // Without a buffer nothing is collected.
    EXPECT_EQ(smu13_free_smc_tables(ctx()), 0u);
    EXPECT_EQ(smu_13_0_0_collect_tracebuffer_info(ctx()), 5u);
    EXPECT_TRUE(asserted("smu_13_0_0_collect_tracebuffer_info src/tarsa3x/13_0_0_tarsa31_common/smu_13_0_0_tracebuffer "
                         "212  SMU 13.0.0 is not supporting Trace buffer \n"));
    EXPECT_EQ(smu_13_0_0_read_stb_fifo(ctx()), 5u);
    EXPECT_EQ(smu_13_0_0_read_stb_dram(ctx()), 5u);
    ASSERT_EQ(smu13_core_initialize_smc_tables(ctx(), variant()), 0u);
}

TEST_F(Smu13FurtherServicesTest, ResetAndFullScreenEvent)
{
    struct Reset {
        std::uint32_t ipIndex, mode, result;
        std::uint32_t debugMessage;
        const char* text;
    } resets[] = {
        {k13_0_0, 1, 0, 2, nullptr},
        {k13_0_7, 1, 0, 2, nullptr},
        {k13_0_0, 2, 4, 0, "smu_13_0_0_full_asic_reset src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_dispatcher 612  SMU 13.0.0 has received unsupported reset mode\n"},
        {k13_0_7, 2, 4, 0, "share_13_0_7_dispatcher 559  SMU 13.0.7 has received unsupported reset mode\n"},
        {k13_0_0, 3, 5, 0, "616  SMU 13.0.0 has received invalid reset mode\n"},
        {k13_0_7, 0, 5, 0, "563  SMU 13.0.7 has received invalid reset mode\n"},
    };
    for (const Reset& c : resets) {
        SCOPED_TRACE(testing::Message() << c.ipIndex << " mode " << c.mode);
        setReg(SMU13_REG_DEBUG_MESSAGE, 0);
        m_out.str("");
        const std::uint32_t request[4] = {16, c.mode, 0, 0};
        const std::size_t from = mark();
        EXPECT_EQ(c.ipIndex == k13_0_7 ? smu_13_0_7_full_asic_reset(ctx(), request)
                                       : smu_13_0_0_full_asic_reset(ctx(), request),
                  c.result);
        EXPECT_TRUE(idsSince(from).empty()) << "the reset goes through the debug register alone";
        EXPECT_EQ(reg(SMU13_REG_DEBUG_MESSAGE), c.debugMessage);
        if (c.text)
            EXPECT_TRUE(asserted(c.text)) << m_host.assertions;
        else
            EXPECT_NE(m_out.str().find("SendingMsg Debug Msg = 2\n"), std::string::npos) << m_out.str();
    }

    struct Event {
        std::uint32_t event, counter, after, result;
    } events[] = {{1, 5, 6, 0}, {2, 5, 0, 0}, {3, 5, 5, 2}, {0, 5, 5, 2}};
    for (const Event& c : events) {
        SCOPED_TRACE(c.event);
        setReg(SMU13_REG_FULLSCREEN, c.counter);
        EXPECT_EQ(smu_13_0_0_fullscreen_event(ctx(), c.event), c.result);
        EXPECT_EQ(reg(SMU13_REG_FULLSCREEN), c.after);
    }
    EXPECT_TRUE(asserted("smu_13_0_0_fullscreen_event src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_dispatcher 126 "
                         "Input event to smu_13_0_0_fullscreen_event is incorrect \n"));
}

TEST_F(Smu13FurtherServicesTest, MessageServicesSendTheirWords)
{
    tables()->smc_memory_pool.cpu_address = 0x0000'7F12'3456'7000ull;
    tables()->smc_memory_pool.gpu_address = 0x0000'0080'0010'0000ull;
    tables()->smc_memory_pool.size = 0x10000000;
    tables()->smc_pm_status_log_table.gpu_address = 0x0000'0081'0020'0000ull;
    m_context->tools_log_space_size = 0x1000;
    struct Case {
        const char* name;
        std::function<std::uint32_t()> run;
        Sent sent;
    } cases[] = {
        {"enable by mask", [&] { return smu_13_0_0_set_features_by_mask(ctx(), 1, 0x0000000300000005ull); },
         {{8, 5}, {9, 3}}},
        {"disable by mask", [&] { return smu_13_0_7_set_features_by_mask(ctx(), 0, 0x0000000300000005ull); },
         {{10, 5}, {11, 3}}},
        {"memory pool", [&] { return smu_13_0_0_notify_memory_pool(ctx()); },
         {{48, 0x7F12}, {49, 0x34567000}, {33, 0x80}, {34, 0x00100000}, {35, 0x10000000}}},
        {"tools log", [&] { return smu_13_0_7_notify_tools_log(ctx()); }, {{16, 0x81}, {17, 0x00200000}}},
        {"message 46", [&] { setReg(SMU_MAILBOX_ARGUMENT, 0xDEAD); return smu_13_0_0_send_message_46(ctx()); },
         {{46, 0xDEAD}}}, // no argument written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t from = mark();
        EXPECT_EQ(c.run(), 0u);
        EXPECT_EQ(sentSince(from), c.sent);
    }
    // A refused first half stops the pair; nothing to announce sends nothing.
    m_mailbox->reply(SMU13_MSG_ENABLE_LOW, 0xFF);
    std::size_t from = mark();
    EXPECT_EQ(smu_13_0_0_set_features_by_mask(ctx(), 1, 1), 2u);
    EXPECT_EQ(idsSince(from), Ids{8});
    tables()->smc_memory_pool.cpu_address = 0;
    m_context->tools_log_space_size = 0;
    from = mark();
    EXPECT_EQ(smu_13_0_0_notify_memory_pool(ctx()), 0u);
    EXPECT_EQ(smu_13_0_0_notify_tools_log(ctx()), 0u);
    EXPECT_TRUE(idsSince(from).empty());

    // The status word's bit 19 and the firmware's liveness.
    for (auto [word, bit] : {std::pair{0x00080000u, 1u}, {0xFFF7FFFFu, 0u}}) {
        m_gpu.smn[0]->poke(smn(SMU13_REG_STATUS_WORD, SMU13_APERTURE_STATUS), word);
        EXPECT_EQ(smu_13_0_0_query_status_bit(ctx()), bit);
    }
    for (auto [argument, response, alive] : {std::tuple{1u, 1u, true}, {2u, 1u, false}, {1u, 0xFFu, false}}) {
        m_mailbox->reply(SMU13_MSG_TEST, response, {argument});
        EXPECT_EQ(smu_13_0_0_fw_alive(ctx()), alive);
    }
}

TEST_F(Smu13FurtherServicesTest, DebugPortSpeaksTheMailboxProtocolOnItsOwnRegisters)
{
    MailboxSpec port;
    port.name = "smu-debug";
    port.messageAddress = (kSmuBase + SMU13_REG_DEBUG_MESSAGE) * 4;
    port.responseAddress = (kSmuBase + SMU13_REG_DEBUG_RESPONSE) * 4;
    port.argumentAddress = (kSmuBase + SMU13_REG_DEBUG_ARGUMENT) * 4;
    port.readyAfterPolls = 2;
    m_debug = std::make_unique<MailboxResponder>(*m_gpu.regs, port);
    MailboxResponder& debug = *m_debug;
    debug.reply(0x21, 1, {0xCAFE});
    debug.reply(0x22, 0xFF);
    m_out.str("");
    const std::size_t main = mark();
    EXPECT_EQ(smu_13_0_0_send_debug_msg_with_param(ctx(), 0x21, 0x77), 0u);
    std::uint32_t value = 0;
    EXPECT_EQ(smu_13_0_0_read_debug_arg(ctx(), &value), 0u);
    EXPECT_EQ(value, 0xCAFEu);
    EXPECT_EQ(smu_13_0_0_send_debug_msg(ctx(), 0x22), 2u);
    ASSERT_EQ(debug.log().size(), 2u);
    EXPECT_EQ(debug.log()[0].id, 0x21u);
    EXPECT_EQ(debug.log()[0].inputs.at(0), 0x77u);
    EXPECT_TRUE(idsSince(main).empty()) << "the driver mailbox stays out of it";
    EXPECT_NE(m_out.str().find("Sending debug port msg = 21, Param = 77\n"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("Message response from debug port = 1\n"), std::string::npos);
    EXPECT_NE(m_out.str().find("Sending debug port msg = 22\n"), std::string::npos);

    // A port that stays busy is not written to.
    debug.neverRespond();
    EXPECT_EQ(smu_13_0_0_send_debug_msg(ctx(), 0x23), 3u);
    EXPECT_EQ(smu_13_0_0_send_debug_msg(ctx(), 0x24), 3u);
    EXPECT_EQ(debug.log().size(), 3u) << "only the first of the two reached the port";
}

} // namespace
} // namespace hvx::test
