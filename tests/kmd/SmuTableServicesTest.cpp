// The SMU library's shared table services on a simulated GPU: the pptable from the video BIOS, the
// settings blob (with its Warning line) or the firmware, the firmware information, the frame-buffer
// allocations of the tables and the refusal of a pptable shorter than a back end's layout.
#include "SmuSimFixture.h"
#include "kmd/Sha256.h"
#include "kmd/src/smu.h"
#include "kmd/src/smu_common_svc.h"
#include "kmd/src/smu_cos.h"

namespace hvx::test {
namespace {

struct ConfigRequest {
    const char* key;
    std::uint32_t binary;
    std::uint32_t size;
    void* buffer;
};

std::vector<std::uint8_t> g_softTable;

// The host's settings: only the soft pptable blob, when the test gives one.
std::uint32_t readSetting(void*, const ConfigRequest* request, std::uint32_t* out)
{
    *out = 0;
    if (request->binary && std::string(request->key) == "PP_PhmSoftGavrelTable" && !g_softTable.empty()
        && g_softTable.size() <= request->size) {
        std::memcpy(request->buffer, g_softTable.data(), g_softTable.size());
        *out = static_cast<std::uint32_t>(g_softTable.size());
    }
    return 0;
}

class SmuTableServicesTest : public SmuSimTest {
protected:
    void SetUp() override
    {
        SmuSimTest::SetUp();
        captureReports();
        m_cos.slots[SMU_COS_OP(19)] = reinterpret_cast<std::uint64_t>(&readSetting);
        g_softTable.clear();
        ASSERT_EQ(smu_svc_create_table_context(m_context.get()), 0u);
        m_tables = SMU_TABLE_CONTEXT(m_context.get());
    }
    void TearDown() override
    {
        if (m_context) {
            EXPECT_EQ(smu_svc_destroy_table_context(m_context.get()), 0u);
        }
        g_softTable.clear();
        SmuSimTest::TearDown();
    }
    void setTable8(std::uint16_t offset, std::uint16_t size)
    {
        std::memcpy(m_image.data() + kFakeMasterData + 4 + 15 * 2, &offset, 2);
        if (offset) {
            std::memcpy(m_image.data() + offset, &size, 2);
            for (std::uint32_t i = 2; i < size; ++i)
                m_image[offset + i] = static_cast<std::uint8_t>(i * 13);
        }
    }

