// File choice through RAIPATH, the wrapper owner and the register lookups over a description.
#include <cstdlib>
#include <stdexcept>

#include "RegdbTestSupport.h"
#include "regdb/RAIWrapper.h"

using hvx::test::raiFixture;
using hvx::test::RegdbTest;
using hvx::test::StdoutCapture;

namespace {

// Sets RAIPATH for one scope and restores the previous value.
class RaiPathScope {
public:
    explicit RaiPathScope(const char* value)
    {
        const char* old = std::getenv("RAIPATH");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        if (value != nullptr)
            setenv("RAIPATH", value, 1);
        else
            unsetenv("RAIPATH");
    }
    ~RaiPathScope()
    {
        if (m_had)
            setenv("RAIPATH", m_old.c_str(), 1);
        else
            unsetenv("RAIPATH");
    }

private:
    bool m_had = false;
    std::string m_old;
};

std::uint32_t fixedType149(std::uint16_t, std::uint16_t, std::uint16_t)
{
    return 149;
}

} // namespace

class RAIWrapperTest : public RegdbTest {
protected:
    void TearDown() override
    {
        CRAIManager::ResetForTests();
        CRAIWrapper::SetChipTypeDetector(nullptr);
        RegdbTest::TearDown();
    }
    void openFixture()
    {
        StdoutCapture capture;
        ASSERT_TRUE(m_wrapper.OpenRAIFile(raiFixture("chip.rai")));
    }
    CRAIWrapper m_wrapper;
};

TEST_F(RAIWrapperTest, FileNameByChipTypeAndDeviceId)
{
    struct {
        std::uint32_t type, device;
        const char* file;
    } cases[] = {{149, 0x73AF, "tarsa21.rai"},
                 {144, 0x1435, "bextor.rai"},
                 {144, 0x1436, "tolmira.rai"},
                 {9, 0, "jm670.rai"},
                 {12, 0, "jm670.rai"},
                 {195, 0, "kz300.rai"},
                 {131, 0x1480, "yennick.rai"},
                 {0, 0x9930, "nollet.rai"},
                 {77, 0x154C, "nollet.rai"},
                 {0, 0x1234, ""},
                 {200, 0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(CRAIWrapper::ChooseFileName(c.type, c.device), c.file) << c.type;
}

TEST_F(RAIWrapperTest, PathJoinsRaiPath)
{
    struct {
        const char* raiPath;
        const char* path;
    } cases[] = {{"/opt/rai", "/opt/rai/tarsa21.rai"},
                 {"/opt/rai/", "/opt/rai/tarsa21.rai"},
                 {"c:\\rai\\", "c:\\rai\\tarsa21.rai"},
                 {"", "tarsa21.rai"},
                 {nullptr, "tarsa21.rai"}};
    for (const auto& c : cases) {
        RaiPathScope scope(c.raiPath);
        EXPECT_EQ(CRAIWrapper::BuildPath("tarsa21.rai"), c.path);
    }
}

TEST_F(RAIWrapperTest, ManagerOpensTheSimulatedChipOnceByIds)
{
    RaiPathScope scope((hvx::test::sourceDir() + "/sim/rai").c_str());
    StdoutCapture capture;
    CRAIWrapper* first = CRAIManager::GetInstance()->GetRAIWrapper(0x1002, 0x73AF, "");
    ASSERT_TRUE(first->IsOpen());
    EXPECT_EQ(first->GetPath(), hvx::test::sourceDir() + "/sim/rai/tarsa21.rai");
    EXPECT_EQ(CRAIManager::GetInstance()->GetRAIWrapper(0x1002, 0x73AF, "other.rai"), first);
    CRAIWrapper* bridge = CRAIManager::GetInstance()->GetRAIWrapper(0x1022, 0x1480, "");
    EXPECT_NE(bridge, first);
    EXPECT_STREQ(bridge->GetChip()->getName(), "YENNICK");
    try {
        CRAIManager::GetInstance()->GetRAIWrapper(0x1002, 0x1234, "");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "failed to open RAI by PCI vendor/device ID (not recongized)");
    }
    try {
        CRAIManager::GetInstance()->GetRAIWrapper(7, 7, "missing.rai");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "failed to open RAI file : missing.rai");
    }
    // The detection can be replaced, for devices the table does not know.
    CRAIWrapper::SetChipTypeDetector(fixedType149);
    EXPECT_TRUE(CRAIManager::GetInstance()->GetRAIWrapper(0x1002, 0x4242, "")->IsOpen());
}

