// The memory-controller pass-through of a GPU or a CPU die and its public-id maps.
#include "ApiFixture.h"

#include "api/McIdMaps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hvx::test {
namespace {

std::uint64_t address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

TEST(McIdMapTest, EachMapAcceptsExactlyItsRangesAndMapsThemToThemselves)
{
    using Map = bool (*)(std::int32_t, std::uint32_t*);
    struct Row {
        const char* name;
        Map map;
        std::vector<std::int32_t> valid;
        std::vector<std::int32_t> refused;
    };
    const Row rows[] = {
        {"config", hvx::api::mc::MapConfigId, {1, 24, 40}, {0, 41, -1}},
        {"misc", hvx::api::mc::MapMiscFunctionId, {0, 108}, {109, -1}},
        {"hbm", hvx::api::mc::MapHBMFunctionId, {0, 43}, {44, -1}},
        {"umc", hvx::api::mc::MapUMCFunctionId, {0, 18}, {19}},
        {"bist", hvx::api::mc::MapBISTTestId, {0, 8}, {9, -1}},
        {"shmoo", hvx::api::mc::MapShmooParameterId, {1, 20, 30, 64, 100, 168}, {0, 21, 25, 29, 65, 99, 169}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::int32_t id : row.valid) {
            std::uint32_t internal = 0xFFFFFFFFu;
            EXPECT_TRUE(row.map(id, &internal)) << id;
            EXPECT_EQ(internal, static_cast<std::uint32_t>(id));
        }
        for (std::int32_t id : row.refused) {
            std::uint32_t internal = 0xABCDu;
            EXPECT_FALSE(row.map(id, &internal)) << id;
            EXPECT_EQ(internal, 0xABCDu);
        }
    }
}

class McTest : public FeatureApiTest {};

TEST_F(McTest, WithoutAControlMostGiveThreeHelpTypeAndCacheGiveOne)
{
    m_controls.mc.reset();
    for (std::uint32_t handle : {m_gpu, unknownHandle(), 0u}) {
        SCOPED_TRACE(handle);
        std::uint32_t type = kMarker;
        EXPECT_EQ(MQ2_MC_GetMemoryType(handle, &type), 1);
        EXPECT_EQ(type, 255u);
        std::uint32_t named = kMarker;
        EXPECT_EQ(MQ2_MC_IfNamedHighBandwidthCache(handle, &named), 1);
        EXPECT_EQ(named, 0u);
        EXPECT_EQ(MQ2_MC_Help(handle, 0), 1);
        std::uint32_t value = 0;
        EXPECT_EQ(MQ2_MC_GetConfig(handle, 3, &value), 3);
        EXPECT_EQ(MQ2_MC_MiscFunctions(handle, 0, 0, 0), 3);
        EXPECT_EQ(MQ2_MC_Retrain(handle), 3);
        std::int32_t cell = 0;
        EXPECT_EQ(MQ2_MC_MEM_Read(handle, 0x1000, &cell), 3);
        EXPECT_EQ(MQ2_MC_GetMCDTileCount(handle, &cell), 3);
    }
    // The die answers through its own control.
    EXPECT_EQ(MQ2_MC_ApplyPhySetting(m_die), 0);
    EXPECT_EQ(dieMc().script.calls, (std::vector<std::string>{"ApplyPhy()"}));
}

TEST_F(McTest, MemoryTypePassesOnOnlySixAndSeven)
{
    struct Row {
        std::int64_t reported;
        std::int32_t status;
        std::uint32_t type;
    };
    const Row rows[] = {{6, 0, 6}, {7, 0, 7}, {5, 0, 255}, {0, 0, 255}, {-1, 1, 255}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reported);
        mc().script.answer("GetConfig", {row.reported});
        std::uint32_t type = kMarker;
        EXPECT_EQ(MQ2_MC_GetMemoryType(m_gpu, &type), row.status);
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(mc().script.calls.back(), "GetConfig(24)");
    }
}

TEST_F(McTest, RefusedIdsNeverReachTheControl)
{
    std::uint32_t value = 0;
    EXPECT_EQ(MQ2_MC_GetConfig(m_gpu, 0, &value), 1);
    EXPECT_EQ(MQ2_MC_GetConfig(m_gpu, 41, &value), 1);
    EXPECT_EQ(MQ2_MC_SetConfig(m_gpu, -3, 1), 1);
    EXPECT_EQ(MQ2_MC_MiscFunctions(m_gpu, 109, 0, 0), 1);
    EXPECT_EQ(MQ2_MC_MiscFunctionsEx(m_gpu, -1, 0, 0, 0), 1);
    EXPECT_EQ(MQ2_MC_HBMFunctions(m_gpu, 44, 0, 0), 1);
    EXPECT_EQ(MQ2_MC_UMCFunctions(m_gpu, 19, 0, 0), 1);
    EXPECT_EQ(MQ2_MC_HBM_BIST_Test(m_gpu, 9, 0, 0), 1);
    EXPECT_EQ(MQ2_MC_GetShmooParaFunctions(m_gpu, 25, 0, 0), 1);
    EXPECT_EQ(MQ2_MC_SetShmooParaFunctions(m_gpu, 169, 0, 0), 1);
    // A value the control takes as 32 bits must fit.
    EXPECT_EQ(MQ2_MC_SetChannel(m_gpu, 0x100000001ull), 1);
    EXPECT_EQ(MQ2_MC_HBMFunctions(m_gpu, 0, 0x100000000ull, 0), 1);
    EXPECT_TRUE(mc().script.calls.empty());
}

