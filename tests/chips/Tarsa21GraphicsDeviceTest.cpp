// Detection and initialisation of Tarsa2x devices on a simulated machine, security states, the aperture
// test, SMN through the MMIO index/data pair and the firmware mailbox control.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "controls/SmcControl.h"

namespace hvx::test {
namespace {

class Tarsa21Test : public DeviceModelTest {
protected:
    CTarsa21GraphicsDevice* onlyDevice(CTool& tool)
    {
        EXPECT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        return dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
    }
};

TEST_F(Tarsa21Test, DetectionBuildsAndInitialisesTheDeviceFromItsBars)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    install();
    CTool& tool = enumerate();
    CTarsa21GraphicsDevice* device = onlyDevice(tool);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetName(), "Tarsa21");
    EXPECT_EQ(device->GetRegisterBase(), 0xF0000000u);
    EXPECT_EQ(device->GetMemoryBase(), 0x300000000u);
    EXPECT_EQ(device->GetIOBase(), 0xE300);
    EXPECT_EQ(device->GetIndex(), 0u);
    EXPECT_EQ(device->GetVestrelHandle()->index, 0u);
    EXPECT_EQ(device->GetBusNumber(), 3u);
    EXPECT_EQ(device->GetBusInterfaceType(), 0x10u);
    EXPECT_EQ(device->GetReferenceClockValue(), 10000u);
    // Not secured: state 1, the scratch register unlocked (bit 21) and the RSMU UMC index forced.
    EXPECT_EQ(device->GetSecureState(), 1u);
    EXPECT_EQ(gpu.regs->peek(kScratch) & 0x200000u, 0x200000u);
    EXPECT_EQ(gpu.smn->peek(0x0906C7A4), 0x800000FFu);
    EXPECT_TRUE(logged("GPU already initialized."));
    EXPECT_TRUE(logged("CTarsa21GraphicsDevice::Initialize() complete"));
    EXPECT_TRUE(logged("CTarsa21GraphicsDevice() : "));  // the pushed prefix
    EXPECT_FALSE(tool.HasWarnings());
    // A second enumeration round after a stop builds a fresh device with a new handle.
    const std::uint32_t firstHandle = device->GetHandle();
    tool.Deinitialize();
    EXPECT_EQ(tool.GetGraphicsDeviceCount(), 0u);
    EXPECT_TRUE(logged("CTool() - Deinitialize"));
    tool.EnumerateDevices();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    EXPECT_GT(tool.GetGraphicsDevice(0)->GetHandle(), firstHandle);
}

TEST_F(Tarsa21Test, SecurityStateFollowsFusesAndScratch)
{
    struct Case {
        std::uint32_t fuses, scratch2, state;
        bool forced;
    } cases[] = {
        {0x00000000, 0x00000000, 1, true},  // not a secured part
        {0x00080000, 0x00000000, 2, false}, // secured and locked: the forced write is skipped
        {0x00080000, 0x80000000, 3, true},  // secured but unlocked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        resetAll();
        m_builder = MachineBuilder();
        SetUp();
        auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
        gpu.smn->reg(0x038101C0).value(c.fuses);
        gpu.smn->reg(0x03810068).value(c.scratch2);
        install();
        CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
        ASSERT_NE(device, nullptr);
        std::uint32_t state = 0;
        EXPECT_TRUE(device->GetSecureASICState(state));
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(device->IsSecured(), c.fuses != 0);
        EXPECT_TRUE(device->IsSecureCheckDone());
        EXPECT_EQ(gpu.smn->peek(0x0906C7A4) == 0x800000FFu, c.forced);
        EXPECT_EQ((gpu.regs->peek(kScratch) & 0x200000u) != 0, c.forced);
    }
}

TEST_F(Tarsa21Test, LockedGpuWarnsOnProtectedWritesButWrites)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    gpu.smn->reg(0x038101C0).value(0x00080000);
    install();
    CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
    ASSERT_NE(device, nullptr);
    device->MMRegWrite32(0x16C00, 0x1234);
    EXPECT_EQ(gpu.regs->peek(0x16C00 * 4), 0x1234u);
    EXPECT_TRUE(logged("CTarsa21GraphicsDevice::MMRegWrite32 - GPU is secured. Register write will fail for offset "
                       "0x 16c00"));
    // Through MM_INDEX/MM_DATA the target is the index value shifted right by 2.
    device->MMRegWrite32(0, 0x168AD * 4);
    device->MMRegWrite32(1, 5);
    EXPECT_TRUE(logged("will fail for offset 0x 168ad"));
    device->MMRegWrite32(0x168AE, 5);
    EXPECT_FALSE(logged("offset 0x 168ae"));
}

