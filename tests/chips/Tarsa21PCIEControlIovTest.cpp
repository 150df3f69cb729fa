// SR-IOV and the GPU virtualisation block of the Tarsa2x PCIe control on the demo machine: the number of
// VFs with its limits, the save areas at the top of the frame buffer, the block's commands with their
// completion and time-out, the VF initialisation sequence and the world switch.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21PCIEControl.h"
#include "platform/sim/Machine.h"
#include "platform/sim/PciModel.h"
#include "platform/sim/models/GpuIovModel.h"

#include <cstring>
#include <optional>

namespace hvx::test {
namespace {

using hvx::platform::sim::addGpuIovModel;
using hvx::platform::sim::Bar;
using hvx::platform::sim::BarKind;
using hvx::platform::sim::GpuIovModel;
using hvx::platform::sim::GpuIovSpec;
using hvx::platform::sim::SriovSpec;

class Tarsa21PCIEControlIovTest : public DeviceModelTest {
protected:
    // The demo machine with the GPU's virtualisation block rebuilt from `iov` and, when vfBar0 is given,
    // the VF BAR0 of that size (0: none).
    CTarsa21PCIEControl* demo(GpuIovSpec iov = {}, std::optional<std::uint64_t> vfBar0 = {})
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        auto& gpu = m_builder.pci(0, 3, 0, 0);
        if (vfBar0) {
            SriovSpec spec = *gpu.sriovSpec();
            spec.vfBars[0] = *vfBar0 ? Bar{BarKind::Mem64Prefetch, 0xA0000000, *vfBar0} : Bar{};
            if (!*vfBar0)
                std::memset(gpu.image() + spec.capability + 0x24, 0, 8);
            gpu.sriov(spec);
        }
        m_iov = addGpuIovModel(gpu, iov);
        install();
        CTool& tool = enumerate();
        auto* device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        EXPECT_NE(device, nullptr);
        m_gpu = device;
        return device ? dynamic_cast<CTarsa21PCIEControl*>(device->GetPCIEControl()) : nullptr;
    }
    hvx::platform::sim::PciFunction& pf() { return *m_machine->pciFunction(0, 3, 0, 0); }
    std::uint16_t sriovControl() { return pf().raw16(0x200 + 0x08); }
    std::uint16_t numVfs() { return pf().raw16(0x200 + 0x10); }
    std::uint32_t saveArea() { return m_gpu->MMRegRead32(CTarsa21PCIEControl::MM_SAVE_AREA); }
    std::uint32_t numVf(CTarsa21PCIEControl& c)
    {
        std::uint32_t out = 0xDEAD;
        EXPECT_EQ(c.PCIEGetStatus(12, &out, 0), 1u);
        return out;
    }

    CTarsa21GraphicsDevice* m_gpu = nullptr;
    std::shared_ptr<GpuIovModel> m_iov;
};

TEST_F(Tarsa21PCIEControlIovTest, NumberOfVirtualFunctionsUpToTotalVFs)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    EXPECT_EQ(numVf(*pcie), 0u);
    // One more than TotalVFs is refused before anything is written.
    EXPECT_EQ(pcie->PCIESetControl(10, 5, 0), 0u);
    EXPECT_TRUE(logged("CTarsa21PCIEControl::SetNumVF - NumVF specified is greater than TotalVFs."));
    EXPECT_EQ(numVfs(), 0u);
    EXPECT_TRUE(m_iov->commands.empty());

    // Two VFs: both enables on, each VF initialised, run, idled and saved, the last one left active.
    ASSERT_EQ(pcie->PCIESetControl(10, 2, 0), 1u);
    EXPECT_EQ(numVf(*pcie), 2u);
    EXPECT_EQ(sriovControl() & 0x9, 0x9);
    EXPECT_NE(m_machine->pciFunction(0, 3, 0x10, 1), nullptr);  // the VFs show on the bus
    ASSERT_EQ(m_iov->commands.size(), 12u);
    const std::uint32_t first[] = {0x0011, 0x0012, 0x8117, 0x818114, 0x8111, 0x8112};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(m_iov->commands[i], first[i]) << i;
    EXPECT_EQ(m_iov->commands[6], 0x8111u);  // VF 2 starts by idling VF 1, the active one
    EXPECT_EQ(m_iov->active, 0x82u);
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GpuIovInit_GPU - Active Func Reg after: 80000002"));
    // A 16 MiB VF BAR0 reserves three of them, 48 MiB below the 256 MiB top: position 0x40, enabled.
    EXPECT_EQ(saveArea(), 0x10001u);

