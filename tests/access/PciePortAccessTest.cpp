// PCIe port and core registers: platform factories, the generic NBIO layout (four NBIOs and one), the
// address variants and the port-to-core map, on simulated SMN spaces.
#include "ChipsetTestFixture.h"

#include "platform/sim/models/ChipsetModels.h"

#include <functional>
#include <thread>
#include <vector>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

class PciePortAccessTest : public ChipsetTest {
protected:
    // A host bridge with its SMN pair; returns the machine with SMN die 0 ready for values.
    // SMN is reached through device 0 of the caller's bus: pairBuses get a function with the pair there.
    std::shared_ptr<Machine> machine(std::uint16_t hostId, std::function<void(MachineBuilder&)> more = {},
                                     std::vector<unsigned> pairBuses = {})
    {
        MachineBuilder b;
        PciFunction& nb = b.pci(0, 0, 0, 0).ids(0x1022, hostId).writable(0x40, 0xC0).set8(0xDC, 0x5).set32(0xE0, 0x77);
        std::vector<PciFunction*> others;
        for (unsigned bus : pairBuses)
            others.push_back(&b.pci(0, bus, 0, 0).ids(0x1022, 0x14A9).writable(0x40, 0xC0));
        if (more)
            more(b);
        auto m = install(b);
        m_smn = std::make_unique<HostBridgeSmn>(*m, nb);
        m_pairs.clear();
        for (auto* f : others)
            m_pairs.push_back(std::make_unique<HostBridgeSmn>(*m, *f));
        return m;
    }
    std::vector<std::unique_ptr<HostBridgeSmn>> m_pairs;
    RegisterSpace& smn() { return m_machine->smn(0); }
    // Signature with the family split into base 0xF plus extension, and the extended model.
    void signature(unsigned family, unsigned extendedModel)
    {
        smn().reg(0x5A86C).value(((family - 0xF) << 20) | (extendedModel << 16) | 0xF00);
    }
    void nbioBuses(std::initializer_list<std::uint32_t> buses) // NBIO 0, 1, 2, 3
    {
        std::uint32_t k = 0;
        for (auto bus : buses)
            smn().reg(0x13B10044u + (k++ << 20)).value(bus);
    }
    std::unique_ptr<HostBridgeSmn> m_smn;
};

TEST_F(PciePortAccessTest, PallixFactoryMapsPortsAndKeepsThePairAsFound)
{
    auto m = machine(0x1630);
    for (std::uint32_t i = 0; i < 10; ++i)
        smn().reg(0x13B100B8 + 4 * i).value(0xF0 + i);
    smn().reg(0x13B100B8 + 4 * 4).value(0x0A);
    smn().reg(0x13B100B8 + 4 * 6).value(0x1000B); // same low 16 bits as index 7 below: the higher wins
    smn().reg(0x13B100B8 + 4 * 7).value(0x0B);
    smn().reg(0x11241020).value(0x1234);
    smn().reg(0x11244020).value(0x5678);
    smn().reg(0x11280020).value(0x9ABC);
    m->trace().enable();
    EXPECT_EQ(PCIE_ReadPortReg(0, 0x0A, 0x20), 0x1234u);
    EXPECT_EQ(PCIE_ReadPortReg(0, 0x0B, 0x20), 0x5678u);
    EXPECT_EQ(PCIE_ReadCoreReg(0, 0x0A, 0x20, 255), 0x9ABCu);
    EXPECT_EQ(PCIE_ReadCoreReg(0, 0x77, 0x20, 2), smn().peek(0x11280020));
    m->trace().clear();
    EXPECT_EQ(PCIE_ReadPortReg(0, 0x0C, 0x20), 0u); // unknown to the entry: no generic layout
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Smn)), 0u);
    PCIE_WritePortReg(0, 0x0A, 0x24, 0x55);
    EXPECT_EQ(smn().peek(0x11241024), 0x55u);
    EXPECT_EQ(m_smn->index(), 0x77u); // index and target put back
    EXPECT_EQ(m_smn->target(), 0x5);
    EXPECT_TRUE(CPallixFactory::Instance().IsPopulated());
    EXPECT_TRUE(CPallixFactory::IsPallixBridgeId(0x1634, 0x1022));
}

TEST_F(PciePortAccessTest, EntriesTakeThePairLockBeforeThePortLock)
{
    auto m = machine(0x1645);
    smn().reg(0x13B100B8).value(0x08);
    smn().reg(0x11140010).value(0x42);
    EXPECT_EQ(PCIE_ReadPortReg(0, 0x08, 0x10), 0x42u);
    EXPECT_EQ(PCIE_ReadCoreReg(0, 0x08, 0x10, 2), smn().peek(0x11280010));
    std::thread holder([] { CHWService::GetInstance().m_pResourceManager->Lock(RESOURCE_LOCK_SMN); });
    holder.join();
    m->trace().enable();
    EXPECT_EQ(PCIE_ReadPortReg(0, 0x08, 0x10), 0u); // the pair's lock is held elsewhere
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Config)), 0u);
}

