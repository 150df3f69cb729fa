// The SMU firmware images per version, the interface-version checks and the 11.0.9 and 11.0.13 table
// variants: on a host of the test's own for the table steps, on the simulated SMU for the checks that ask
// the firmware.
#include "SmuHostDouble.h"
#include "SmuSimFixture.h"
#include "kmd/src/smu_common_svc.h"
#include "kmd/src/smu_fw_consts.h"

#include <numeric>

namespace hvx::test {
namespace {

using ConstsFn = std::uint32_t (*)(smu_service_context*, void*);
using IfaceFn = std::uint32_t (*)(smu_service_context*, std::uint32_t);

class SmuVariantHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&m_context, 0, sizeof m_context);
        m_context.cgs = &m_cgs;
        m_context.cos = &m_cos;
        m_context.smc_tables = &m_tables;
        std::memset(&m_tables, 0, sizeof m_tables);
    }
    // A pptable copy of the given size, every byte 0xAA.
    void pptable(std::size_t size)
    {
        m_pptable.assign(size, 0xAA);
        m_tables.pptable = m_pptable.data();
        m_tables.pptable_size = static_cast<std::uint32_t>(size);
    }
    static std::vector<std::uint8_t> counting(std::size_t size)
    {
        std::vector<std::uint8_t> bytes(size);
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
        return bytes;
    }

    SmuHostDouble m_host;
    cgs_interface m_cgs = m_host.cgs();
    cos_interface m_cos = m_host.cos();
    smu_table_context m_tables;
    smu_service_context m_context;
    std::vector<std::uint8_t> m_pptable;
};

TEST_F(SmuVariantHostTest, FirmwareImagesPerVersion)
{
    struct Case {
        const char* name;
        ConstsFn routine;
        bool alt;
        std::uint32_t version, size;
    } cases[] = {
        {"11.0.9 alt", smu_11_0_9_get_ucode_consts, true, 0x04340B00, 262656},
        {"11.0.9", smu_11_0_9_get_ucode_consts, false, 0x00341700, 262656},
        {"11.0.11", smu_11_0_11_get_ucode_consts, false, 0x00413E00, 242176},
        {"11.0.12", smu_11_0_12_get_ucode_consts, true, 0x003B2C00, 242176},
        {"11.0.13", smu_11_0_13_get_ucode_consts, false, 0x00492200, 242176},
        {"13.0.0", smu_13_0_0_get_ucode_consts, false, 0x004E8000, 261632},
        {"13.0.7", smu_13_0_7_get_ucode_consts, false, 0x00525C00, 261632},
        {"13.0.10", smu_13_0_10_get_ucode_consts, false, 0x00505300, 261632},
        {"14.0.2", smu_14_0_2_get_ucode_consts, false, 0x00664000, 327168},
        {"14.0.3", smu_14_0_3_get_ucode_consts, false, 0x00684600, 326656},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_context.flags = c.alt ? SMU_FLAG_ALT_FIRMWARE : 0;
        EXPECT_EQ(c.routine(&m_context, nullptr), 2u);
        smu_ucode_consts out{0xFFFFFFFF, 0xFFFFFFFF, nullptr};
        EXPECT_EQ(c.routine(&m_context, &out), 0u);
        EXPECT_EQ(out.version, c.version);
        EXPECT_EQ(out.size, c.size);
    }
}

TEST_F(SmuVariantHostTest, InterfaceVersionsAcceptOnlyTheirOwnValue)
{
    struct Case {
        const char* name;
        IfaceFn check;
        std::uint32_t expected;
    } cases[] = {
        {"11.0.11", smu_11_0_11_iface_version_ok, 18}, {"11.0.12", smu_11_0_12_iface_version_ok, 19},
        {"11.0.13", smu_11_0_13_iface_version_ok, 16}, {"13.0.10", smu_13_0_10_iface_version_ok, 64},
        {"14.0.2", smu_14_0_2_iface_version_ok, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.check(&m_context, c.expected), 0u);
        EXPECT_EQ(c.check(&m_context, c.expected - 1), 2u);
        EXPECT_EQ(c.check(&m_context, c.expected + 1), 2u);
        EXPECT_EQ(c.check(&m_context, 0), 2u);
    }
}

