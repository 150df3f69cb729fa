// The least device model: access object, graphics registers, the registry, the per-core register
// control, and JTAG driven through a graphics device against the simulated TAP.
#include "device/Device.h"
#include "access/HWService.h"
#include "access/PciTestFixture.h"
#include "access/RegAccessSeq.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "controls/ClockControl.h"
#include "controls/Jtag.h"
#include "controls/RegControl.h"
#include "device/Tool.h"
#include "device/ToolException.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/ChipsetModels.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

constexpr std::uint64_t kBase = 0xE0000000;

class DeviceTest : public SimulatedPciTest {
protected:
    void SetUp() override
    {
        SimulatedPciTest::SetUp();
        CTool::ResetForTests();
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
        m_regs = &b.mmio(kBase, 0x10000, "gpu");
        b.msr(0x10, 0x42);
        install(b);
    }
    void TearDown() override
    {
        CTool::ResetForTests();
        SimulatedPciTest::TearDown();
    }
    std::unique_ptr<CGraphicsDevice> gpu()
    {
        return std::make_unique<CGraphicsDevice>(kBase, 0, CTool::Instance().GetFactory().CreateDeviceAccess(kBase, 0));
    }

    RegisterSpace* m_regs = nullptr;
};

TEST_F(DeviceTest, GraphicsRegistersByDwordIndexWithRegisterLines)
{
    m_regs->reg(0x40).value(0x1234);
    auto device = gpu();
    EXPECT_EQ(device->MMRegRead32(0x10), 0x1234u);
    device->MMRegWrite32(0x11, 0x99);
    EXPECT_EQ(m_regs->peek(0x44), 0x99u);
    const std::string text = log();
    EXPECT_NE(text.find("MMRegRead32 - index : 0x40, value = 0x1234"), std::string::npos);
    EXPECT_NE(text.find("MMRegWrite32 - index : 0x44, value = 0x99"), std::string::npos);
    // Spaces the base device lacks refuse every access with "Not supported".
    const std::function<void()> lacking[] = {
        [&] { device->ReadSMNReg32(0); },       [&] { device->WriteSMNReg32(0, 1); },
        [&] { device->ReadSMUIndReg32(0); },    [&] { device->WriteSMUIndReg32(0, 1); },
        [&] { device->ReadSMCReg32(0x3F000); }, [&] { device->WriteSMCReg32(0x3F000, 1); },
        [&] { device->ReadSMUMemory32(0); },
    };
    for (const auto& access : lacking) {
        try {
            access();
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Not supported");
        }
    }
    std::uint32_t state = 0;
    EXPECT_TRUE(device->GetSecureASICState(state));
    EXPECT_EQ(state, 1u);
    CDevice bare(CDevice::CDEVICE_TYPE_CORE, nullptr);
    try {
        bare.GetDeviceAccess();
        FAIL();
    } catch (const CToolException& e) {
        EXPECT_STREQ(e.what(), "m_pDeviceAccess not valid.");
    }
}

TEST_F(DeviceTest, RegistryIndexesGraphicsDevicesAndDelaysOnVirtualTime)
{
    auto& tool = CTool::Instance();
    auto* first = tool.AddGraphicsDevice(gpu());
    auto* second = tool.AddGraphicsDevice(gpu());
    EXPECT_EQ(first->GetGraphicsIndex(), 0u);
    EXPECT_EQ(second->GetGraphicsIndex(), 1u);
    const auto before = m_machine->virtualClock().now();
    tool.GetEnvironment()->MilliSecondDelay(5);
    tool.GetEnvironment()->MicroSecondDelay(7);
    EXPECT_EQ(m_machine->virtualClock().now() - before, 5007000u);
}

TEST_F(DeviceTest, CoreRegisterControlKeepsOneMsrSequence)
{
    CCPUDevice core(CDevice::CDEVICE_TYPE_CORE, 0, nullptr);
    CCpuCoreRegControl control(&core);
    CRegAccessSeq* first = nullptr;
    CRegAccessSeq* again = nullptr;
    ASSERT_TRUE(control.GetRegAccessSeq(3, first));
    ASSERT_TRUE(control.GetRegAccessSeq(3, again));
    EXPECT_EQ(first, again);
    std::uint64_t value = 0;
    EXPECT_EQ(first->ReadRegister64(0x10, &value, false), 0);
    EXPECT_EQ(value, 0x42u);
    CRegAccessSeq* other = nullptr;
    EXPECT_FALSE(control.GetRegAccessSeq(1, other));
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(control.SMNRegRead32(0, true), 0xFFFFFFFFu);
    CCPUDevice ccx(CDevice::CDEVICE_TYPE_CCX, 0, nullptr);
    CCpuCoreRegControl ccxControl(&ccx);
    CRegAccessSeq* none = first;
    EXPECT_FALSE(ccxControl.GetRegAccessSeq(3, none));
    EXPECT_EQ(none, nullptr);
}

