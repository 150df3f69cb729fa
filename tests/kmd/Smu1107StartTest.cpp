// The SMU 11.0.7 back end's starts on the simulated SMU: the pptable from the video BIOS checked,
// adjusted and handed to the firmware, the interface versions of 11.0.7 to 11.0.13, the refusal of a
// pptable shorter than the back end's layout, SCPM, and the pptable control with its reload.
#include "Smu1107SimFixture.h"
#include "kmd/src/smu.h"

#include <algorithm>

namespace hvx::test {
namespace {

class Smu1107StartTest : public Smu1107SimTest {};

TEST_F(Smu1107StartTest, SoftwareStartPreparesThePptableAndTheClockTable)
{
    ASSERT_EQ(create(), 0u);
    for (int slot : {0, 1, 2, 3, 8, 20, 30})
        EXPECT_NE(m_context->ops[slot], nullptr) << slot;
    for (int slot : {4, 5, 6, 13, 14, 29})
        EXPECT_EQ(m_context->ops[slot], nullptr) << slot;
    EXPECT_EQ(m_context->absolute_registers, 1u);
    ASSERT_NE(tables(), nullptr);
    EXPECT_EQ(tables()->pptable_size, 2470u) << "sized from data table 8";
    EXPECT_EQ(tables()->smc_pptable.size, 1668u);
    EXPECT_EQ(tables()->smc_pptable.alignment, 4096u);
    EXPECT_EQ(tables()->smc_metrics_table.size, 0u) << "the further tables come only with a reload";
    EXPECT_EQ(m_context->power_context, nullptr);
    EXPECT_EQ(m_context->backend_private, nullptr);
    const smu_dpm_context* dpm = SMU_DPM_CONTEXT(m_context.get());
    ASSERT_NE(dpm, nullptr);
    EXPECT_EQ(dpm->clock_count, 18u);
    std::vector<std::uint32_t> supported;
    for (std::uint32_t type = 0; type < 18; ++type)
        if (dpm->clocks[type].supported)
            supported.push_back(type);
    EXPECT_EQ(supported, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 13, 14, 15}));
    EXPECT_TRUE(sentSince(0).empty()) << "the software start asks the firmware nothing";
}

TEST_F(Smu1107StartTest, HardwareStartHandsTheAdjustedPptableToTheFirmware)
{
    // A pptable whose floors lie below the adjustment's value and whose DC BTC word is set.
    put16(m_pptable, 1814, 900);
    put16(m_pptable, 558, 950);
    m_pptable[195] = 7;
    put16(m_pptable, 1990, 1);
    struct Case {
        const char* what;
        std::uint32_t runDcBtc;
        Ids ids;
    } cases[] = {
        {"DC BTC run", 1, {0x03, 0x0E, 0x0F, 0x13, 0x36}},
        {"DC BTC not run", 0, {0x03, 0x0E, 0x0F, 0x13}},
    };
    m_mailbox->reply(0x36, 1, {0x00C0FFEE});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(create(), 0u);
        m_context->run_dc_btc = c.runDcBtc;
        const std::size_t from = sent();
        ASSERT_EQ(start(), 0u) << m_reports.assertions;
        EXPECT_EQ(idsSince(from), c.ids);
        const Sent messages = sentSince(from);
        EXPECT_EQ(messages[3].second, 0u) << "table 0";
        const smu_table_descriptor& pp = tables()->smc_pptable;
        ASSERT_NE(pp.gpu_address, 0u);
        EXPECT_EQ(messages[1], (std::pair<std::uint32_t, std::uint32_t>{0x0E, std::uint32_t(pp.gpu_address >> 32)}));
        EXPECT_EQ(messages[2], (std::pair<std::uint32_t, std::uint32_t>{0x0F, std::uint32_t(pp.gpu_address)}));
        // The firmware's copy is the SMC part of the adjusted pptable.
        const std::uint8_t* copy = tables()->pptable;
        ASSERT_NE(pp.cpu_address, 0u);
        EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(pp.cpu_address), copy + 802, 1668), 0);
        EXPECT_EQ(get32(copy, 558), 900u) << "floors set to the adjustment's value";
        EXPECT_EQ(get32(copy, 590), 900u);
        EXPECT_EQ(copy[195], 0);
        // Limits from the pptable: primary 500 to 2800 with third limit 2700, UCLK 97 to 1000.
        EXPECT_EQ(clock(0).minimum, 500u);
        EXPECT_EQ(clock(0).maximum, 2800u);
        EXPECT_EQ(clock(0).third_limit, 2700u);
        EXPECT_EQ(clock(0).soft_max, 2800u);
        EXPECT_EQ(clock(1).maximum, 1000u);
        EXPECT_EQ(tables()->pptable_id, 0x5Au) << "from the firmware information";
        EXPECT_EQ(m_context->ops[3](m_context.get(), nullptr), 0u) << "the hardware exit does nothing";
        EXPECT_EQ(m_context->ops[2](m_context.get(), nullptr), 0u);
        EXPECT_EQ(m_context->smc_tables, nullptr);
        EXPECT_EQ(m_context->dpm_context, nullptr);
    }
}

