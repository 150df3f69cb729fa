// The SMU 14.0.x back end on the simulated SMU: its installation for 14.0.2 and 14.0.3, the mailbox on
// register base 1, the pptable-id override with its fall-back ids, the signed pptable, the hardware start
// by pptable source (no firmware check, message 20 for the firmware's own pptable, SCPM), the refusal of
// a pptable shorter than the layout, the built-in soft pptables, the firmware's table sizes and the
// feature switch.
#include "Smu14SimFixture.h"
#include "kmd/src/smu.h"

namespace hvx::test {
namespace {

class Smu14BackendTest : public Smu14SimTest {};

TEST_F(Smu14BackendTest, TheBackEndServesItsTwoVersionsAndTheEmptyTableStays)
{
    struct Case {
        std::uint32_t minor, revision;
        bool installed;
        smu_backend_op consts;
    };
    const Case cases[] = {
        {0, 3, true, smu_14_0_3_get_ucode_consts}, {0, 2, true, smu_14_0_2_get_ucode_consts},
        {0, 0, false, nullptr},                    {0, 1, false, nullptr},
        {0, 4, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        ASSERT_EQ(smu_init_function_pointer_list(m_context.get(), 14, c.minor, c.revision), 0u);
        for (int slot = 0; slot < SMU_BACKEND_OPS; ++slot) {
            const bool bound = slot <= 3 || slot == 8 || slot == 20 || slot == 30;
            EXPECT_EQ(m_context->ops[slot] != nullptr, c.installed && bound) << slot;
        }
        EXPECT_EQ(m_context->ops[30], c.consts);
    }
    // The further services stay unbound: the controls answer as for an absent operation.
    EXPECT_EQ(smu_dpm_control(m_context.get(), 0, 0, 0), 4u);
    ASSERT_EQ(smu_init_function_pointer_list(m_context.get(), 14, 0, 3), 0u);
    EXPECT_EQ(smu_dpm_control(m_context.get(), 0, 0, 0), 4u);
    EXPECT_EQ(smu_perform_full_asic_reset(m_context.get(), std::vector<std::uint32_t>{8, 1}.data()), 0u);
}

TEST_F(Smu14BackendTest, TheMailboxIsOnBaseOneAndAnswersAsTheFirmwareDid)
{
    struct Case {
        std::uint32_t response;
        std::uint32_t result;
    };
    for (const Case& c : {Case{1, 0}, Case{0xFE, 4}, Case{0xFF, 2}, Case{0xFD, 2}}) {
        m_smu->reply(0x41, c.response, {0x77});
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_send_msg_with_param(m_context.get(), 0x41, 0xABCD), c.result) << c.response;
        EXPECT_EQ(sentSince(from), (Sent{{0x41, 0xABCD}}));
    }
    std::uint32_t value = 0;
    m_smu->reply(0x42, 1, {0x1357});
    EXPECT_EQ(smu_14_0_3_send_and_read(m_context.get(), 0x42, 0, &value), 0u);
    EXPECT_EQ(value, 0x1357u);
    EXPECT_EQ(reg(kBase1 + SMU14_ARG_REG), 0x1357u);
    // Nothing goes to the debug port.
    EXPECT_TRUE(m_debug->log().empty());
    // A firmware still busy with the previous message gets nothing new.
    m_smu->neverRespond();
    m_smu->reply(0x43, 1);
    smu_14_0_3_send_msg(m_context.get(), 0x43);
    const std::size_t before = sentCount();
    EXPECT_EQ(smu_14_0_3_send_msg(m_context.get(), 0x44), 3u);
    EXPECT_EQ(sentCount(), before);
}

TEST_F(Smu14BackendTest, ThePptableIdIsOverriddenFromTheDriverTables)
{
    struct Case {
        std::uint32_t index, source, id, expected;
        const char* text;
    };
    const char* fallback = "smu_14_0_3_core_override_pptable_id failed to find pptable from driver LUT, using driver "
                           "copy of PPTable ID 4349.\n";
    const char* notFound3 = "share_14_0_3_core 91 smu_14_0_3_core_override_pptable_id failed to find pptable from "
                            "driver LUT!\n";
    const char* notFound2a = "smu_14_0_2_core 37 smu_14_0_2_core_override_pptable_id failed to find pptable from "
                             "driver LUT!\n";
    const char* notFound2b = "smu_14_0_2_core 57 smu_14_0_2_core_override_pptable_id failed to find pptable from "
                             "driver LUT!\n";
    const Case cases[] = {
        {26, 1, 1234, 4349, fallback}, {26, 1, 4349, 43491, nullptr}, {26, 2, 0, 43491, nullptr},
        {26, 2, 1234, 1234, nullptr},  {26, 4, 9999, 99991, nullptr}, {26, 9999, 5, 99991, nullptr},
        {26, 99991, 5, 5, notFound3},  {25, 1, 1234, 9944, notFound2a}, {25, 1, 4359, 43591, nullptr},
        {25, 9944, 5, 99441, nullptr}, {25, 9999, 5, 5, notFound2b},    {25, 2, 0, 0, nullptr},
    };
    ASSERT_EQ(smu_svc_create_table_context(m_context.get()), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.source << " " << c.id);
        m_reports.assertions.clear();
        m_context->ip_index = c.index;
        m_context->pptable_source = c.source;
        tables()->pptable_id = c.id;
        EXPECT_EQ(smu_14_0_3_core_override_pptable_id(m_context.get()), 0u);
        EXPECT_EQ(tables()->pptable_id, c.expected);
        if (c.text) {
            EXPECT_TRUE(asserted(c.text)) << m_reports.assertions;
        } else {
            EXPECT_EQ(m_reports.assertions, "");
        }
    }
}

TEST_F(Smu14BackendTest, TheSoftwareStartLoadsTheSignedPptableOfTheChosenId)
{
    struct Case {
        std::uint32_t index, source, firmwareId;
        std::vector<std::uint8_t> blob; // the settings key "PP_PhmSoftGavrelTable"
        std::uint32_t size;             // of the pptable copy afterwards
        std::uint8_t valid;
        const char* sizeWarning;
    };
    const Case cases[] = {
        // 1234 is in no table: 4349's own 6368-byte image.
        {26, 1, 1234, {}, 6368, 1, nullptr},
        // The firmware's pptable: nothing is loaded.
        {26, 3, 1234, {}, 5812, 0, nullptr},
        // 14.0.2 falls back to 9944 and its 5692-byte image.
        {25, 1, 1234, {}, 5692, 1, "Registry key size 5692 does not match expected signed pptable size!\n"},
        // A settings blob is signed as it is.
        {26, 1, 1234, std::vector<std::uint8_t>(4000, 0x3C), 4000, 1,
         "Registry key size 4000 does not match expected signed pptable size!\n"},
        // Source 2 keeps an unknown id, which has no image: nothing loaded, no failure.
        {26, 2, 1234, {}, 5812, 0, nullptr},
    };
    setPptable(5812);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.source);
        installBackend(c.index);
        m_context->flags2 = SMU_FLAG2_SCPM_ALLOWED;
        m_context->pptable_source = c.source;
        setFirmwarePptableId(c.firmwareId);
        g_smu14Keys.clear();
        if (!c.blob.empty())
            g_smu14Keys["PP_PhmSoftGavrelTable"] = c.blob;
        m_out.str("");
        ASSERT_EQ(softwareStart(), 0u) << m_reports.assertions;
        EXPECT_EQ(tables()->pptable_size, c.size);
        EXPECT_EQ(tables()->signed_pptable_valid, c.valid);
        if (c.sizeWarning) {
            EXPECT_NE(m_out.str().find(c.sizeWarning), std::string::npos) << m_out.str();
        } else {
            EXPECT_EQ(m_out.str().find("Registry key size"), std::string::npos) << m_out.str();
        }
        EXPECT_EQ(m_context->status & 0x60, 0);
        // The descriptors of the two pptable tables and the DPM context with its supported clocks.
        EXPECT_EQ(tables()->smc_pptable.size, 4468u);
        EXPECT_EQ(tables()->smc_full_gavrel_table.size, 5812u);
        smu_clock_entry* entry = nullptr;
        EXPECT_EQ(smu_dpm_svc_get_clock_entry(m_context.get(), 7, &entry), 0u);
        EXPECT_EQ(smu_dpm_svc_get_clock_entry(m_context.get(), 8, &entry), 4u);
        EXPECT_EQ(smu_14_0_3_core_sw_exit(m_context.get(), nullptr), 0u);
        EXPECT_EQ(m_context->smc_tables, nullptr);
    }
    // Without the settings blob and the video BIOS table the copy has no size: the start fails.
    std::memset(m_image.data() + kPptableAt, 0, 2);
    installBackend(26);
    EXPECT_EQ(softwareStart(), 2u);
    EXPECT_TRUE(asserted("smu_svc_initialize_pptable has failed smu_14_0_3_core_smc_table_sw_init\n"));
    EXPECT_TRUE(asserted("smu_14_0_3_core_smc_table_sw_init has failed smu_14_0_3_core_sw_init\n"));
    EXPECT_EQ(m_context->status & 0x60, 0x60);
}

