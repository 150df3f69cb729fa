// Extended capabilities on the simulated machine: visibility of extended space through the tree, the
// walk (new ids, stuck pointers, vendor-specific ids, the AER fallback) and the register fields.
#include "PciSim.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIEECaps.h"

namespace hvx::test::pci {
namespace {

using vestrel::CPCIDevice;
using vestrel::CPCIDeviceType1;
using vestrel::CPCIEECaps;

class PciExtCapsTest : public PciSimTest {};

TEST_F(PciExtCapsTest, WalkPassesNewerIdsAndMatchesVendorSpecificIds)
{
    auto& f = Fn(0, 4, 0).ids(0x1234, 0x0020);
    ExtCap(f, 0x100, 0x0001, 0x150); // AER
    ExtCap(f, 0x150, 0x002F, 0x170); // an id newer than the walk knows by name
    ExtCap(f, 0x170, 0x000B, 0x190); // vendor-specific, id 1
    f.set16(0x174, 0x0001);
    ExtCap(f, 0x190, 0x000B, 0x1B0); // vendor-specific, id 2
    f.set16(0x194, 0x0002);
    ExtCap(f, 0x1B0, 0x001E, 0x000); // L1 PM substates behind all of them
    Install();
    CPCIDevice device(0, 0, 4, 0);
    vestrel::CPCIEEL1PMCaps l1(&device);
    EXPECT_TRUE(l1.m_bFound);
    EXPECT_EQ(l1.m_nOffset, 0x1B0);
    vestrel::CPCIEEGPUIOVCaps gpu(&device);
    EXPECT_TRUE(gpu.m_bFound);
    EXPECT_EQ(gpu.m_nOffset, 0x190);
    CPCIEECaps any(&device, 0x000B, 0);
    EXPECT_EQ(any.m_nOffset, 0x170);
    CPCIEECaps newer(&device, 0x002F, 0);
    EXPECT_TRUE(newer.m_bFound);
    CPCIEECaps absent(&device, 0x0010, 0);
    EXPECT_FALSE(absent.m_bFound);
    EXPECT_NE(Log().find("CPCIEECaps::CPCIECaps() "), std::string::npos);
}

TEST_F(PciExtCapsTest, EndsOfTheWalk)
{
    auto& stuck = Fn(0, 5, 0).ids(0x1234, 0x0021);
    ExtCap(stuck, 0x100, 0x0002, 0x140);
    ExtCap(stuck, 0x140, 0x0003, 0x140);
    auto& empty = Fn(0, 6, 0).ids(0x1234, 0x0022);
    for (unsigned o = 0x100; o < 0x1000; o += 4)
        empty.set32(o, 0xFFFFFFFF);
    auto& fallback = Fn(0, 7, 0).ids(0x1234, 0x0023);
    fallback.set32(0x100, 0xFFFFFFFF);
    ExtCap(fallback, 0x150, 0x0001, 0);
    auto& looping = Fn(0, 8, 0).ids(0x1234, 0x0024);
    ExtCap(looping, 0x100, 0x0002, 0x104);
    for (unsigned o = 0x104; o < 0xFFC; o += 4)
        ExtCap(looping, o, 0x0003, o + 4 == 0xFFC ? 0x100 : o + 4);
    ExtCap(looping, 0xFFC, 0x0003, 0x100);
    Install();

    CPCIDevice d5(0, 0, 5, 0), d6(0, 0, 6, 0), d7(0, 0, 7, 0), d8(0, 0, 8, 0);
    EXPECT_FALSE(CPCIEECaps(&d5, 0x0010, 0).m_bFound);
    EXPECT_NE(Log().find("CPCIEECaps::CPCIEECaps caps_ptr STUCK, unexpected condition, exiting loop"),
              std::string::npos);
    EXPECT_FALSE(CPCIEECaps(&d6, 0x0010, 0).m_bFound);
    EXPECT_NE(Log().find("CPCIEECaps::CPCIEECaps failed to construct - cannot find caps ptr"), std::string::npos);
    vestrel::CPCIEEAdvancedErrorCaps aer(&d7);
    EXPECT_TRUE(aer.m_bFound);
    EXPECT_EQ(aer.m_nOffset, 0x150);
    EXPECT_NE(Log().find(" Cap Block Found, offset = 0x0150"), std::string::npos);
    EXPECT_FALSE(CPCIEECaps(&d8, 0x0010, 0).m_bFound); // a ring of 1,007 structures
    EXPECT_NE(Log().find("CPCIEECaps::CPCIEECaps exceed max loop limit"), std::string::npos);
}

TEST_F(PciExtCapsTest, VisibilityFollowsTheBridgesAbove)
{
    Fn(0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    auto& port = Fn(0, 1, 0).ids(0x1022, 0x1483).bridge(0, 1, 1);
    CapList(port, 0x50);
    PcieCap(port, 0x50, 0, 4);
    auto& legacy = Fn(0, 2, 0).ids(0x1234, 0x0030).bridge(0, 2, 2); // a bridge without PCI Express
    auto& below1 = Fn(1, 0, 0).ids(0x1234, 0x0031);
    ExtCap(below1, 0x100, 0x0001, 0);
    auto& below2 = Fn(2, 0, 0).ids(0x1234, 0x0032);
    ExtCap(below2, 0x100, 0x0001, 0);
    (void)legacy;
    Install();
    auto& manager = vestrel::CPCIDeviceManager::Instance();
    ASSERT_NE(manager.GetDevice(0, 1, 0, 0), nullptr);
    EXPECT_TRUE(vestrel::CPCIEEAdvancedErrorCaps(manager.GetDevice(0, 1, 0, 0)).m_bFound);
    EXPECT_FALSE(vestrel::CPCIEEAdvancedErrorCaps(manager.GetDevice(0, 2, 0, 0)).m_bFound);
    const std::string log = Log();
    EXPECT_NE(log.find("CPCIEECaps::IsExtendedConfigSpaceVisible() - NODE ID = (0x00,02,00) PCI_DEVICE_TYPE_1"),
              std::string::npos);
    EXPECT_NE(
        log.find(
            "CPCIEECaps::CPCIEECaps failed to construct - extended configuration space not visible to this device"),
        std::string::npos);
}

TEST_F(PciExtCapsTest, AdvancedErrorFieldsTouchOnlyTheirRegisters)
{
    auto& f = Fn(0, 4, 0).ids(0x1234, 0x0040);
    ExtCap(f, 0x100, 0x0001, 0);
    f.writable(0x108, 0x0C).writable(0x114, 8).writable(0x12C, 4);
    f.set32(0x104, 0x00105000).w1c(0x104, 4);
    f.set32(0x110, 0x000011C0).w1c(0x110, 4);
    f.set32(0x118, 0x000000A0);
    f.set32(0x134, 0x01000300);
    f.writable(0x134, 4);
    Install();
    CPCIDevice device(0, 0, 4, 0);
    vestrel::CPCIEEAdvancedErrorCaps aer(&device);
    ASSERT_TRUE(aer.m_bFound);
    Trace().enable();
    EXPECT_TRUE(aer.SetRootCorrectableReportingEnable(true));
    EXPECT_EQ(Writes(0, 4, 0, 0x12C), 1u);
    EXPECT_EQ(Writes(0, 4, 0, 0x10C), 0u);
    EXPECT_TRUE(aer.IsRootCorrectableReportingEnabled());
    EXPECT_TRUE(aer.SetPoisonedTLPMask(true));
    EXPECT_TRUE(aer.IsPoisonedTLPMasked());
    EXPECT_TRUE(aer.SetUncorrectableSeverity(vestrel::CPCIEEAdvancedErrorCaps::MalformedTLP, true));
    EXPECT_EQ(aer.GetUncorrectableErrorSeverity(), 1u << 18);
    EXPECT_TRUE(aer.IsECRCGenerationCapable());
    EXPECT_TRUE(aer.IsECRCCheckCapable());
    EXPECT_TRUE(aer.SetUncorrectableErrorStatus(1u << 12));
    EXPECT_EQ(aer.GetUncorrectableErrorStatus(), 0x00104000u);
    EXPECT_EQ(aer.GetCorrectableErrorStatus(), 0x000011C0u);
    aer.SaveMasks();
    aer.UnmaskAll();
    EXPECT_EQ(aer.GetUncorrectableErrorMask(), 0u);
    aer.RestoreMasks();
    EXPECT_EQ(aer.GetUncorrectableErrorMask(), 1u << 12);
    EXPECT_TRUE(aer.SetUncorrectableSourceID(0x0400));
    EXPECT_EQ(aer.GetUncorrectableSourceID(), 0x0400);
    EXPECT_EQ(aer.GetCorrectableSourceID(), 0x0300);
}

TEST_F(PciExtCapsTest, MulticastRegistersAtTheirWidths)
{
    auto& f = Fn(0, 4, 0).ids(0x1234, 0x0041);
    ExtCap(f, 0x100, 0x0012, 0);
    f.set16(0x104, 0x803F);
    f.writable(0x106, 0x2A);
    Install();
    CPCIDevice device(0, 0, 4, 0);
    vestrel::CPCIEEMulticastCaps mc(&device);
    ASSERT_TRUE(mc.m_bFound);
    EXPECT_TRUE(mc.IsMCECRCRegenerationSupported());
    Trace().enable();
    EXPECT_TRUE(mc.SetMCOverlayBAR(0x1234567890ABCDEFull));
    const auto writes = Trace().filter(TraceFilter().kind(AccessKind::Config).writes());
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].address & 0xFFF, 0x128u);
    EXPECT_EQ(writes[1].address & 0xFFF, 0x12Cu);
    EXPECT_EQ(mc.GetMCOverlayBAR(), 0x1234567890ABCDEFull);
    EXPECT_TRUE(mc.SetMulticastControl(0x8001));
    EXPECT_EQ(mc.GetMulticastControl(), 0x8001);
}

TEST_F(PciExtCapsTest, SriovControlAndL1SubstateSetters)
{
    auto& f = Fn(0, 4, 0).ids(0x1234, 0x0042);
    ExtCap(f, 0x100, 0x0010, 0x140);
    f.set32(0x10C, 0x00080004).set32(0x114, 0x00010080).set32(0x118, 0x73AE0000);
    f.writable(0x108, 2).set16(0x10A, 0x0001).w1c(0x10A, 1, 0x01); // VF migration status pending
    f.writable(0x110, 2);
    ExtCap(f, 0x140, 0x001E, 0);
    f.set32(0x144, 0x0000001F).writable(0x148, 4);
    Install();
    CPCIDevice device(0, 0, 4, 0);
    vestrel::CPCIEESRIOVCaps sriov(&device);
    ASSERT_TRUE(sriov.m_bFound);
    EXPECT_EQ(sriov.m_nSize, 16);
    EXPECT_EQ(sriov.GetTotalVFs(), 8);
    EXPECT_EQ(sriov.GetInitialVFs(), 4);
    EXPECT_EQ(sriov.GetFirstVFOffset(), 0x80);
    EXPECT_EQ(sriov.GetVFStride(), 1);
    EXPECT_EQ(sriov.GetVFDeviceID(), 0x73AE);
    EXPECT_TRUE(sriov.SetNumVFs(3));
    EXPECT_TRUE(sriov.SetVFMemorySpaceEnable(true));
    EXPECT_TRUE(sriov.SetVFEnable(true));
    EXPECT_TRUE(sriov.IsVFEnabled());
    EXPECT_EQ(sriov.GetNumVFs(), 3);
    EXPECT_EQ(sriov.GetSRIOVStatus(), 0x0001);
    vestrel::CPCIEEL1PMCaps l1(&device);
    EXPECT_TRUE(l1.IsASPML11Supported());
    EXPECT_TRUE(l1.IsASPML12Supported());
    EXPECT_TRUE(l1.SetASPML11Enable(true));
    EXPECT_TRUE(l1.IsASPML11Enabled());
    EXPECT_FALSE(l1.IsASPML12Enabled());
}

} // namespace
} // namespace hvx::test::pci
