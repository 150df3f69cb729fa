// Enumeration passes: each function's configuration space read once, in one block, and decoded from that
// snapshot; writes and every read after the pass reach the hardware.
#include "pci/ConfigSnapshot.h"
#include "PciSim.h"
#include "pci/ConfigSpace.h"
#include "pci/ConfigSpaceDescription.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "regdb/Chip.h"

namespace hvx::test::pci {
namespace {

using vestrel::CConfigSnapshotPass;
using vestrel::CPCIDevice;
using vestrel::CPCIDeviceManager;

class ConfigSnapshotTest : public PciSimTest {
protected:
    // Host bridge, a root port with PCI Express, AER and L1 substates, and behind it a two-function
    // endpoint of another maker (so the scan's host-bridge fix-up writes nothing); function 1 has a
    // conventional (256-byte) configuration space.
    void Tree()
    {
        Fn(0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        auto& rp = Fn(0, 1, 0).ids(0x1022, 0x1483).classCode(0x060400).bridge(0, 1, 1);
        CapList(rp, 0x50);
        PcieCap(rp, 0x50, 0, 4);
        ExtCap(rp, 0x100, 0x01, 0x1A0);
        ExtCap(rp, 0x1A0, 0x1E, 0);
        auto& ep = Fn(1, 0, 0).ids(0x1234, 0x73BF).classCode(0x030000).set8(0x0E, 0x80);
        CapList(ep, 0x48);
        Cap(ep, 0x48, 0x01, 0x64);
        PcieCap(ep, 0x64, 0, 0);
        ExtCap(ep, 0x100, 0x01, 0);
        Fn(1, 0, 1).ids(0x1234, 0xAB28).classCode(0x040300).configLength(256);
        Install();
        Trace().enable();
    }
    // Config reads of one function.
    std::size_t Reads(unsigned bus, unsigned device, unsigned function)
    {
        return Trace().count(TraceFilter()
                                 .kind(AccessKind::Config)
                                 .range(At(bus, device, function, 0), At(bus, device, function, 0xFFF))
                                 .reads());
    }
    std::size_t ReadsAt(unsigned bus, unsigned device, unsigned function, unsigned offset)
    {
        return Trace().count(TraceFilter().kind(AccessKind::Config).at(At(bus, device, function, offset)).reads());
    }
};

// Detection with its capability walks, then every block of every function laid out and read, as a tree
// dump does: within the pass each register is read once, in at most three blocks per function.
TEST_F(ConfigSnapshotTest, OnePassReadsEachRegisterOnce)
{
    Tree();
    cCHIP chip;
    LoadConfigSpaceDescription(&chip, BuiltInConfigSpaceDescription());
    std::size_t blockReads = 0;
    {
        CConfigSnapshotPass pass;
        auto& manager = CPCIDeviceManager::Instance();
        ASSERT_EQ(manager.GetDeviceList().size(), 4u);
        for (CPCIDevice* device : manager.GetDeviceList()) {
            PCIE_ConfigSpace space;
            space.SetDefinition(&chip);
            space.SetDevice(device);
            try {
                space.LoadBlocks();
            } catch (const std::exception&) {
            }
            space.ReadBlocks();
            vestrel::CPCIECaps pcie(device);
            if (pcie.m_bFound)
                pcie.GetLinkStatus();
        }
        blockReads = pass.BlockReads();
    }
    // Each register is read once: the header, the rest of the PCI space where capabilities are walked,
    // the whole extended space of a PCI Express function, and the one extended register the walks read
    // of the host bridge, which has no PCI Express capability. The host-bridge fix-up reads three
    // registers of each bus's function 0 on its own (vendor, header, the register it would fix), and the
    // hardware service reads identity and class of each bus's function 0 once when it starts, to learn
    // the host bridges.
    struct Expected {
        unsigned bus, device, function;
        std::size_t reads;
    };
    for (const Expected& e : {Expected{0, 0, 0, 16 + 1 + 2}, {0, 1, 0, 1024}, {1, 0, 0, 1024 + 3 + 2}, {1, 0, 1, 16}}) {
        SCOPED_TRACE(testing::Message() << e.bus << ":" << e.device << "." << e.function);
        EXPECT_EQ(Reads(e.bus, e.device, e.function), e.reads);
    }
    // At most three blocks per function: header, PCI space, extended space (or its one register). The
    // scan also asks for the absent functions 1:00.2-7 once each.
    EXPECT_LE(blockReads, 4u * 3u + 6u);
}

// What a pass answers is what the hardware answers register by register: identification, capability
// walks, reads beyond a conventional space (all ones, failed) and reads at odd offsets.
TEST_F(ConfigSnapshotTest, PassAnswersAsTheHardware)
{
    Tree();
    auto& service = CPlatformServiceHWService::Instance();
    struct Read {
        unsigned bus, device, function, offset, width;
    };
    const std::vector<Read> reads = {{1, 0, 0, 0x00, 4},  {1, 0, 0, 0x02, 2},  {1, 0, 0, 0x0E, 1},  {1, 0, 0, 0x65, 1},
                                     {1, 0, 0, 0x100, 4}, {1, 0, 1, 0x0FE, 2}, {1, 0, 1, 0x0FF, 2}, {1, 0, 1, 0x100, 4},
                                     {1, 0, 1, 0xFFC, 4}, {1, 5, 0, 0x00, 4},  {0, 1, 0, 0x1A0, 4}};
    auto readAll = [&] {
        std::vector<std::pair<bool, std::uint32_t>> answers;
        for (const Read& r : reads) {
            std::uint32_t value = 0x5A5A5A5A;
            bool ok = false;
            if (r.width == 4) {
                ok = service.PCIConfigRead32(0, r.bus, r.device, r.function, r.offset, value);
            } else if (r.width == 2) {
                std::uint16_t v = 0x5A5A;
                ok = service.PCIConfigRead16(0, r.bus, r.device, r.function, r.offset, v);
                value = v;
            } else {
                std::uint8_t v = 0x5A;
                ok = service.PCIConfigRead8(0, r.bus, r.device, r.function, r.offset, v);
                value = v;
            }
            answers.emplace_back(ok, value);
        }
        return answers;
    };
    const auto live = readAll();
    std::vector<std::pair<bool, std::uint32_t>> snapshot;
    {
        CConfigSnapshotPass pass;
        snapshot = readAll();
    }
    ASSERT_EQ(live.size(), snapshot.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "read " << i);
        EXPECT_EQ(snapshot[i], live[i]);
    }
    EXPECT_EQ(live[0], std::make_pair(true, 0x73BF1234u));
    EXPECT_EQ(live[7], std::make_pair(false, 0xFFFFFFFFu)); // beyond the 256-byte space
}

// A write in a pass reaches the hardware at once, and the next read sees it; once the pass has ended,
// reads are live again, so a change made meanwhile by the hardware is seen.
TEST_F(ConfigSnapshotTest, WritesAndReadsAfterThePassReachTheHardware)
{
    Tree();
    CPCIDevice* endpoint = CPCIDeviceManager::Instance().GetDevice(0, 1, 0, 0);
    ASSERT_NE(endpoint, nullptr);
    // Detection runs as a pass of its own: each register of the root port was read once.
    EXPECT_EQ(Reads(0, 1, 0), 1024u);
    {
        CConfigSnapshotPass pass;
        CConfigSnapshotPass inner; // joins the outer pass
        const std::uint16_t command = endpoint->ReadPCIReg16(0x04);
        EXPECT_TRUE(endpoint->SetBusMasterEnable(true));
        EXPECT_EQ(Writes(1, 0, 0, 0x04), 1u);
        EXPECT_EQ(endpoint->ReadPCIReg16(0x04), command | 0x4);
        EXPECT_TRUE(m_machine->pciFunction(0, 1, 0, 0)->raw16(0x04) & 0x4);
        // The hardware changes underneath: the pass keeps the snapshot it took.
        m_machine->pciFunction(0, 1, 0, 0)->set32(0x2C, 0x12345678);
        EXPECT_NE(endpoint->ReadPCIReg32(0x2C), 0x12345678u);
    }
    const std::size_t before = ReadsAt(1, 0, 0, 0x2C);
    EXPECT_EQ(endpoint->ReadPCIReg32(0x2C), 0x12345678u);
    EXPECT_EQ(ReadsAt(1, 0, 0, 0x2C), before + 1);
    EXPECT_EQ(CConfigSnapshotPass::Current(), nullptr);
}

// Where the access path has no block read (the memory-mapped windows), a pass reads register by register.
TEST_F(ConfigSnapshotTest, PathsWithoutBlockReadsStayLive)
{
    m_builder.acpiMcfg(0, 0xE0000000, 0, 255);
    Tree();
    std::size_t blockReads = 1;
    {
        CConfigSnapshotPass pass;
        auto& manager = CPCIDeviceManager::Instance();
        EXPECT_EQ(manager.GetDeviceList().size(), 4u);
        blockReads = pass.BlockReads();
    }
    EXPECT_EQ(blockReads, 0u);
    EXPECT_GT(ReadsAt(1, 0, 0, 0), 1u);
}

} // namespace
} // namespace hvx::test::pci