TEST_F(Smu14BackendTest, TheHardwareStartFollowsThePptableSource)
{
    struct Case {
        bool scpm;
        std::uint32_t source;
        bool activityMonitor;
        Ids ids;
        std::vector<std::uint32_t> uploads; // the table ids of message 19
    };
    const Ids features = {4, 5, 6, 12, 13};
    auto with = [&](Ids head) {
        head.insert(head.end(), features.begin(), features.end());
        return head;
    };
    const Case cases[] = {
        // The video BIOS pptable goes up as table 0.
        {false, 1, false, with({14, 15, 19}), {0}},
        // Source 0: the firmware keeps its pptable, and nothing is uploaded.
        {false, 0, false, with({}), {}},
        // Source 3: the firmware is told to use its own.
        {false, 3, false, with({20}), {}},
        {false, 3, true, with({20, 14, 15, 19}), {7}},
        // Under SCPM nothing is read or uploaded; the allowed-feature mask is not the driver's.
        {true, 3, false, {20, 6, 12, 13}, {}},
        {true, 1, false, {6, 12, 13}, {}},
    };
    setPptable(5812);
    m_image[kFakeTable17] = 0x14; // 532 bytes of table 17
    m_image[kFakeTable17 + 1] = 0x02;
    for (std::uint32_t i = 4; i < 532; ++i)
        m_image[kFakeTable17 + i] = static_cast<std::uint8_t>(0x80 + i);
    setFirmwarePptableId(4349);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scpm << " " << c.source << " " << c.activityMonitor);
        installBackend(SMU14_INDEX_14_0_3);
        m_context->flags2 = c.scpm ? SMU_FLAG2_SCPM_ALLOWED : 0;
        m_context->flags = 0;
        m_context->pptable_source = c.source;
        m_context->enable_features_low_mask = 0xA5A5A5A5;
        m_context->enabled_features = 0;
        ASSERT_EQ(softwareStart(), 0u);
        if (c.activityMonitor) {
            g_smu14Keys["SMU_ActivityMonitorTable"] = std::vector<std::uint8_t>(108, 0x11);
            ASSERT_EQ(smu_14_0_3_initialize_activity_monitor_coeff_table(m_context.get()), 0u);
            ASSERT_TRUE(m_context->flags & SMU_FLAG_ACTIVITY_MONITOR);
        }
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_core_hw_init(m_context.get(), nullptr), 0u) << m_reports.assertions;
        // The firmware is neither waited for nor asked for its interface version.
        EXPECT_EQ(idsSince(from), c.ids);
        std::vector<std::uint32_t> uploads;
        for (const auto& [id, parameter] : sentSince(from)) {
            if (id == 19)
                uploads.push_back(parameter);
            if (id == 4 || id == 5) {
                EXPECT_EQ(parameter, 0xFFFFFFFFu);
            }
        }
        EXPECT_EQ(uploads, c.uploads);
        EXPECT_EQ(m_context->enabled_features, 0x500001234ull);
        if (!c.scpm && c.source == 1) {
            const std::uint8_t* pptable = tables()->pptable;
            std::uint32_t low = 0;
            std::memcpy(&low, pptable + 1348, 4);
            EXPECT_EQ(low, 0xA5A5A5A5u);
            EXPECT_EQ(std::memcmp(pptable + 5284, m_image.data() + kFakeTable17 + 4, 528), 0);
            EXPECT_EQ(pptable[5283], static_cast<std::uint8_t>(5283 * 13));
        }
        smu_14_0_3_free_smc_tables(m_context.get());
        smu_14_0_3_core_sw_exit(m_context.get(), nullptr);
        g_smu14Keys.clear();
    }
}

