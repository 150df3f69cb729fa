// Inline chipset machines for the counter groups: a host bridge whose PCIe index pair (0xE0/0xE4)
// and misc pair (0x60/0x64) reach register files of their own.
#pragma once

#include "access/ChipsetTestFixture.h"
#include "platform/sim/Models.h"
#include "platform/sim/models/PerfCounterBlockModel.h"

#include <memory>

namespace hvx::test {

class PerfGroupTest : public ChipsetTest {
protected:
    // A bridge at (bus, 0, 0) with the two pairs; returns its PCIe register file (register numbers).
    hvx::platform::sim::RegisterSpace& bridge(hvx::platform::sim::MachineBuilder& b, unsigned bus, std::uint16_t vendor,
                                              std::uint16_t device, hvx::platform::sim::RegisterSpace** misc = nullptr)
    {
        using namespace hvx::platform::sim;
        PciFunction& f = b.pci(0, bus, 0, 0).ids(vendor, device).classCode(0x060000).writable(0x40, 0xC0);
        SpaceOptions o;
        o.name = "pcie-index-" + std::to_string(bus);
        o.addressing = Addressing::Indexed;
        RegisterSpace& pcie = b.space(o);
        b.window(f, pcie, WindowSpec{0xE0, 0xE4, 0xFFFFFFFF, 0, 0});
        SpaceOptions mo;
        mo.name = "nb-misc-" + std::to_string(bus);
        mo.addressing = Addressing::Indexed;
        RegisterSpace& m = b.space(mo);
        b.window(f, m, WindowSpec{0x60, 0x64, 0x7F, 0, 0});
        if (misc)
            *misc = &m;
        return pcie;
    }
    // Leaves an index of another user in the bridge's pair, which every sequence must put back.
    void seedIndex(unsigned bus) { PCI_writedword(0, static_cast<std::uint8_t>(bus), 0, 0xE0, 0x5A5A); }
    // The index the bridge's pair holds now.
    std::uint32_t pairIndex(unsigned bus = 0)
    {
        std::uint32_t v = 0;
        PCI_readdword(0, static_cast<std::uint8_t>(bus), 0, 0xE0, &v);
        return v;
    }
    void advanceSeconds(double s) { m_machine->virtualClock().advance(static_cast<std::uint64_t>(s * 1e9)); }
};

} // namespace hvx::test