TEST_F(McTest, NumberedGroupsPassIdsAndArgumentsAndMapTheAnswer)
{
    std::uint32_t in = 1;
    std::uint32_t out = 2;
    EXPECT_EQ(MQ2_MC_GetConfig(m_gpu, 40, &out), 1);
    EXPECT_EQ(MQ2_MC_SetConfig(m_gpu, 4, 9), 0);
    EXPECT_EQ(MQ2_MC_MiscFunctions(m_gpu, 0, address(&in), 0), 0);
    EXPECT_EQ(MQ2_MC_MiscFunctionsEx(m_gpu, 108, 0, 5, address(&out)), 0);
    EXPECT_EQ(MQ2_MC_HBMFunctions(m_gpu, 43, 7, 8), 0);
    EXPECT_EQ(MQ2_MC_UMCFunctions(m_gpu, 18, address(&in), address(&out)), 0);
    EXPECT_EQ(MQ2_MC_GetShmooParaFunctions(m_gpu, 30, 3, 4), 0);
    EXPECT_EQ(MQ2_MC_SetShmooParaFunctions(m_gpu, 168, 3, address(&in)), 0);
    EXPECT_EQ(MQ2_MC_HBM_BIST_Test(m_gpu, 8, 1, 2), 0);
    EXPECT_EQ(MQ2_MC_GetVrefInt(m_gpu, 1, 2, 3, 4), 0);
    EXPECT_EQ(MQ2_MC_SetChannel(m_gpu, 3), 0);
    EXPECT_EQ(MQ2_MC_Help(m_gpu, 1), 0);
    EXPECT_EQ(MQ2_MC_DisplayAcParams(m_gpu, address("tRAS")), 0);
    EXPECT_EQ(mc().script.calls,
              (std::vector<std::string>{"GetConfig(40)", "SetConfig(4,9)", "Misc(0,p,null)", "MiscEx(108,5,null,p)",
                                        "HBM(43,7,8)", "UMC(18,p,p)", "GetShmoo(30,3,4)", "SetShmoo(168,3,p,null)",
                                        "BIST(8,1,2)", "GetVrefInt(1,2,3,4)", "SetChannel(3)", "Help(1)",
                                        "DisplayAcParams(tRAS)"}));

    for (const char* op : {"Misc", "HBM", "BIST", "SetConfig"})
        mc().script.answer(op, {0});
    EXPECT_EQ(MQ2_MC_MiscFunctions(m_gpu, 1, 0, 0), 1);
    EXPECT_EQ(MQ2_MC_HBMFunctions(m_gpu, 1, 0, 0), 1);
    EXPECT_EQ(MQ2_MC_HBM_BIST_Test(m_gpu, 1, 0, 0), 1);
    EXPECT_EQ(MQ2_MC_SetConfig(m_gpu, 1, 0), 1);
}

TEST_F(McTest, UcodeRetrainAndCacheHaveTheirOwnStatuses)
{
    struct Row {
        std::int64_t ucode;
        std::int32_t status;
    };
    for (const Row& row : {Row{5, 0}, Row{0, 1}, Row{-1, 3}}) {
        SCOPED_TRACE(row.ucode);
        mc().script.answer("Ucode", {row.ucode});
        EXPECT_EQ(MQ2_MC_Ucode_FunctionCall(m_gpu, 12), row.status);
    }
    EXPECT_EQ(mc().script.calls.back(), "Ucode(12)");

    EXPECT_EQ(MQ2_MC_Retrain(m_gpu), 0);
    mc().script.answer("Train", {0});
    EXPECT_EQ(MQ2_MC_Retrain(m_gpu), 3);

    std::uint32_t named = kMarker;
    EXPECT_EQ(MQ2_MC_IfNamedHighBandwidthCache(m_gpu, &named), 0);
    EXPECT_EQ(named, 1u);
    mc().script.answer("HBCache", {0});
    EXPECT_EQ(MQ2_MC_IfNamedHighBandwidthCache(m_gpu, &named), 0);
    EXPECT_EQ(named, 0u);
}

