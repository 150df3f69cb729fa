// The ASPM device list over a machine with every kind of function the detection walk tells apart.
#include "LinksFixture.h"
#include "api/ELNDG_DeviceList.h"
#include "links/ASPMDeviceList.h"
#include "links/ASPMRootPorts.h"
#include "links/ASPMSwitchSB.h"

#include <typeinfo>

namespace hvx::test {
namespace {

class AspmDeviceListTest : public LinksTest {};

TEST_F(AspmDeviceListTest, DetectionKeepsOneEntryPerSupportedLinkEnd)
{
    PcieFunctionSpec bridge;
    bridge.vendor = 0x8086; // another vendor's bridge: a generic row named by its port type
    bridge.device = 0x1234;
    bridge.header = 1;
    bridge.secondary = 1;
    bridge.subordinate = 1;
    addPcieFunction(m_builder, 0, 2, 0, bridge);
    PcieFunctionSpec ep; // a multi-function endpoint: only function 0 gets a row
    ep.portType = 0;
    ep.vendor = 0x8086;
    ep.device = 0x5678;
    addPcieFunction(m_builder, 1, 0, 0, ep).set8(0x0E, 0x80);
    addPcieFunction(m_builder, 1, 0, 1, ep);
    PcieFunctionSpec rciep = ep; // a root-complex integrated endpoint gets none
    rciep.portType = 9;
    addPcieFunction(m_builder, 0, 5, 0, rciep);
    PcieFunctionSpec cardbus = ep; // header type 2: skipped
    addPcieFunction(m_builder, 0, 6, 0, cardbus).set8(0x0E, 0x02);
    PcieFunctionSpec noCap = ep; // no PCI Express capability: skipped silently
    noCap.capability = false;
    addPcieFunction(m_builder, 0, 7, 0, noCap);
    PcieFunctionSpec root; // the maker's root port on a 0x1480 host: the CPU root-port class
    root.header = 1;
    root.secondary = 2;
    root.subordinate = 2;
    addPcieFunction(m_builder, 0, 3, 1, root);
    m_builder.pci(0, 0, 3, 0).ids(0x1022, 0x1482).classCode(0x060000).set8(0x0E, 0x80);
    PcieFunctionSpec gpu; // a graphics endpoint whose access object was not added: generic
    gpu.vendor = 0x1002;
    gpu.device = 0x73AF;
    gpu.portType = 0;
    addPcieFunction(m_builder, 2, 0, 0, gpu);
    install();
    CASPMDeviceList list;
    list.DetectASPMDevices();
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        CASPMBase* entry = nullptr;
        ASSERT_TRUE(list.GetDevice(static_cast<int>(i), &entry));
        char name[256];
        entry->GetName(name, sizeof name);
        rows.push_back(std::string(typeid(*entry).name()).find("YENNICK") != std::string::npos
                           ? std::string("YENNICK ") + name
                           : std::string(name).substr(0, std::string(name).find(" (")));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"RC - ROOT PORT", "YENNICK ELN RC - GPP Bridge(0:3:1)", "EP - NATIVE",
                                              "EP - NATIVE"}));
    // The capability objects serve header types 0 and 1 only: a header type 2 function has no capability.
    EXPECT_FALSE(logged("PCIEDevice, BN = (0,DN=6)"));
    EXPECT_TRUE(logged("igfx size = 0"));
    EXPECT_FALSE(logged("PCIEDevice, BN = (0,DN=7)"));
    EXPECT_TRUE(logged("ASPM supported device (port) detection complete"));
    EXPECT_FALSE(logged("NB SB link.."));
}

TEST_F(AspmDeviceListTest, SwitchWithoutGraphicsBehindItGetsNoRow)
{
    PcieFunctionSpec up;
    up.vendor = 0x1002;
    up.device = 0x1478;
    up.header = 1;
    up.portType = 5;
    up.secondary = 2;
    up.subordinate = 3;
    addPcieFunction(m_builder, 1, 0, 0, up);
    install();
    CASPMRCFactory factory;
    auto dev = device(1, 0, 0);
    EXPECT_EQ(factory.CreateASPMRC(dev.get()), nullptr);
    EXPECT_TRUE(logged("Fatal error, exception occurred in ELN RC device constructor"));
    EXPECT_THROW(CASPM_ELN_SW_GFX{dev.get()}, std::runtime_error);
}

TEST_F(AspmDeviceListTest, GraphicsFactoryByChipType)
{
    install();
    CASPMGfxFactory factory;
    std::unique_ptr<CASPMBase> none(factory.CreateASPMGfx(nullptr, nullptr));
    EXPECT_NE(dynamic_cast<CASPMGeneric*>(none.get()), nullptr);
    DeviceRecord record;
    record.vendorId = 0x1002;
    record.deviceId = 0x73AF; // type 149: an integrated class, never listed
    CELNDG_ResourceAccess access(record);
    std::unique_ptr<CASPMBase> igp(factory.CreateASPMGfx(nullptr, &access));
    EXPECT_FALSE(igp->IsASPMSupported());
    record.deviceId = 0x0001; // no match: the oldest class
    CELNDG_ResourceAccess other(record);
    std::unique_ptr<CASPMBase> oldest(factory.CreateASPMGfx(nullptr, &other));
    char name[64];
    oldest->GetName(name, sizeof name);
    EXPECT_STREQ(name, "ELN EP (VGA Controller)");
    EXPECT_EQ(oldest->GetASPML0sInactivityEntryCount(), 15u);
}

} // namespace
} // namespace hvx::test
