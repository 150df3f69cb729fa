// The SMU 11.0 hardware-start steps on the pptable copy, on a simulated GPU: boot clocks, board
// parameters from data table 17, the format checks, the revision adjustments, and the refusal of a copy
// shorter than the back end's layout (nothing written past it).
#include "SmuSimFixture.h"
#include "kmd/src/smu.h"
#include "kmd/src/smu_common_svc.h"
#include "kmd/src/tarsa1x/11_0_tarsa10_common/smu_11_0_internal.h"

namespace hvx::test {
namespace {

std::uint32_t clockTable(BranoxParamBlock* block, std::uint32_t)
{
    auto* bytes = static_cast<std::uint8_t*>(block->parameterSpace);
    const std::uint32_t hz = bytes[1] == 1 ? 700000000u : 400000000u;
    std::memcpy(bytes, &hz, 4);
    return 0;
}

class Smu11PptableStepsTest : public SmuSimTest {
protected:
    void SetUp() override
    {
        SmuSimTest::SetUp();
        captureReports();
        m_context->ip_index = 3; // 11.0.0
        ASSERT_EQ(smu_svc_create_table_context(m_context.get()), 0u);
        m_tables = SMU_TABLE_CONTEXT(m_context.get());
    }
    void TearDown() override
    {
        if (m_context) {
            EXPECT_EQ(smu_svc_destroy_table_context(m_context.get()), 0u);
        }
        SmuSimTest::TearDown();
    }
    // A pptable copy of `size` bytes: format 12, the words the adjustments look at.
    void pptable(std::uint32_t size)
    {
        std::vector<std::uint8_t> bytes(size, 0);
        bytes[0] = static_cast<std::uint8_t>(size);
        bytes[1] = static_cast<std::uint8_t>(size >> 8);
        bytes[2] = 12;
        ASSERT_EQ(smu_svc_create_table_context(m_context.get()), 0u);
        if (!m_tables->pptable) {
            ASSERT_EQ(smu_alloc(m_context.get(), 8, 2, reinterpret_cast<void**>(&m_tables->pptable)), 0u);
        }
        m_tables->pptable_size = 8;
        ASSERT_EQ(smu_svc_set_pptable(m_context.get(), bytes.data(), size), 0u);
    }
    std::uint32_t u32(std::uint32_t at) const
    {
        std::uint32_t v;
        std::memcpy(&v, m_tables->pptable + at, 4);
        return v;
    }
    std::uint16_t u16(std::uint32_t at) const
    {
        std::uint16_t v;
        std::memcpy(&v, m_tables->pptable + at, 2);
        return v;
    }
    void put32(std::uint32_t at, std::uint32_t v) { std::memcpy(m_tables->pptable + at, &v, 4); }
    void put16(std::uint32_t at, std::uint16_t v) { std::memcpy(m_tables->pptable + at, &v, 2); }

