// Machines for the link and ASPM tests: functions with a PCI Express capability built from a few
// register values, a root port with a switch and a GPU below it, and the log helpers.
#pragma once

#include "api/ApiFixture.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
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
