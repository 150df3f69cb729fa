// SR-IOV virtual functions of a Tarsa21: paired with their physical function before their own
// initialisation, borrowing its security flags, or dropped when VF enumeration is switched off.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21MicroEngineControl.h"
#include "chips/tarsa2x/Tarsa2xLateControls.h"
#include "controls/PCIEControl.h"
#include "pci/PCIDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace hvx::test {
namespace {

class Tarsa21VFTest : public DeviceModelTest {
protected:
    static constexpr std::uint64_t kVfRegisters = 0xE0000000;
    static constexpr std::uint64_t kVfApertureSize = 0x400000;
    // A Tarsa21 on bus 3 with two enabled VFs at 03:10.0 and 03:10.1.
    void buildWithVFs(std::uint32_t fuses, const std::vector<std::uint8_t>& romImage = {}, bool vfBar = true)
    {
        auto gpu = addTarsa21(m_builder, 3, 0xF0000000);
        gpu.smn->reg(0x038101C0).value(fuses);
        if (!romImage.empty())
            m_rom = addRomWindow(gpu, romImage);
        auto& pf = m_builder.pci(0, 3, 0, 0);
        pf.set8(0x0E, 0x80);
        pf.set32(0x100, 0x0001u | 1u << 16 | 0x160u << 20); // an extended capability chain leading to SR-IOV
        hvx::platform::sim::SriovSpec spec;
        spec.totalVfs = 4;
        spec.firstVfOffset = 0x80;
        spec.vfStride = 1;
        spec.vfDeviceId = 0x73AE;
        // Each VF's register aperture: a plain register file in the PF's VF BAR 5.
        if (vfBar)
            spec.vfBars[5] = hvx::platform::sim::Bar{hvx::platform::sim::BarKind::Mem32, kVfRegisters, kVfApertureSize};
        pf.sriov(spec);
        if (vfBar)
            m_builder.mmio(kVfRegisters, 2 * kVfApertureSize, "vf-registers");
        install();
        auto* pfModel = m_machine->pci().find(0, 3, 0, 0);
        ASSERT_NE(pfModel, nullptr);
        pfModel->write(0x170, 2, 2); // NumVFs
        pfModel->write(0x168, 2, 9); // VF enable and VF memory enable
        for (unsigned vf = 0; vf < 2; ++vf) {
            auto* vfModel = m_machine->pci().find(0, 3, 0x10, vf);
            ASSERT_NE(vfModel, nullptr);
            const std::uint8_t ids[4] = {0x02, 0x10, 0xAE, 0x73};
            std::copy(ids, ids + 4, vfModel->image());
            vfModel->image()[0x0B] = 0x03; // display controller
        }
    }
    std::shared_ptr<SimRomWindow> m_rom;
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
        EXPECT_TRUE(vf->IsSecured()); // copied from the PF
        EXPECT_TRUE(vf->IsSecureCheckDone());
    }
    EXPECT_EQ(countLogged("CTarsa21GraphicsDeviceVF::Initialize() begin."), 2u);
    EXPECT_FALSE(logged("Need PF to properly initialize VF"));
}

TEST_F(Tarsa21VFTest, VirtualFunctionsKeepACopyOfThePhysicalFunctionsImage)
{
    const auto image = VbiosImageBuilder(kTarsa21Id, 0x30 * 512).build();
    buildWithVFs(0, image);
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 3u);
    CGraphicsDevice* pf = tool.GetGraphicsDevice(0);
    ASSERT_NE(pf->GetVBIOSImage(), nullptr);
    for (std::uint32_t i = 1; i < 3; ++i) {
        CGraphicsDevice* vf = tool.GetGraphicsDevice(i);
        const std::uint8_t* copy = vf->GetVBIOSImage();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, pf->GetVBIOSImage());
        ASSERT_EQ(vf->GetVBIOSImageSize(), image.size());
        EXPECT_EQ(std::memcmp(copy, image.data(), image.size()), 0);
    }
    // Only the PF's ROM window was read, once.
    EXPECT_EQ(m_rom->indexWrites, 1u);
}

TEST_F(Tarsa21VFTest, VFWithoutPFFailsWithoutReadingARom)
{
    buildWithVFs(0, VbiosImageBuilder(kTarsa21Id, 0x30 * 512).build());
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 3u);
    const unsigned reads = m_rom->indexWrites;
    auto* vf = dynamic_cast<CTarsa21GraphicsDeviceVF*>(tool.GetGraphicsDevice(1));
    ASSERT_NE(vf, nullptr);
    vf->SetPFDevice(nullptr);
    EXPECT_FALSE(vf->Initialize());
    EXPECT_TRUE(logged("Need PF to properly initialize VF"));
    EXPECT_FALSE(vf->ReadROMImage());
    EXPECT_EQ(m_rom->indexWrites, reads);
}