TEST_F(McTest, RegisterListsAndNamesGoThroughTheCallersArrays)
{
    std::uint32_t spaces[4] = {};
    std::uint32_t offsets[4] = {};
    std::uint32_t count = 0;
    EXPECT_EQ(MQ2_MC_GetRegList(m_gpu, address(spaces), address(offsets), 0, address(&count)), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(spaces[0], 2u);
    EXPECT_EQ(offsets[0], 0x10u);
    EXPECT_EQ(mc().script.calls.back(), "GetRegList(0)");

    std::uint32_t values[4] = {};
    EXPECT_EQ(MQ2_MC_ReadRegs(m_gpu, address(offsets), address(spaces), 1, address(values), address(&count)), 0);
    EXPECT_EQ(values[0], 0x12u);
    EXPECT_EQ(mc().script.calls.back(), "ReadRegList(1,1)");
    values[0] = 0x77;
    EXPECT_EQ(MQ2_MC_WriteRegs(m_gpu, address(offsets), address(spaces), address(values), address(&count)), 0);
    EXPECT_EQ(mc().script.calls.back(), "WriteRegList(16,119,1)");

    char name[64] = {};
    mc().text = "UMC_CTRL";
    EXPECT_EQ(MQ2_MC_GetRegName(m_gpu, 2, 0x10, 0, name), 0);
    EXPECT_STREQ(name, "UMC_CTRL");
    EXPECT_EQ(mc().script.calls.back(), "RegOffToName(16,2,0)");

    // Null caller arrays are refused before the control writes through them.
    const std::size_t calls = mc().script.calls.size();
    EXPECT_EQ(MQ2_MC_GetRegList(m_gpu, address(spaces), address(offsets), 1, 0), 1);
    EXPECT_EQ(MQ2_MC_ReadRegs(m_gpu, 0, address(spaces), 1, address(values), address(&count)), 1);
    EXPECT_EQ(MQ2_MC_WriteRegs(m_gpu, address(offsets), address(spaces), 0, address(&count)), 1);
    EXPECT_EQ(MQ2_MC_GetRegName(m_gpu, 2, 0x10, 0, nullptr), 1);
    EXPECT_EQ(MQ2_MC_IODEBUGIND_Read_Tile(m_gpu, 1, 0, 2), 1);
    EXPECT_EQ(mc().script.calls.size(), calls);
}

TEST_F(McTest, MemoryAndDebugAccessAlwaysGiveZeroWithAControl)
{
    mc().script.answer("MEM_Read", {0xFFFFFFFF});
    mc().script.answer("IODEBUGIND_Read", {0x1234});
    mc().script.answer("TileCount", {4});
    std::int32_t value = 0;
    EXPECT_EQ(MQ2_MC_MEM_Read(m_gpu, 0x123456789ull, &value), 0);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(MQ2_MC_MEM_Write(m_gpu, 0x123456789ull, 5), 0);
    EXPECT_EQ(MQ2_MC_IODEBUGIND_Read(m_gpu, 0x40, &value), 0);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(MQ2_MC_IODEBUGIND_Write(m_gpu, 0x40, 6), 0);
    EXPECT_EQ(MQ2_MC_GetMCDTileCount(m_gpu, &value), 0);
    EXPECT_EQ(value, 4);
    std::uint32_t tile = 0;
    EXPECT_EQ(MQ2_MC_IODEBUGIND_Read_Tile(m_gpu, 1, address(&tile), 2), 0);
    EXPECT_EQ(tile, 0x55u);
    EXPECT_EQ(MQ2_MC_REG_Write_Tile(m_gpu, 1, 2, 3), 0);
    // Operations the control leaves at their "not supported" default answer 1.
    EXPECT_EQ(MQ2_MC_REG_Read_Tile(m_gpu, 1, address(&tile), 2), 1);
    EXPECT_EQ(MQ2_MC_IODEBUGIND_Write_Tile(m_gpu, 1, 2, 3), 1);
    EXPECT_EQ(MQ2_MC_SetVref(m_gpu, 1, 2, 3, 4, 5), 1);
    EXPECT_EQ(mc().script.calls,
              (std::vector<std::string>{"MEM_Read(4886718345)", "MEM_Write(4886718345,5)", "IODEBUGIND_Read(64)",
                                        "IODEBUGIND_Write(64,6)", "TileCount()", "IODEBUGIND_Read_Tile(1,2)",
                                        "REG_Write_Tile(1,2,3)"}));
}

TEST_F(McTest, AThrowingControlGivesOneWithoutALogLine)
{
    mc().script.text = "mc broke";
    mc().script.raises["Misc"] = Raise::Runtime;
    mc().script.raises["Train"] = Raise::Other;
    EXPECT_EQ(MQ2_MC_MiscFunctions(m_gpu, 1, 0, 0), 1);
    EXPECT_EQ(MQ2_MC_Retrain(m_gpu), 1);
    EXPECT_EQ(countLogged("mc broke"), 0u);
    EXPECT_EQ(countLogged("unexpected error"), 0u);
}

} // namespace
} // namespace hvx::test
