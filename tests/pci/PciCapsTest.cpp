// Capability objects on the simulated machine: the bounded walks over good, broken and looping lists, and
// the field getters and setters, above all that no setter clears a write-1-to-clear status bit.
#include "pci/PCICaps.h"
#include "PciSim.h"
#include "pci/PCIDevice.h"
#include "pci/PCIEECaps.h"

#include <sstream>

namespace hvx::test::pci {
namespace {

using vestrel::CPCICaps;
using vestrel::CPCIDevice;
using vestrel::CPCIECaps;
using vestrel::CPCIEECaps;
using vestrel::CPCIPMCaps;

class PciCapsTest : public PciSimTest {
protected:
    // 00:04.0: PM at 40h, MSI at 50h, PCI Express (root port) at 60h.
    PciFunction& Standard()
    {
        auto& f = Fn(0, 4, 0).ids(0x1234, 0x0010);
        CapList(f, 0x40);
        Cap(f, 0x40, 0x01, 0x50);
        f.set16(0x42, 0x0603); // D1 and D2 supported
        Cap(f, 0x50, 0x05, 0x60);
        PcieCap(f, 0x60, 0x00, 4);
        return f;
    }
};

TEST_F(PciCapsTest, WalkFindsEachCapabilityAndMasksPointerLowBits)
{
    auto& f = Standard();
    f.set8(0x34, 0x43); // reserved low bits set in the head pointer
    f.set8(0x41, 0x52); // and in a next pointer
    Install();
    CPCIDevice device(0, 0, 4, 0);
    CPCIPMCaps pm(&device);
    CPCIECaps pcie(&device);
    CPCICaps msi(&device, 0x05);
    CPCICaps absent(&device, 0x11);
    EXPECT_TRUE(pm.m_bFound);
    EXPECT_EQ(pm.m_nOffset, 0x40);
    EXPECT_TRUE(msi.m_bFound);
    EXPECT_EQ(msi.m_nOffset, 0x50);
    EXPECT_TRUE(pcie.m_bFound);
    EXPECT_EQ(pcie.m_nOffset, 0x60);
    EXPECT_EQ(pcie.m_nSize, 9);
    EXPECT_FALSE(absent.m_bFound);
    EXPECT_NE(Log().find("CPCICaps::CPCICaps failed to construct - capabilities block does not exist"),
              std::string::npos);
}

struct BrokenList {
    const char* name;
    std::function<void(PciFunction&)> build;
    std::vector<const char*> lines;
    std::vector<const char*> absentLines;
};

TEST_F(PciCapsTest, BrokenListsEndTheWalkAsData)
{
    const BrokenList cases[] = {
        {"pointer below 40h",
         [](PciFunction& f) { CapList(f, 0x38); },
         {"CPCICaps() - CapID pointer = 56 is invalid",
          "CPCICaps::CPCICaps - encountered capability block pointer less than 64"},
         {"capabilities block does not exist"}},
        {"self loop",
         [](PciFunction& f) {
             CapList(f, 0x40);
             Cap(f, 0x40, 0x01, 0x40);
         },
         {"CPCICaps() - CAP PTR does not change, something is wrong!",
          "CPCICaps::CPCICaps failed to construct - capabilities block does not exist"},
         {}},
        {"48 structures",
         [](PciFunction& f) {
             CapList(f, 0x40);
             for (unsigned i = 0; i < 48; ++i)
                 Cap(f, 0x40 + 4 * i, 0x09, i == 47 ? 0 : 0x44 + 4 * i);
         },
         {"CPCICaps() - exceed max loop limit"},
         {}},
        {"no list bit",
         [](PciFunction& f) {
             f.set8(0x34, 0x40);
             Cap(f, 0x40, 0x10, 0);
         },
         {"CPCICaps::CPCICaps failed to construct - capabilities list not present"},
         {}},
        {"CardBus header",
         [](PciFunction& f) {
             f.set8(0x0E, 0x02);
             CapList(f, 0x40);
             Cap(f, 0x40, 0x10, 0);
         },
         {"CPCICaps::CPCICaps failed to construct - header type is not 0 or 1"},
         {}},
    };
    unsigned device = 8;
    for (const auto& c : cases) {
        auto& f = Fn(0, device++, 0).ids(0x1234, 0x0011);
        c.build(f);
    }
    Install();
    device = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CToolLog::ResetForTests();
        hvx::test::TempDir dir;
        CToolLog::SetTargetPath(dir.path() + "/");
        CToolLog::Instance().SetLevel(4);
        CPCIDevice function(0, 0, static_cast<std::uint8_t>(device++), 0);
        CPCIECaps pcie(&function);
        EXPECT_FALSE(pcie.m_bFound);
        EXPECT_EQ(pcie.m_nOffset, 0);
        CToolLog::Instance().Flush();
        const std::string log = hvx::test::readFile(dir.file("TOOL.LOG"));
        for (const char* line : c.lines)
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        for (const char* line : c.absentLines)
            EXPECT_EQ(log.find(line), std::string::npos) << line;
    }
}

TEST_F(PciCapsTest, MissingCapabilityReadsAllOnesAndWritesNothing)
{
    Fn(0, 4, 0).ids(0x1234, 0x0010).bar(0, 0xE0000000, 0x1000, BarKind::Mem32);
    Install();
    CPCIDevice device(0, 0, 4, 0);
    CPCIECaps pcie(&device);
    ASSERT_FALSE(pcie.m_bFound);
    Trace().enable();
    EXPECT_EQ(pcie.GetLinkCapabilities(), 0xFFFFFFFFu);
    EXPECT_EQ(pcie.ReadCapReg64(0), ~0ull);
    EXPECT_FALSE(pcie.SetLinkControl(0));
    EXPECT_FALSE(pcie.SetMaxPayloadSize(0));
    EXPECT_FALSE(pcie.WriteCapReg32(0x10, 0));
    EXPECT_EQ(WritesToFunction(0, 4, 0), 0u);
    EXPECT_EQ(device.ReadPCIReg32(0x10), 0xE0000000u);
}

TEST_F(PciCapsTest, ControlSettersKeepPendingStatusBits)
{
    auto& f = Standard();
    f.writable(0x68, 2).set16(0x6A, 0x000F).w1c(0x6A, 2, 0x0F);                    // device status: errors pending
    f.writable(0x70, 2).set16(0x72, 0xC000).w1c(0x73, 1, 0xC0);                    // link status: bandwidth events
    f.writable(0x78, 2).set16(0x7A, 0x011F).w1c(0x7A, 2, 0x1F).w1c(0x7B, 1, 0x01); // slot status events
    f.writable(0x90, 2).set16(0x92, 0x0020).w1c(0x92, 1, 0x20); // link status 2: equalisation request
    Install();
    CPCIDevice device(0, 0, 4, 0);
    CPCIECaps pcie(&device);
    ASSERT_TRUE(pcie.m_bFound);
    EXPECT_TRUE(pcie.SetMaxPayloadSize(9)); // value & 7
    EXPECT_EQ(pcie.GetMaxPayloadSize(), 1);
    EXPECT_TRUE(pcie.SetMaxReadRequestSize(5));
    EXPECT_TRUE(pcie.SetCorrectableErrorReportingEnable(true));
    EXPECT_EQ(pcie.GetDeviceControl(), 0x5021);
    EXPECT_TRUE(pcie.SetASPML1Enable(true));
    EXPECT_TRUE(pcie.IsASPML1Enabled());
    EXPECT_FALSE(pcie.IsASPML0sEnabled());
    EXPECT_TRUE(pcie.SetHotPlugInterruptEnable(true));
    EXPECT_TRUE(pcie.SetPowerIndicatorControl(2));
    EXPECT_EQ(pcie.GetSlotControl(), 0x0220);
    EXPECT_TRUE(pcie.SetTargetLinkSpeed(0x13));
    EXPECT_EQ(pcie.GetTargetLinkSpeed(), 3);
    pcie.SaveControls();
    pcie.SetDeviceControl(0);
    pcie.RestoreControls();
    EXPECT_EQ(pcie.GetDeviceControl(), 0x5021);

    EXPECT_EQ(pcie.GetDeviceStatus(), 0x000F);
    EXPECT_EQ(pcie.GetLinkStatus(), 0xC000);
    EXPECT_EQ(pcie.GetSlotStatus(), 0x011F);
    EXPECT_EQ(pcie.GetLinkStatus2(), 0x0020);

    // One clear clears one event.
    EXPECT_TRUE(pcie.ClearPresenceDetectChanged());
    EXPECT_FALSE(pcie.IsPresenceDetectChanged());
    EXPECT_TRUE(pcie.IsPowerFaultDetected());
    EXPECT_TRUE(pcie.IsDataLinkLayerStateChanged());
    EXPECT_TRUE(pcie.SetDeviceStatus(0x0001)); // the whole-register setter clears what it is given
    EXPECT_EQ(pcie.GetDeviceStatus(), 0x000E);
}

TEST_F(PciCapsTest, ReadOnlyFieldsAndTexts)
{
    auto& f = Standard();
    f.set32(0x64, 0x00008FC2u | 25u << 18 | 1u << 26); // device capabilities
    f.set32(0x6C, 0x00473C43u);                        // x4 Gen3 link, L0s and L1
    f.set16(0x72, 0x0843);                             // Gen3 x4, training
    f.set32(0x74, 0x00000060u | 0xF1u << 7);           // hot-plug capable, 275 W
    f.set32(0x8C, 0x0000000Eu);
    Install();
    CPCIDevice device(0, 0, 4, 0);
    CPCIECaps pcie(&device);
    EXPECT_EQ(pcie.GetDevicePortType(), 4);
    EXPECT_EQ(pcie.GetDevicePortTypeText(), "ROOT PORT");
    EXPECT_EQ(pcie.GetCapabilityVersion(), 2);
    EXPECT_EQ(pcie.GetMaxPayloadSizeSupported(), 2);
    EXPECT_EQ(pcie.GetCapturedSlotPowerLimitValue(), 25);
    EXPECT_EQ(pcie.GetCapturedSlotPowerLimitScale(), 1);
    EXPECT_EQ(pcie.GetMaxLinkSpeed(), 3);
    EXPECT_EQ(pcie.GetLinkCapMaxLinkWidth(), 4);
    EXPECT_TRUE(pcie.IsASPML0sSupported());
    EXPECT_TRUE(pcie.IsASPML1Supported());
    EXPECT_EQ(pcie.GetCurrentLinkSpeed(), 3);
    EXPECT_EQ(pcie.GetNegotiatedLinkWidth(), 4);
    EXPECT_TRUE(pcie.IsLinkTraining());
    EXPECT_TRUE(pcie.IsHotPlugCapable());
    EXPECT_EQ(pcie.GetSlotPowerLimitText(), "275W");
    EXPECT_EQ(pcie.GetSupportedLinkSpeedsVector(), 7);
    EXPECT_EQ(pcie.GetPresenceDetectStateText(), "Slot Empty");

    const std::pair<std::uint8_t, const char*> types[] = {
        {0, "END POINT"}, {3, "RC - UNKNOWN"}, {6, "SWITCH - DOWN"}, {9, "RC INTEGRATED EP"}, {15, "RC - UNKNOWN"}};
    for (const auto& [type, text] : types)
        EXPECT_EQ(CPCIECaps::DevicePortTypeText(type), text);
    struct Limit {
        unsigned value, scale;
        const char* text;
    };
    const Limit limits[] = {{0xF1, 0, "275W"}, {25, 1, "2.5W"},   {0xFA, 0, "reserved"}, {240, 2, "2.4W"},
                            {0xF0, 0, "250W"}, {0xF2, 0, "300W"}, {75, 0, "75W"},        {0xF0, 3, "0.24W"}};
    for (const auto& l : limits)
        EXPECT_EQ(CPCIECaps::SlotPowerLimitText(l.value, l.scale), l.text) << l.value << "/" << l.scale;
}

TEST_F(PciCapsTest, PowerStatesByNumberAndName)
{
    auto& f = Standard();
    f.writable(0x44, 2, 0x03).set16(0x44, 0x8000).w1c(0x45, 1, 0x80); // PME status pending
    Install();
    CPCIDevice device(0, 0, 4, 0);
    CPCIPMCaps pm(&device);
    ASSERT_TRUE(pm.m_bFound);
    EXPECT_TRUE(pm.IsD1Supported());
    EXPECT_TRUE(pm.IsD2Supported());
    EXPECT_TRUE(pm.SetPowerState(std::string("D3")));
    EXPECT_EQ(pm.GetPowerState(), 3);
    EXPECT_TRUE(pm.SetPowerState(static_cast<std::uint8_t>(6))); // value & 3
    EXPECT_EQ(pm.GetPowerState(), 2);
    EXPECT_EQ(device.ReadPCIReg16(0x44) & 0x8000, 0x8000); // PME status not cleared
    Trace().enable();
    EXPECT_FALSE(pm.SetPowerState(std::string("D3cold")));
    EXPECT_FALSE(pm.SetPowerState(std::string("d0")));
    EXPECT_EQ(WritesToFunction(0, 4, 0), 0u);
    EXPECT_EQ(pm.GetPowerState(), 2);
    EXPECT_NE(Log().find("CPCIPMCaps::SetPowerState - Invalid Power State = D3cold"), std::string::npos);
}

TEST_F(PciCapsTest, DumpListsTheStructure)
{
    Standard();
    Install();
    CPCIDevice device(0, 0, 4, 0);
    CPCIPMCaps pm(&device);
    std::ostringstream text;
    text << pm;
    EXPECT_EQ(text.str(), "** PCI capability block, ID = 1\nSize = 2 dwords, offset = 0040\n===============\n"
                          "0000 : 06035001\n0004 : 00000000\n");
}

} // namespace
} // namespace hvx::test::pci