TEST_F(SmuVariantHostTest, TableSizesOfTheVariants)
{
    EXPECT_EQ(smu_11_0_9_set_table_sizes(&m_context), 0u);
    const struct {
        const smu_table_descriptor* descriptor;
        std::uint64_t size;
    } sizes[] = {
        {&m_tables.smc_pptable, 1192},       {&m_tables.smc_watermark_table, 384},
        {&m_tables.smc_metrics_table, 108},  {&m_tables.smc_driver_smu_config_table, 48},
        {&m_tables.smc_pennard_table, 64},   {&m_tables.smc_i2c_table, 72},
    };
    for (const auto& s : sizes) {
        EXPECT_EQ(s.descriptor->size, s.size);
        EXPECT_EQ(s.descriptor->alignment, 4096u);
        EXPECT_EQ(s.descriptor->domain, 1u);
    }
    EXPECT_EQ(m_tables.smc_activity_monitor_table.size, 0u);
    EXPECT_EQ(smu_11_0_13_set_table_sizes(&m_context), 0u);
    EXPECT_EQ(m_tables.smc_pptable.size, 1888u);
    EXPECT_EQ(m_tables.smc_watermark_table.size, 384u) << "11.0.13 sets the pptable only";

    m_context.smc_tables = nullptr;
    EXPECT_EQ(smu_11_0_9_set_table_sizes(&m_context), 0u);
    EXPECT_EQ(smu_11_0_13_set_table_sizes(&m_context), 0u);
}

TEST_F(SmuVariantHostTest, BoardParametersOf11_0_9FromDataTable17)
{
    pptable(1674);
    EXPECT_EQ(smu_11_0_9_copy_vbios_data_table(&m_context), 0u) << "no data table 17";
    EXPECT_EQ(m_pptable, std::vector<std::uint8_t>(1674, 0xAA)) << "zeroed only after a successful read";

    m_host.dataTables[17] = counting(200);
    EXPECT_EQ(smu_11_0_9_copy_vbios_data_table(&m_context), 0u);
    EXPECT_EQ(m_pptable[1445], 0xAA);
    for (int i = 4; i <= 179; ++i)
        ASSERT_EQ(m_pptable[i + 1442], m_host.dataTables[17][i]) << i;
    for (int b = 1622; b <= 1641; ++b)
        ASSERT_EQ(m_pptable[b], 0) << b;
    EXPECT_EQ(m_pptable[1642], 0xAA);

    // A pptable shorter than the board record is refused, nothing written past its end.
    pptable(1600);
    EXPECT_EQ(smu_11_0_9_copy_vbios_data_table(&m_context), 2u);
    EXPECT_EQ(m_pptable, std::vector<std::uint8_t>(1600, 0xAA));
    EXPECT_TRUE(m_host.logged("smu_11_0_9_copy_vbios_data_table src/tarsa1x/11_0_9_tarsa12/smu_11_0_9_table_svc"))
        << m_host.log;

    m_tables.pptable = nullptr;
    EXPECT_EQ(smu_11_0_9_copy_vbios_data_table(&m_context), 0u);
    m_context.smc_tables = nullptr;
    EXPECT_EQ(smu_11_0_9_copy_vbios_data_table(&m_context), 0u);
}