    smu_table_context* m_tables = nullptr;
};

TEST_F(SmuTableServicesTest, ThePptableComesFromTheVideoBiosTheSettingOrNowhere)
{
    // The video BIOS table sizes the copy, and the copy is its bytes.
    setTable8(0x2000, 1500);
    ASSERT_EQ(smu_svc_initialize_pptable(m_context.get()), 0u);
    EXPECT_EQ(m_tables->pptable_size, 1500u);
    EXPECT_EQ(m_tables->soft_pptable, 0);
    ASSERT_EQ(smu_svc_read_pptable_from_vbios(m_context.get()), 0u);
    EXPECT_EQ(std::memcmp(m_tables->pptable, m_image.data() + 0x2000, 1500), 0);
    EXPECT_EQ(m_out.str().find("WARN:"), std::string::npos);

    // The settings blob replaces it, with a Warning line naming its size and digest; the video BIOS is
    // not read over it.
    g_softTable.assign(300, 0x5C);
    g_softTable[7] = 1;
    ASSERT_EQ(smu_svc_initialize_pptable(m_context.get()), 0u);
    EXPECT_EQ(m_tables->pptable_size, 300u);
    EXPECT_EQ(m_tables->soft_pptable, 1);
    ASSERT_EQ(smu_svc_read_pptable_from_vbios(m_context.get()), 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(m_tables->pptable, m_tables->pptable + 300), g_softTable);
    EXPECT_EQ(m_out.str(), "WARN:SMU pptable taken from the setting \"PP_PhmSoftGavrelTable\" instead of the video "
                           "BIOS: 300 bytes, SHA-256 "
                               + kmd::Sha256Hex(g_softTable.data(), g_softTable.size()) + "\n");

    // No table 8 and no blob: an 8 KiB copy, which neither the video BIOS nor a firmware without the
    // table operation fills.
    g_softTable.clear();
    ASSERT_EQ(smu_svc_destroy_pptable(m_context.get()), 0u);
    setTable8(0, 0);
    ASSERT_EQ(smu_svc_initialize_pptable(m_context.get()), 0u);
    EXPECT_EQ(m_tables->pptable_size, 8192u);
    EXPECT_EQ(smu_svc_read_pptable_from_vbios(m_context.get()), 2u);
    EXPECT_TRUE(asserted(" smu_svc_read_pptable_from_vbios Failed To Read Table From PMFW \n"));

    // With SCPM the pptable is the firmware's business.
    m_context->flags2 |= SMU_FLAG2_SCPM_ALLOWED;
    EXPECT_EQ(smu_svc_read_pptable_from_vbios(m_context.get()), 4u);
    EXPECT_TRUE(asserted("not applicable since scpm mode is allowed!  Must query pptable from PMFW instead"));
}

TEST_F(SmuTableServicesTest, ShortPptablesAndBadCopiesAreRefused)
{
    setTable8(0x2000, 1000);
    ASSERT_EQ(smu_svc_initialize_pptable(m_context.get()), 0u);
    EXPECT_EQ(smu_svc_check_pptable_size(m_context.get(), 1000, "smu_test_layout"), 0u);
    EXPECT_EQ(smu_svc_check_pptable_size(m_context.get(), 1614, "smu_test_layout"), 2u);
    EXPECT_TRUE(asserted(" smu_test_layout pptable of 1000 bytes is shorter than its layout of 1614 bytes \n"));

    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(smu_svc_set_pptable(m_context.get(), nullptr, 4), 1u);
    EXPECT_EQ(smu_svc_set_pptable(m_context.get(), bytes, 0), 1u);
    ASSERT_EQ(smu_svc_set_pptable(m_context.get(), bytes, 4), 0u);
    EXPECT_EQ(m_tables->pptable_size, 4u);
    EXPECT_EQ(m_tables->pptable[3], 4);
}

TEST_F(SmuTableServicesTest, FirmwareInformationByRevision)
{
    struct Case {
        std::uint8_t content;
        std::uint32_t pptableId;
    };
    for (const Case& c : {Case{4, 0x5A}, Case{3, 0x5A}, Case{2, 0}}) {
        m_image[kFakeFirmwareInfo + 3] = c.content;
        const std::uint32_t word = 0x01020304;
        std::memcpy(m_image.data() + kFakeFirmwareInfo + 4, &word, 4);
        ASSERT_EQ(smu_svc_read_firmware_info(m_context.get()), 0u);
        EXPECT_EQ(m_tables->pptable_id, c.pptableId) << int(c.content);
        EXPECT_EQ(m_tables->firmware_info[0], word);
    }
}

TEST_F(SmuTableServicesTest, FrameBufferAllocationsOfTheTables)
{
    // Nothing wanted: nothing allocated.
    EXPECT_EQ(smu_svc_init_fb_allocations(m_context.get()), 0u);
    EXPECT_EQ(m_tables->smc_pptable.gpu_address, 0u);

    smu_set_table_descriptor(&m_tables->smc_pptable, 4096);
    smu_set_table_descriptor(&m_tables->smc_metrics_table, 8192);
    smu_set_table_descriptor(&m_tables->smc_pm_status_log_table, 0x19000);
    ASSERT_EQ(smu_svc_init_fb_allocations(m_context.get()), 0u);
    EXPECT_NE(m_tables->smc_pptable.gpu_address, 0u);
    EXPECT_NE(m_tables->smc_metrics_table.gpu_address, m_tables->smc_pptable.gpu_address);
    EXPECT_NE(m_tables->smc_pm_status_log_table.cpu_address, 0u);
    EXPECT_EQ(m_tables->smc_watermark_table.gpu_address, 0u);
    // This host releases no frame-buffer (domain code 0) memory: each refusal is named, and the
    // descriptors are cleared all the same.
    EXPECT_EQ(smu_svc_release_fb_allocations(m_context.get()), 2u);
    EXPECT_TRUE(asserted(" smu_svc_release_fb_allocations can't release pptable FB memory \n"));
    EXPECT_TRUE(asserted(" smu_svc_release_fb_allocations can't release smc tools FB memory \n"));
    EXPECT_EQ(m_tables->smc_pptable.size, 0u);
    EXPECT_EQ(m_tables->smc_metrics_table.cpu_address, 0u);

    // A host without allocation refuses with the table's name.
    smu_set_table_descriptor(&m_tables->smc_metrics_table, 8192);
    cgs_interface cgs = *m_context->cgs;
    cgs.slots[SMU_CGS_OP(0)] = 0;
    m_context->cgs = &cgs;
    EXPECT_EQ(smu_svc_init_fb_allocations(m_context.get()), 2u);
    EXPECT_TRUE(asserted(" smu_svc_init_fb_allocations has failed - smc_metrics_table \n"));
}

} // namespace
} // namespace hvx::test
