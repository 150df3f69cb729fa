// A Tarsa21 gets its firmware bring-up device through the library's front.
#include "Tarsa21SimMachine.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "kmd/Brundle.h"
#include "kmd/KMDDev.h"
#include "kmd/KMDInterface.h"
#include "kmd/MemManager.h"
#include "platform/sim/MachineBuilder.h"

namespace hvx::test {
namespace {

class Tarsa21Brundle : public DeviceModelTest {
protected:
    void resetAll() override
    {
        CBRUNDLE::ResetForTests();
        DeviceModelTest::resetAll();
    }
};

TEST_F(Tarsa21Brundle, DemoMachineGivesTheBringUpDevice)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
    auto* gpu = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    ASSERT_NE(gpu, nullptr);
    CKMDInterface* kmd = gpu->GetBrundleDevice();
    ASSERT_NE(kmd, nullptr);
    EXPECT_EQ(gpu->GetBrundleDevice(), kmd);
    CKMDDev* device = kmd->GetDevice();
    EXPECT_EQ(device->GetFamilyCode(), 3);
    EXPECT_EQ(device->GetCallerDevice(), gpu);
    EXPECT_FALSE(device->IsNativeMemoryMode());
    std::uint64_t top = 0;
    ASSERT_TRUE(device->GetMemManager()->GetFbTop(top));
    EXPECT_EQ(top, 0x1000ull << 20); // the demo board's 4 GB (CONFIG_MEMSIZE)
}

TEST_F(Tarsa21Brundle, NoFrameBufferSizeMeansNoBringUpDevice)
{
    addTarsa21(m_builder, 3, 0xF0000000);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    auto* gpu = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->GetBrundleDevice(), nullptr) << "native memory mode without host memory";
}

} // namespace
} // namespace hvx::test