TEST_F(SmuVariantHostTest, BoardParametersAndWordsOf11_0_13)
{
    pptable(2700);
    for (std::uint32_t i = 0; i < 6; ++i) {
        const std::uint32_t word = 0x11110000u * (i + 1) + i;
        std::memcpy(&m_pptable[2342 + 4 * i], &word, 4);
    }
    std::uint32_t words[6] = {};
    EXPECT_EQ(smu_11_0_13_read_pptable_words(&m_context, words), 0u);
    EXPECT_EQ(words[0], 0x11110000u);
    EXPECT_EQ(words[5], 0x66660005u);

    EXPECT_EQ(smu_11_0_13_copy_vbios_data_table(&m_context), 0u) << "no data table 17";
    EXPECT_EQ(m_pptable[2366], 0xAA);
    m_host.dataTables[17] = counting(296);
    EXPECT_EQ(smu_11_0_13_copy_vbios_data_table(&m_context), 0u);
    EXPECT_EQ(smu_11_0_13_read_pptable_words(&m_context, words), 0u);
    EXPECT_EQ(words[5], 0x66660005u) << "the words in front of the board record stay";
    for (int i = 4; i <= 251; ++i) {
        if (i == 188 || i == 189)
            continue;
        ASSERT_EQ(m_pptable[i + 2362], m_host.dataTables[17][i]) << i;
    }
    std::uint16_t swapped = 0;
    std::memcpy(&swapped, &m_pptable[2550], 2);
    EXPECT_EQ(swapped, (m_host.dataTables[17][188] << 8) | m_host.dataTables[17][189]);
    EXPECT_EQ(m_pptable[2614], 0xAA);

    // Short pptables are refused for both.
    pptable(2400);
    EXPECT_EQ(smu_11_0_13_read_pptable_words(&m_context, words), 0u);
    EXPECT_EQ(smu_11_0_13_copy_vbios_data_table(&m_context), 2u);
    EXPECT_EQ(m_pptable, std::vector<std::uint8_t>(2400, 0xAA));
    pptable(2360);
    EXPECT_EQ(smu_11_0_13_read_pptable_words(&m_context, words), 2u);
    m_context.smc_tables = nullptr;
    EXPECT_EQ(smu_11_0_13_read_pptable_words(&m_context, words), 2u);
    EXPECT_EQ(smu_11_0_13_copy_vbios_data_table(&m_context), 0u);
}

TEST_F(SmuVariantHostTest, ActivityMonitorOf11_0_9NeedsExactly136Bytes)
{
    EXPECT_EQ(smu_11_0_9_initialize_activity_monitor_coeff_table(&m_context), 0u) << "key absent";
    m_host.keys["SMU_ActivityMonitorTable"] = counting(135);
    EXPECT_EQ(smu_11_0_9_initialize_activity_monitor_coeff_table(&m_context), 0u);
    EXPECT_EQ(m_tables.activity_monitor_table, nullptr);
    EXPECT_EQ(m_tables.smc_activity_monitor_table.size, 0u);
    EXPECT_EQ(m_context.flags & SMU_FLAG_ACTIVITY_MONITOR, 0u);

    m_host.keys["SMU_ActivityMonitorTable"] = counting(136);
    EXPECT_EQ(smu_11_0_9_initialize_activity_monitor_coeff_table(&m_context), 0u);
    ASSERT_NE(m_tables.activity_monitor_table, nullptr);
    EXPECT_EQ(std::memcmp(m_tables.activity_monitor_table, m_host.keys["SMU_ActivityMonitorTable"].data(), 136), 0);
    EXPECT_EQ(m_tables.smc_activity_monitor_table.size, 136u);
    EXPECT_EQ(m_tables.smc_activity_monitor_table.alignment, 4096u);
    EXPECT_NE(m_context.flags & SMU_FLAG_ACTIVITY_MONITOR, 0u);
    EXPECT_EQ(smu_free(&m_context, m_tables.activity_monitor_table), 0u);
    EXPECT_EQ(m_host.allocations, 0);

    m_context.smc_tables = nullptr;
    EXPECT_EQ(smu_11_0_9_initialize_activity_monitor_coeff_table(&m_context), 2u);
}

class SmuVariantSimTest : public SmuSimTest {
protected:
    void SetUp() override
    {
        SmuSimTest::SetUp();
        if (!HasFatalFailure())
            captureReports();
    }
    std::size_t failures() const
    {
        std::size_t n = 0;
        for (const auto& event : m_reports.events)
            n += event.first == 0xC0140201u;
        return n;
    }
};