TEST_F(Smu14BackendTest, APptableShorterThanTheLayoutIsRefused)
{
    struct Case {
        std::uint16_t size;
        std::uint32_t lowMask;
        std::uint32_t result;
        const char* refusal;
    };
    const Case cases[] = {
        {4000, 0, 2,
         "smu_14_0_3_copy_vbios_data_table pptable of 4000 bytes is shorter than its layout of 5812 bytes \n"},
        {5811, 1, 2,
         "smu_14_0_3_apply_feature_masks pptable of 5811 bytes is shorter than its layout of 5812 bytes \n"},
        {1300, 0, 2,
         "smu_14_0_3_copy_vbios_data_table pptable of 1300 bytes is shorter than its layout of 5812 bytes \n"},
        {5812, 1, 0, nullptr},
        {6000, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        setPptable(c.size);
        installBackend(SMU14_INDEX_14_0_3);
        m_context->pptable_source = 2;
        m_context->enable_features_low_mask = c.lowMask;
        m_reports.assertions.clear();
        ASSERT_EQ(softwareStart(), 0u);
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_core_hw_init(m_context.get(), nullptr), c.result);
        if (c.refusal) {
            EXPECT_TRUE(asserted(c.refusal)) << m_reports.assertions;
            EXPECT_TRUE(asserted("smu_14_0_3_core_hw_init has failed smu_14_0_3_core_smc_table_hw_init\n"));
            // Nothing was uploaded and the features stay as they were.
            EXPECT_EQ(sentSince(from), Sent{});
        } else {
            EXPECT_EQ(idsSince(from), (Ids{14, 15, 19, 4, 5, 6, 12, 13}));
        }
        smu_14_0_3_core_sw_exit(m_context.get(), nullptr);
    }
    // A copy shorter than the layout is not read into, whichever way it came.
    installBackend(SMU14_INDEX_14_0_3);
    setPptable(2000);
    ASSERT_EQ(softwareStart(), 0u);
    ASSERT_EQ(smu_svc_init_fb_allocations(m_context.get()), 0u);
    ASSERT_EQ(smu_svc_read_pptable_from_vbios(m_context.get()), 0u);
    const std::size_t from = sentCount();
    EXPECT_EQ(smu_14_0_3_write_smc_table(m_context.get(), 0), 2u);
    EXPECT_EQ(smu_14_0_3_read_smc_table(m_context.get(), 0), 2u);
    EXPECT_EQ(smu_14_0_3_copy_vbios_data_table(m_context.get()), 2u);
    EXPECT_EQ(sentSince(from), Sent{});
    // The checks that read only the head still work on it.
    EXPECT_EQ(smu_14_0_3_check_pptable(m_context.get()), 0u);
}