TEST_F(Tarsa21Test, FailedApertureTestDropsTheDeviceWithAWarning)
{
    struct Case {
        const char* name;
        bool breakMirror;
        const char* line;
    } cases[] = {
        {"mirror", true, "CTarsa21GraphicsDevice::TestRegAperture() - config space mirror test failed"},
        {"scratch", false,
         "CTarsa21GraphicsDevice::TestRegAperture() - scratch reg test failed, exp = 0x0, got = 0x40000000, offset = "
         "0xe09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetAll();
        m_builder = MachineBuilder();
        SetUp();
        auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
        if (c.breakMirror)
            gpu.smn->reg(0x10140000).value(0);
        else
            gpu.regs->reg(kScratch).readOnly();
        install();
        CTool& tool = enumerate();
        EXPECT_EQ(tool.GetGraphicsDeviceCount(), 0u);
        EXPECT_EQ(tool.GetAllDeviceCount(), 0u);
        EXPECT_TRUE(logged(c.line));
        EXPECT_TRUE(logged("register aperture not available (MM/IO mapped), device not available"));
        EXPECT_TRUE(tool.HasWarnings());
        EXPECT_EQ(tool.GetWarnings().rfind("WARNING!! Device:0x73af", 0), 0u);
    }
}

TEST_F(Tarsa21Test, SkippedApertureCheckAcceptsABrokenMirror)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    gpu.smn->reg(0x10140000).value(0);
    install();
    CGraphicsDevice::m_bSkipRegisterApertureCheck = true;
    EXPECT_EQ(enumerate().GetGraphicsDeviceCount(), 1u);
    EXPECT_TRUE(logged("m_bSkipRegisterApertureCheck set, skipping register aperture check."));
}

TEST_F(Tarsa21Test, FamiliesWithoutADeviceClassAreSkippedInOrder)
{
    addTarsa21(m_builder, 3, 0xF0000000);
    m_builder.pci(0, 5, 0, 0).ids(0x1002, 0x7408).classCode(0x030000);  // a KZ200
    m_builder.pci(0, 6, 0, 0).ids(0x1002, 0x75C4).classCode(0x030000);  // refused id group
    install();
    CTool& tool = enumerate();
    EXPECT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    EXPECT_TRUE(logged("CTool::DetectDevice() - no device class for family KZ200, device 0x7408 skipped."));
    EXPECT_TRUE(logged("no device class for family refused 0x75C0-0x75DF, device 0x75c4 skipped."));
}

TEST_F(Tarsa21Test, SmnAccessCountsAndChecksTheIndex)
{
    auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
    gpu.smn->reg(0x1234).value(0xCAFEF00D);
    install();
    CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->ReadSMNReg32(0x1234), 0xCAFEF00Du);
    device->WriteSMNReg32(0x1238, 7);
    EXPECT_EQ(gpu.smn->peek(0x1238), 7u);
    EXPECT_FALSE(logged("SMN index was modified!"));
    // Something else moving the index between the data access and the check is reported.
    gpu.regs->reg(0x14 * 4).onRead([](std::uint64_t, unsigned) { return 0x99u; });
    device->ReadSMNReg32(0x1234);
    EXPECT_TRUE(logged("CTarsa21GraphicsDevice::ReadSMNReg32 - SMN index was modified! SMN_INDEX = 0x14, offset = "
                       "0x1234, offset now = 0x99"));
}

TEST_F(Tarsa21Test, PcieIndirectSpacesDoNotExist)
{
    addTarsa21(m_builder, 3, 0xF0000000);
    install();
    CTarsa21GraphicsDevice* device = onlyDevice(enumerate());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->ReadPCIEReg32(4), 0u);
    EXPECT_EQ(device->ReadPCIEPortReg32(4), 0u);
    device->WritePCIEReg32(4, 1);
    device->WritePCIEPortReg32(4, 1);
    for (const char* line : {"CTarsa21GraphicsDevice::ReadPCIEReg32() - PCIE indirect space does not exist.",
                             "CTarsa21GraphicsDevice::ReadPCIEPortReg32() - PCIE port indirect space does not exist.",
                             "CTarsa21GraphicsDevice::WritePCIEReg32() - PCIE indirect space does not exist.",
                             "CTarsa21GraphicsDevice::WritePCIEPortReg32() - PCIE port indirect space does not exist."})
        EXPECT_TRUE(logged(line)) << line;
}