    // The full TotalVFs is accepted; a VF already active is not initialised again.
    ASSERT_TRUE(pcie->SetNumVF(4));
    EXPECT_EQ(numVf(*pcie), 4u);
    const std::size_t sent = m_iov->commands.size();
    EXPECT_TRUE(pcie->GpuIovInit_GPU(4, 4));
    EXPECT_EQ(m_iov->commands.size(), sent);

    // Zero turns SR-IOV off without a command or a new save area.
    m_gpu->MMRegWrite32(CTarsa21PCIEControl::MM_SAVE_AREA, 0);
    ASSERT_TRUE(pcie->SetNumVF(0));
    EXPECT_EQ(numVfs(), 0u);
    EXPECT_EQ(sriovControl() & 0x9, 0);
    EXPECT_EQ(numVf(*pcie), 0u);
    EXPECT_EQ(m_iov->commands.size(), sent);
    EXPECT_EQ(saveArea(), 0u);
    EXPECT_EQ(m_machine->pciFunction(0, 3, 0x10, 0), nullptr);
}

TEST_F(Tarsa21PCIEControlIovTest, SaveAreaFollowsTheVfBarSize)
{
    const struct {
        std::uint64_t bar;
        bool ok;
        std::uint32_t reg;
    } cases[] = {
        {0x1000000, true, 0x10001},  // 16 MiB: 48 MiB reserved
        {0x4000000, true, 0x00001},  // 64 MiB: one BAR, 64 MiB reserved
        {0x0800000, true, 0x18001},  // 8 MiB: five BARs, 40 MiB
        {0, false, 0},               // no VF BAR0: size 0 fails
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        restart();
        CTarsa21PCIEControl* pcie = demo({}, c.bar);
        ASSERT_NE(pcie, nullptr);
        EXPECT_EQ(pcie->setupSaveAreas(), c.ok ? 1u : 0u);
        EXPECT_EQ(saveArea(), c.reg);
        // The sizing leaves the BAR's address as it was.
        EXPECT_EQ(pf().raw32(0x200 + 0x24), c.bar ? 0xA000000Cu : 0u);
    }
    // SetNumVF reports the failed save area and keeps the VFs enabled.
    EXPECT_FALSE(dynamic_cast<CTarsa21PCIEControl*>(m_gpu->GetPCIEControl())->SetNumVF(1));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::SetNumVF - SetupSaveAreas failed"));
    EXPECT_EQ(sriovControl() & 0x9, 0x9);
}

TEST_F(Tarsa21PCIEControlIovTest, CommandsCompleteAfterPollsOrTimeOut)
{
    CTarsa21PCIEControl* pcie = demo({0x618, 5});
    ASSERT_NE(pcie, nullptr);
    // Tries 0: issued, not polled, reported with the written value and REG2 0.
    EXPECT_FALSE(pcie->GpuIovCommand(0, 0, 7, 0));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GpuIovCommand - REG1: 17 REG2: 0"));
    // Five polls to complete: four tries are not enough, five are.
    EXPECT_FALSE(pcie->GpuIovCommand(0, 0, 1, 4));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GpuIovCommand - REG1: 11 REG2: 1"));
    EXPECT_TRUE(pcie->GpuIovCommand(0, 0, 1, 5));
    // The target goes out with RUN_GPU only.
    EXPECT_TRUE(pcie->GpuIovCommand(0x81, 0x81, 4, 1000));
    EXPECT_EQ(m_iov->commands.back(), 0x818114u);
    EXPECT_TRUE(pcie->GpuIovCommand(0x81, 0x81, 2, 1000));
    EXPECT_EQ(m_iov->commands.back(), 0x8112u);
    // Bits 31:24 of the register are kept, bit 5 is written as 0.
    pf().write(0x624, 4, 0xAB000020);
    EXPECT_TRUE(pcie->GpuIovCommand(0, 0, 1, 1000));
    EXPECT_EQ(m_iov->commands.back(), 0xAB000011u);
    // The PF runs the PF: GpuIovInit_PF succeeds while the PF is active and refuses while a VF is.
    m_iov->active = 0;
    EXPECT_TRUE(pcie->GpuIovInit_PF());
    m_iov->active = 0x81;
    EXPECT_FALSE(pcie->GpuIovInit_PF());
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GpuIovInit_PF - PF not active!"));
}

