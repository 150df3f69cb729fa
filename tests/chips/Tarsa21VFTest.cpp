// SR-IOV virtual functions of a Tarsa21: paired with their physical function before their own
// initialisation, borrowing its security flags, or dropped when VF enumeration is switched off.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"

#include <algorithm>

namespace hvx::test {
namespace {

class Tarsa21VFTest : public DeviceModelTest {
protected:
    // A Tarsa21 on bus 3 with two enabled VFs at 03:10.0 and 03:10.1.
    void buildWithVFs(std::uint32_t fuses)
    {
        auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
        gpu.smn->reg(0x038101C0).value(fuses);
        auto& pf = m_builder.pci(0, 3, 0, 0);
        pf.set8(0x0E, 0x80);
        pf.set32(0x100, 0x0001u | 1u << 16 | 0x160u << 20);  // an extended capability chain leading to SR-IOV
        hvx::platform::sim::SriovSpec spec;
        spec.totalVfs = 4;
        spec.firstVfOffset = 0x80;
        spec.vfStride = 1;
        spec.vfDeviceId = 0x73AE;
        pf.sriov(spec);
        install();
        auto* pfModel = m_machine->pci().find(0, 3, 0, 0);
        ASSERT_NE(pfModel, nullptr);
        pfModel->write(0x170, 2, 2);  // NumVFs
        pfModel->write(0x168, 2, 9);  // VF enable and VF memory enable
        for (unsigned vf = 0; vf < 2; ++vf) {
            auto* vfModel = m_machine->pci().find(0, 3, 0x10, vf);
            ASSERT_NE(vfModel, nullptr);
            const std::uint8_t ids[4] = {0x02, 0x10, 0xAE, 0x73};
            std::copy(ids, ids + 4, vfModel->image());
            vfModel->image()[0x0B] = 0x03;  // display controller
        }
    }
};

TEST_F(Tarsa21VFTest, VirtualFunctionsArePairedWithTheirPhysicalFunction)
{
    buildWithVFs(0x00080000);
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 3u);
    CGraphicsDevice* pf = tool.GetGraphicsDevice(0);
    EXPECT_FALSE(pf->IsVF());
    for (std::uint32_t i = 1; i < 3; ++i) {
        CGraphicsDevice* vf = tool.GetGraphicsDevice(i);
        ASSERT_NE(dynamic_cast<CTarsa21GraphicsDeviceVF*>(vf), nullptr);
        EXPECT_EQ(vf->GetPFDevice(), pf);
        EXPECT_EQ(vf->GetIndex(), i);
        EXPECT_TRUE(vf->IsSecured());  // copied from the PF
        EXPECT_TRUE(vf->IsSecureCheckDone());
    }
    EXPECT_EQ(countLogged("CTarsa21GraphicsDeviceVF::Initialize() begin."), 2u);
    EXPECT_FALSE(logged("Need PF to properly initialize VF"));
}

TEST_F(Tarsa21VFTest, DisabledVFEnumerationDropsThem)
{
    buildWithVFs(0);
    CTool::m_bEnableVFEnumeration = false;
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    EXPECT_FALSE(tool.GetGraphicsDevice(0)->IsVF());
    EXPECT_EQ(tool.GetAllDeviceCount(), 1u);
}

}  // namespace
}  // namespace hvx::test