TEST_F(Smu1107StartTest, AStartAfterAModeSwitchReusesThePlacedTables)
{
    // The hardware exit releases nothing; each switch back to performance starts the hardware again.
    ASSERT_EQ(create(), 0u);
    ASSERT_EQ(start(), 0u);
    const smu_table_descriptor placed = tables()->smc_pptable;
    ASSERT_NE(placed.gpu_address, 0u);
    ASSERT_EQ(m_context->ops[3](m_context.get(), nullptr), 0u);
    for (int again = 0; again < 3; ++again) {
        const std::size_t from = sent();
        ASSERT_EQ(start(), 0u) << again;
        EXPECT_EQ(tables()->smc_pptable.gpu_address, placed.gpu_address);
        EXPECT_EQ(tables()->smc_pptable.cpu_address, placed.cpu_address);
        EXPECT_EQ(tables()->smc_pptable.size, 1668u);
        EXPECT_EQ(sentSince(from)[2], (std::pair<std::uint32_t, std::uint32_t>{0x0F, std::uint32_t(placed.gpu_address)}));
    }
    // A table that was never placed still gets its memory.
    smu_set_table_descriptor(&tables()->smc_metrics_table, 200);
    ASSERT_EQ(start(), 0u);
    EXPECT_NE(tables()->smc_metrics_table.gpu_address, 0u);
    EXPECT_NE(tables()->smc_metrics_table.gpu_address, placed.gpu_address);
}

TEST_F(Smu1107StartTest, HostOwnedFeaturesSkipTheVersionAndTheUploads)
{
    ASSERT_EQ(create(), 0u);
    m_context->flags |= SMU_FLAG_HOST_OWNS_FEATURES;
    const std::size_t from = sent();
    EXPECT_EQ(start(), 0u) << m_reports.assertions;
    EXPECT_TRUE(sentSince(from).empty());
    EXPECT_NE(tables()->smc_pptable.gpu_address, 0u) << "the tables are placed all the same";
}

TEST_F(Smu1107StartTest, InterfaceVersionsOfTheVersionsServed)
{
    struct Case {
        std::uint32_t revision, answer, result;
    } cases[] = {
        {7, 65, 0}, {7, 64, 2}, {11, 18, 0}, {11, 65, 2}, {12, 19, 0}, {12, 18, 2}, {13, 16, 0}, {13, 65, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "11.0." << c.revision << " answering " << c.answer);
        ASSERT_EQ(smu_init_function_pointer_list(m_context.get(), 11, 0, c.revision), 0u);
        m_mailbox->reply(0x03, 1, {c.answer});
        const std::size_t events = m_reports.events.size();
        m_reports.assertions.clear();
        EXPECT_EQ(smu_11_0_7_check_fw_status(m_context.get()), c.result);
        EXPECT_EQ(m_reports.events.size() - events, c.result ? 1u : 0u);
        if (c.result) {
            EXPECT_EQ(m_reports.events.back().first, 0xC0140201u);
            EXPECT_TRUE(asserted("smu_11_0_7_check_fw_version has failed \n"));
        }
    }
    // The firmware must have loaded first when the image was handed out.
    m_context->ucode_info.present = 1;
    m_context->absolute_registers = 1; // as the software start leaves it
    m_context->wait_timeout = 5;
    m_gpu.smn[0]->poke(0x3B10024, 0);
    EXPECT_EQ(smu_11_0_7_check_fw_status(m_context.get()), 3u);
    EXPECT_TRUE(asserted("smu_11_0_7_wait_for_fw_loaded has failed \n"));
    m_gpu.smn[0]->poke(0x3B10024, 1);
    m_context->hang_dump[0] = 0; // as a full reset leaves it
    m_context->hang_reported = 0;
    m_mailbox->reply(0x03, 1, {16});
    EXPECT_EQ(smu_11_0_7_check_fw_status(m_context.get()), 0u) << m_reports.assertions;
}