    smu_table_context* m_tables = nullptr;
};

TEST_F(Smu11PptableStepsTest, ShortCopiesAreRefusedBeforeAnyWrite)
{
    pptable(1000);
    const std::vector<std::uint8_t> before(m_tables->pptable, m_tables->pptable + 1000);
    EXPECT_EQ(smu_11_0_import_board_params(m_context.get()), 2u);
    EXPECT_EQ(smu_11_0_adjust_pptable(m_context.get()), 2u);
    EXPECT_TRUE(asserted(" smu_11_0_import_board_params pptable of 1000 bytes is shorter than its layout of 1642 "
                         "bytes \n"));
    EXPECT_TRUE(asserted(" smu_11_0_adjust_pptable pptable of 1000 bytes is shorter than its layout of 1674 bytes \n"));
    EXPECT_EQ(std::vector<std::uint8_t>(m_tables->pptable, m_tables->pptable + 1000), before);
    EXPECT_EQ(smu_11_0_check_pptable(m_context.get()), 0u);
}

TEST_F(Smu11PptableStepsTest, BoardParametersComeFromDataTable17)
{
    pptable(1700);
    std::memset(m_tables->pptable + 1446, 0xEE, 240);
    for (std::uint32_t i = 4; i < 200; ++i)
        m_image[kFakeTable17 + i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(smu_11_0_import_board_params(m_context.get()), 0u);
    for (std::uint32_t i = 0; i < 160; ++i)
        EXPECT_EQ(m_tables->pptable[1446 + i], i + 4) << i;
    for (std::uint32_t i = 160; i < 196; ++i)
        EXPECT_EQ(m_tables->pptable[1446 + i], 0) << i;
    EXPECT_EQ(m_tables->pptable[1446 + 196], 0xEE) << "nothing past the board block";
}

TEST_F(Smu11PptableStepsTest, AdjustmentsByRevisionAndFlags)
{
    struct Case {
        const char* name;
        std::uint8_t revision;
        std::uint8_t flags;
        std::uint32_t runDcBtc;
        std::uint32_t featureMask;
        std::uint16_t at1270;
    };
    const Case cases[] = {
        // PP_OverrideVBIOSPPTableLow's default 0x20004 and bit 28 come off; BTC not run: 25 at 1270
        {"revision C1", 0xC1, 0, 0, 0xFFFFFFFFu & ~0x20004u & ~(1u << 28), 25},
        {"revision C1 with DC BTC", 0xC1, 0, 1, 0xFFFFFFFFu & ~0x20004u & ~(1u << 28), 7},
        {"other revision", 0x00, 0, 0, 0xFFFFFFFFu & ~(1u << 28), 7},
        {"bit 28 kept", 0x00, SMU_FLAG_KEEP_FEATURE_BIT28, 0, 0xFFFFFFFFu, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pptable(1700);
        m_context->device_info.pci_revision_id = c.revision;
        m_context->flags = c.flags;
        m_context->run_dc_btc = c.runDcBtc;
        put32(486, 0xFFFFFFFF);
        m_tables->pptable[1274] = 1;
        put16(1270, 7);
        put16(1142, 500);
        for (std::uint32_t at : {434u, 442u, 450u, 458u, 466u})
            put32(at, 600);
        put32(442, 100);
        ASSERT_EQ(smu_11_0_adjust_pptable(m_context.get()), 0u);
        EXPECT_EQ(u32(486), c.featureMask);
        EXPECT_EQ(u16(1270), c.at1270);
        for (std::uint32_t at : {434u, 442u, 450u, 458u, 466u})
            EXPECT_EQ(u32(at), 500u) << "one below the floor lifts all five to it";
    }
}

TEST_F(Smu11PptableStepsTest, TheElevenFiveVariantAndTheBackEndsOwnKeys)
{
    // 11.0.5: the forward-state word loses the disallowed states, bit 28 goes on every revision, and
    // neither the revision override nor the revision mask applies.
    pptable(1700);
    m_context->ip_index = 5;
    m_context->device_info.pci_revision_id = 0xC1;
    m_context->disallowed_vbios_fwd_state = 0x6;
    put32(486, 0xFFFFFFFF);
    put32(566, 0xFF);
    m_tables->pptable[1274] = 1;
    put16(1270, 7);
    ASSERT_EQ(smu_11_0_adjust_pptable(m_context.get()), 0u);
    EXPECT_EQ(u32(566), 0xF9u);
    EXPECT_EQ(u32(486), ~(1u << 28));
    EXPECT_EQ(u16(1270), 7u);

    // The second key reader's defaults, by variant (the keys are absent here).
    struct Case {
        std::uint32_t index;
        std::uint64_t device, revision;
        std::uint64_t disallowed;
        std::uint32_t toolsLog, runDcBtc, fwdState;
    } cases[] = {
        {3, 0x7310, 0xC1, 0, 102400, 1, 0},
        {5, 0x7340, 0x43, 0x1000, 0, 2000, 1},
        {5, 0x7340, 0xC1, 0, 0, 2000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        m_context->ip_index = c.index;
        m_context->device_info.pci_device_id = c.device;
        m_context->device_info.pci_revision_id = c.revision;
        m_context->disallowed_vbios_fwd_state = 0;
        m_context->disallowed_features = 0xFFFFFFFFFFFFFFFFull;
        smu_11_0_read_registry_settings(m_context.get());
        EXPECT_EQ(m_context->disallowed_features, c.disallowed);
        EXPECT_EQ(m_context->tools_log_space_size, c.toolsLog);
        EXPECT_EQ(m_context->run_dc_btc, c.runDcBtc);
        EXPECT_EQ(m_context->disallowed_vbios_fwd_state, c.fwdState);
    }
}

TEST_F(Smu11PptableStepsTest, FormatChecksAndBootClocks)
{
    pptable(1700);
    m_tables->pptable[2] = 11;
    EXPECT_EQ(smu_11_0_check_pptable(m_context.get()), 2u);
    EXPECT_TRUE(asserted("Unsupported PPTable format!"));
    m_tables->pptable[2] = 12;
    m_tables->pptable[0] = m_tables->pptable[1] = 0;
    EXPECT_EQ(smu_11_0_check_pptable(m_context.get()), 2u);
    EXPECT_TRUE(asserted("Invalid Gavrel Table!"));

    SetBranoxRunCommandTable(&clockTable);
    ASSERT_EQ(smu_11_0_read_boot_clocks(m_context.get()), 0u);
    EXPECT_EQ(m_tables->boot_clocks[0], 70000u);
    EXPECT_EQ(m_tables->boot_clocks[1], 40000u);
}

} // namespace
} // namespace hvx::test
