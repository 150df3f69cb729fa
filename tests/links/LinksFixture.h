// Machines for the link and ASPM tests: functions with a PCI Express capability built from a few
// register values, a root port with a switch and a GPU below it, and the log helpers.
#pragma once

#include "api/ApiFixture.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "platform/sim/models/ChipsetModels.h"
#include "platform/sim/models/LinkControllerModel.h"
#include "platform/sim/models/PcieLinkModel.h"

#include <memory>
#include <string>

namespace hvx::test {

using hvx::platform::sim::PciFunction;

// PCI Express capability at 0x58 (as on the maker's root ports): Link Capabilities 0x64, Link Control
// 0x68, Link Status 0x6A, Link Control 2 0x88, Link Status 2 0x8A.
struct PcieFunctionSpec {
    std::uint16_t vendor = 0x1022, device = 0x1483;
    unsigned header = 0;     // 0 or 1
    unsigned portType = 4;   // Device/Port Type
    unsigned version = 2;    // capability version
    std::uint32_t linkCap = 0x00000D04 | (16u << 4); // Gen4 x16, L0s and L1
    std::uint16_t linkStatus = 0x2000 | 0x4 | (16u << 4);
    std::uint16_t linkControl = 0;
    bool capability = true;
    std::uint8_t revision = 0;
    unsigned secondary = 0, subordinate = 0;
    bool l1pm = false; // L1 PM Substates at 0x100
    std::uint32_t l1pmCap = 0x0C, l1pmControl = 0;
};

inline PciFunction& addPcieFunction(MachineBuilder& b, unsigned bus, unsigned dev, unsigned fn,
                                    const PcieFunctionSpec& s)
{
    auto& f = b.pci(0, bus, dev, fn);
    f.ids(s.vendor, s.device).classCode(s.header == 1 ? 0x060400 : 0x030000, s.revision);
    if (s.header == 1) {
        f.bridge(bus, s.secondary, s.subordinate);
    }
    if (s.capability) {
        f.set16(0x06, 0x0010).set8(0x34, 0x58);
        f.set16(0x58, 0x0010).set16(0x5A, std::uint16_t(s.version | (s.portType << 4)));
        f.set32(0x64, s.linkCap).set16(0x68, s.linkControl).set16(0x6A, s.linkStatus);
        f.set32(0x84, 0x1E).set16(0x88, std::uint16_t(s.linkCap & 0xF));
        f.writable(0x68, 2).writable(0x88, 2);
    }
    if (s.l1pm) {
        f.set32(0x100, 0x0001001E).set32(0x104, s.l1pmCap).set32(0x108, s.l1pmControl).writable(0x108, 4);
    }
    return f;
}

class LinksTest : public ApiTest {
protected:
    std::unique_ptr<vestrel::CPCIDevice> device(unsigned bus, unsigned dev, unsigned fn)
    {
        return std::make_unique<vestrel::CPCIDevice>(0, bus, dev, fn);
    }
    PciFunction& fn(unsigned bus, unsigned dev, unsigned f) { return *m_machine->pciFunction(0, bus, dev, f); }
};

} // namespace hvx::test

namespace hvx::test {

// The demo machine's topology inline: root port 00:01.1 (0x1483, buses 1-3) -> switch upstream port
// 01:00.0 (0x1478 rev 0xC1, L1 PM Substates) -> switch downstream port 02:00.0 (0x1479) -> Tarsa21 at
// 03:00.0; Gen4 x16 between root port and switch, the root port's block in SMN through NBIO entry 0.
struct SwitchTopology {
    SimTarsa21 gpu;
    std::unique_ptr<hvx::platform::sim::HostBridgeSmn> smnPair;
    std::unique_ptr<hvx::platform::sim::PcieLinkModel> link;
    std::unique_ptr<hvx::platform::sim::LinkControllerModel> rootController;
    std::unique_ptr<hvx::platform::sim::LinkControllerModel> switchController;
};

inline void buildSwitchTopology(MachineBuilder& b, SwitchTopology& t)
{
    b.pci(0, 0, 0, 0).writable(0x40, 0xC0);
    PcieFunctionSpec root;
    root.header = 1;
    root.secondary = 1;
    root.subordinate = 3;
    root.linkStatus = 0x2000 | 0x4 | (16u << 4);
    // Lane equalisation control registers of 8 and 16 GT/s.
    addPcieFunction(b, 0, 1, 1, root).writable(0x27C, 0x40).writable(0x430, 0x20);
    PcieFunctionSpec up;
    up.vendor = 0x1002;
    up.device = 0x1478;
    up.revision = 0xC1;
    up.header = 1;
    up.portType = 5;
    up.secondary = 2;
    up.subordinate = 3;
    up.l1pm = true;
    addPcieFunction(b, 1, 0, 0, up);
    PcieFunctionSpec down = up;
    down.device = 0x1479;
    down.portType = 6;
    down.secondary = 3;
    down.l1pm = false;
    addPcieFunction(b, 2, 0, 0, down);
    t.gpu = addTarsa21(b, 3, 0xF0000000);
    auto& smn = b.smn(0);
    smn.reg(0x5A86C).value(0x00870F00); // family 17h, extended model 7: one NBIO
    smn.reg(0x13B10044).value(0);       // NBIO 0 starts at bus 0
    smn.reg(0x13B100B8).value(0x09);    // port 0 is 00:01.1
}

inline void modelSwitchTopology(hvx::platform::sim::Machine& m, SwitchTopology& t)
{
    using namespace hvx::platform::sim;
    t.smnPair = std::make_unique<HostBridgeSmn>(m, *m.pciFunction(0, 0, 0, 0));
    PcieLinkSpec spec;
    spec.portCapability = 0x58;
    spec.belowCapability = 0x58;
    spec.trainNs = 2000000;
    spec.eq16Status = 0x41C;
    t.link = std::make_unique<PcieLinkModel>(m.virtualClock(), *m.pciFunction(0, 0, 1, 1), *m.pciFunction(0, 1, 0, 0),
                                             spec);
    LinkControllerSpec s; // layout S at the port block 0x11140000
    s.widthRegister = 0x11140288;
    s.speedRegister = s.initiateRegister = 0x11140290;
    s.stateRegister = 0x11140294;
    t.rootController = std::make_unique<LinkControllerModel>(m.smn(0), *t.link, s);
    LinkControllerSpec p = s; // the Pelm20 block in the GPU's SMN
    p.enableBit = 3;
    p.targetShift = 4;
    p.initiateBit = 10;
    t.switchController = std::make_unique<LinkControllerModel>(*t.gpu.smn, *t.link, p);
}

} // namespace hvx::test
