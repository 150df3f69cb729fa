// Equalisation of the root-port link: phase status, initial presets, TX equalisation readout, the
// equalisation log and its controls.
#include "LinksFixture.h"
#include "links/RCGFXLink.h"

namespace hvx::test {
namespace {

class EqualisationTest : public LinksTest {
protected:
    void SetUp() override
    {
        LinksTest::SetUp();
        buildSwitchTopology(m_builder, m_topology);
        install();
        modelSwitchTopology(*m_machine, m_topology);
        m_device = device(0, 1, 1);
        m_link = std::make_unique<CRCGFXLink>(m_device.get());
        // Best settings: FOM 0x50, pre-cursor 3, cursor 40, post-cursor 8, preset 7.
        m_machine->smn(0).poke(0x111402E4, 0x50u << 22 | 8u << 16 | 40u << 10 | 3u << 4 | 7u);
        // Local settings: pre-cursor 2, cursor 30, post-cursor 6, preset 4.
        m_machine->smn(0).poke(0x111402DC, 6u << 16 | 30u << 10 | 2u << 6 | 4u << 2);
    }
    SwitchTopology m_topology;
    std::unique_ptr<vestrel::CPCIDevice> m_device;
    std::unique_ptr<CRCGFXLink> m_link;
};

TEST_F(EqualisationTest, PhaseStatusByRate)
{
    const struct {
        std::uint16_t ls2;
        int phase;
        bool result;
        const char* line;
    } rows[] = {{0x000E, 2, true, "Phase 2 Successful"},
                {0x0006, 2, false, "Phase 2 Failed"},
                {0x0002, 4, true, "EQ Complete!"},
                {0x0000, 4, false, "EQ Incomplete!"}};
    for (const auto& row : rows) {
        fn(0, 1, 1).set16(0x8A, row.ls2);
        std::uint32_t status = 99;
        EXPECT_EQ(m_link->GetEqualizationPhaseStatus(0, 3, row.phase, &status), row.result) << row.line;
        EXPECT_EQ(status, 0u); // rate 3 reports no word
        EXPECT_TRUE(logged(row.line)) << row.line;
    }
    fn(0, 1, 1).set16(0x41C, 0x0F);
    std::uint32_t status = 0;
    EXPECT_TRUE(m_link->GetEqualizationPhaseStatus(0, 4, 3, &status));
    EXPECT_EQ(status, 0x0Fu);
    EXPECT_TRUE(m_link->GetEqualizationPhaseStatus(0, 7, 1, &status)); // another rate: true, nothing logged
}

TEST_F(EqualisationTest, InitialTxPresetsPackIntoTheLaneRegisters)
{
    fn(0, 1, 1).set16(0x27C + 2 * 3, 0x8000);
    m_link->SetInitialTxPresets(3, 3, 5, true, 9, true);
    EXPECT_EQ(fn(0, 1, 1).raw16(0x27C + 6), 0x8000 | 9 | (1 << 4) | (5 << 8) | (5 << 12));
    m_link->SetInitialTxPresets(2, 4, 0xA, true, 3, false);
    EXPECT_EQ(fn(0, 1, 1).image()[0x432], 0xA0);
    EXPECT_TRUE(logged(" port 0, Gen 3, set initial usp tx preset #5, dsp tx_preset #9"));
}

TEST_F(EqualisationTest, TxEqualisationReadoutOfOneLane)
{
    std::int32_t best[5] = {}, local[5] = {};
    ASSERT_TRUE(m_link->GetPcieTXEQSettings(2, best, 4));
    EXPECT_EQ(std::vector<std::int32_t>(best, best + 5), (std::vector<std::int32_t>{0x50, 3, 40, 8, 7}));
    // Rate selector 1 in bits 30-31, lane 2 selected in core register 0x4E4.
    EXPECT_EQ(m_machine->smn(0).peek(0x111402E4) >> 30, 1u);
    EXPECT_EQ(m_machine->smn(0).peek(0x111804E4) >> 16, 1u << 2);
    ASSERT_TRUE(m_link->GetPcieCPUTXEQSettings(2, local, 4));
    EXPECT_EQ(std::vector<std::int32_t>(local, local + 5), (std::vector<std::int32_t>{0, 2, 30, 6, 4}));
    EXPECT_FALSE(m_link->GetPcieTXEQSettings(0, best, 6));
    EXPECT_TRUE(logged(" CRCGFXLink::GetPcieTXEQSettings:   rate  6"));
    // The lane-select field holds 16 lanes.
    EXPECT_FALSE(m_link->GetPcieTXEQSettings(16, best, 4));
    EXPECT_FALSE(m_link->GetPcieCPUTXEQSettings(31, local, 4));
}

TEST_F(EqualisationTest, LogWritesTheTableAndCountsPresetHits)
{
    static EqLogSlot records[16][3];
    std::memset(records, 0xEE, sizeof records);
    const bool speeds[3] = {false, true, false};
    EqSummary summary;
    ASSERT_TRUE(m_link->PCIeEqConfigLogControl(records, nullptr, speeds, &summary, false, false, true));
    EXPECT_TRUE(logged("RCGFXLink.cpp6468 : MaxLinkSpeedCap: 4"));
    EXPECT_TRUE(logged("RCGFXLink.cpp6477TLS:0 1 0"));
    EXPECT_TRUE(logged("      Lane,Rate,FOM[FIRST],FOM[LAST],FOM[MAX],FOM[MIN],SC, RX, C-1[RX], C0[RX], C+1[RX], "
                       "P0, P1, P2, P3, P4, P5, P6, P7, P8, P9, VGA, CTLEIDX, IQ, H0, H1, H2, H3, TX, C-1[TX], "
                       "C0[TX], C+1[TX], "));
    EXPECT_TRUE(logged("15, 4, 80, 80, 80, 80, NO, 7, 3, 40, 8, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                       "4, 2, 30, 6, "));
    ASSERT_EQ(summary.count(4), 1u);
    ASSERT_EQ(summary[4].size(), 1u);
    EXPECT_EQ(summary[4][0],
              "Core0, PORTA, Gen4, EQ status: 0xf, Equalization Complete, and Successful! Summarizing...");
    EXPECT_EQ(records[15][1].value[0], 15);
    EXPECT_EQ(records[15][1].value[7], 7);
    EXPECT_EQ(records[15][1].value[11 + 7], 1);
    EXPECT_EQ(records[15][1].value[31], 6);
    EXPECT_EQ(records[0][0].value[0], std::int32_t(0xEEEEEEEE)); // rates not logged are not written
    EXPECT_EQ(records[0][1].value[32], std::int32_t(0xEEEEEEEE));
    ASSERT_TRUE(m_link->PCIeEqConfigLogControl(records, nullptr, speeds, &summary, false, false, false));
    EXPECT_EQ(records[3][1].value[11 + 7], 2);
    ASSERT_TRUE(m_link->PCIeEqConfigLogControl(records, nullptr, speeds, &summary, false, false, true));
    EXPECT_EQ(records[3][1].value[11 + 7], 1);
    // A best preset above 9 counts nowhere.
    m_machine->smn(0).poke(0x111402E4, 0x50u << 22 | 0xC);
    ASSERT_TRUE(m_link->PCIeEqConfigLogControl(records, nullptr, speeds, &summary, false, false, true));
    EXPECT_EQ(records[0][1].value[7], 12);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(records[0][1].value[11 + k], 0);
}

TEST_F(EqualisationTest, LogRefusesPortsBelow8GTs)
{
    fn(0, 1, 1).set32(0x64, 0x102);
    static EqLogSlot records[16][3];
    std::memset(records, 0, sizeof records);
    const bool speeds[3] = {true, true, true};
    EXPECT_FALSE(m_link->PCIeEqConfigLogControl(records, nullptr, speeds, nullptr, false, false, false));
    EXPECT_TRUE(logged("PCIeEqConfigLogControl  Link Speed  2"));
    EXPECT_EQ(records[0][0].value[1], 0);
}

TEST_F(EqualisationTest, WideLinkIsLoggedOnItsFirst16Lanes)
{
    fn(0, 1, 1).set16(0x6A, 0x2004 | (32 << 4));
    m_topology.link.reset();
    static EqLogSlot records[16][3];
    const bool speeds[3] = {false, true, false};
    m_link->PCIeEqConfigLogControl(records, nullptr, speeds, nullptr, false, false, true);
    EXPECT_TRUE(logged("CRCGFXLink::PCIeEqConfigLogControl() : link width x32, lanes 0-15 logged"));
    EXPECT_EQ(records[15][1].value[0], 15);
}

TEST_F(EqualisationTest, ColumnNamesAndControlCounts)
{
    std::map<std::uint32_t, std::string> names{{7, "old"}, {40, "kept"}};
    m_link->GetEqLogColumnNames(&names);
    EXPECT_EQ(names[7], "RX");
    EXPECT_EQ(names[0], "Lane");
    EXPECT_EQ(names[31], "C+1[TX]");
    EXPECT_EQ(names[40], "kept");
    int data[80] = {};
    EXPECT_FALSE(m_link->EqControl(1, 3, nullptr, 1));
    EXPECT_FALSE(m_link->EqControl(1, 3, data, 0));
    EXPECT_TRUE(m_link->EqControl(48, 3, data, 1));
    EXPECT_FALSE(m_link->EqControl(11, 3, data, 20));
    EXPECT_FALSE(m_link->EqControl(38, 5, data, 1));
    m_link->ReadLinkStatus(nullptr, nullptr); // x16
    EXPECT_FALSE(m_link->EqControl(13, 4, data, 79));
    EXPECT_TRUE(m_link->EqControl(13, 4, data, 80));
    EXPECT_EQ(data[5 * 15 + 4], 7);
    EXPECT_FALSE(m_link->SetEqMode(3, 9));
    EXPECT_TRUE(m_link->SetEqMode(3, 4));
    EXPECT_EQ(m_link->m_nEqMode, 4);
}

} // namespace
} // namespace hvx::test
