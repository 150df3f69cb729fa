// PCI function objects on the simulated machine: identity, BARs, command and bridge control, save and
// restore, bridge windows, secondary bus reset.
#include "pci/PCIDevice.h"
#include "PciSim.h"

#include <sstream>

namespace hvx::test::pci {
namespace {

using vestrel::CPCIDevice;
using vestrel::CPCIDeviceType0;
using vestrel::CPCIDeviceType1;

class PciDeviceTest : public PciSimTest {};

TEST_F(PciDeviceTest, DefaultObjectTouchesNothing)
{
    Fn(0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    Install();
    Trace().enable();
    CPCIDevice device;
    CPCIDeviceType0 type0;
    CPCIDeviceType1 type1;
    EXPECT_EQ(Trace().all().size(), 0u);
    EXPECT_EQ(device.m_nBus, 0xFF);
    EXPECT_EQ(device.m_nDevice, 0x1F);
    EXPECT_EQ(device.m_nFunction, 7);
    EXPECT_EQ(device.m_sName, "SPECIAL_PCI_DEVICE");
    EXPECT_EQ(type0.m_sName, "SPECIAL_PCI_DEVICE_TYPE_0");
    EXPECT_EQ(type1.m_sName, "SPECIAL_PCI_DEVICE_TYPE_1");
    EXPECT_TRUE(device.m_sDescription.empty());
}

TEST_F(PciDeviceTest, IdentityDescriptionAndStreamForm)
{
    Fn(0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    Fn(0, 3, 0).ids(0x1002, 0x73BF).classCode(0x030000, 0xC1).set8(0x0E, 0x80);
    Install();
    CPCIDeviceType0 gpu(0, 0, 3, 0);
    EXPECT_EQ(gpu.m_sName, "PCI_DEVICE_TYPE_0");
    EXPECT_EQ(gpu.m_sDescription, "GIGABYTE Technologies Inc. / Kyvernal, Inc., VGA display controller");
    EXPECT_EQ(gpu.GetVendorID(), 0x1002);
    EXPECT_EQ(gpu.GetDeviceID(), 0x73BF);
    EXPECT_EQ(gpu.GetBaseClass(), 0x03);
    EXPECT_EQ(gpu.GetClassCode(), 0x00);
    EXPECT_EQ(gpu.GetClassCodeRevision(), 0x030000C1u);
    EXPECT_EQ(gpu.GetHeaderType(), 0);
    EXPECT_TRUE(gpu.IsMultiFunction());
    EXPECT_TRUE(gpu.IsDevicePresent());
    std::ostringstream text;
    text << gpu;
    EXPECT_EQ(text.str(), "(0x0000(0x00,0x03,0x00) 0x73bf");

    CPCIDevice absent(0, 0, 9, 0);
    EXPECT_FALSE(absent.IsDevicePresent());
    EXPECT_EQ(absent.ReadPCIReg32(0x10), 0xFFFFFFFFu);
    EXPECT_EQ(absent.m_sDescription, ", Unknown device");
}

TEST_F(PciDeviceTest, BarScanListsImplementedRegistersOnce)
{
    // 0, I/O, 64-bit memory (two registers), 0, 64-bit memory in the last slot reading its upper half at 28h.
    Fn(0, 4, 0)
        .ids(0x1234, 0x0001)
        .set32(0x10, 0)
        .set32(0x14, 0x1)
        .set32(0x18, 0xC)
        .set32(0x1C, 0x2)
        .set32(0x20, 0)
        .set32(0x24, 0xF000000C)
        .set32(0x28, 0x3);
    Install();
    CPCIDeviceType0 device(0, 0, 4, 0);
    ASSERT_EQ(device.m_nBarCount, 3u);
    EXPECT_EQ(device.m_BarValue[0], 1u);
    EXPECT_EQ(device.m_BarOffset[0], 0x14u);
    EXPECT_EQ(device.m_BarValue[1], 0x20000000Cull);
    EXPECT_EQ(device.m_BarOffset[1], 0x18u);
    EXPECT_EQ(device.m_BarValue[2], 0x3F000000Cull);
    EXPECT_EQ(device.m_BarOffset[2], 0x24u);
}

// A 64-bit register in the last slot counts as one register with its upper half at 28h, for the scan
// and for sizing alike, so register n of the scan is register n of the size query.
TEST_F(PciDeviceTest, A64BitRegisterInTheLastSlotIsSizedAsTheScanListsIt)
{
    // 16 GiB, above 4 GiB: no address bit of the lower half is writable, bits 34-63 of the upper are.
    Fn(0, 6, 0)
        .ids(0x1234, 0x0003)
        .bar(0, 0xE0000000, 0x100000, BarKind::Mem32)
        .set32(0x24, 0x0000000C)
        .set32(0x28, 0x4)
        .writable(0x28, 4)
        .writable(0x28, 1, 0xFC);
    Install();
    CPCIDeviceType0 device(0, 0, 6, 0);
    ASSERT_EQ(device.m_nBarCount, 2u);
    EXPECT_EQ(device.m_BarOffset[1], 0x24u);
    EXPECT_EQ(device.m_BarValue[1], 0x40000000Cull);
    EXPECT_EQ(device.GetBarSize(0), 0x100000u);
    EXPECT_EQ(device.GetBarSize(1), 0x400000000ull);
    EXPECT_EQ(device.ReadPCIReg32(0x24), 0xCu);
    EXPECT_EQ(device.ReadPCIReg32(0x28), 0x4u);
}

TEST_F(PciDeviceTest, BarSizingTurnsDecodeOffAndRestoresEverything)
{
    auto& f = Fn(0, 5, 0)
                  .ids(0x1234, 0x0002)
                  .bar(0, 0xE0000000, 0x100000, BarKind::Mem32)
                  .bar(1, 0xE000, 0x100, BarKind::Io)
                  .bar(2, 0x200000000ull, 0x100000000ull, BarKind::Mem64Prefetch);
    f.set16(0x04, 0x0007);
    Install();
    CPCIDeviceType0 device(0, 0, 5, 0);
    Trace().enable();
    // Sizes by counting register; I/O lowers the minimum to 4 bytes.
    EXPECT_EQ(device.GetBarSize(0), 0x100000u);
    EXPECT_EQ(device.GetBarSize(1), 0x100u);
    EXPECT_EQ(device.GetBarSize(2), 0x100000000ull);
    EXPECT_EQ(device.GetBarSize(3), 4u); // no such register: the minimum
    EXPECT_EQ(device.ReadPCIReg32(0x10), 0xE0000000u);
    EXPECT_EQ(device.ReadPCIReg32(0x14), 0xE001u);
    EXPECT_EQ(device.ReadPCIReg64(0x18) & ~0xFull, 0x200000000ull);
    EXPECT_EQ(device.ReadPCIReg16(0x04), 0x0007);
    // Every probe write happened while decoding was off.
    const auto decodeOff = Trace().first(TraceFilter().kind(AccessKind::Config).at(At(0, 5, 0, 4)).writes());
    ASSERT_TRUE(decodeOff);
    EXPECT_EQ(decodeOff->value & 3, 0u);
    const auto probe = Trace().first(TraceFilter().kind(AccessKind::Config).at(At(0, 5, 0, 0x10)).writes());
    ASSERT_TRUE(probe);
    EXPECT_GT(probe->sequence, decodeOff->sequence);
}

TEST_F(PciDeviceTest, CommandSettersLeaveWriteOneToClearStatusAlone)
{
    auto& f = Fn(0, 6, 0).ids(0x1234, 0x0003);
    f.set16(0x06, 0xF910); // error bits pending in the status register
    f.w1c(0x07, 1, 0xF9);
    f.writable(0x04, 2, 0xFF);
    Install();
    CPCIDevice device(0, 0, 6, 0);
    using Setter = bool (CPCIDevice::*)(bool);
    using Getter = bool (CPCIDevice::*)();
    const std::pair<Setter, Getter> bits[] = {
        {&CPCIDevice::SetIOSpaceEnable, &CPCIDevice::IsIOSpaceEnabled},
        {&CPCIDevice::SetMemorySpaceEnable, &CPCIDevice::IsMemorySpaceEnabled},
        {&CPCIDevice::SetBusMasterEnable, &CPCIDevice::IsBusMasterEnabled},
        {&CPCIDevice::SetParityErrorResponseEnable, &CPCIDevice::IsParityErrorResponseEnabled},
        {&CPCIDevice::SetSERREnable, &CPCIDevice::IsSERREnabled},
        {&CPCIDevice::SetInterruptDisable, &CPCIDevice::IsInterruptDisabled},
    };
    for (const auto& [set, get] : bits) {
        EXPECT_TRUE((device.*set)(true));
        EXPECT_TRUE((device.*get)());
        EXPECT_TRUE((device.*set)(false));
        EXPECT_FALSE((device.*get)());
    }
    EXPECT_EQ(device.GetCommandStatus() >> 16, 0xF910u);
}

TEST_F(PciDeviceTest, BridgeControlIsTheSixteenBitRegisterAt3E)
{
    auto& f = Fn(0, 7, 0).ids(0x1234, 0x0004).bridge(0, 1, 1);
    f.set8(0x3C, 0x0B).set8(0x3D, 0x01);
    f.writable(0x3E, 2, 0xFF);
    Install();
    CPCIDeviceType1 bridge(0, 0, 7, 0);
    Trace().enable();
    EXPECT_TRUE(bridge.SetBridgeSERREnable(true));
    EXPECT_TRUE(bridge.IsBridgeSERREnabled());
    EXPECT_TRUE(bridge.SetBridgeParityErrorResponseEnable(true));
    EXPECT_EQ(bridge.GetBridgeControl(), 0x0003);
    EXPECT_EQ(bridge.ReadPCIReg16(0x3C), 0x010B);
    for (const auto& access : Trace().filter(TraceFilter().kind(AccessKind::Config).writes())) {
        EXPECT_EQ(access.address & 0xFFF, 0x3Eu);
        EXPECT_EQ(access.width, 2u);
    }
}

TEST_F(PciDeviceTest, SecondaryBusResetPulsesTheBitOnVirtualTime)
{
    Fn(0, 7, 0).ids(0x1234, 0x0004).bridge(0, 1, 1).writable(0x3E, 2, 0xFF).set16(0x3E, 0x0002);
    Install();
    CPCIDeviceType1 bridge(0, 0, 7, 0);
    const auto before = m_machine->virtualClock().now();
    EXPECT_TRUE(bridge.SecondaryBusReset());
    EXPECT_EQ(bridge.GetBridgeControl(), 0x0002);
    EXPECT_EQ(m_machine->virtualClock().now() - before, 60'000'000u);
}

TEST_F(PciDeviceTest, BusNumbersAndPrefetchableWindow)
{
    auto& f = Fn(0, 8, 0).ids(0x1234, 0x0005).bridge(0, 2, 5);
    f.writable(0x24, 12, 0xFF);
    f.set16(0x24, 0x0001).set16(0x26, 0x0001); // 64-bit windows
    Install();
    CPCIDeviceType1 bridge(0, 0, 8, 0);
    EXPECT_EQ(bridge.GetPrimaryBusNumber(), 0);
    EXPECT_EQ(bridge.GetSecondaryBusNumber(), 2);
    EXPECT_EQ(bridge.GetSubordinateBusNumber(), 5);
    Trace().enable();
    EXPECT_TRUE(bridge.SetPrefetchableLimit(0x4FFF00000ull));
    EXPECT_EQ(Writes(0, 8, 0, 0x2C), 1u);
    EXPECT_EQ(Writes(0, 8, 0, 0x28), 0u);
    EXPECT_EQ(bridge.GetPrefetchableLimit(), 0x4FFF00000ull);
    EXPECT_TRUE(bridge.SetPrefetchableBase(0x400000000ull));
    EXPECT_EQ(bridge.GetPrefetchableBase(), 0x400000000ull);
}

TEST_F(PciDeviceTest, RestoreWritesTheCommandRegisterLast)
{
    auto& f = Fn(0, 9, 0).ids(0x1234, 0x0006).bar(0, 0xE0000000, 0x1000, BarKind::Mem32);
    f.set16(0x04, 0x0006).set16(0x06, 0x0100).w1c(0x06, 2, 0xF9);
    Install();
    CPCIDevice device(0, 0, 9, 0);
    device.SaveConfigSpace();
    device.WritePCIReg16(0x04, 0);
    device.WritePCIReg32(0x10, 0xFFFFFFFF);
    Trace().enable();
    device.RestoreConfigSpace();
    const auto last = Trace().last(TraceFilter().kind(AccessKind::Config).writes());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->address & 0xFFF, 0x04u);
    EXPECT_EQ(last->width, 2u);
    EXPECT_EQ(device.ReadPCIReg32(0x10), 0xE0000000u);
    EXPECT_EQ(device.ReadPCIReg32(0x04), 0x01000006u); // the pending status bit survives the restore
}

} // namespace
} // namespace hvx::test::pci
