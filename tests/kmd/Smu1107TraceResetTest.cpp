// The SMU 11.0.7 back end's trace buffer, its mode-1 reset written straight to the message register,
// the full-screen event, the memory-pool and trace locations and its two plain commands, on the
// simulated SMU.
#include "Smu1107SimFixture.h"

namespace hvx::test {
namespace {

constexpr std::uint32_t kTraceSize = 0x3B30208;
constexpr std::uint32_t kTraceFifo = 0x3B30600;
constexpr std::uint32_t kTraceStatus = 0x3B30604;

class Smu1107TraceResetTest : public Smu1107SimTest {
protected:
    void SetUp() override
    {
        Smu1107SimTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(create(), 0u);
    }
    std::uint64_t nowUs() const { return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000; }
    std::uint32_t reg(std::uint32_t dword) const { return m_gpu.reg(kSmuBase + dword); }
};

TEST_F(Smu1107TraceResetTest, TraceBufferSizedByTheFirmware)
{
    struct Case {
        std::uint32_t value, count, size;
    } cases[] = {{29, 0, 0}, {9, 512, 4096}, {0x20, 1, 8}, {0x3, 8, 64}}; // 2^29 entries: no buffer
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        m_gpu.smn[0]->poke(kTraceSize, c.value);
        ASSERT_EQ(smu_11_0_7_trace_buffer_init(m_context.get()), 0u);
        EXPECT_EQ(m_context->trace_count, c.count);
        EXPECT_EQ(m_context->trace_size, c.size);
        EXPECT_EQ(m_context->trace_data != nullptr, c.size != 0);
        if (c.size) {
            EXPECT_EQ(tables()->smc_trace_buffer.size, c.size);
            EXPECT_EQ(tables()->smc_trace_buffer.alignment, 4096u);
            EXPECT_EQ(tables()->smc_trace_buffer.domain, 3u);
        }
    }
}

TEST_F(Smu1107TraceResetTest, TraceCollectedFromTheFifoOrTheDramCopy)
{
    EXPECT_EQ(smu_11_0_7_collect_tracebuffer_info(m_context.get()), 5u);
    EXPECT_TRUE(asserted(" SMU 11.0.7 is not supporting Trace buffer \n"));
    EXPECT_EQ(smu_11_0_7_read_trace_fifo(m_context.get()), 5u);
    EXPECT_EQ(smu_11_0_7_copy_trace_dram(m_context.get()), 5u);

    m_gpu.smn[0]->poke(kTraceSize, 3); // 8 entries, 64 bytes
    ASSERT_EQ(smu_11_0_7_trace_buffer_init(m_context.get()), 0u);
    const auto* data = static_cast<const std::uint32_t*>(m_context->trace_data);

    // An empty FIFO gives nothing; a filled one its entries, two words each.
    m_gpu.smn[0]->poke(kTraceStatus, 2);
    m_gpu.smn[0]->poke(kTraceFifo, 0xABCD0123);
    EXPECT_EQ(smu_11_0_7_read_trace_fifo(m_context.get()), 0u);
    EXPECT_EQ(data[0], 0u);
    m_gpu.smn[0]->poke(kTraceStatus, 0);
    m_mailbox->reply(0x01, 1, {0});
    const std::size_t events = m_reports.events.size();
    std::size_t from = sent();
    ASSERT_EQ(smu_11_0_7_collect_tracebuffer_info(m_context.get()), 0u);
    EXPECT_EQ(data[0], 0xABCD0123u);
    EXPECT_EQ(data[15], 0xABCD0123u);
    EXPECT_EQ(sentSince(from), (Sent{{0x01, 0}}));
    ASSERT_EQ(m_reports.events.size(), events + 1);
    EXPECT_EQ(m_reports.events.back(), (std::pair<std::uint32_t, std::uint32_t>{0x900C0602u, 64u}));

    // The firmware keeps it in DRAM: message 0x50, then the descriptor's bytes.
    m_mailbox->reply(0x01, 1, {1});
    EXPECT_EQ(smu_11_0_7_collect_tracebuffer_info(m_context.get()), 5u) << "no DRAM copy placed";
    EXPECT_TRUE(asserted(" SMU 11.0.7 failed to fetch STB from DRAM \n"));
    std::vector<std::uint32_t> dram(16);
    for (std::uint32_t i = 0; i < 16; ++i)
        dram[i] = 0x5000 + i;
    smu_table_descriptor& trace = tables()->smc_trace_buffer;
    trace.cpu_address = reinterpret_cast<std::uint64_t>(dram.data());
    trace.gpu_address = 0x8'0000'1000;
    from = sent();
    ASSERT_EQ(smu_11_0_7_collect_tracebuffer_info(m_context.get()), 0u);
    EXPECT_EQ(idsSince(from), (Ids{0x01, 0x50}));
    EXPECT_EQ(data[15], 0x500Fu);

    // Its location goes to the firmware in five messages.
    from = sent();
    ASSERT_EQ(smu_11_0_7_set_trace_buffer_location(m_context.get()), 0u);
    const std::uint64_t cpu = trace.cpu_address;
    EXPECT_EQ(sentSince(from), (Sent{{0x54, std::uint32_t(cpu >> 32)},
                                     {0x55, std::uint32_t(cpu)},
                                     {0x51, 0x8},
                                     {0x52, 0x1000},
                                     {0x53, 64}}));
    trace.cpu_address = 0;
}

TEST_F(Smu1107TraceResetTest, WordsPushedToTheTraceOnlyWhenLoggingIsOn)
{
    m_context->enable_stb_logging = 1;
    EXPECT_EQ(smu_11_0_7_push_to_stb(m_context.get(), 0x1111), 0u);
    EXPECT_EQ(m_gpu.smn[0]->peek(kTraceFifo), 0u) << "no trace buffer yet";
    m_gpu.smn[0]->poke(kTraceSize, 3);
    ASSERT_EQ(smu_11_0_7_trace_buffer_init(m_context.get()), 0u);
    m_context->enable_stb_logging = 0;
    EXPECT_EQ(smu_11_0_7_push_to_stb(m_context.get(), 0x2222), 0u);
    EXPECT_EQ(m_gpu.smn[0]->peek(kTraceFifo), 0u);
    m_context->enable_stb_logging = 1;
    EXPECT_EQ(smu_11_0_7_push_to_stb(m_context.get(), 0x3333), 0u);
    EXPECT_EQ(m_gpu.smn[0]->peek(kTraceFifo), 0x3333u);
}

TEST_F(Smu1107TraceResetTest, ModeOneResetIsWrittenStraightToTheMessageRegister)
{
    // A firmware that never answers: the mailbox protocol would wait and call it hung; the reset
    // message is written as it is and not waited for.
    m_mailbox->neverRespond(true);
    m_out.str("");
    const std::uint32_t record[2] = {8, 1};
    const std::size_t from = sent();
    const std::uint64_t before = nowUs();
    EXPECT_EQ(smu_11_0_7_full_asic_reset(m_context.get(), record), 0u);
    const std::uint64_t elapsed = nowUs() - before;
    EXPECT_GE(elapsed, 1000000u) << "the chip is given a second";
    EXPECT_LT(elapsed, 1500000u) << "and no answer is waited for";
    EXPECT_EQ(idsSince(from), Ids{0x30});
    EXPECT_EQ(reg(0x282), 0x30u);
    EXPECT_EQ(SMU_FW_HUNG(m_context.get()), 0u);
    EXPECT_NE(m_out.str().find("SendingMsg Msg = 30\n"), std::string::npos) << m_out.str();

    struct Case {
        std::uint32_t mode, result;
        const char* text;
    } cases[] = {
        {2, 4, " SMU 11.0.7 has received unsupported reset mode\n"},
        {0, 5, " SMU 11.0.7 has received invalid reset mode\n"},
        {3, 5, " SMU 11.0.7 has received invalid reset mode\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_reports.assertions.clear();
        m_gpu.setReg(kSmuBase + 0x282, 0);
        const std::uint32_t other[2] = {8, c.mode};
        EXPECT_EQ(smu_11_0_7_full_asic_reset(m_context.get(), other), c.result);
        EXPECT_TRUE(asserted(c.text));
        EXPECT_EQ(reg(0x282), 0u);
    }
}

TEST_F(Smu1107TraceResetTest, FullscreenEventsAndPlainCommands)
{
    m_gpu.setReg(kSmuBase + 0x2C4, 6);
    EXPECT_EQ(smu_11_0_7_fullscreen_event(m_context.get(), 1), 0u);
    EXPECT_EQ(reg(0x2C4), 7u);
    EXPECT_EQ(smu_11_0_7_fullscreen_event(m_context.get(), 2), 0u);
    EXPECT_EQ(reg(0x2C4), 0u);
    EXPECT_EQ(smu_11_0_7_fullscreen_event(m_context.get(), 3), 2u);
    EXPECT_TRUE(asserted("Input event to smu_11_0_7_fullscreen_event is incorrect \n"));

    // 0x57 carries bit 7 of byte 57 of the signed pptable copy; without one nothing is sent.
    std::size_t from = sent();
    EXPECT_EQ(smu_11_0_7_send_plain_57(m_context.get()), 2u);
    std::vector<std::uint8_t> signedCopy(100, 0);
    signedCopy[57] = 0x80;
    tables()->signed_pptable = signedCopy.data();
    tables()->signed_pptable_size = 100;
    EXPECT_EQ(smu_11_0_7_send_plain_57(m_context.get()), 0u);
    signedCopy[57] = 0x7F;
    EXPECT_EQ(smu_11_0_7_send_plain_57(m_context.get()), 0u);
    tables()->signed_pptable = nullptr;
    tables()->signed_pptable_size = 0;
    EXPECT_EQ(smu_11_0_7_send_plain_2e(m_context.get()), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{0x57, 1}, {0x57, 0}, {0x2E, 0}}));

