// The SMU 11.0.7 pptable steps on a host of the test's own: board parameters from data table 17 with
// the swapped word, the format checks, the board adjustments and the activity-monitor coefficients.
#include "SmuHostDouble.h"
#include "kmd/src/smu.h"
#include "kmd/src/smu_common_svc.h"
#include "kmd/src/tarsa2x/11_0_7_tarsa21_common/smu_11_0_7_internal.h"

#include <numeric>

namespace hvx::test {
namespace {

class Smu1107PptableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&m_context, 0, sizeof m_context);
        std::memset(&m_tables, 0, sizeof m_tables);
        m_context.cgs = &m_cgs;
        m_context.cos = &m_cos;
        m_context.smc_tables = &m_tables;
        m_context.ip_index = SMU1107_INDEX_11_0_7;
        smu_set_table_descriptor(&m_tables.smc_pptable, SMU1107_SMC_PPTABLE_BYTES);
        pptable(SMU1107_PPTABLE_BYTES, 0xAA);
    }
    void pptable(std::size_t size, std::uint8_t fill)
    {
        m_pptable.assign(size, fill);
        m_tables.pptable = m_pptable.data();
        m_tables.pptable_size = static_cast<std::uint32_t>(size);
    }
    void put16(std::size_t at, std::uint16_t v) { std::memcpy(&m_pptable[at], &v, 2); }
    void put32(std::size_t at, std::uint32_t v) { std::memcpy(&m_pptable[at], &v, 4); }
    std::uint16_t get16(std::size_t at) const
    {
        std::uint16_t v;
        std::memcpy(&v, &m_pptable[at], 2);
        return v;
    }
    std::uint32_t get32(std::size_t at) const
    {
        std::uint32_t v;
        std::memcpy(&v, &m_pptable[at], 4);
        return v;
    }

    SmuHostDouble m_host;
    cgs_interface m_cgs = m_host.cgs();
    cos_interface m_cos = m_host.cos();
    smu_table_context m_tables;
    smu_service_context m_context;
    std::vector<std::uint8_t> m_pptable;
};

TEST_F(Smu1107PptableTest, BoardParametersComeFromDataTable17WithOneWordSwapped)
{
    EXPECT_EQ(smu_11_0_7_import_board_params(&m_context), 0u) << "no data table 17: skipped";
    EXPECT_EQ(m_pptable, std::vector<std::uint8_t>(2470, 0xAA));

    std::vector<std::uint8_t> board(296);
    std::iota(board.begin(), board.end(), std::uint8_t{1});
    m_host.dataTables[17] = board;
    ASSERT_EQ(smu_11_0_7_import_board_params(&m_context), 0u);
    EXPECT_EQ(m_pptable[2145], 0xAA) << "nothing zeroed in front";
    for (int i = 4; i <= 251; ++i) {
        if (i == 188 || i == 189)
            continue;
        ASSERT_EQ(m_pptable[i + 2142], board[i]) << i;
    }
    EXPECT_EQ(get16(2330), (board[188] << 8) | board[189]);
    EXPECT_EQ(m_pptable[2394], 0xAA);

    // A copy one byte short of the layout is refused untouched.
    pptable(2469, 0xAA);
    EXPECT_EQ(smu_11_0_7_import_board_params(&m_context), 2u);
    EXPECT_EQ(m_pptable, std::vector<std::uint8_t>(2469, 0xAA));
    EXPECT_TRUE(m_host.logged("smu_11_0_7_import_board_params src/smu_common_svc")) << m_host.log;
}

TEST_F(Smu1107PptableTest, FormatChecks)
{
    struct Case {
        std::uint8_t revision;
        std::uint16_t size;
        std::uint32_t result;
        bool format, gavrel;
    } cases[] = {
        {15, 2470, 0, false, false},
        {14, 2470, 2, true, false},
        {16, 0, 2, false, true},
        {3, 0, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.revision));
        m_host.log.clear();
        put16(0, c.size);
        m_pptable[2] = c.revision;
        EXPECT_EQ(smu_11_0_7_check_pptable(&m_context), c.result);
        EXPECT_EQ(m_host.logged("Unsupported PPTable format!"), c.format);
        EXPECT_EQ(m_host.logged("Invalid Gavrel Table!"), c.gavrel);
    }
}