TEST_F(Smu14BackendTest, TableIdsOutsideTheDirectionAreRefusedWithTheirTexts)
{
    struct Case {
        bool write;
        std::uint32_t id;
        const char* text;
    };
    const Case cases[] = {
        {false, 4, " SMU 14.0.3 has received an invalid table ID\n"},
        {false, 2, " SMU 14.0.3 has received an unsupported table ID\n"},
        {false, 6, " SMU 14.0.3 has received an unsupported table ID\n"},
        {false, 11, " SMU 14.0.3 has received an invalid table ID\n"},
        {true, 10, " SMU 14.0.3 table ID TABLE_DRIVER_INFO is read-only!\n"},
        {true, 5, " SMU 14.0.3 has received an unsupported table ID\n"},
        {true, 4, " SMU 14.0.3 has received an invalid table ID\n"},
    };
    setPptable(5812);
    installBackend(SMU14_INDEX_14_0_3);
    ASSERT_EQ(softwareStart(), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.write << " " << c.id);
        m_reports.assertions.clear();
        const std::size_t from = sentCount();
        EXPECT_EQ(c.write ? smu_14_0_3_write_smc_table(m_context.get(), c.id)
                          : smu_14_0_3_read_smc_table(m_context.get(), c.id),
                  2u);
        EXPECT_TRUE(asserted(c.text)) << m_reports.assertions;
        // The copy routine then reports all four missing pieces and sends nothing.
        EXPECT_TRUE(asserted("hasn't allocated FB for SMC table, virtual address is null\n"));
        EXPECT_TRUE(asserted("hasn't allocated FB for SMC table, MC address is zero\n"));
        EXPECT_TRUE(asserted("hasn't allocated FB for SMC table, size is zero\n"));
        EXPECT_TRUE(asserted("hasn't allocated system memory for driver table\n"));
        EXPECT_EQ(sentSince(from), Sent{});
    }
}

