// The port index of a bridge by its strap entry, and the PCIe core indirect pair of the host bridge.
#include "ChipsetTestFixture.h"
#include "platform/sim/models/ChipsetModels.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::HostBridgeSmn;
using hvx::platform::sim::MachineBuilder;

class PortIndexTest : public ChipsetTest {
protected:
    void build()
    {
        MachineBuilder b;
        host(b);
        auto& smn = b.smn(0);
        smn.reg(0x5A86C).value(0x00870F00); // one NBIO, single strap table
        smn.reg(0x13B10044).value(0);
        for (std::uint32_t i = 0; i < 18; ++i)
            smn.reg(0x13B100B8 + 4 * i).value(0xFF);
        smn.reg(0x13B100B8 + 4 * 5).value(0x11);
        install(b);
        m_pair = std::make_unique<HostBridgeSmn>(*m_machine, *m_machine->pciFunction(0, 0, 0, 0));
    }
    std::unique_ptr<HostBridgeSmn> m_pair;
};

TEST_F(PortIndexTest, PortIndexComesFromTheStrapTable)
{
    build();
    EXPECT_EQ(PCIE_GetPortIndexByBus(0, 0x11), 5);
    EXPECT_EQ(PCIE_GetPortIndexByBus(0, 0x12), -1);
}

TEST_F(PortIndexTest, CoreIndirectPairRestoresTheIndex)
{
    build();
    m_machine->smn(0).reg(0x10040).value(0xABCD);
    auto& hostFn = *m_machine->pciFunction(0, 0, 0, 0);
    hostFn.write(0xE0, 4, 0x1234);
    EXPECT_EQ(NB_ReadPCIECoreIndReg(0x40), 0xABCDu);
    NB_WritePCIECoreIndReg(0x40, 0x55);
    EXPECT_EQ(m_machine->smn(0).peek(0x10040), 0x55u);
    std::uint64_t index = 0;
    hostFn.read(0xE0, 4, index);
    EXPECT_EQ(index, 0x1234u);
}

} // namespace
} // namespace hvx::test
