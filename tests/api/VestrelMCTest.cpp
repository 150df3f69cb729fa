// The first-generation memory-controller entry points against a scripted control: a bad record, a device
// without a memory controller, refused ids, and the operation's yes and no.
#include "ApiFixture.h"
#include "api/VestrelMC.h"

#include <functional>

namespace hvx::test {
namespace {

class VestrelMcTest : public FeatureApiTest {
protected:
    DeviceData* gpu()
    {
        auto* device = dynamic_cast<CGraphicsDevice*>(CTool::Instance().GetDeviceFromHandle(m_gpu));
        return device ? device->GetVestrelHandle() : nullptr;
    }
};

struct Entry {
    const char* name;
    const char* op; // the scripted operation answering yes or no
    std::function<std::int32_t(DeviceData*)> call;
};

std::vector<Entry> entries()
{
    static std::uint32_t u32 = 0, offsets[2] = {0x10, 0x20}, types[2] = {1, 2}, values[2] = {3, 4}, count = 1;
    static char text[64];
    return {
        {"GetChannel", "GetChannel", [](DeviceData* d) { return VESTREL_MC_GetChannel(d, text); }},
        {"SetChannel", "SetChannel", [](DeviceData* d) { return VESTREL_MC_SetChannel(d, 3); }},
        {"RegOffToName", "RegOffToName", [](DeviceData* d) { return VESTREL_MC_RegOffToName(d, 1, 2, 30, text); }},
        {"GetRegList", "GetRegList",
         [](DeviceData* d) { return count = 2, VESTREL_MC_GetRegList(d, offsets, types, 1, &count); }},
        {"ReadRegList", "ReadRegList",
         [](DeviceData* d) { return count = 1, VESTREL_MC_ReadRegList(d, offsets, types, 0, values, &count); }},
        {"WriteRegList", "WriteRegList",
         [](DeviceData* d) { return count = 1, VESTREL_MC_WriteRegList(d, offsets, types, values, &count); }},
        {"SetConfig", "SetConfig", [](DeviceData* d) { return VESTREL_MC_SetConfig(d, 4, 9); }},
        {"Help", "Help", [](DeviceData* d) { return VESTREL_MC_Help(d, 1); }},
        {"DisplaySettings", "DisplaySettings", [](DeviceData* d) { return VESTREL_MC_DisplaySettings(d, 2); }},
        {"DisplayAcParams", "DisplayAcParams", [](DeviceData* d) { return VESTREL_MC_DisplayAcParams(d, "cl"); }},
        {"MiscFunctions", "Misc", [](DeviceData* d) { return VESTREL_MC_MiscFunctions(d, 108, &u32, nullptr); }},
        {"UMCFunctions", "UMC", [](DeviceData* d) { return VESTREL_MC_UMCFunctions(d, 18, &u32, &u32); }},
        {"SetShmoo", "SetShmoo", [](DeviceData* d) { return VESTREL_MC_SetShmooParaFunctions(d, 163, 1, &u32); }},
        {"GetShmoo", "GetShmoo", [](DeviceData* d) { return VESTREL_MC_GetShmooParaFunctions(d, 100, 0, &u32); }},
        {"ApplyPhySetting", "ApplyPhy", [](DeviceData* d) { return VESTREL_MC_ApplyPhySetting(d); }},
    };
}

TEST_F(VestrelMcTest, EveryEntryAnswersItsOperationAndRefusesABadRecord)
{
    for (const Entry& e : entries()) {
        EXPECT_EQ(e.call(nullptr), 1) << e.name;
        mc().script.answer(e.op, {1});
        EXPECT_EQ(e.call(gpu()), 0) << e.name;
        mc().script.answer(e.op, {0});
        EXPECT_EQ(e.call(gpu()), 1) << e.name;
    }
    // A device without a memory controller.
    m_controls.mc.reset();
    for (const Entry& e : entries())
        EXPECT_EQ(e.call(gpu()), 1) << e.name;
}

TEST_F(VestrelMcTest, IdsOutsideTheMapsAreRefusedBeforeTheControl)
{
    std::uint32_t u32 = 0;
    EXPECT_EQ(VESTREL_MC_MiscFunctions(gpu(), 109, &u32, &u32), 1);
    EXPECT_EQ(VESTREL_MC_SetShmooParaFunctions(gpu(), 169, 1, &u32), 1);
    EXPECT_EQ(VESTREL_MC_GetShmooParaFunctions(gpu(), 25, 1, &u32), 1);
    EXPECT_EQ(VESTREL_MC_UMCFunctions(gpu(), 19, &u32, &u32), 1);
    EXPECT_EQ(VESTREL_MC_GetConfig(gpu(), 41, &u32), 1);
    EXPECT_EQ(VESTREL_MC_SetConfig(gpu(), 0, 1), 1);
    EXPECT_TRUE(mc().script.calls.empty());
    EXPECT_EQ(VESTREL_MC_TrainingDebugFunction(gpu(), 5, 1, 2, 3), 3);
    EXPECT_EQ(VESTREL_MC_TrainingDebugFunction(gpu(), 3, 1, 2, 3), 1); // the base: not supported
    EXPECT_EQ(VESTREL_MC_GetShmooParaFunctions(gpu(), 164, 1, &u32), 0);
    EXPECT_EQ(mc().script.callsOf("GetShmoo").size(), 1u);
}

TEST_F(VestrelMcTest, RetrainAndMicrocodeFunctionStatuses)
{
    EXPECT_EQ(VESTREL_MC_Retrain(gpu()), 0);
    mc().script.answer("Train", {0});
    EXPECT_EQ(VESTREL_MC_Retrain(gpu()), 3);
    EXPECT_EQ(VESTREL_MC_Retrain(nullptr), 1);
    std::uint32_t done = 9;
    mc().script.answer("Ucode", {1});
    EXPECT_EQ(VESTREL_MC_Ucode_FunctionCall(gpu(), 2, &done), 0);
    EXPECT_EQ(done, 1u);
    mc().script.answer("Ucode", {0});
    EXPECT_EQ(VESTREL_MC_Ucode_FunctionCall(gpu(), 2, &done), 1);
    EXPECT_EQ(done, 0u);
    m_controls.mc.reset();
    EXPECT_EQ(VESTREL_MC_Retrain(gpu()), 1);
}

TEST_F(VestrelMcTest, MemoryTypeMapping)
{
    struct Case {
        std::int64_t reported;
        std::int32_t status;
        std::uint32_t type;
    } cases[] = {{7, 0, 7}, {1, 0, 1}, {48, 0, 3}, {49, 0, 0}, {3, 0, 255}, {8, 0, 255}, {-1, 1, 255}};
    for (const Case& c : cases) {
        mc().script.answer("GetConfig", {c.reported});
        std::uint32_t type = 9;
        EXPECT_EQ(VESTREL_MC_GetMemoryType(gpu(), &type), c.status) << c.reported;
        EXPECT_EQ(type, c.type) << c.reported;
    }
    EXPECT_EQ(mc().script.callsOf("GetConfig").front(), "GetConfig(24)");
    std::uint32_t type = 9;
    EXPECT_EQ(VESTREL_MC_GetMemoryType(nullptr, &type), 1);
    EXPECT_EQ(type, 255u);
}

TEST_F(VestrelMcTest, ValueReadsAndVoidOperations)
{
    std::uint32_t value = 0;
    mc().script.answer("MEM_Read", {0x1234});
    EXPECT_EQ(VESTREL_MC_MEM_Read(gpu(), 0x100000000ull, &value), 0);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(VESTREL_MC_MEM_Read(gpu(), 0, nullptr), 1);
    EXPECT_EQ(VESTREL_MC_MEM_Write(gpu(), 0x40, 7), 0);
    EXPECT_EQ(mc().script.callsOf("MEM_Write").back(), "MEM_Write(64,7)");
    EXPECT_EQ(VESTREL_MC_SaveMCTileConfig(gpu()), 0);
    std::uint32_t enabled = 0;
    EXPECT_EQ(VESTREL_MC_IsMCDTileEnabled(gpu(), 3, &enabled), 0);
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(VESTREL_MC_SramRead(gpu(), 1, 2, &value), 0); // the base: 0
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(VESTREL_PP_OverrideMCUcode(gpu(), "mc.txt"), 1); // neither the control nor the firmware override
    EXPECT_EQ(VESTREL_PP_DumpMCUcode(gpu(), "dump.txt"), 1);
    EXPECT_EQ(VESTREL_PP_DumpMCUcode(gpu(), nullptr), 1);
    mc().script.answer("GetConfig", {2048});
    EXPECT_EQ(VESTREL_MC_GetConfig(gpu(), 2, &value), 0); // under the library lock
    EXPECT_EQ(value, 2048u);
}

} // namespace
} // namespace hvx::test