// The firmware's pptable read back: its size field decides how much is taken.
TEST_F(Smu14BackendTest, TheFirmwarePptableIsTakenByItsSizeField)
{
    struct Case {
        std::uint16_t sizeField;
        std::uint32_t result;
        std::uint32_t copied;
    };
    setPptable(5812);
    installBackend(SMU14_INDEX_14_0_3);
    m_context->pptable_source = 2;
    ASSERT_EQ(softwareStart(), 0u);
    ASSERT_EQ(smu_svc_init_fb_allocations(m_context.get()), 0u);
    auto* firmwareCopy = reinterpret_cast<std::uint8_t*>(tables()->smc_full_gavrel_table.cpu_address);
    ASSERT_NE(firmwareCopy, nullptr);
    for (const Case& c : {Case{4656, 0, 4656}, Case{5812, 0, 5812}, Case{5000, 5, 0}}) {
        SCOPED_TRACE(c.sizeField);
        std::memset(tables()->pptable, 0xEE, tables()->pptable_size);
        std::memset(firmwareCopy, 0x42, 5812);
        std::memcpy(firmwareCopy, &c.sizeField, 2);
        m_reports.assertions.clear();
        std::uint8_t input[16] = {};
        smu14_soft_table_result output{};
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_soft_table_control(m_context.get(), 1, input, &output, 4), c.result);
        EXPECT_EQ(idsSince(from), (Ids{14, 15, 18}));
        EXPECT_EQ(sentSince(from)[2].second, 1u);
        const std::uint8_t* copy = tables()->pptable;
        EXPECT_EQ(copy[4000], c.copied >= 4656 ? 0x42 : 0xEE);
        EXPECT_EQ(copy[5000], c.copied == 5812 ? 0x42 : 0xEE);
        if (c.result == 0) {
            EXPECT_EQ(output.table, tables()->pptable);
            EXPECT_EQ(output.table_size, 5812u);
        } else {
            EXPECT_TRUE(asserted("SMU 14.0.3 fb_memory size does not match PMFW pptable size!\n"));
        }
    }
}

TEST_F(Smu14BackendTest, SoftPptablesAreSetByIdFromTheBuiltInImages)
{
    struct Case {
        std::uint32_t index, id, source;
        bool scpm;
        std::uint32_t result;
        std::uint32_t imageKey, imageBytes, offset, size; // what the copy holds afterwards
        const char* text;
    };
    const char* noId3 = "smu_14_0_3_set_soft_table does not have an valid pptable_id to override!\n";
    const char* short2 = "soft gavrel table size is less than sizeof(struct smu_14_0__gavrel_table)!\n";
    const Case cases[] = {
        {26, 4349, 1, false, 0, 4349, 6368, 288, 5812, nullptr},
        {26, 43491, 1, true, 0, 4349, 6368, 0, 6368, nullptr},
        {26, 9999, 2, false, 0, 99991, 5812, 0, 5812, nullptr},
        {26, 1234, 1, false, 4, 0, 0, 0, 0, noId3},
        {26, 1234, 2, false, 4, 0, 0, 0, 0, nullptr},
        {26, 0, 1, false, 4, 0, 0, 0, 0, nullptr},
        {25, 4359, 1, false, 0, 43591, 6368, 288, 5812, nullptr},
        {25, 9944, 1, true, 0, 99441, 5692, 0, 5692, nullptr},
        // The 14.0.2 short image is never read past its end.
        {25, 9944, 1, false, 4, 0, 0, 0, 0, short2},
    };
    setPptable(5812);
    installBackend(SMU14_INDEX_14_0_3);
    ASSERT_EQ(softwareStart(), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.id << " " << c.scpm);
        m_context->ip_index = c.index;
        m_context->pptable_source = c.source;
        m_context->flags2 = c.scpm ? SMU_FLAG2_SCPM_ALLOWED : 0;
        tables()->pptable_id = c.id;
        m_reports.assertions.clear();
        const smu14_soft_table_request request{0, 0, 8192, 0};
        EXPECT_EQ(smu_14_0_3_soft_table_control(m_context.get(), 0, &request, nullptr, 2), c.result);
        if (c.result == 0) {
            ASSERT_EQ(tables()->pptable_size, c.size);
            EXPECT_EQ(std::memcmp(tables()->pptable, image(c.imageKey, c.imageBytes) + c.offset, c.size), 0);
        }
        if (c.text) {
            EXPECT_TRUE(asserted(c.text)) << m_reports.assertions;
        } else {
            EXPECT_EQ(m_reports.assertions, "");
        }
    }
    // A set with the flag raised, and an unknown command.
    const smu14_soft_table_request flagged{0, 0, 8192, 1};
    EXPECT_EQ(smu_14_0_3_soft_table_control(m_context.get(), 0, &flagged, nullptr, 1), 4u);
    EXPECT_EQ(smu_14_0_3_soft_table_control(m_context.get(), 2, &flagged, nullptr, 1), 1u);
    EXPECT_TRUE(asserted("[smu_set_pp_table] invalid command! \n"));
}