TEST_F(RAIWrapperTest, RegisterOffsetsCountInstancesPerSpace)
{
    openFixture();
    struct {
        const char* space;
        const char* reg;
        int instance;
        bool found;
        std::uint32_t offset;
    } cases[] = {{"MM", "GFX_CNTL", 0, true, 0x10}, {"MM", "GFX_CNTL", 1, true, 0x20}, {"IO", "GFX_CNTL", 0, true, 0x4},
                 {"MM", "GFX_CNTL", 2, false, 0},   {"mm", "GFX_CNTL", 0, false, 0},   {"IND", "TYPE", 1, true, 0x1004},
                 {"MM", "BAD_STRING", 0, false, 0}};
    for (const auto& c : cases) {
        std::uint32_t offset = 0;
        EXPECT_EQ(m_wrapper.GetRegisterOffset(c.space, c.reg, offset, c.instance), c.found) << c.reg << c.instance;
        if (c.found) {
            EXPECT_EQ(offset, c.offset);
        }
    }
    EXPECT_TRUE(logged("CRAIWrapper::GetRegisterOffset() - register in reg space \"MM\" and register name "
                       "\"GFX_CNTL\" could not be identified"));
    EXPECT_TRUE(logged("pOffset->getDecode() = MM"));
    // The first register of the name with an instance in the space wins: the second block's is never found.
    EXPECT_EQ(m_wrapper.FindRegister("MM", "GFX_CNTL")->getWidth(), 32u);
}

TEST_F(RAIWrapperTest, FieldsEnumerationsAndListings)
{
    openFixture();
    std::uint32_t low = 0, high = 0;
    EXPECT_TRUE(m_wrapper.GetFieldBitRange("MM", "GFX_CNTL", "MODE", low, high));
    EXPECT_EQ(low, 1u);
    EXPECT_EQ(high, 3u);
    EXPECT_FALSE(m_wrapper.GetFieldBitRange("MM", "GFX_CNTL", "NOPE", low, high));

    // Names stop at the first value without one: 0 and 1 are named, 2 is not.
    std::vector<FieldAlphaEntry> alphas;
    ASSERT_TRUE(m_wrapper.GetFieldAlphaList("MM", "GFX_CNTL", "MODE", alphas));
    ASSERT_EQ(alphas.size(), 2u);
    EXPECT_EQ(alphas[1].name, "SLOW");
    EXPECT_EQ(alphas[1].value, 1);
    EXPECT_FALSE(m_wrapper.GetFieldAlphaList("MM", "GFX_CNTL", "ENABLE", alphas));

    std::vector<std::string> list;
    ASSERT_TRUE(m_wrapper.GetBlockRegisterList("GFX", list));
    EXPECT_EQ(list, (std::vector<std::string>{"MM:GFX_CNTL", "MM:GFX_CNTL(1)", "IO:GFX_CNTL", "MM:GFX_INDEX",
                                              "MM:GFX_DATA"}));
    ASSERT_TRUE(m_wrapper.GetBlockList(list));
    EXPECT_EQ(list.front(), "GFX : graphics block ");
    ASSERT_TRUE(m_wrapper.GetRegistersInSpace("IND", list));
    EXPECT_EQ(list, std::vector<std::string>{"TYPE"});
    std::vector<std::pair<std::string, std::string>> pairs;
    ASSERT_TRUE(m_wrapper.FindFieldsByText("_BITS", pairs));
    EXPECT_EQ(pairs.size(), 3u); // one field, three instances
    ASSERT_TRUE(m_wrapper.FindRegistersByText("GFX_", pairs));
    EXPECT_EQ(pairs.size(), 6u);

    std::vector<RegSpaceInfo> spaces;
    ASSERT_TRUE(m_wrapper.GetAddressSpaceList(spaces));
    ASSERT_EQ(spaces.size(), 5u);
    EXPECT_EQ(spaces[0].kind, REG_SPACE_MM);
    EXPECT_EQ(spaces[1].kind, REG_SPACE_CFG);
    EXPECT_EQ(spaces[2].kind, REG_SPACE_IO);
    EXPECT_EQ(spaces[4].kind, REG_SPACE_INDIRECT);
    EXPECT_EQ(spaces[4].indexSpace, "GFX");
    EXPECT_EQ(spaces[4].dataRegName, "GFX_DATA");
    EXPECT_TRUE(logged("               DATA  : GFX_DATA"));
    RegSpaceInfo info;
    ASSERT_TRUE(m_wrapper.GetAddressSpaceInfo("IND", info));
    EXPECT_EQ(info.indexSpace, "GPUF0REG");
    EXPECT_FALSE(m_wrapper.GetAddressSpaceInfo("ind", info));
}

TEST_F(RAIWrapperTest, ReopeningEmptiesTheCache)
{
    openFixture();
    ASSERT_NE(m_wrapper.FindRegister("MM", "GFX_CNTL"), nullptr);
    StdoutCapture capture;
    EXPECT_FALSE(m_wrapper.OpenRAIFile(raiFixture("errors/bad_width.rai")));
    EXPECT_FALSE(m_wrapper.IsOpen());
    EXPECT_EQ(m_wrapper.FindRegister("MM", "GFX_CNTL"), nullptr);
}