// A GPU whose clock control reports a fixed SOC clock.
struct Clock : CClockControl {
    explicit Clock(std::uint32_t f) : frequency(f) {}
    std::uint32_t GetSocClock(std::uint32_t& f) override
    {
        f = frequency;
        return 1;
    }
    std::uint32_t frequency;
};
struct ClockedGpu : CGraphicsDevice {
    ClockedGpu(std::unique_ptr<CDeviceAccess> a, std::uint32_t f) : CGraphicsDevice(kBase, 0, std::move(a)), clock(f) {}
    CClockControl* GetClockControl() override { return &clock; }
    Clock clock;
};

TEST_F(DeviceTest, JtagShiftsReachTheTapEndToEnd)
{
    JtagTap tap(*m_regs);
    tap.idcode(0x02, 0x1234ABCD).dataRegister(0x13, 41, 0x155AA55AA55ull);
    m_regs->reg(0x1600).value(0xC0DE);
    ClockedGpu device(CTool::Instance().GetFactory().CreateDeviceAccess(kBase, 0), 600000);
    {
        SmnJtagAccess jtag(&device);
        EXPECT_TRUE(jtag.Initialize());
        EXPECT_EQ(m_regs->peek(0x1600), ((((600000u / 1000 - 1) >> 1) & 0x7F) << 4) | 0x1807u);
        EXPECT_EQ(tap.state(), JtagTap::RunTestIdle);
        EXPECT_TRUE(jtag.SmnSetInstruction(8, "8'h02"));
        EXPECT_EQ(tap.instruction(), 0x02u);
        bool ok = false;
        EXPECT_EQ(jtag.ReadJtagData(32, &ok).GetUInt64(), 0x1234ABCDu);
        EXPECT_TRUE(ok);
        // A 41-bit shift crosses three chunks and rests in Pause-DR between them.
        EXPECT_TRUE(jtag.SmnSetInstruction(8, "8'h13"));
        const BitVector captured = jtag.ShiftReadJtagData(41, "41'h0408400115A", &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(captured.GetUInt64(), 0x155AA55AA55ull);
        EXPECT_EQ(tap.updated(0x13), 0x0408400115Aull);
        EXPECT_EQ(tap.state(), JtagTap::RunTestIdle);
        EXPECT_FALSE(jtag.SmnSetInstruction(12, "12'h13"));
        // Engine errors and time-outs are reported to the caller now.
        tap.engineError();
        EXPECT_FALSE(jtag.SmnShiftJtagData(4, "4'h1"));
        tap.engineError(false).neverDone();
        EXPECT_FALSE(jtag.ResetTap());
        tap.neverDone(false);
    }
    EXPECT_EQ(m_regs->peek(0x1600), 0xC0DEu); // the accessor puts its own saved clock back
    const std::string text = log();
    EXPECT_NE(
        text.find("ERROR: TAP IR length is longer than 11, please check it again!!, length = 12, ir_string = 12'h13"),
        std::string::npos);
    EXPECT_NE(text.find("SmnJtagAccess::PollForJTAGDone() - AXI_JTAG_ERROR!!"), std::string::npos);
    EXPECT_NE(text.find("SmnJtagAccess::PollForJTAGDone() - Timeout!!"), std::string::npos);
    EXPECT_NE(text.find("TclkEnable SOCCLK:600000"), std::string::npos);
}

TEST_F(DeviceTest, JtagClockSavedPerAccessor)
{
    JtagTap tap(*m_regs);
    m_regs->reg(0x1600).value(0x1);
    ClockedGpu a(CTool::Instance().GetFactory().CreateDeviceAccess(kBase, 0), 200000);
    auto first = std::make_unique<SmnJtagAccess>(&a);
    first->Initialize();
    auto second = std::make_unique<SmnJtagAccess>(&a);
    second->Initialize(); // saves the value the first one programmed
    EXPECT_EQ(first->GetSavedClock(), 0x1u);
    EXPECT_NE(second->GetSavedClock(), 0x1u);
    second.reset();
    first.reset();
    EXPECT_EQ(m_regs->peek(0x1600), 0x1u);
}

} // namespace
} // namespace hvx::test