    // The memory pool's location: CPU halves, GPU halves, size.
    from = sent();
    EXPECT_EQ(smu_11_0_7_set_memory_pool_location(m_context.get()), 0u) << "no pool";
    smu_table_descriptor& pool = tables()->smc_memory_pool;
    pool.cpu_address = 0x7F12'3456'7000;
    pool.gpu_address = 0x2'0000'0000;
    pool.size = 0x10000000;
    EXPECT_EQ(smu_11_0_7_set_memory_pool_location(m_context.get()), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{0x31, 0x7F12}, {0x38, 0x34567000}, {0x21, 2}, {0x27, 0}, {0x2F, 0x10000000}}));
    pool = smu_table_descriptor{};

    // The tools log's location only with a tools-log size and a placed table.
    from = sent();
    EXPECT_EQ(smu_11_0_7_set_tool_table_location(m_context.get()), 0u);
    m_context->tools_log_space_size = 0x19000;
    tables()->smc_pm_status_log_table.gpu_address = 0x1'0000'8000;
    m_mailbox->reply(0x10, 1).reply(0x11, 1);
    EXPECT_EQ(smu_11_0_7_set_tool_table_location(m_context.get()), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{0x10, 1}, {0x11, 0x8000}}));
    tables()->smc_pm_status_log_table.gpu_address = 0;
}

} // namespace
} // namespace hvx::test
