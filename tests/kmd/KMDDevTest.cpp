// Device-level queries: dies and XCDs, security, the SCPM table, and the hardware-IP table.
#include "KmdTestFixture.h"
#include "kmd/MemManager.h"
#include "kmd/loaders/HwIpTable.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::TraceFilter;

class KMDDevTest : public KmdTest {
protected:
    CKMDDev* make(std::uint16_t deviceId, unsigned dies = 1, bool scpm = false)
    {
        BringupGpuSpec spec;
        spec.deviceId = deviceId;
        spec.dies = dies;
        spec.scpm = scpm;
        m_gpu = addGpu(spec);
        for (auto* smn : m_gpu.smn)
            smn->poke(0x5A08C, m_aidRegister);
        install();
        return createDevice();
    }
    std::uint32_t m_aidRegister = 0;
    BringupGpu m_gpu;
};

TEST_F(KMDDevTest, AidCountFollowsBitsTwoToFour)
{
    for (std::uint32_t value : {0x0u, 0x3u, 0x8u, 0x1Cu}) {
        m_aidRegister = value;
        CKMDDev* device = make(0x74A0, 4);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetAidCount(), (value & 0x1C) ? 4u : 2u) << value;
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
    }
}

TEST_F(KMDDevTest, XcdPresencePerDieAndTheFixedKZ308Pattern)
{
    m_aidRegister = 0x4;
    CKMDDev* kz300 = make(0x74A0, 4);
    ASSERT_NE(kz300, nullptr);
    // Die 1: XCD 0 present, XCD 1 fused off (bit 31).
    m_gpu.smn[1]->poke(0x5D6EC, (1u << 28) | (1u << 29) | (1u << 31));
    kz300->UpdateXcdPresence();
    EXPECT_TRUE(kz300->IsXcdPresent(1, 0));
    EXPECT_FALSE(kz300->IsXcdPresent(1, 1));
    EXPECT_FALSE(kz300->IsXcdPresent(0, 0));
    EXPECT_FALSE(kz300->IsXcdPresent(4, 0));
    TearDown();
    m_builder = MachineBuilder();
    SetUp();
    m_aidRegister = 0x4;
    CKMDDev* kz308 = make(0x74A2, 4);
    ASSERT_NE(kz308, nullptr);
    for (auto* smn : m_gpu.smn)
        smn->poke(0x5D6EC, 0x30000000);
    kz308->UpdateXcdPresence();
    const bool expected[4][2] = {{true, false}, {false, true}, {true, false}, {false, true}};
    for (unsigned die = 0; die < 4; ++die)
        for (unsigned xcd = 0; xcd < 2; ++xcd)
            EXPECT_EQ(kz308->IsXcdPresent(die, xcd), expected[die][xcd]) << die << "/" << xcd;
}

TEST_F(KMDDevTest, SecurityQueries)
{
    CKMDDev* tolmira = make(0x163F);
    ASSERT_NE(tolmira, nullptr);
    m_machine->trace().enable();
    EXPECT_FALSE(tolmira->IsSecureAsic());
    EXPECT_EQ(m_machine->trace().count(TraceFilter().space(m_gpu.regs->name())), 0u);
    TearDown();
    m_builder = MachineBuilder();
    SetUp();
    CKMDDev* tarsa33 = make(0x7480, 1, true);
    ASSERT_NE(tarsa33, nullptr);
    EXPECT_TRUE(tarsa33->IsSecureAsic()) << "the SCPM word has bit 31 set";
    EXPECT_TRUE(logged("SCPM Enabled!"));
    m_gpu.smn[0]->poke(0x38101C0, 1u << 19);
    EXPECT_TRUE(tarsa33->IsSecureAsic());
    EXPECT_TRUE(logged("Secure ASIC!"));
    m_gpu.smn[0]->poke(0x5D2EC, 5u << 20);
    EXPECT_EQ(tarsa33->GetControlCode(), 5u);
}

