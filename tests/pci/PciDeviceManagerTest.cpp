// The device manager on simulated machines: one object per function, the tree under the bridges,
// multi-function and ARI scanning, SR-IOV virtual functions, the host-bridge fix-up, CXL marking.
#include "pci/PCIDeviceManager.h"
#include "PciSim.h"
#include "pci/PCIDevice.h"
#include "pci/PCIEECaps.h"

#include <filesystem>
#include <set>

namespace hvx::test::pci {
namespace {

using vestrel::CPCIDevice;
using vestrel::CPCIDeviceManager;

class PciDeviceManagerTest : public PciSimTest {
protected:
    static std::string Name(const CPCIDevice* d)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%04x:%02x:%02x.%x", d->m_nSegment, d->m_nBus, d->m_nDevice, d->m_nFunction);
        return text;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        auto& manager = CPCIDeviceManager::Instance();
        for (CPCIDevice* d = manager.GetFirstDevice(); d; d = manager.GetNextDevice())
            names.push_back(Name(d));
        return names;
    }
    static std::string Parent(CPCIDevice* d)
    {
        auto* parent = dynamic_cast<CPCIDevice*>(d->m_pParent);
        return parent ? Name(parent) : "none";
    }
    // Host bridge, root port 00:01.1 -> bus 1 switch upstream port -> bus 2 two downstream ports -> buses 3, 4.
    void Tree()
    {
        Fn(0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        Fn(0, 1, 0).ids(0x1022, 0x1482).classCode(0x060000).set8(0x0E, 0x80); // dummy host bridge, multi-function
        auto& rp = Fn(0, 1, 1).ids(0x1022, 0x1483).classCode(0x060400).bridge(0, 1, 4);
        CapList(rp, 0x58);
        PcieCap(rp, 0x58, 0, 4);
        auto& up = Fn(1, 0, 0).ids(0x1002, 0x1478).classCode(0x060400).bridge(1, 2, 4);
        CapList(up, 0x50);
        PcieCap(up, 0x50, 0, 5);
        for (unsigned dn : {0u, 1u}) {
            auto& down = Fn(2, dn, 0).ids(0x1002, 0x1479).classCode(0x060400).bridge(2, 3 + dn, 3 + dn);
            CapList(down, 0x50);
            PcieCap(down, 0x50, 0, 6);
        }
        auto& gpu = Fn(3, 0, 0)
                        .ids(0x1002, 0x73BF)
                        .classCode(0x030000)
                        .set8(0x0E, 0x80)
                        .bar(0, 0xD0000000, 0x10000000, BarKind::Mem64Prefetch);
        CapList(gpu, 0x64);
        PcieCap(gpu, 0x64, 0, 0);
        Fn(3, 0, 1).ids(0x1002, 0xAB28).classCode(0x040300);
        Fn(4, 0, 0).ids(0x1234, 0x5678).classCode(0x010802);
        Fn(0, 0x14, 3).ids(0x1022, 0x790E).classCode(0x060100); // ISA bridge, function 3 of a single-function device
        Fn(0, 0x14, 0).ids(0x1022, 0x790B).classCode(0x0C0500).set8(0x0E, 0x80);
        Fn(0, 0x14, 3).set32(0x40, 0x0000C001);
    }
};

TEST_F(PciDeviceManagerTest, EveryFunctionOnceUnderItsBridge)
{
    Tree();
    Install();
    auto& manager = CPCIDeviceManager::Instance();
    const std::vector<std::string> expected = {"0000:00:00.0", "0000:00:01.0", "0000:00:01.1", "0000:00:14.0",
                                               "0000:00:14.3", "0000:01:00.0", "0000:02:00.0", "0000:02:01.0",
                                               "0000:03:00.0", "0000:03:00.1", "0000:04:00.0"};
    EXPECT_EQ(Names(), expected);
    CPCIDevice* root = manager.GetRootDevice();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_sName, "PCI_DEVICE_HOST_BRIDGE");
    EXPECT_EQ(root->m_Children.size(), 4u); // every other function of bus 0
    struct Link {
        unsigned b, d, f;
        const char* parent;
        const char* name;
    };
    const Link links[] = {
        {0, 1, 1, "0000:00:00.0", "PCI_DEVICE_TYPE_1"}, {1, 0, 0, "0000:00:01.1", "PCI_DEVICE_TYPE_1"},
        {2, 1, 0, "0000:01:00.0", "PCI_DEVICE_TYPE_1"}, {3, 0, 1, "0000:02:00.0", "PCI_DEVICE_TYPE_0"},
        {4, 0, 0, "0000:02:01.0", "PCI_DEVICE_TYPE_0"}, {0, 0x14, 3, "0000:00:00.0", "PCI_DEVICE_TYPE_0"}};
    for (const auto& l : links) {
        CPCIDevice* d = manager.GetDevice(0, static_cast<std::uint8_t>(l.b), static_cast<std::uint8_t>(l.d),
                                          static_cast<std::uint8_t>(l.f));
        ASSERT_NE(d, nullptr) << l.b << ":" << l.d << "." << l.f;
        EXPECT_EQ(Parent(d), l.parent) << Name(d);
        EXPECT_EQ(d->m_sName, l.name) << Name(d);
    }
    // Multi-function links; a single-function device is probed at function 0 only.
    EXPECT_EQ(manager.GetDevice(0, 3, 0, 0)->m_pNextFunction, manager.GetDevice(0, 3, 0, 1));
    EXPECT_EQ(manager.GetDevice(0, 0, 0x14, 0)->m_pNextFunction, manager.GetDevice(0, 0, 0x14, 3));
    EXPECT_EQ(manager.GetISABridge(), manager.GetDevice(0, 0, 0x14, 3));
    EXPECT_EQ(manager.GetISABridgeIOBase(), 0xC000u);
    auto* gpu = dynamic_cast<vestrel::CPCIDeviceType0*>(manager.GetDevice(0, 3, 0, 0));
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->m_nBarCount, 1u);
    EXPECT_EQ(gpu->m_BarValue[0] & ~0xFull, 0xD0000000ull);
    EXPECT_EQ(manager.GetNextDevice(), nullptr);
    EXPECT_EQ(manager.GetNextDevice(), nullptr);
    EXPECT_EQ(manager.GetDeviceList().size(), expected.size());
    EXPECT_TRUE(manager.IsDetected());
    const std::string log = Log();
    EXPECT_NE(log.find("== Current Device Tree =="), std::string::npos);
    EXPECT_NE(log.find("....*** PCIE CAPS exist, LINK_CAP = 0x"), std::string::npos);
}

