// Where the register BAR is: detection takes the first non-prefetchable memory BAR of the function, the
// environment reads the kernel's resource line 5. Every machine we ship or build in tests must give both the
// same answer, and a GPU whose resource list cannot tell keeps the detected base with a warning.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "device/Environment.h"
#include "platform/Platform.h"
#include "platform/sim/models/BringupGpu.h"

#include <fcntl.h>

#include <cstdio>
#include <functional>

namespace hvx::test {
namespace {

// The register base detection reads from the BARs in configuration space (0 when there is none).
std::uint64_t detectedRegisterBase(const std::vector<std::uint8_t>& config)
{
    auto dword = [&](unsigned offset) {
        return static_cast<std::uint32_t>(config[offset] | config[offset + 1] << 8 | config[offset + 2] << 16 |
                                          static_cast<std::uint32_t>(config[offset + 3]) << 24);
    };
    for (unsigned i = 0; i < 6; ++i) {
        const std::uint32_t low = dword(0x10 + 4 * i);
        if (low == 0 || (low & 1))
            continue;
        std::uint64_t base = low & 0xFFFFFFF0u;
        if (((low >> 1) & 3) == 2 && i < 5)
            base |= static_cast<std::uint64_t>(dword(0x10 + 4 * ++i)) << 32;
        if ((low & 0x8) == 0)
            return base;
    }
    return 0;
}

struct Layout {
    const char* name;
    std::function<void(MachineBuilder&)> build;
};

class BarLayoutTest : public DeviceModelTest, public ::testing::WithParamInterface<Layout> {};

// Every display-class function of the machine: the environment's register BAR is detection's.
TEST_P(BarLayoutTest, DetectionAndTheEnvironmentAgreeOnTheRegisterBase)
{
    GetParam().build(m_builder);
    install();
    CTool& tool = enumerate();
    auto& files = hvx::platform::Platform::current().fileSystem();
    std::vector<std::string> names;
    ASSERT_EQ(files.listDirectory("/sys/bus/pci/devices/", names), 0);
    unsigned displays = 0;
    for (const std::string& name : names) {
        const std::string path = "/sys/bus/pci/devices/" + name + "/";
        std::string classText;
        if (files.readText(path + "class", classText) != 0 || classText.rfind("0x03", 0) != 0)
            continue;
        ++displays;
        std::unique_ptr<hvx::platform::File> file;
        ASSERT_EQ(files.open(path + "config", O_RDONLY, file), 0) << name;
        std::vector<std::uint8_t> config(64);
        ASSERT_EQ(file->pread(config.data(), config.size(), 0), 64) << name;
        unsigned segment = 0, bus = 0, device = 0, function = 0;
        ASSERT_EQ(std::sscanf(name.c_str(), "%x:%x:%x.%x", &segment, &bus, &device, &function), 4) << name;
        PCILocation location;
        location.segment = static_cast<std::uint8_t>(segment);
        location.bus = static_cast<std::uint8_t>(bus);
        location.device = static_cast<std::uint8_t>(device);
        location.function = static_cast<std::uint8_t>(function);
        std::uint64_t base = 0, size = 0;
        ASSERT_TRUE(tool.GetEnvironment()->GetPCIResource(location, 1, base, size)) << name;
        EXPECT_NE(size, 0u) << name;
        EXPECT_EQ(base, detectedRegisterBase(config)) << name;
    }
    EXPECT_GT(displays, 0u);
    for (std::uint32_t i = 0; i < tool.GetGraphicsDeviceCount(); ++i) {
        auto* gpu = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(i));
        if (gpu) {
            EXPECT_NE(gpu->GetRegisterBase(), 0u);
        }
    }
    EXPECT_FALSE(logged("not available, keeping the detected"));
}

void loadShipped(MachineBuilder& b, const char* file)
{
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/" + file, b);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, BarLayoutTest,
    ::testing::Values(Layout{"Tarsa21Fixture", [](MachineBuilder& b) { addTarsa21(b, 3, 0xF0000000); }},
                      Layout{"EveryTarsa2xChip",
                             [](MachineBuilder& b) {
                                 addTarsa21(b, 3, 0xF0000000, kTarsa21Id);
                                 addTarsa21(b, 4, 0xE0000000, kTarsa22Id);
                                 addTarsa21(b, 5, 0xD0000000, kTarsa23Id);
                                 addTarsa21(b, 6, 0xC0000000, kTarsa24Id);
                             }},
                      Layout{"BringupGpu",
                             [](MachineBuilder& b) { hvx::platform::sim::addBringupGpu(b, {}); }},
                      Layout{"Demo", [](MachineBuilder& b) { loadShipped(b, "demo.json"); }},
                      Layout{"KmdTarsa22", [](MachineBuilder& b) { loadShipped(b, "kmd-tarsa22.json"); }}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// A GPU that shows its registers on a 64-bit BAR 2 leaves resource 5 empty: the device warns, naming the
// kind, and keeps the base detection read instead of taking 0.
TEST_F(DeviceModelTest, AnEmptyRegisterResourceKeepsTheDetectedBaseWithAWarning)
{
    SimTarsa21 gpu = addTarsa21(m_builder, 3, 0xF0000000);
    (void)gpu;
    auto& fn = m_builder.pci(0, 3, 0, 0);
    fn.bar(5, 0, 16, BarKind::None);
    fn.bar(2, 0xF0000000, 0x400000, BarKind::Mem64);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    EXPECT_EQ(tool.GetGraphicsDevice(0)->GetRegisterBase(), 0xF0000000u);
    EXPECT_TRUE(logged("CTarsa21GraphicsDevice::GetBaseAddressInfo() - BAR kind 1 (registers) not available, "
                       "keeping the detected register base"));
    EXPECT_FALSE(logged("BAR kind 0"));
}

} // namespace
} // namespace hvx::test
