// The demo machine's Tarsa21 memory controller through the flat entry points: its channels, its size and
// its mode registers answering the GDDR6 model.
#include "Tarsa21SimMachine.h"

#include "api/VestrelMC.h"
#include "chips/tarsa2x/mc/Tarsa21McControl.h"
#include "controls/mc/Gddr6.h"
#include "controls/mc/McPerfMonitor.h"
#include "platform/sim/MachineBuilder.h"

#include <set>

namespace hvx::test {
namespace {

TEST_F(DeviceModelTest, DemoMachineMemoryControllerThroughTheEntryPoints)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
    DeviceData* gpu = tool.GetGraphicsDevice(0)->GetVestrelHandle();
    char channels[40] = {};
    ASSERT_EQ(VESTREL_MC_GetChannel(gpu, channels), 0);
    EXPECT_STREQ(channels, "A0A1B0B1C0C1D0D1E0E1F0F1G0G1H0H1");
    std::uint32_t size = 0;
    ASSERT_EQ(VESTREL_MC_GetConfig(gpu, 2, &size), 0);
    EXPECT_EQ(size, 4096u);
    std::uint32_t type = 0;
    ASSERT_EQ(VESTREL_MC_GetMemoryType(gpu, &type), 0);
    EXPECT_EQ(type, 7u);
    char vendor[64] = {};
    ASSERT_EQ(VESTREL_MC_GetConfig(gpu, 29, vendor), 0);
    EXPECT_STREQ(vendor, "SK HYNIX");
    // A DRAM setting sent through the command protocol reaches the mode register of the current state.
    auto* control = dynamic_cast<CTarsa21McControl*>(tool.GetGraphicsDevice(0)->GetMcControl());
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->m_pGddr6->SetDramParameter(5, 0, 2, 2, 3));
    std::int32_t termination = 0;
    ASSERT_TRUE(control->m_pGddr6->GetSignedDramParameter(3, &termination, 3));
    EXPECT_EQ(termination, 2);
    std::uint32_t mr3 = 0;
    ASSERT_TRUE(control->m_pGddr6->ReadModeRegister(3, &mr3, 2));
    EXPECT_NE(mr3 & 0x3F, 0x12u); // another UMC keeps its own
}

// The demo's channels have eyes of different widths: a GPU Vref offset swept through the shmoo entry finds
// each channel's edge in its EDC read-error counter, and offset 0 brings the errors back to none.
TEST_F(DeviceModelTest, DemoMachineChannelsHaveDistinctEdges)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
    DeviceData* gpu = tool.GetGraphicsDevice(0)->GetVestrelHandle();
    auto* control = dynamic_cast<CTarsa21McControl*>(tool.GetGraphicsDevice(0)->GetMcControl());
    ASSERT_NE(control, nullptr);
    auto errors = [&] {
        std::uint32_t layout[1] = {0};
        EXPECT_EQ(VESTREL_MC_MiscFunctions(gpu, 65, layout, nullptr), 0);
        hvx::platform::Platform::current().clock().sleepMicroseconds(10);
        std::vector<std::uint64_t> counts;
        for (std::uint32_t ch = 0; ch < 16; ++ch)
            counts.push_back(control->m_pPerfMonitor->ReadCounter(ch, 1));
        return counts;
    };
    std::uint32_t token = 0;
    ASSERT_EQ(VESTREL_MC_GetShmooParaFunctions(gpu, 101, 0, &token), 0);
    std::set<std::int32_t> edges;
    std::int32_t edge[16] = {};
    for (std::int32_t offset = 1; offset <= 16; ++offset) {
        std::uint32_t value = static_cast<std::uint32_t>(offset);
        ASSERT_EQ(VESTREL_MC_SetShmooParaFunctions(gpu, 101, 0, &value), 0);
        const std::vector<std::uint64_t> counts = errors();
        for (unsigned ch = 0; ch < 16; ++ch) {
            if (counts[ch] > 0 && edge[ch] == 0)
                edge[ch] = offset;
            if (edge[ch] != 0) {
                EXPECT_GT(counts[ch], 0u) << ch << " " << offset; // errors stay beyond the edge
            }
        }
    }
    for (unsigned ch = 0; ch < 16; ++ch) {
        EXPECT_NE(edge[ch], 0) << ch;
        edges.insert(edge[ch]);
    }
    EXPECT_GE(edges.size(), 4u);
    std::uint32_t zero = 0;
    ASSERT_EQ(VESTREL_MC_SetShmooParaFunctions(gpu, 101, 0, &zero), 0);
    for (std::uint64_t count : errors())
        EXPECT_EQ(count, 0u);
}

} // namespace
} // namespace hvx::test