TEST_F(Tarsa21PCIEControlIovTest, NeverCompletingBlockFailsTheSetUp)
{
    CTarsa21PCIEControl* pcie = demo({0x618, -1});
    ASSERT_NE(pcie, nullptr);
    const std::uint64_t before = m_machine->clock().monotonicNanoseconds();
    EXPECT_FALSE(pcie->SetNumVF(2));
    // 1000 tries of two 10 ms waits each, in virtual time.
    EXPECT_GE(m_machine->clock().monotonicNanoseconds() - before, 20'000'000'000ull);
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GpuIovCommand - REG1: 11 REG2: 1"));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GpuIovInit_GPU - IDLE_GPU timeout.Fn: 0"));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::SetNumVF - GpuIovInit 1 failed."));
    EXPECT_EQ(m_iov->commands.size(), 1u);  // nothing after the first command
    EXPECT_EQ(numVfs(), 2u);                // nothing rolled back
    EXPECT_EQ(sriovControl() & 0x9, 0x9);
}

TEST_F(Tarsa21PCIEControlIovTest, WorldSwitchBetweenEnabledFunctions)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    // Without VFs only the PF exists, and it is active.
    EXPECT_FALSE(pcie->GpuIovWorldSwitch(1));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GpuIovWorldSwitch - Invalid funcID, should be smaller than VF enabled."));
    EXPECT_FALSE(pcie->GpuIovWorldSwitch(0));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GpuIovWorldSwitch - World switch ignored, req id equal to cur id."));

    ASSERT_TRUE(pcie->SetNumVF(2));
    ASSERT_EQ(m_iov->active, 0x82u);
    EXPECT_FALSE(pcie->GpuIovWorldSwitch(3));  // one more than enabled
    // The block switches from the function set up last to the PF, then on through its schedule.
    EXPECT_EQ(pcie->PCIESetControl(12, 0, 0), 1u);
    EXPECT_EQ(m_iov->active, 0u);
    EXPECT_EQ(m_iov->commands.back(), 0x8215u);  // current function, no target
    // VF 2 is function 0x81 here; the block goes to 0x80 first, which the switch reports.
    EXPECT_FALSE(pcie->GpuIovWorldSwitch(2));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GpuIovWorldSwitch - World switch failed, cur id not equal to req id."));
    EXPECT_EQ(m_iov->active, 0x80u);
    EXPECT_TRUE(pcie->GpuIovWorldSwitch(2));  // n equal to the enabled count
    EXPECT_EQ(m_iov->active, 0x81u);
    EXPECT_EQ(pf().raw32(0x634), 0u);  // the register is served by the block, not the image
}

TEST_F(Tarsa21PCIEControlIovTest, VirtualFunctionInitialisationGoesThroughThePF)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    CGraphicsPCIEControl* base = pcie;
    EXPECT_TRUE(base->GpuIovInit(3, 3));
    EXPECT_EQ(m_iov->active, 0x83u);
    EXPECT_EQ(m_iov->commands.size(), 6u);
    EXPECT_TRUE(base->GpuIovInit(3, 3));  // already active: no command
    EXPECT_EQ(m_iov->commands.size(), 6u);
}

// A PF whose extended capability list ends before the virtualisation block and SR-IOV: every operation
// refuses with its own line.
TEST_F(Tarsa21PCIEControlIovTest, MissingCapabilitiesAreRefused)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    auto& gpu = m_builder.pci(0, 3, 0, 0);
    gpu.set32(0x150, gpu.raw32(0x150) & 0x000FFFFF);
    install();
    auto* device = dynamic_cast<CTarsa21GraphicsDevice*>(enumerate().GetGraphicsDevice(0));
    ASSERT_NE(device, nullptr);
    auto* pcie = dynamic_cast<CTarsa21PCIEControl*>(device->GetPCIEControl());
    ASSERT_NE(pcie, nullptr);
    std::uint32_t n = 7;
    EXPECT_EQ(pcie->PCIEGetStatus(12, &n, 0), 0u);
    EXPECT_EQ(n, 7u);
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GetNumVF - SR-IOV cap not found."));
    EXPECT_FALSE(pcie->SetNumVF(1));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::SetNumVF - SR-IOV cap not found."));
    EXPECT_EQ(pcie->setupSaveAreas(), 0u);
    EXPECT_TRUE(logged("CTarsa21PCIEControl::setupSaveAreas - SR-IOV cap not found."));
    EXPECT_FALSE(pcie->GpuIovCommand(0, 0, 7, 1000));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GpuIovCommand - target device not GPU-IOV capable"));
    EXPECT_FALSE(pcie->GpuIovInit(1, 1));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GpuIovInit_GPU - IDLE_GPU timeout.Fn: 0"));
}

} // namespace
} // namespace hvx::test