TEST_F(Smu14BackendTest, SoftPptablesAreHandedOutByIdWithTheBoardRule)
{
    struct Case {
        std::uint32_t index, source, id;
        std::uint64_t revision, controlCode;
        bool scpm;
        std::uint32_t result, chosen;
        std::uint32_t imageKey, imageBytes, offset, size;
    };
    const Case cases[] = {
        {26, 1, 43492, 0xC1, 0, false, 0, 43492, 43492, 6368, 288, 5812},
        {26, 1, 43492, 0xC1, 0, true, 0, 43492, 43492, 6368, 0, 6368},
        {26, 1, 99991, 0xC1, 0, false, 0, 99991, 99991, 5812, 0, 5812},
        {26, 1, 43493, 0xC1, 0, false, 0, 43493, 43491, 6368, 288, 5812},
        {26, 1, 44333, 0xC1, 0, false, 0, 44333, 44331, 6368, 288, 5812},
        // The board rule: revision 0xC0 with control code 0 is 43491 whatever was asked.
        {26, 1, 99991, 0xC0, 0, false, 0, 43491, 43491, 6368, 288, 5812},
        {26, 7, 99991, 0xC0, 0, false, 0, 43491, 43491, 6368, 288, 5812},
        {26, 1, 99991, 0xC0, 0x60, false, 0, 99991, 99991, 5812, 0, 5812},
        {26, 2, 43492, 0xC1, 0, false, 1, 43492, 0, 0, 0, 0},
        {26, 1, 12345, 0xC1, 0, false, 1, 12345, 0, 0, 0, 0},
        // 14.0.2 looks the id (source 1) or the source (above 4) up in its table.
        {25, 1, 4359, 0xC0, 0, false, 0, 43591, 43591, 6368, 288, 5812},
        {25, 9944, 1, 0xC1, 0, true, 0, 99441, 99441, 5692, 0, 5692},
        {25, 9944, 1, 0xC1, 0, false, 1, 99441, 0, 0, 0, 0},
        {25, 3, 43591, 0xC1, 0, false, 1, 43591, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.source << " " << c.id << " " << c.scpm);
        installBackend(c.index);
        m_context->pptable_source = c.source;
        m_context->flags2 = c.scpm ? SMU_FLAG2_SCPM_ALLOWED : 0;
        m_context->device_info.pci_revision_id = c.revision;
        m_context->device_info.board_control_code = c.controlCode;
        smu14_soft_table_request request{16, c.id, 0, 0};
        smu14_soft_table_result output{nullptr, 0};
        EXPECT_EQ(smu_14_0_3_soft_table_control(m_context.get(), 1, &request, &output, 1), c.result);
        EXPECT_EQ(request.pptable_id, c.chosen);
        if (c.result == 0) {
            EXPECT_EQ(output.table, image(c.imageKey, c.imageBytes) + c.offset);
            EXPECT_EQ(output.table_size, c.size);
        }
    }
    // The library's adapter asks the same way.
    installBackend(SMU14_INDEX_14_0_3);
    m_context->pptable_source = 1;
    m_context->device_info.pci_revision_id = 0xC1;
    void* table = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(smu_if_get_pptable(m_context.get(), &table, &size, 99991));
    EXPECT_EQ(table, image(99991, 5812));
    EXPECT_EQ(size, 5812u);
}