TEST_F(SmuVariantSimTest, InterfaceChecksAskTheFirmware)
{
    struct Case {
        std::uint8_t flags;
        std::uint32_t answer; // 0: the firmware does not know message 3
        std::uint32_t result;
        bool event;
    } cases[] = {
        {SMU_FLAG_ALT_FIRMWARE, 53, 0, false},
        {SMU_FLAG_ALT_FIRMWARE, 54, 2, true},
        {0, 54, 0, false},
        {0, 53, 2, true},
        {0, 0, 2, true},
        {SMU_FLAG_DUMMY_BACKEND, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.flags) << " " << c.answer);
        m_context->flags = c.flags;
        if (c.answer)
            m_mailbox->reply(0x3, 1, {c.answer});
        else
            m_mailbox->reply(0x3, 0xFE);
        const std::size_t sent = m_mailbox->log().size();
        const std::size_t reported = failures();
        EXPECT_EQ(smu_11_0_9_check_fw_version(m_context.get()), c.result);
        EXPECT_EQ(failures() - reported, c.event ? 1u : 0u);
        EXPECT_EQ(m_mailbox->log().size() - sent, c.flags & SMU_FLAG_DUMMY_BACKEND ? 0u : 1u);
    }
    m_mailbox->reply(0x3, 1, {54});
    EXPECT_EQ(smu_11_0_alt_iface_check(m_context.get()), 0u);
    EXPECT_EQ(smu_11_0_5_alt_iface_check(m_context.get()), 2u);
    m_mailbox->reply(0x3, 1, {53});
    EXPECT_EQ(smu_11_0_5_alt_iface_check(m_context.get()), 0u);
    EXPECT_EQ(smu_11_0_9_alt_iface_check(m_context.get()), 0u);
    EXPECT_EQ(smu_11_0_alt_iface_check(m_context.get()), 2u);
}

TEST_F(SmuVariantSimTest, The11_0BackEndServes11_0_9WithItsImageAndCheck)
{
    ASSERT_EQ(smu_init_function_pointer_list(m_context.get(), 11, 0, 9), 0u);
    m_context->wait_timeout = 2000;
    m_context->flags = 0;
    ASSERT_NE(m_context->ops[30], nullptr);
    smu_ucode_consts consts{};
    EXPECT_EQ(m_context->ops[30](m_context.get(), &consts), 0u);
    EXPECT_EQ(consts.version, 0x00341700u);
    EXPECT_EQ(consts.size, 262656u);
    EXPECT_NE(consts.image, nullptr) << "the carried synthetic image";

    ASSERT_NE(m_context->ops[1], nullptr);
    m_mailbox->reply(0x3, 1, {54});
    // 54 passes the check; the table steps that follow need the software start's table context, so
    // this bare hardware start stops at the firmware information (1) without another message.
    const std::size_t sent = m_mailbox->log().size();
    EXPECT_EQ(m_context->ops[1](m_context.get(), nullptr), 1u);
    EXPECT_EQ(m_mailbox->log().size(), sent + 1);
    EXPECT_FALSE(asserted("smu_11_0_check_fw_version has failed \n"));
    EXPECT_TRUE(asserted("smu_11_0_internal_hw_init has failed smu_11_0_smc_table_hw_init\n"));
    m_mailbox->reply(0x3, 1, {55});
    EXPECT_EQ(m_context->ops[1](m_context.get(), nullptr), 2u);
    EXPECT_TRUE(asserted("smu_11_0_check_fw_version has failed \n")) << m_reports.assertions;

    // The 11.0.7 back end hands out the images of 11.0.11 to 11.0.13.
    const struct {
        std::uint32_t revision, version;
    } images[] = {{11, 0x00413E00}, {12, 0x003B2C00}, {13, 0x00492200}};
    for (const auto& image : images) {
        ASSERT_EQ(smu_init_function_pointer_list(m_context.get(), 11, 0, image.revision), 0u);
        ASSERT_NE(m_context->ops[30], nullptr) << image.revision;
        EXPECT_EQ(m_context->ops[30](m_context.get(), &consts), 0u);
        EXPECT_EQ(consts.version, image.version);
        EXPECT_EQ(consts.size, 242176u);
    }
}

} // namespace
} // namespace hvx::test