TEST_F(PciePortAccessTest, VendralEntriesAnswerOnlyForTheirBusKey)
{
    MachineBuilder b;
    PciFunction& nb = b.pci(0, 0x40, 0, 0).ids(0x1022, 0x148D).writable(0x40, 0xC0).set32(0x18, 0x4100);
    b.pci(0, 0x41, 1, 0).ids(0x1022, 0x1483);
    auto m = install(b);
    HostBridgeSmn smn(*m, nb);
    m->smn(0).reg(0x13E100B8 + 4 * 2).value(0x08);
    m->smn(0).reg(0x11442010).value(0xAB);
    m->smn(0).reg(0x11480010).value(0xCD);
    EXPECT_EQ(PCIE_ReadPortReg(0x41, 0x08, 0x10), 0xABu);
    EXPECT_EQ(PCIE_ReadCoreReg(0x41, 0x08, 0x10, 255), 0xCDu);
    EXPECT_TRUE(CVendralFactory::Instance().IsVendralPort(0x41, 1, 0));
    EXPECT_EQ(CVendralFactory::Instance().FindPort(0x42, 0x08), nullptr);
    EXPECT_EQ(PCIE_ReadPortReg(0x42, 0x08, 0x10), 0u);
}

TEST_F(PciePortAccessTest, NbioOfABusAgreesInBothLayouts)
{
    struct Case {
        unsigned bus;
        std::int32_t nbio;
    };
    // Four NBIOs: first buses 0xC0, 0x80, 0x40, 0x00 for NBIO 0 to 3.
    machine(0x1480, {}, {0x3F, 0x40, 0x41, 0x80, 0xC5, 0xFF});
    signature(0x19, 1);
    nbioBuses({0xC0, 0x80, 0x40, 0x00});
    EXPECT_EQ(PCIE_GetNbioCount(0), 4);
    EXPECT_EQ(PCIE_GetNbioCountMulti(0), 4);
    for (auto c :
         {Case{0x00, 3}, Case{0x3F, 3}, Case{0x40, 2}, Case{0x41, 2}, Case{0x80, 1}, Case{0xC5, 0}, Case{0xFF, 0}}) {
        EXPECT_EQ(PCIE_GetNbioIndex(static_cast<std::uint8_t>(c.bus)), c.nbio) << c.bus;
        EXPECT_EQ(PCIE_MapBusToNbio(static_cast<std::uint8_t>(c.bus)), c.nbio) << c.bus;
    }
    // One NBIO: only NBIO 0 counts, whatever the other registers hold.
    resetAll();
    SetUp();
    machine(0x1480, {}, {0x21, 0x85});
    signature(0x19, 2);
    nbioBuses({0x00, 0x80, 0x40, 0x20});
    EXPECT_EQ(PCIE_GetNbioCount(0), 1);
    for (unsigned bus : {0x00u, 0x21u, 0x85u}) {
        EXPECT_EQ(PCIE_GetNbioIndex(static_cast<std::uint8_t>(bus)), 0) << bus;
        EXPECT_EQ(PCIE_MapBusToNbio(static_cast<std::uint8_t>(bus)), 0) << bus;
    }
}

TEST_F(PciePortAccessTest, NbioCountsBySignature)
{
    struct Case {
        unsigned family, model;
        std::int32_t generic, multi;
    };
    for (auto c : {Case{0x17, 3, 4, -1}, Case{0x17, 7, 1, -1}, Case{0x17, 1, -1, -1}, Case{0x19, 0, 4, 1},
                   Case{0x19, 1, 4, 4}, Case{0x19, 2, 1, 1}}) {
        machine(0x1480);
        signature(c.family, c.model);
        EXPECT_EQ(PCIE_GetNbioCount(0), c.generic) << c.family << " " << c.model;
        EXPECT_EQ(PCIE_GetNbioCountMulti(0), c.multi) << c.family << " " << c.model;
        if (c.generic == -1) {
            EXPECT_EQ(PCIE_ReadPortReg(0, 0x08, 0), 0u);
        }
        resetAll();
        SetUp();
    }
}