TEST_F(Smu14BackendTest, TheActivityMonitorTableMustBeExactly108Bytes)
{
    setPptable(5812);
    installBackend(SMU14_INDEX_14_0_3);
    ASSERT_EQ(softwareStart(), 0u);
    for (std::size_t bytes : {96u, 136u, 0u, 108u}) {
        SCOPED_TRACE(bytes);
        g_smu14Keys.clear();
        if (bytes)
            g_smu14Keys["SMU_ActivityMonitorTable"] = std::vector<std::uint8_t>(bytes, 0x6B);
        EXPECT_EQ(smu_14_0_3_initialize_activity_monitor_coeff_table(m_context.get()), 0u);
        const bool loaded = bytes == 108;
        EXPECT_EQ((m_context->flags & SMU_FLAG_ACTIVITY_MONITOR) != 0, loaded);
        EXPECT_EQ(tables()->activity_monitor_table != nullptr, loaded);
        EXPECT_EQ(tables()->smc_activity_monitor_table.size, loaded ? 108u : 0u);
    }
    EXPECT_EQ(static_cast<const std::uint8_t*>(tables()->activity_monitor_table)[107], 0x6B);
}

TEST_F(Smu14BackendTest, FeaturesAreSwitchedAsTheOwnerAllows)
{
    struct Case {
        std::uint8_t flags, flags2;
        std::uint8_t enable;
        Ids ids;
        std::uint64_t features;
        bool scpmWarning;
    };
    const Case cases[] = {
        {0, 0, 1, {4, 5, 6, 12, 13}, 0x500001234ull, false},
        {SMU_FLAG_HOST_OWNS_FEATURES, 0, 1, {12, 13}, 0x500001234ull, false},
        {0, 0, 0, {7}, 0, false},
        {0, SMU_FLAG2_SCPM_ALLOWED, 0, {}, 0, true},
        {SMU_FLAG_HOST_OWNS_FEATURES, SMU_FLAG2_SCPM_ALLOWED, 0, {}, 0, false},
    };
    installBackend(SMU14_INDEX_14_0_3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.flags) << " " << int(c.flags2) << " " << int(c.enable));
        m_context->flags = c.flags;
        m_context->flags2 = c.flags2;
        m_context->enabled_features = 0x77;
        m_reports.assertions.clear();
        const std::size_t from = sentCount();
        std::uint8_t request[24] = {c.enable};
        EXPECT_EQ(smu_14_0_3_system_features_control(m_context.get(), request), 0u);
        EXPECT_EQ(idsSince(from), c.ids);
        EXPECT_EQ(m_context->enabled_features, c.features);
        EXPECT_EQ(asserted("SMU 14.0.3 is trying to disable all smu features\n"), c.enable == 0);
        EXPECT_EQ(asserted("SMU 14.0.3 is trying to disable all smu features when SCPM is enabled\n"), c.scpmWarning);
    }
    // The disallowed features go out complemented, low half first.
    m_context->flags = 0;
    m_context->flags2 = 0;
    m_context->disallowed_features = 0x0000000F000000F0ull;
    const std::size_t from = sentCount();
    EXPECT_EQ(smu_14_0_3_set_allowed_features(m_context.get()), 0u);
    EXPECT_EQ(sentSince(from), (Sent{{4, 0xFFFFFF0F}, {5, 0xFFFFFFF0}}));
}