TEST_F(Tarsa21VFTest, VFHasNoImageWhenThePFHasNoneAndOffersOnlyItsControls)
{
    buildWithVFs(0);
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 3u);
    auto* vf = dynamic_cast<CTarsa21GraphicsDeviceVF*>(tool.GetGraphicsDevice(1));
    ASSERT_NE(vf, nullptr);
    EXPECT_EQ(vf->GetVBIOSImage(), nullptr);
    EXPECT_EQ(vf->GetVBIOSImageSize(), 0u);
    EXPECT_TRUE(vf->IsGPUInitialized());
    EXPECT_TRUE(vf->PostVBIOS(false, true));
    EXPECT_TRUE(logged("CGraphicsDevice::PostVBIOS() - LoadSRIOVUcodes VF Entry."));
    // Controls that make no sense inside a VF: null and nothing logged.
    EXPECT_EQ(vf->GetSMUPMControl(), nullptr);
    EXPECT_EQ(vf->GetBTCControl(), nullptr);
    EXPECT_EQ(vf->GetVoltageControl(), nullptr);
    EXPECT_EQ(vf->GetThermalControl(), nullptr);
    EXPECT_EQ(vf->GetGavrelControl(), nullptr);
    EXPECT_EQ(vf->GetI2CControl(), nullptr);
    for (const char* heading :
         {"SMU PM Control", "BTC Control", "Voltage Control", "Thermal Control", "Gavrel Control", "I2C Control"})
        EXPECT_FALSE(logged(heading)) << heading;
    // The SMC control is the family's.
    EXPECT_NE(vf->GetSmcControl(), nullptr);
}

// Without a VF BAR nobody can tell where a VF's registers are: it is not initialised and not offered,
// rather than having its registers tested at physical address 0.
TEST_F(Tarsa21VFTest, VFWhoseRegisterApertureIsUnknownIsNotOffered)
{
    buildWithVFs(0, {}, false);
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
    EXPECT_FALSE(tool.GetGraphicsDevice(0)->IsVF());
    EXPECT_EQ(countLogged("CTarsa21GraphicsDeviceVF::Initialize() begin."), 2u);
    EXPECT_EQ(countLogged("register aperture not available (MM/IO mapped), device not available"), 2u);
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

// A PCIe control that records the SR-IOV set-up it is asked for.
class IovRecordingPCIEControl : public CGraphicsPCIEControl {
public:
    using CGraphicsPCIEControl::CGraphicsPCIEControl;
    bool GpuIovInit(std::uint32_t first, std::uint32_t last) override
    {
        calls.emplace_back(first, last);
        return true;
    }
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
};
std::vector<std::pair<std::uint32_t, std::uint32_t>> IovRecordingPCIEControl::calls;

TEST_F(Tarsa21VFTest, AVFLoadSetsUpItsIoVirtualisationThroughThePF)
{
    buildWithVFs(0);
    IovRecordingPCIEControl::calls.clear();
    Tarsa2xLateControlMakers().makePCIEControl = [](CTarsa21GraphicsDevice* device) -> CPCIEControl* {
        return new IovRecordingPCIEControl(device);
    };
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 3u);
    auto* vf = dynamic_cast<CTarsa21GraphicsDeviceVF*>(tool.GetGraphicsDevice(2));
    ASSERT_NE(vf, nullptr);
    auto* function = dynamic_cast<vestrel::CPCIVFDevice*>(vf->GetPCIDevice());
    ASSERT_NE(function, nullptr);
    CMicroEngineControl* engines = vf->GetMicroEngineControl();
    ASSERT_NE(dynamic_cast<CTarsa21MicroEngineControl*>(engines), nullptr);
    // The VF has no bring-up device here: the load ends after the set-up.
    EXPECT_FALSE(engines->LoadMicrocodes(0x1, false));
    const std::uint32_t index = function->GetVFIndex();
    EXPECT_EQ(IovRecordingPCIEControl::calls,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{index, index}}));
    EXPECT_TRUE(logged(" CTarsa21MicroEngineControl::LoadMicroEngineUcodes: Ucode loading support: VF TRUE"));
    Tarsa2xLateControlMakers() = Tarsa2xLateControls{};
    // The PF keeps the control it made: the other VF is set up through it as well.
    auto* other = dynamic_cast<CTarsa21GraphicsDeviceVF*>(tool.GetGraphicsDevice(1));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->InitVFIov()) << "the PF keeps the control it made";
}

} // namespace
} // namespace hvx::test