TEST_F(Smu1107StartTest, TheVariantsTakeTheirOwnTableSteps)
{
    // 11.0.13: a larger SMC part and its own board record; 11.0.11 with a device-written pptable: id 2450.
    m_pptable.resize(2690);
    ASSERT_EQ(create(13), 0u);
    EXPECT_EQ(tables()->smc_pptable.size, 1888u);
    m_mailbox->reply(0x03, 1, {16});
    EXPECT_EQ(start(), 0u) << m_reports.assertions;
    EXPECT_EQ(m_context->ops[2](m_context.get(), nullptr), 0u);

    m_pptable.resize(2470);
    ASSERT_EQ(create(11), 0u);
    m_context->pptable_source = 1;
    m_mailbox->reply(0x03, 1, {18});
    EXPECT_EQ(start(), 0u) << m_reports.assertions;
    EXPECT_EQ(tables()->pptable_id, 2450u);
}

TEST_F(Smu1107StartTest, PptablesShorterThanTheLayoutAreRefused)
{
    struct Case {
        std::uint32_t revision, size, result;
        const char* assertion;
    } cases[] = {
        {7, 2470, 0, nullptr},
        {7, 2469, 2, " smu_11_0_7_import_board_params pptable of 2469 bytes is shorter than its layout of 2470 bytes \n"},
        {7, 1000, 2, " smu_11_0_7_import_board_params pptable of 1000 bytes is shorter than its layout of 2470 bytes \n"},
        {13, 2614, 2, " smu_11_0_7_check_pptable pptable of 2614 bytes is shorter than its layout of 2690 bytes \n"},
        {13, 2500, 2, "SMU 11.0.13 pptable is shorter than its layout \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "11.0." << c.revision << ", " << c.size << " bytes");
        m_pptable.resize(c.size);
        m_mailbox->reply(0x03, 1, {c.revision == 13 ? 16u : 65u});
        m_reports.assertions.clear();
        ASSERT_EQ(create(c.revision), 0u);
        ASSERT_EQ(tables()->pptable_size, c.size);
        const std::size_t from = sent();
        EXPECT_EQ(start(), c.result);
        if (c.assertion) {
            EXPECT_TRUE(asserted(c.assertion)) << m_reports.assertions;
            EXPECT_TRUE(asserted("smu_11_0_7_core_hw_init has failed smu_11_0_7_core_smc_table_hw_init\n"));
            EXPECT_EQ(idsSince(from), Ids{0x03}) << "nothing reaches the firmware";
        }
        EXPECT_EQ(m_context->ops[2](m_context.get(), nullptr), 0u);
    }
}

TEST_F(Smu1107StartTest, ScpmTakesNoPptableFromTheVideoBios)
{
    ASSERT_EQ(create(), 0u);
    m_context->flags2 |= SMU_FLAG2_SCPM_ALLOWED;
    EXPECT_EQ(start(), 4u);
    EXPECT_TRUE(asserted("not applicable since scpm mode is allowed!  Must query pptable from PMFW instead"));
    EXPECT_TRUE(asserted("smu_11_0_7_core_hw_init has failed smu_11_0_7_core_smc_table_hw_init\n"));
}

TEST_F(Smu1107StartTest, PptableControlGivesAndInstallsTables)
{
    ASSERT_EQ(create(), 0u);
    ASSERT_EQ(start(), 0u);
    // Built-in tables by id through the device-interface adapter.
    struct Image {
        std::uint32_t id, size;
    } images[] = {{2443, 2470}, {2445, 2470}, {2450, 2470}, {2478, 2470}, {2551, 2502}, {1, 2470}};
    std::vector<const void*> seen;
    for (const Image& image : images) {
        void* table = nullptr;
        std::uint32_t size = 0;
        ASSERT_TRUE(smu_if_get_pptable(m_context.get(), &table, &size, image.id)) << image.id;
        EXPECT_EQ(size, image.size);
        EXPECT_EQ(get16(static_cast<const std::uint8_t*>(table), 0), image.size);
        EXPECT_GT(static_cast<const std::uint8_t*>(table)[2], 14) << "a format the back end takes";
        seen.push_back(table);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "one image per id";

    // The current copy for other callers; no watermark table; unknown commands.
    smu_11_0_7_pptable_output output{};
    smu_11_0_7_pptable_request request{sizeof request, 0, 0, 0, nullptr};
    EXPECT_EQ(smu_pp_table_control(m_context.get(), 1, &request, &output), 0u);
    EXPECT_EQ(output.table, tables()->pptable);
    EXPECT_EQ(output.table_size, 2470u);
    m_context->trace_code = 0; // the test's log tells assertions by their trace code 0
    request.mode = 1;
    EXPECT_EQ(smu_11_0_7_soft_table_control(m_context.get(), 0, &request, &output, 2), 4u);
    EXPECT_EQ(smu_11_0_7_soft_table_control(m_context.get(), 2, &request, &output, 2), 1u);
    EXPECT_TRUE(asserted("[smu_set_pp_table] invalid command! \n"));

    // The built-in table of the firmware information's id, for the device interface.
    tables()->pptable_id = 2450;
    request.mode = 0;
    EXPECT_EQ(smu_11_0_7_soft_table_control(m_context.get(), 0, &request, nullptr, 1), 0u);
    std::uint32_t size = 0;
    const std::uint8_t* builtIn = smu_11_0_7_builtin_pptable(2450, &size);
    ASSERT_EQ(tables()->pptable_size, size);
    EXPECT_EQ(std::memcmp(tables()->pptable, builtIn, size), 0);
    EXPECT_EQ(smu_11_0_7_soft_table_control(m_context.get(), 0, &request, nullptr, 3), 1u);
}

TEST_F(Smu1107StartTest, AGivenPptableIsReloadedWithTheFurtherTables)
{
    ASSERT_EQ(create(), 0u);
    ASSERT_EQ(start(), 0u);
    m_gpu.smn[0]->poke(0x3B30208, 9); // 512 trace entries
    std::vector<std::uint8_t> given(m_pptable);
    put16(given, 1328, 2222);
    smu_11_0_7_pptable_request request{sizeof request, 0, 0, static_cast<std::uint32_t>(given.size()), given.data()};
    std::size_t from = sent();
    ASSERT_EQ(smu_pp_table_control(m_context.get(), 0, &request, nullptr), 0u) << m_reports.assertions;
    EXPECT_EQ(idsSince(from), (Ids{0x0E, 0x0F, 0x13}));
    m_context->trace_code = 0; // the test's log tells assertions by their trace code 0
    EXPECT_EQ(clock(0).maximum, 2222u);
    const struct {
        const smu_table_descriptor* descriptor;
        const void* copy;
        std::uint64_t size;
    } further[] = {
        {&tables()->smc_metrics_table, tables()->metrics_table, 200},
        {&tables()->smc_driver_smu_config_table, tables()->driver_smu_config_table, 76},
        {&tables()->smc_pennard_table, tables()->pennard_table, 116},
        {&tables()->smc_i2c_table, tables()->i2c_table, 116},
    };
    for (const auto& table : further) {
        EXPECT_EQ(table.descriptor->size, table.size);
        EXPECT_NE(table.copy, nullptr);
    }
    EXPECT_EQ(m_context->trace_count, 512u);
    EXPECT_EQ(m_context->trace_size, 4096u);
    EXPECT_EQ(m_context->trace_fifo_reg, 0x3030600u);
    EXPECT_NE(m_context->trace_data, nullptr);
    EXPECT_EQ(tables()->smc_trace_buffer.size, 4096u);
    EXPECT_EQ(tables()->smc_trace_buffer.domain, 3u);

    // A short table is refused before anything is written; a fresh copy from the video BIOS is taken
    // when no bytes are given.
    std::vector<std::uint8_t> shortTable(100, 0x11);
    request.data = shortTable.data();
    request.data_size = 100;
    from = sent();
    EXPECT_EQ(smu_11_0_7_soft_table_control(m_context.get(), 0, &request, nullptr, 2), 2u);
    EXPECT_TRUE(asserted(" smu_11_0_7_import_board_params pptable of 100 bytes is shorter than its layout of 2470 bytes \n"))
        << m_reports.assertions;
    EXPECT_TRUE(sentSince(from).empty());
    request.data = nullptr;
    request.data_size = 0;
    ASSERT_EQ(smu_pp_table_control(m_context.get(), 0, &request, nullptr), 0u);
    EXPECT_EQ(tables()->pptable_size, 2470u);
    EXPECT_EQ(clock(0).maximum, 2800u) << "the video BIOS table again";
}

} // namespace
} // namespace hvx::test
