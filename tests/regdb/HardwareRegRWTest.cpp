// Register expressions on the simulated machine through the configuration, I/O and memory-mapped accessors.
#include "regdb/HardwareRegRW.h"
#include "RegdbTestSupport.h"
#include "access/HWService.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "regdb/RAIWrapper.h"

using hvx::platform::sim::MachineBuilder;
using hvx::test::StdoutCapture;

namespace {

constexpr std::uint64_t kRegisters = 0xF0000000;
constexpr std::uint16_t kIoBase = 0xE000;

class HardwareRegRWTest : public hvx::test::RegdbTest {
protected:
    void SetUp() override
    {
        RegdbTest::SetUp();
        CHWService::ResetForTests();
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        b.pci(0, 1, 0, 0).ids(0x1002, 0x73AF).classCode(0x030000);
        b.acpiMcfg(0, 0xE0000000, 0, 255);
        m_regs = &b.mmio(kRegisters, 0x400000, "gpu");
        m_regs->reg(0x0).value(0x73AF1002);
        m_ports = &b.ioPorts();
        m_machine = b.build();
        hvx::platform::Platform::install(m_machine);
        StdoutCapture quiet;
        ASSERT_TRUE(m_wrapper.OpenRAIFile(hvx::test::sourceDir() + "/sim/rai/tarsa21.rai"));
    }
    void TearDown() override
    {
        CHWService::ResetForTests();
        hvx::platform::Platform::install(nullptr);
        RegdbTest::TearDown();
    }

    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
    hvx::platform::sim::RegisterSpace* m_regs = nullptr;
    hvx::platform::sim::RegisterSpace* m_ports = nullptr;
    CRAIWrapper m_wrapper;
};

} // namespace

TEST_F(HardwareRegRWTest, ExpressionsReachEverySpaceOfTheSimulatedGpu)
{
    hvx::regdb::ConfigSpaceRegRW cfg(0, 1, 0, 0);
    hvx::regdb::IoSpaceRegRW io(kIoBase);
    hvx::regdb::MmioSpaceRegRW mm(kRegisters);
    CRegisterAccess access(&m_wrapper, {&cfg, &io, &mm});
    std::uint32_t offset = 0, value = 0;
    std::string name;
    bool read = false;

    ASSERT_TRUE(access.EvaluateExpression("GPUF0PCIE:PCIE_ID.DEVICE_ID", offset, value, name, read));
    EXPECT_EQ(value, 0x73AFu);
    ASSERT_TRUE(access.EvaluateExpression("GPU_ID.VENDOR_ID", offset, value, name, read));
    EXPECT_EQ(value, 0x1002u);

    ASSERT_TRUE(access.EvaluateExpression("SCRATCH(1)=0x1234abcd", offset, value, name, read));
    EXPECT_FALSE(read);
    EXPECT_EQ(m_regs->reg(0xC).get(), 0x1234abcdu);

    ASSERT_TRUE(access.EvaluateExpression("GPUBLOCKIO:IO_SCRATCH=99", offset, value, name, read));
    EXPECT_EQ(m_ports->reg(kIoBase + 0x10).get(), 99u);
    ASSERT_TRUE(access.EvaluateExpression("GPUBLOCKIO:IO_SCRATCH", offset, value, name, read));
    EXPECT_EQ(value, 99u);

    // The indirect space goes through the SMC index and data registers of the register BAR.
    m_regs->reg(0x204).onRead(
        [this](std::uint64_t, unsigned) { return m_regs->reg(0x200).get() == 0x3F000 ? 0x00430012u : 0u; });
    ASSERT_TRUE(access.EvaluateExpression("SMCSMUIND:SMU_FIRMWARE_VERSION.MAJOR", offset, value, name, read));
    EXPECT_EQ(value, 0x43u);
    EXPECT_EQ(m_regs->reg(0x200).get(), 0x3F000u);
}