// Through the library's entry points: creation picks the back end by IP version, hands out the firmware
// image and (under SCPM) the signed pptable; the start neither waits for the firmware nor checks its
// interface version.
TEST_F(Smu14BackendTest, CreationAndStartThroughTheLibrary)
{
    struct Case {
        std::uint32_t revision;
        bool scpm;
        std::uint32_t source;
        Ids ids;
        std::uint32_t imageVersion, imageSize;
        std::uint32_t signedSize; // 0: none handed out
    };
    const Case cases[] = {
        {3, false, 1, {14, 15, 19, 4, 5, 6, 12, 13}, 0x00684600, 326656, 0},
        {3, true, 1, {6, 12, 13}, 0x00684600, 326656, 6368},
        {3, true, 3, {20, 6, 12, 13}, 0x00684600, 326656, 0},
        {2, true, 1, {6, 12, 13}, 0x00664000, 327168, 5692},
    };
    setPptable(5812);
    setFirmwarePptableId(1234);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revision << " " << c.scpm << " " << c.source);
        g_smu14Keys["SMU_PPtableSource"] = {static_cast<std::uint8_t>(c.source), 0, 0, 0};
        smu_init_input in;
        std::memset(&in, 0, sizeof in);
        in.size = SMU_INIT_INPUT_SIZE;
        in.ip_block = m_context->adapter_info;
        in.ip_block.words[0] = 4;
        in.ip_block.words[1] = 1;
        in.ip_block.words[2] = 14;
        in.ip_block.words[3] = 0;
        in.ip_block.words[4] = c.revision;
        in.flags_b = c.scpm ? SMU_INIT_B_SCPM_ALLOWED : 0;
        in.cgs = m_context->cgs;
        in.cos = m_context->cos;
        smu_init_output out;
        std::memset(&out, 0, sizeof out);
        out.size = SMU_INIT_OUTPUT_SIZE;
        ASSERT_EQ(smu_sw_init(&in, &out), 0u);
        smu_service_context* ctx = out.context;
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->ip_index, c.revision == 3 ? 26u : 25u);
        EXPECT_EQ(out.ucode.present, 1u);
        EXPECT_EQ(out.ucode.version, c.imageVersion);
        EXPECT_EQ(out.ucode.size, c.imageSize);
        // Under SCPM the creation itself hands the signed pptable to the caller.
        EXPECT_EQ(out.signed_pptable.size, c.scpm ? c.signedSize : 0u);
        EXPECT_EQ(out.signed_pptable.present, c.scpm && c.signedSize ? 1u : 0u);
        // The signed pptable the creation prepared, as the library hands it to the caller.
        smu_signed_pptable_info signedTable{};
        EXPECT_EQ(smu_svc_get_runtime_signed_pptable(ctx, &signedTable), c.signedSize ? 0u : 4u);
        if (c.signedSize) {
            EXPECT_EQ(signedTable.size, c.signedSize);
            const std::uint8_t* expected = c.revision == 3 ? image(4349, 6368) : image(99441, 5692);
            EXPECT_EQ(std::memcmp(signedTable.copy, expected, c.signedSize), 0);
        }
        ctx->log_level = 5;
        ctx->log_source = 0xFF7FFFFF;
        smu_entry_table table;
        std::memset(&table, 0, sizeof table);
        std::uint32_t opaque = 0;
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_hw_init(ctx, &opaque, &table), 0u);
        EXPECT_EQ(idsSince(from), c.ids);
        EXPECT_EQ(ctx->enabled_features, 0x500001234ull);
        EXPECT_NE(table.entries[16], nullptr);
        EXPECT_EQ(smu_sw_exit(ctx), 0u);
    }
}

// The firmware check exists but is not part of the start: the interface version is 50 for both versions.
TEST_F(Smu14BackendTest, TheFirmwareCheckExpectsInterfaceVersion50)
{
    struct Case {
        std::uint32_t index, version, ignore;
        std::uint32_t result;
        bool asked;
    };
    for (const Case& c : {Case{26, 50, 0, 0, true}, Case{25, 50, 0, 0, true}, Case{26, 51, 0, 2, true},
                          Case{25, 64, 0, 2, true}, Case{26, 51, 1, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.version);
        m_context->ip_index = c.index;
        m_context->ignore_smu_if_version = c.ignore;
        m_smu->reply(3, 1, {c.version});
        m_reports.assertions.clear();
        m_reports.events.clear();
        const std::size_t from = sentCount();
        EXPECT_EQ(smu_14_0_3_check_fw_status(m_context.get()), c.result);
        EXPECT_EQ(idsSince(from), c.asked ? Ids{3} : Ids{});
        EXPECT_EQ(asserted("smu_14_0_3_check_fw_version has failed \n"), c.result != 0);
        EXPECT_EQ(m_reports.events.size(), c.result != 0 ? 1u : 0u);
        if (!m_reports.events.empty()) {
            EXPECT_EQ(m_reports.events[0].first, 0xC0140201u);
        }
    }
}

} // namespace
} // namespace hvx::test
