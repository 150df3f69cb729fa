// The Tarsa21 and the video BIOS: the demo machine's synthetic image, posting a GPU that is not
// initialised, the reference clock from the image, and runs on one device that never interleave.
#include "Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/BoardIDControl.h"
#include "platform/sim/models/RomWindow.h"
#include "support/DemoVbiosImage.h"
#include "support/TestSupport.h"
#include "vbios/BranoxCmdDataControl.h"
#include "vbios/VbiosExec.h"

#include <cstdlib>
#include <fstream>
#include <thread>

namespace hvx::test {
namespace {

const char* const kRewrite =
    "HALVEX_WRITE_DEMO_VBIOS=1 build/test/tests/chips/test_chips --gtest_filter=DemoVbios.ImageFileIsCurrent";

std::string demoImagePath()
{
    return sourceDir() + "/sim/machines/demo-tarsa21-vbios.bin";
}

TEST(DemoVbios, ImageFileIsCurrent)
{
    const std::vector<std::uint8_t> built = demoTarsa21VbiosImage();
    if (std::getenv("HALVEX_WRITE_DEMO_VBIOS")) {
        std::ofstream out(demoImagePath(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(built.data()), static_cast<std::streamsize>(built.size()));
    }
    std::vector<std::uint8_t> committed;
    try {
        committed = hvx::platform::sim::readRomImageFile(demoImagePath());
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(committed == built) << demoImagePath() << " differs from the image the builder makes; rewrite it with: "
                                    << kRewrite;
}

class Tarsa21Vbios : public DeviceModelTest {
protected:
    // The demo machine; with initialised false its GPU reads as not initialised.
    CTarsa21GraphicsDevice* demo(bool initialised)
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        m_regs = m_builder.machine().space("gpu-registers");
        if (!initialised)
            m_regs->reg(kDemoGpuStatusReg * 4).value(0);
        install();
        CTool& tool = enumerate();
        EXPECT_EQ(tool.GetGraphicsDeviceCount(), 2u);
        return dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    }
    std::uint32_t reg(std::uint32_t index)
    {
        std::uint64_t value = 0;
        m_regs->read(index * 4ull, 4, value);
        return static_cast<std::uint32_t>(value);
    }
    RegisterSpace* m_regs = nullptr;
};

TEST_F(Tarsa21Vbios, DemoMachineReadsItsImageAndReferenceClock)
{
    CTarsa21GraphicsDevice* device = demo(true);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->GetVBIOSImage(), nullptr);
    EXPECT_EQ(device->GetVBIOSImageSize(), 0x10000u);
    CBoardIDControl* board = device->GetBoardIDControl();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(device->GetReferenceClock(), kDemoReferenceClock);
    EXPECT_EQ(countLogged("CTarsa21GraphicsDevice::GetReferenceClock() - Reference Clock from VBIOS = 10000"), 1u);
    EXPECT_EQ(countLogged("== Branox CMD Data Control =="), 1u);
    EXPECT_EQ(countLogged("ASIC init ret"), 0u); // initialised: no post
    // The clock tables of the image keep what they are given.
    EXPECT_TRUE(BRANOXBIOS_SetEngineClock(device, 0x02012345));
    std::uint32_t engine = 0;
    EXPECT_TRUE(BRANOXBIOS_GetEngineClock(device, &engine));
    EXPECT_EQ(engine, 0x012345u);
}

TEST_F(Tarsa21Vbios, NotInitialisedGpuIsPostedThroughTable0)
{
    CTarsa21GraphicsDevice* device = demo(false);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(countLogged("Default ENG = 150000"), 1u);
    EXPECT_EQ(countLogged("Default MEM = 100000"), 1u);
    EXPECT_EQ(countLogged("SCLK_FLAG = 0x0"), 1u);
    EXPECT_EQ(countLogged("ASIC init ret = 1"), 1u);
    EXPECT_EQ(countLogged("CTarsa21GraphicsDevice::PostVBIOS() - done"), 1u);
    EXPECT_EQ(reg(kDemoPostStampReg), kDemoBootEngineClock);
    EXPECT_EQ(reg(kDemoMemoryClockReg), kDemoBootMemoryClock);
    EXPECT_NE(reg(kDemoGpuStatusReg) & 0x200u, 0u);
    EXPECT_TRUE(device->IsGPUInitialized());
}

TEST_F(Tarsa21Vbios, PostFailsWithoutBootClocks)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    gpu.regs->reg(kGpuStatus).value(0);
    addRomWindow(gpu, VbiosImageBuilder(kTarsa21Id, 0x8000).build());
    install();
    enumerate();
    EXPECT_EQ(countLogged("CGraphicsDevice::PostVBIOS() - Unable to get boot up clocks from ROM image. Failed to "
                          "initialize ASIC."),
              1u);
    EXPECT_EQ(countLogged("ASIC init ret"), 0u);
}

// Two threads run a table that writes a begin mark, waits and writes an end mark: under the device's lock
// the marks always come in begin/end pairs.
TEST_F(Tarsa21Vbios, RunsOnOneDeviceNeverInterleave)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    VbiosImageBuilder b(kTarsa21Id);
    b.firmwareInfoBootClocks(1, 1);
    VbiosAsm a;
    a.ins(VbiosAsm::MOVE, kReg, vbiosAttribute(kParam, 0), 0x3F10, VbiosAsm::src(kParam, 0));
    a.delayUs(100);
    a.ins(VbiosAsm::MOVE, kReg, vbiosAttribute(kParam, 0), 0x3F11, VbiosAsm::src(kParam, 0)).end();
    b.commandTable(23, 0, 24, a);
    addRomWindow(gpu, b.build());
    std::mutex orderMutex;
    std::vector<std::pair<int, std::uint64_t>> order;
    for (int r = 0; r < 2; ++r)
        gpu.regs->reg((0x3F10 + r) * 4).onWrite([&, r](std::uint64_t, unsigned, std::uint64_t v) {
            std::lock_guard<std::mutex> guard(orderMutex);
            order.push_back({r, v});
        });
    install();
    CTarsa21GraphicsDevice* device = dynamic_cast<CTarsa21GraphicsDevice*>(enumerate().GetGraphicsDevice(0));
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->GetVBIOSImage(), nullptr);
    // Threads of the simulation: one waiting for the device's lock sleeps on virtual time until the other
    // is done, however busy the real machine is.
    std::vector<hvx::platform::Thread> threads;
    for (std::uint8_t t = 1; t <= 2; ++t)
        threads.push_back(hvx::platform::Platform::current().threads().start([device, t] {
            for (int i = 0; i < 20; ++i)
                EXPECT_TRUE(BRANOXBIOS_ExecTable23(device, t));
        }));
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(order.size(), 80u);
    for (std::size_t i = 0; i < order.size(); i += 2) {
        EXPECT_EQ(order[i].first, 0);
        EXPECT_EQ(order[i + 1].first, 1);
        EXPECT_EQ(order[i].second, order[i + 1].second);
    }
}

} // namespace
} // namespace hvx::test