TEST_F(PciDeviceManagerTest, AbsentHostBridgeInvalidHeaderAndRefusedNodes)
{
    Fn(0, 0, 0).set32(0x00, 0xFFFFFFFF);                                 // listed but reads as absent
    Fn(0, 2, 0).ids(0x1234, 0x0001).set8(0x0E, 0x7F);                    // invalid header type
    Fn(0, 3, 0).ids(0x1234, 0x0002).classCode(0x060400).bridge(0, 0, 0); // secondary bus 0
    Fn(0, 8, 0).ids(0x1022, 0x1234).classCode(0x060400).bridge(0, 9, 9); // the NB/SB link
    Fn(9, 0, 0).ids(0x1234, 0x0003);
    Fn(0, 5, 0).set32(0x00, 0xFFFFFFFF); // function 0 reads as absent:
    Fn(0, 5, 1).ids(0x1234, 0x0004);     // the device is skipped whole
    Install();
    auto& manager = CPCIDeviceManager::Instance();
    const std::vector<std::string> expected = {"0000:00:00.0", "0000:00:03.0", "0000:00:08.0", "0000:09:00.0"};
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(manager.GetRootDevice()->m_sName, "PCI_DEVICE_HOST_BRIDGE");
    EXPECT_EQ(Parent(manager.GetDevice(0, 9, 0, 0)), "none");
    const std::string log = Log();
    for (const char* line :
         {"CPCIDeviceManager::FAKE HOST BRIDGE at PCI:00:00.0",
          "CPCIDeviceManager::INVALID PCI DEVICE = 0x00000001, ven = 0x00001234, bn = 0x00, dn = 0x02, fn = 0x00",
          "CPCIDeviceManager::BuildDeviceTree() - invalid secondary busnumber in Type 1 device at (0x00,0x03,0x00)",
          "CPCIDeviceManager::BuildDeviceTree() - NB/SB link detected, ignoring",
          "CPCIDeviceManager::DetectDevices - missing parent of device: BN = 0x09, DN = 0x00, FN = 0x00, VENDOR = "
          "0x1234, "
          "DEVICE = 0x0003"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(PciDeviceManagerTest, AriChainsStartEachDeviceWhereTheChainLeadsOnly)
{
    Fn(0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    auto ari = [&](unsigned device, unsigned function, unsigned next) -> PciFunction& {
        auto& f = Fn(5, device, function).ids(0x1234, static_cast<std::uint16_t>(0x100 + device * 8 + function));
        ExtCap(f, 0x100, 0x000E, 0);
        f.set16(0x104, static_cast<std::uint16_t>(next << 8));
        return f;
    };
    ari(0, 0, 0x02);                     // within device 0
    ari(0, 2, 0x0A);                     // continues at device 1, function 2
    ari(1, 2, 0x00);                     // end of the chain
    Fn(5, 2, 0).ids(0x1234, 0x0200);     // an unrelated device after it starts at function 0
    for (unsigned function : {0u, 1u}) { // a chain whose second function names itself
        auto& f = Fn(6, 0, function).ids(0x1234, 0x0300);
        ExtCap(f, 0x100, 0x000E, 0);
        f.set16(0x104, 0x0100);
    }
    Install();
    const std::vector<std::string> expected = {"0000:00:00.0", "0000:05:00.0", "0000:05:00.2", "0000:05:01.2",
                                               "0000:05:02.0", "0000:06:00.0", "0000:06:00.1"};
    EXPECT_EQ(Names(), expected);
    const std::string log = Log();
    EXPECT_NE(log.find("CPCIDeviceManager::ARI NextFnNum=0x02 - is within the same dev_no "), std::string::npos);
    EXPECT_NE(log.find("CPCIDeviceManager::ARI NextFnNum=0x0a - move to next dev"), std::string::npos);
    EXPECT_NE(log.find("CPCIDeviceManager::ARI NextFnNum=0 - move to next bus"), std::string::npos);
}

TEST_F(PciDeviceManagerTest, VirtualFunctionsAppearWhenEnabledOnTheirSegment)
{
    for (unsigned segment : {0u, 1u}) {
        Fn(0, 0, 0, segment).ids(0x1022, 0x1480).classCode(0x060000);
        auto& pf = Fn(3, 0, 0, segment).ids(0x1002, 0x73A1).classCode(0x038000).set8(0x0E, 0x80);
        hvx::platform::sim::SriovSpec spec;
        spec.totalVfs = 4;
        spec.firstVfOffset = 0x80;
        spec.vfStride = 1;
        spec.vfDeviceId = 0x73AE;
        ExtCap(pf, 0x100, 0x0001, 0x160);
        pf.sriov(spec);
        Fn(3, 0, 1, segment).ids(0x1002, 0xAB28).classCode(0x040300);
    }
    Install();
    // Enable two VFs of each physical function before the scan, the way a driver would.
    for (unsigned segment : {0u, 1u}) {
        auto* pfModel = m_machine->pci().find(segment, 3, 0, 0);
        ASSERT_NE(pfModel, nullptr);
        pfModel->write(0x170, 2, 2); // NumVFs
        pfModel->write(0x168, 2, 9); // VF enable and VF memory enable
        // A VF's own identity registers read all ones; the kernel's configuration files answer the
        // physical function's vendor and the VF device id instead, as is done here.
        for (unsigned vf = 0; vf < 2; ++vf) {
            auto* vfModel = m_machine->pci().find(segment, 3, 0x10, vf);
            ASSERT_NE(vfModel, nullptr);
            const std::uint8_t ids[4] = {0x02, 0x10, 0xAE, 0x73};
            std::copy(ids, ids + 4, vfModel->image());
        }
    }
    auto& manager = CPCIDeviceManager::Instance();
    const std::vector<std::string> expected = {"0000:00:00.0", "0000:03:00.0", "0000:03:00.1", "0000:03:10.0",
                                               "0000:03:10.1", "0001:00:00.0", "0001:03:00.0", "0001:03:00.1",
                                               "0001:03:10.0", "0001:03:10.1"};
    EXPECT_EQ(Names(), expected);
    for (unsigned segment : {0u, 1u}) {
        for (std::uint8_t i = 0; i < 2; ++i) {
            auto* vf =
                dynamic_cast<vestrel::CPCIVFDevice*>(manager.GetDevice(static_cast<std::uint8_t>(segment), 3, 0x10, i));
            ASSERT_NE(vf, nullptr);
            EXPECT_EQ(vf->GetPhysicalFunction(), manager.GetDevice(static_cast<std::uint8_t>(segment), 3, 0, 0));
            EXPECT_EQ(vf->GetVFIndex(), i);
            EXPECT_EQ(vf->m_nSegment, segment);
            EXPECT_EQ(vf->GetDeviceID(), 0x73AE);
        }
    }
    // Next-function links stay within their segment.
    EXPECT_EQ(manager.GetDevice(1, 3, 0, 0)->m_pNextFunction, manager.GetDevice(1, 3, 0, 1));
    EXPECT_EQ(manager.GetDevice(0, 3, 0, 0)->m_pNextFunction, manager.GetDevice(0, 3, 0, 1));
    EXPECT_NE(Log().find("CPCIDeviceManager::Device SRIOV capable"), std::string::npos);
}

TEST_F(PciDeviceManagerTest, HostBridgeFixupOncePerBus)
{
    Fn(0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    auto& nb = Fn(6, 0, 0).ids(0x1022, 0x1450).classCode(0x060000).set8(0x0E, 0x80);
    nb.set16(0x62, 0x0002).writable(0x62, 2);
    Fn(6, 0, 1).ids(0x1022, 0x1451).classCode(0x080600);
    Fn(6, 1, 0).ids(0x1022, 0x1452).classCode(0x060000);
    Install();
    Trace().enable();
    CPCIDeviceManager::Instance();
    EXPECT_EQ(Writes(6, 0, 0, 0x62), 1u);
    EXPECT_EQ(m_machine->pci().find(0, 6, 0, 0)->raw16(0x62), 0x0005);
}

TEST_F(PciDeviceManagerTest, CxlFunctionsAreListedSeparately)
{
    Fn(0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    auto& cxl = Fn(0, 7, 0).ids(0x1022, 0x14F0).classCode(0x050210);
    CapList(cxl, 0x40);
    PcieCap(cxl, 0x40, 0, 9);
    ExtCap(cxl, 0x100, 0x0023, 0x140);
    cxl.set32(0x104, 0x0381E98); // DVSEC vendor 1E98h, length 38h
    cxl.set16(0x108, 0x0003);    // another DVSEC id first
    ExtCap(cxl, 0x140, 0x0023, 0);
    cxl.set32(0x144, 0x0381E98);
    cxl.set16(0x148, 0x0000);
    Fn(0, 8, 0).ids(0x1234, 0x0001);
    Install();
    auto& manager = CPCIDeviceManager::Instance();
    ASSERT_NE(manager.GetCXLListFront(), nullptr);
    EXPECT_EQ(manager.GetCXLListFront()->m_nDevice, 7);
    EXPECT_NE(manager.GetCXLListFront(), manager.GetDevice(0, 0, 7, 0)); // a separate object
    EXPECT_EQ(manager.GetFirstCXLDevice(), manager.GetCXLListFront());
    EXPECT_EQ(manager.GetNextCXLDevice(), nullptr);
    vestrel::CPCIEECXLCaps caps(manager.GetDevice(0, 0, 7, 0));
    EXPECT_TRUE(caps.IsCXLDevice());
    EXPECT_EQ(caps.m_nOffset, 0x140);
}

TEST_F(PciDeviceManagerTest, EmptyMachineIsTriedAgain)
{
    Install();
    auto& manager = CPCIDeviceManager::Instance();
    EXPECT_EQ(manager.GetRootDevice(), nullptr);
    EXPECT_EQ(manager.GetFirstDevice(), nullptr);
    EXPECT_NE(Log().find("CPCIDeviceManager::DetectDevices - failed to detect a valid PCI device instance. Perhaps PCI "
                         "subsystem does not exist?"),
              std::string::npos);
}

// Every shipped machine, scanned as the program scans it: each listed function is found once, and each
// function behind a bridge hangs under the bridge whose bus range holds it.
TEST_F(PciDeviceManagerTest, ShippedMachinesGiveEveryFunctionItsParent)
{
    unsigned checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(hvx::test::sourceDir() + "/sim/machines")) {
        if (entry.path().extension() != ".json")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        MachineBuilder builder;
        hvx::platform::sim::loadDescription(entry.path().string(), builder);
        m_machine = builder.build();
        hvx::platform::Platform::install(m_machine);
        ResetProcessObjects();
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_dir.path() + "/");
        std::filesystem::remove(m_dir.file("TOOL.LOG"));
        auto& manager = CPCIDeviceManager::Instance();
        for (PciFunction* f : m_machine->pci().functions()) {
            const auto& a = f->address();
            if (f->raw16(0) == 0xFFFF)
                continue;
            CPCIDevice* d =
                manager.GetDevice(static_cast<std::uint16_t>(a.segment), static_cast<std::uint8_t>(a.bus),
                                  static_cast<std::uint8_t>(a.device), static_cast<std::uint8_t>(a.function));
            ASSERT_NE(d, nullptr) << a.name() << " is not found by the scan";
            // The bridge whose secondary bus this is; none for a root bus (a second host bridge's bus).
            std::string bridge = "none";
            for (PciFunction* b : m_machine->pci().functions())
                if (b->address().segment == a.segment && (b->raw16(0x0E) & 0x7F) == 1 &&
                    (b->raw32(0x18) >> 8 & 0xFF) == a.bus && b->raw16(0) != 0xFFFF)
                    bridge = b->address().name();
            if (bridge == "none")
                continue;
            EXPECT_EQ(Parent(d), bridge) << a.name();
        }
        EXPECT_EQ(Log().find("missing parent"), std::string::npos);
        ++checked;
    }
    EXPECT_GE(checked, 10u);
}

} // namespace
} // namespace hvx::test::pci