class Tarsa21SmcTest : public Tarsa21Test {
protected:
    void build(std::uint32_t scratch0 = 0, std::uint32_t scratch = 0x40000000)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        m_gpu.smn->reg(0x03B10060).value(scratch0);
        install();
        m_device = onlyDevice(enumerate());
        ASSERT_NE(m_device, nullptr);
        m_gpu.regs->poke(kScratch, scratch);
        m_smc = dynamic_cast<CTarsa21SMCControl*>(m_device->GetSmcControl());
        ASSERT_NE(m_smc, nullptr);
    }
    SimTarsa21 m_gpu;
    CTarsa21GraphicsDevice* m_device = nullptr;
    CTarsa21SMCControl* m_smc = nullptr;
};

TEST_F(Tarsa21SmcTest, ControlIsMadeOnceAndReadsTheFirmwareVersion)
{
    build();
    EXPECT_EQ(m_device->GetSmcControl(), m_smc);
    EXPECT_EQ(countLogged("== Tarsa21 SMC Control =="), 1u);
    std::uint32_t major = 0, minor = 0;
    EXPECT_TRUE(m_smc->GetSmuVersion(major, minor));
    EXPECT_EQ(major, 0x43u);
    EXPECT_EQ(minor, 0x10u);
    EXPECT_EQ(m_smc->GetSmcGeneration(), 0x900u);
    ASSERT_EQ(m_gpu.testMailbox->log().size(), 1u);
    EXPECT_EQ(m_gpu.testMailbox->log()[0].id, 0x2u);
}

TEST_F(Tarsa21SmcTest, MiniFirmwareRefusesBothMailboxes)
{
    build(0x003C0000);
    std::uint32_t status = 0, result = 0;
    EXPECT_FALSE(m_smc->send_cmd_return_value(0x2, nullptr, &result, &status));
    EXPECT_EQ(status, SMC_STATUS_NOT_ACTIVE);
    status = 0;
    EXPECT_FALSE(m_smc->send_ppcmd_return_value(0x2, 0, nullptr, 1, &result, &status));
    EXPECT_EQ(status, SMC_STATUS_NOT_ACTIVE);
    EXPECT_TRUE(logged("CTarsa21SMCControl::is_smc_active() - Mini PMFW is running"));
    EXPECT_TRUE(m_gpu.testMailbox->log().empty());
    EXPECT_TRUE(m_gpu.driverMailbox->log().empty());
}

TEST_F(Tarsa21SmcTest, SendPermissionFollowsTheScratchRegister)
{
    // can_cmd_be_sent only asks the scratch register for messages outside the always-allowed set, and
    // only when the firmware check would not already allow it.
    struct Case {
        std::uint32_t message, scratch;
        bool allowed;
    } cases[] = {
        {0x33, 0x00000000, true},  {0x0B, 0x00000000, false}, {0x0B, 0x40000000, true},
        {0x80000002u, 0, true},    {0x80000004u, 0, false},   {0x14, 0, true},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_gpu.regs->poke(kScratch, c.scratch);
        m_gpu.smn->poke(0x03B10024, 0);  // firmware flags clear: is_smc_active answers false
        EXPECT_EQ(m_smc->can_cmd_be_sent(c.message), c.allowed);
    }
    EXPECT_TRUE(logged("CTarsa21SMCControl::can_cmd_be_sent() - cannot safely send smc message."));
}

TEST_F(Tarsa21SmcTest, DestructorReportsI2CStatistics)
{
    build();
    CTool::Instance().Deinitialize();
    EXPECT_TRUE(logged("CTarsa21SMCControl::~CTarsa21SMCControl() - Request I2C control count = 0"));
    EXPECT_TRUE(logged("CTarsa21SMCControl::~CTarsa21SMCControl() - Request I2C min duration (usec) = 4294967295"));
    EXPECT_FALSE(logged("avg duration"));
}

}  // namespace
}  // namespace hvx::test