TEST_F(Smu1107PptableTest, AdjustmentsByBoard)
{
    struct Case {
        const char* what;
        std::uint64_t device, revision, vendor, subsystem;
        bool overclocking;   // bit 14 at 910, the scaled word at 816 and 10 at 824
        bool word2394;    // 1387
        bool capped;      // primary-clock levels lowered to 2500
    } cases[] = {
        {"any board", 0x73BF, 0xC1, 0x1002, 0x0E3A, false, false, false},
        {"0x73FF revision 0xC1", 0x73FF, 0xC1, 0x1002, 0x0E3A, true, false, false},
        {"0x73FF revision 0xC0", 0x73FF, 0xC0, 0x1002, 0x0E3A, false, false, false},
        {"0x73DF 0xC3 of 0x1043, 0x16C2", 0x73DF, 0xC3, 0x1043, 0x16C2, false, true, true},
        {"0x73DF 0xC3 of 0x1043, 0x133C", 0x73DF, 0xC3, 0x1043, 0x133C, false, false, true},
        {"0x73DF 0xC3 of 0x1043, another", 0x73DF, 0xC3, 0x1043, 0x1234, false, false, false},
        {"0x73DF 0xC3 of another vendor", 0x73DF, 0xC3, 0x1002, 0x16C2, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pptable(2470, 0);
        put16(1814, 900);
        for (std::size_t at : {558, 566, 574, 582})
            put32(at, 1000);
        put32(590, 899);
        m_pptable[195] = 5;
        m_pptable[203] = 6;
        put32(810, 0xFF);
        put16(814, 1000);
        put16(1326, 2600);
        put16(1328, 2400);
        put16(1356, 2501);
        m_context.device_info.pci_device_id = c.device;
        m_context.device_info.pci_revision_id = c.revision;
        m_context.device_info.pci_subsystem_vendor_id = c.vendor;
        m_context.device_info.pci_subsystem_id = c.subsystem;
        ASSERT_EQ(smu_11_0_7_adjust_pptable(&m_context), 0u);
        for (std::size_t at : {558, 566, 574, 582, 590})
            EXPECT_EQ(get32(at), 900u) << "one below: all five set to the value at 1814";
        EXPECT_EQ(m_pptable[195], 0);
        EXPECT_EQ(m_pptable[203], 0) << "byte 1832 is 0";
        EXPECT_EQ(get32(810), 0xFBu);
        EXPECT_EQ(get32(910), c.overclocking ? 1u << 14 : 0u);
        EXPECT_EQ(get16(816), c.overclocking ? 1180u : 0u);
        EXPECT_EQ(get16(824), c.overclocking ? 10u : 0u);
        EXPECT_EQ(get32(2394), c.word2394 ? 1387u : 0u);
        EXPECT_EQ(get16(1326), c.capped ? 2500u : 2600u);
        EXPECT_EQ(get16(1328), 2400u);
        EXPECT_EQ(get16(1356), c.capped ? 2500u : 2501u);
    }

    // Floors all at or above the value stay; byte 203 stays with byte 1832 set.
    pptable(2470, 0);
    put16(1814, 900);
    for (std::size_t at : {558, 566, 574, 582, 590})
        put32(at, 950);
    m_pptable[1832] = 1;
    m_pptable[203] = 6;
    ASSERT_EQ(smu_11_0_7_adjust_pptable(&m_context), 0u);
    EXPECT_EQ(get32(574), 950u);
    EXPECT_EQ(m_pptable[203], 6);

    pptable(2000, 0);
    EXPECT_EQ(smu_11_0_7_adjust_pptable(&m_context), 2u);
    EXPECT_EQ(m_pptable, std::vector<std::uint8_t>(2000, 0));
}

TEST_F(Smu1107PptableTest, ActivityMonitorCoefficientsOfExactly104Bytes)
{
    // The further tables of a reload; the trace buffer is left out (the host owns the features).
    m_context.flags = SMU_FLAG_ALT_FIRMWARE | SMU_FLAG_HOST_OWNS_FEATURES;
    struct Case {
        std::size_t bytes;
        bool loaded;
    } cases[] = {{0, false}, {103, false}, {104, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        if (c.bytes) {
            m_host.keys["SMU_ActivityMonitorTable"].resize(c.bytes);
            std::iota(m_host.keys["SMU_ActivityMonitorTable"].begin(), m_host.keys["SMU_ActivityMonitorTable"].end(),
                      std::uint8_t{7});
        }
        ASSERT_EQ(smu_11_0_7_initialize_smc_tables(&m_context), 0u);
        EXPECT_EQ(m_tables.activity_monitor_table != nullptr, c.loaded);
        EXPECT_EQ((m_context.flags & SMU_FLAG_ACTIVITY_MONITOR) != 0, c.loaded);
        EXPECT_EQ(m_tables.smc_activity_monitor_table.size, c.loaded ? 104u : 0u);
        if (c.loaded) {
            EXPECT_EQ(std::memcmp(m_tables.activity_monitor_table, m_host.keys["SMU_ActivityMonitorTable"].data(), 104),
                      0);
        }
        EXPECT_EQ(m_tables.smc_metrics_table.size, 200u);
        EXPECT_EQ(m_context.trace_data, nullptr);
        ASSERT_EQ(smu_11_0_7_free_table_copies(&m_context), 0u);
        EXPECT_EQ(m_context.flags & SMU_FLAG_ACTIVITY_MONITOR, 0u);
        EXPECT_EQ(m_host.allocations, 0) << "every copy given back";
    }
    // Without the second firmware no coefficients are read.
    m_context.flags = SMU_FLAG_HOST_OWNS_FEATURES;
    ASSERT_EQ(smu_11_0_7_initialize_smc_tables(&m_context), 0u);
    EXPECT_EQ(m_tables.activity_monitor_table, nullptr);
    EXPECT_EQ(smu_11_0_7_free_table_copies(&m_context), 0u);
}

TEST_F(Smu1107PptableTest, TheBuiltInTablesPassTheChecks)
{
    for (std::uint32_t id : {2443u, 2445u, 2450u, 2478u, 2551u, 7u}) {
        SCOPED_TRACE(id);
        std::uint32_t size = 0;
        const std::uint8_t* image = smu_11_0_7_builtin_pptable(id, &size);
        EXPECT_EQ(size, id == 2551 ? 2502u : 2470u);
        m_pptable.assign(image, image + size);
        m_tables.pptable = m_pptable.data();
        m_tables.pptable_size = size;
        EXPECT_EQ(smu_11_0_7_check_pptable(&m_context), 0u);
    }
}

} // namespace
} // namespace hvx::test