TEST_F(KMDDevTest, ScpmDirectoryChecks)
{
    CKMDDev* device = make(0x73C2, 1, true);
    ASSERT_NE(device, nullptr);
    std::uint64_t top = 0;
    ASSERT_TRUE(device->GetMemManager()->GetFbTop(top));
    const std::uint64_t table = top - 0x100000;
    std::uint32_t word = 0;
    bool found = false;
    ASSERT_TRUE(device->ReadScpmWord(word, found));
    EXPECT_TRUE(found);
    for (std::uint32_t count : {0u, 64u}) {
        m_gpu.setFb32(table + 4, count);
        EXPECT_FALSE(device->ReadScpmWord(word, found)) << count;
        EXPECT_FALSE(found);
    }
    m_gpu.setFb32(table + 4, 1);
    m_gpu.setFb32(table + 12, (3u << 16) | 0x300); // id-6 entry of size 3
    EXPECT_FALSE(device->ReadScpmWord(word, found));
    EXPECT_TRUE(found);
}

TEST(HwIpTables, IndexMapAndTheTarsa4xTable)
{
    const std::pair<std::uint32_t, int> ids[] = {{1, 4},    {6, 9},    {16, 17},  {34, 27},  {67, 60}, {150, 70},
                                                 {255, 75}, {261, 81}, {271, 16}, {274, 21}, {7, 0},   {999, 0}};
    for (auto [hw, index] : ids)
        EXPECT_EQ(hw_ip_id_to_ip_index(hw), index) << hw;
    CKMDDev device(nullptr, KmdDeviceContext());
    device.SetFamilyCode(21);
    HwIpTable table(&device);
    ASSERT_TRUE(table.Rebuild());
    EXPECT_EQ(table.size(), 15u);
    const HwIpRecord* umc = table.Find(70);
    ASSERT_NE(umc, nullptr);
    EXPECT_EQ(umc->instanceCount(), 4u);
    EXPECT_EQ(umc->segmentBase(0, 0), 0x14000u);
    EXPECT_EQ(umc->segmentBase(1, 0), 0u);
    EXPECT_EQ(umc->major(0), 8u);
    const HwIpRecord* osk = table.Find(OSK_IP_INDEX);
    ASSERT_NE(osk, nullptr);
    EXPECT_EQ(osk->segmentBase(0, 0), 0x16000u);
    EXPECT_EQ(osk->major(0), 14u);
    EXPECT_EQ(osk->revision(0), 3u);
    HwIpRow tooLong(21, HwIpEntry{1, PackIp(1, 1, 0, 0), {0x10}});
    EXPECT_FALSE(table.Decode(tooLong));
    EXPECT_EQ(table.size(), 15u);
}

TEST(HwIpTables, MissingEntriesAreNamed)
{
    CToolLog::ResetForTests();
    TempDir log;
    CToolLog::SetTargetPath(log.path() + "/");
    CToolLog::Instance().SetLevel(4);
    CKMDDev device(nullptr, KmdDeviceContext());
    device.SetFamilyCode(7);
    HwIpTable table(&device);
    // A table that has rows for another family only.
    HwIpTable::InstallTableForTests({{3, {{1, PackIp(255, 11, 0, 7), {0x16000}}}}});
    ASSERT_TRUE(table.Rebuild());
    EXPECT_EQ(table.Require(OSK_IP_INDEX), nullptr);
    CToolLog::Instance().Flush();
    EXPECT_NE(readFile(log.file("TOOL.LOG")).find("No hardware-IP entry for IP index 75 on family Tolmira (code 7)"),
              std::string::npos);
    HwIpTable::InstallTableForTests({{7, {{1, PackIp(255, 13, 0, 10), {0x16000}}}}});
    ASSERT_TRUE(table.Rebuild());
    EXPECT_NE(table.Require(OSK_IP_INDEX), nullptr);
    HwIpTable::InstallTableForTests({});
    CToolLog::ResetForTests();
}

} // namespace
} // namespace hvx::test