TEST_F(PciePortAccessTest, GenericLayoutAddressesPortAndCore)
{
    machine(0x1480, {}, {0x81});
    signature(0x17, 3);
    nbioBuses({0xC0, 0x80, 0x40, 0x00});
    smn().reg(0x13B100B8 + (1u << 20) + 4 * 9).value(0x09);
    smn().reg(0x13B100B8 + (1u << 20) + 4 * 3).value(0x03);
    smn().reg(0x10 | (1u << 12) | (6u << 20) | 0x11040000u).value(0x99);
    smn().reg(0x10 | 0x11280000u).value(0x77);
    EXPECT_EQ(PCIE_ReadPortReg(0x81, 0x09, 0x10), 0x99u);
    EXPECT_EQ(PCIE_ReadCoreReg(0x81, 0x03, 0x10, 255), 0x77u);
    EXPECT_EQ(PCIE_ReadPortReg(0x81, 0x0F, 0x10), 0u);
    PCIE_WriteCoreReg(0x81, 0x0F, 0x10, 0x5, 3);
    EXPECT_EQ(smn().peek(0x10 | (3u << 20) | 0x11080000u), 0x5u);
    EXPECT_TRUE(PCIE_IsPort(0x81, 0x09));
    EXPECT_FALSE(PCIE_IsPort(0x81, 0x0F));
}

TEST_F(PciePortAccessTest, RepeatedNbioBusNumbersAreReported)
{
    machine(0x1480, {}, {0x90});
    signature(0x19, 1);
    nbioBuses({0x80, 0x80, 0x40, 0x00});
    testing::internal::CaptureStdout();
    EXPECT_EQ(PCIE_MapBusToNbio(0x90), 0); // the later-read NBIO owns the number
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Device Mapping Failed.\n");
}

TEST_F(PciePortAccessTest, FourNbioCoreGroupsAndPortIndex)
{
    machine(0x1480, {}, {0x81, 0xC1, 0x41});
    signature(0x19, 1);
    nbioBuses({0xC0, 0x80, 0x40, 0x00});
    smn().reg(0x13B100B8 + (1u << 20) + 4 * 19).value(0x19);
    smn().reg(0x13B10338 + 4 * 1).value(0x2A); // NBIO 0, word 21
    smn().reg(0x30).value(0x31);
    smn().reg(0x1AB80030).value(0x32);
    EXPECT_EQ(PCIE_ReadCoreRegMulti(0x81, 0x19, 0x30, 255), 0x31u); // no third group on NBIO 1
    EXPECT_EQ(PCIE_ReadCoreRegMulti(0xC1, 0x2A, 0x30, 255), 0x32u);
    EXPECT_EQ(PCIE_GetPortIndexByDevfn(0xC1, 0x2A), 21);
    EXPECT_EQ(PCIE_GetCoreBaseMulti(0x81, 0, 3), 0x1A480000u);
    EXPECT_EQ(PCIE_GetCoreBaseMulti(0x81, 0, 0), 0u);
    EXPECT_EQ(PCIE_GetCoreBaseByGroup(0x41, 4), 0x1AD80000u);
    EXPECT_TRUE(PCIE_IsPortMulti(0xC1, 0x2A));
}

TEST_F(PciePortAccessTest, PortToCoreMapByBridgeBusNumbers)
{
    machine(0x1480, [](MachineBuilder& b) { b.pci(0, 0x40, 1, 1).ids(0x1022, 0x14AB).bridge(0x40, 0x43, 0x43); },
            {0x40});
    smn().reg(0x1A703018).value(0x00434340);
    smn().reg(0x1A743000 | 0x8).value(0x61);
    smn().reg(0x1A780000 | 0x8).value(0x62);
    const std::uint64_t bases = PCIE_GetPortCoreBases(0x40, 0x09);
    EXPECT_EQ(static_cast<std::uint32_t>(bases), 0x1A743000u);
    EXPECT_EQ(static_cast<std::uint32_t>(bases >> 32), 0x1A780000u);
    EXPECT_EQ(PCIE_ReadPortRegByMap(0x40, 0x09, 0x8), 0x61u);
    EXPECT_EQ(PCIE_ReadCoreRegByMap(0x40, 0x09, 0x8), 0x62u);
    EXPECT_THROW(
        {
            try {
                PCIE_ReadPortRegByMap(0x40, 0x0A, 0x8);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Unable to map KYV port to PCIe core");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(PciePortAccessTest, TwoCorePartsCountAndSearchTheirTable)
{
    machine(0x1480);
    signature(0x17, 1);
    smn().reg(0x13B100C0 + 4 * 5).value(0x0D);
    smn().reg(0x10 | (5u << 12) | 0x11140000u).value(0x71);
    std::uint32_t count = 0;
    EXPECT_TRUE(PCIE_GetDualPortCount(0, 0x0D, &count));
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(PCIE_ReadPortRegDual(0, 0x0D, 0x10), 0x71u);
    EXPECT_EQ(PCIE_ReadPortRegDual(0, 0x0E, 0x10), 0u);
    resetAll();
    SetUp();
    machine(0x1480);
    signature(0x17, 9);
    smn().reg(0x10 | 0x11280000u).value(0x72);
    EXPECT_FALSE(PCIE_GetDualPortCount(0, 0x0D, &count));
    EXPECT_EQ(PCIE_ReadCoreRegDual(0, 0x0D, 0x10, 1), 0x72u);
}

} // namespace
} // namespace hvx::test
