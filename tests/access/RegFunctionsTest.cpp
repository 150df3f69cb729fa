// Plain register functions on the simulated machine: configuration forms, unhide sequences, memory,
// the GPU window, north-bridge pairs and SMN.
#include "ChipsetTestFixture.h"

#include "platform/sim/models/ChipsetModels.h"

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

using RegFunctions = ChipsetTest;

TEST_F(RegFunctions, PlainFormsCutTheOffsetAndReportFailureWithAllOnes)
{
    MachineBuilder b;
    host(b).set8(0x04, 0x11).set32(0x60, 0x12345678);
    install(b);
    std::uint8_t byte = 0;
    EXPECT_EQ(PCI_readbyte(0, 0, 0, 0x104, &byte), 1);
    EXPECT_EQ(byte, 0x11); // offset 0x04
    std::uint32_t dword = 0;
    // An absent function: failure is 0 with the output all ones.
    EXPECT_EQ(PCI_readdword(0, 7, 0, 0, &dword), 0);
    EXPECT_EQ(dword, 0xFFFFFFFFu);
    std::uint16_t word = 0;
    EXPECT_FALSE(PCI_readwordEx(0, 7, 0, 0x100, &word));
    EXPECT_EQ(word, 0xFFFF);
}

TEST_F(RegFunctions, UnhideSequencesChooseTheirPairAndRestoreWhatTheyChanged)
{
    struct Case {
        unsigned bus, devfn, index, data;
    };
    for (const Case c :
         {Case{0, 0x11, 0xC8, 0xCC}, Case{0, 0x21, 0xC8, 0xCC}, Case{0, 0x10, 0x60, 0x64}, Case{1, 0x11, 0x60, 0x64}}) {
        SCOPED_TRACE(c.devfn);
        MachineBuilder b;
        host(b).set32(0x60, 0x5).set32(0x64, 0x3).set32(0xC8, 0x7).set32(0xCC, 0xF);
        b.pci(0, c.bus, c.devfn >> 3, c.devfn & 7).ids(0x1022, 0x9999);
        auto m = install(b);
        m->trace().enable();
        EXPECT_EQ(PCI_readdwordUnhidden(0, c.bus, c.devfn, 0), 0x99991022u);
        auto* nb = m->pciFunction(0, 0, 0, 0);
        EXPECT_EQ(nb->raw32(c.index), c.index == 0x60 ? 0x5u : 0x7u) << m->trace().dump();
        EXPECT_EQ(nb->raw32(c.data), c.index == 0x60 ? 0x3u : 0xFu);
        // While the function was read, the control was open.
        const std::uint32_t open = c.index == 0x60 ? (0x3 | 0x40) : (0xF & 0xFFFFFFFAu);
        EXPECT_EQ(
            m->trace().count(TraceFilter().kind(AccessKind::Config).at(cfg(0, 0, 0, c.data)).writes().value(open)), 1u);
        // The non-restoring form leaves the select value in the index register.
        std::uint32_t v = 0;
        EXPECT_TRUE(PCI_readdwordExUnhidden(0, c.bus, c.devfn, 0, &v));
        EXPECT_EQ(nb->raw32(c.index), c.index == 0x60 ? 0x80u : ((c.devfn << 16) | 1u));
        hvx::platform::Platform::install(nullptr);
        CHWService::ResetForTests();
    }
}

TEST_F(RegFunctions, MappedTransfersCountItemsAndReportCompletedWrites)
{
    MachineBuilder b;
    host(b);
    std::uint8_t* ram = b.ram(0x100000, 0x1000);
    for (int i = 0; i < 16; ++i)
        ram[i] = static_cast<std::uint8_t>(0xA0 + i);
    install(b);
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(MMReadData(0x100000, 6, buffer, 4), 1);
    EXPECT_EQ(buffer[3], 0xA3);
    EXPECT_EQ(buffer[4], 0); // one 32-bit item only
    EXPECT_TRUE(logged("MMReadData, address = 0x100000, data_size = 6, access_size = 4, status = "));
    EXPECT_EQ(MMReadData(0x100000, 3, buffer, 4), 0);
    EXPECT_EQ(MMReadData(0x100000, 6, buffer, 3), 0);
    EXPECT_EQ(MMReadData(0x100000, 6, buffer, 0), 0);
    const std::uint8_t out[2] = {0x55, 0x66};
    EXPECT_EQ(MMWriteData(0x100008, 2, out, 2), 1); // 1 after a completed write
    EXPECT_EQ(ram[8], 0x55);
    EXPECT_EQ(ram[9], 0x66);
}

TEST_F(RegFunctions, GpuWindowRefusesWithoutBaseAndCarriesIntoTheHighWord)
{
    MachineBuilder b;
    host(b);
    auto& low = b.mmio(0x10, 0x10, "low");
    low.reg(0x10).value(0x1234);
    auto& high = b.mmio(0x100000000ull, 0x1000, "high");
    high.reg(0x8).value(0xBEEF);
    high.reg(0x30).value(0x77);
    high.reg(0x34).value(0x99);
    auto m = install(b);
    m->trace().enable();
    EXPECT_EQ(WXF_regr32(0x10), 0xFFFFFFFFu);
    WXF_regw32(0x10, 1);
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Mmio)), 0u);
    EXPECT_TRUE(logged("WXF_regr32() - register base not set, access refused"));
    EXPECT_TRUE(logged("WXF_regw32() - register base not set, access refused"));
    WXF_SetRegisterBase(0xFFFFFFF0ull);
    EXPECT_EQ(WXF_regr32(0x18), 0xBEEFu); // 0xFFFFFFF0 + 0x18 = 0x1'00000008
    WXF_SetRegisterBase(0x100000000ull);
    EXPECT_EQ(WXF_indregr32(0x44), 0x99u);
    EXPECT_EQ(high.peek(0x30), 0x77u); // index put back
}

TEST_F(RegFunctions, NorthBridgePairsWriteTheirIndexValueAndPutTheOldIndexBack)
{
    MachineBuilder b;
    host(b).set32(0x60, 0xAA).set32(0xE8, 0xBB).set32(0x4C, 0x10);
    b.pci(0, 0, 3, 0).ids(0x1022, 0x1111).set32(0x4C, 0x20).writable(0x40, 0xC0);
    b.pci(0, 0, 3, 1).ids(0x1022, 0x2222).set32(0x44, 0xCAFE);
    auto m = install(b);
    m->trace().enable();
    NB_WriteMiscReg(0, 0, 0, 0x05, 1);
    NB_WriteMiscRegRaw(0, 0, 0, 0x05, 1);
    EXPECT_EQ(m->trace().count(TraceFilter().at(cfg(0, 0, 0, 0x60)).writes().value(0x85)), 1u);
    EXPECT_EQ(m->trace().count(TraceFilter().at(cfg(0, 0, 0, 0x60)).writes().value(0x05)), 1u);
    struct Variant {
        std::uint32_t variant, index;
    };
    for (auto v : {Variant{0, 0x107}, Variant{3, 0x207}, Variant{5, 0x107}}) {
        NB_SetVariant(v.variant);
        m->trace().clear();
        NB_WriteMCReg(0, 0, 0, 0x07, 9);
        EXPECT_EQ(m->trace().count(TraceFilter().at(cfg(0, 0, 0, 0xE8)).writes().value(v.index)), 1u) << v.variant;
    }
    NB_SetVariant(2);
    m->trace().clear();
    EXPECT_EQ(NB_ReadIndRegC8(0x10), 0u);
    EXPECT_EQ(m->trace().all().size(), 0u);
    NB_SetVariant(0);
    auto* nb = m->pciFunction(0, 0, 0, 0);
    EXPECT_EQ(nb->raw32(0x60), 0xAAu);
    EXPECT_EQ(nb->raw32(0xE8), 0xBBu);
    EXPECT_EQ(NB_ReadHiddenFuncReg(0, 0, 0x18, 0x47), 0xCAFEu);
    EXPECT_EQ(m->pciFunction(0, 0, 3, 0)->raw32(0x4C), 0x20u);
}

TEST_F(RegFunctions, SmnSelectsTheTargetRestoresThePairAndLogsARefusedLock)
{
    MachineBuilder b;
    PciFunction& nb = host(b).set8(0xDC, 0x0).set32(0xE0, 0x42);
    auto m = install(b);
    HostBridgeSmn smn(*m, nb);
    m->smn(3).reg(0x1234).value(0xD1E3);
    m->trace().enable();
    EXPECT_EQ(SMN_read(0, 0x13, 0x1234), 0xD1E3u);
    EXPECT_EQ(m->trace().count(TraceFilter().at(cfg(0, 0, 0, 0xDC)).writes().value(0x03)), 1u);
    EXPECT_EQ(smn.target(), 0);
    EXPECT_EQ(smn.index(), 0x42u);
    SMN_write(0, 1, 0x20, 0x5);
    EXPECT_EQ(m->smn(1).peek(0x20), 0x5u);
    // A refused lock: the id has no locker (lock names end at 255 per family; take one held elsewhere).
    auto& locks = *CHWService::GetInstance().m_pResourceManager;
    std::thread holder([&] { locks.Lock(RESOURCE_LOCK_SMN + 0x13); });
    holder.join();
    m->trace().clear();
    EXPECT_EQ(SMN_read(0, 0x13, 0x1234), 0u);
    SMN_write(0, 0x13, 0x1234, 1);
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Config)), 0u);
    EXPECT_TRUE(logged("SMN_read() - Failed to get lock, address = 0x1234"));
    EXPECT_TRUE(logged("SMN_write() - Failed to get lock, address = 0x1234"));
}

TEST_F(RegFunctions, CoreOnePairTakesTheSmnLockOfNodeZero)
{
    MachineBuilder b;
    PciFunction& nb = host(b);
    auto m = install(b);
    HostBridgeSmn smn(*m, nb);
    m->smn(0).reg(0x10100).value(0x77);
    EXPECT_EQ(NB_ReadPcieIndRegCore1(0x100), 0x77u);
    auto& locks = *CHWService::GetInstance().m_pResourceManager;
    std::thread holder([&] { locks.Lock(RESOURCE_LOCK_SMN); });
    holder.join();
    EXPECT_EQ(NB_ReadPcieIndRegCore1(0x100), 0u);
    EXPECT_TRUE(logged("NB_ReadPcieIndRegCore1() - Failed to get lock"));
}

TEST_F(RegFunctions, MsrOnACpuLeavesTheSharedObjectOnCpuZero)
{
    constexpr std::uint32_t kMsr = 0xC0010015;
    MachineBuilder b;
    host(b);
    CpuSpec spec;
    spec.layout.coresPerCcx = 2;
    spec.layout.threadsPerCore = 2;
    b.cpus(spec).msr(kMsr, 0x1000000000000000ull).msrDevice(true);
    auto m = install(b);
    for (unsigned cpu = 0; cpu < 4; ++cpu)
        m->msrs(cpu).poke(kMsr, 0x1000000000000000ull + cpu);
    MsrValue record{};
    ASSERT_TRUE(MSR_readOnCpu(kMsr, &record, 3, false));
    EXPECT_EQ(record.low, 3u);
    ASSERT_TRUE(MSR_writeOnCpu(kMsr, 0xAABBCCDD00000002ull, 0, 2, false));
    EXPECT_EQ(m->msrs(2).peek(kMsr), 0xAABBCCDD00000002ull);
    // The plain forms still reach CPU 0.
    ASSERT_TRUE(MSR_read(kMsr, &record, false));
    EXPECT_EQ(record.low, 0u);
    EXPECT_EQ(record.high, 0x10000000u);
    ASSERT_TRUE(MSR_write(kMsr, 0x55, 0, false));
    EXPECT_EQ(m->msrs(0).peek(kMsr), 0x55u);
    EXPECT_EQ(m->msrs(3).peek(kMsr), 0x1000000000000003ull);
    EXPECT_EQ(m->msrs(2).peek(kMsr), 0xAABBCCDD00000002ull);
}

TEST_F(RegFunctions, InstancesSharingOneSmnPairNeverInterleave)
{
    MachineBuilder b;
    PciFunction& nb = host(b);
    auto m = install(b);
    HostBridgeSmn smn(*m, nb);
    m->smn(0).reg(0x100).value(0x1000);
    m->smn(1).reg(0x100).value(0x1001);
    m->trace().enable();
    std::atomic<int> wrong{0}, refused{0};
    std::atomic<int> read[2] = {0, 0};
    // Threads of the simulation: a thread refused the lock sleeps until the holder is done with it, on
    // virtual time, however busy the real machine is.
    std::vector<hvx::platform::Thread> threads;
    for (std::uint8_t instance : {0, 1})
        threads.push_back(hvx::platform::Platform::current().threads().start([&, instance] {
            for (int i = 0; i < 200; ++i) {
                const auto v = SMN_read(0, instance, 0x100);
                if (v == 0)
                    ++refused;
                else if (v != 0x1000u + instance)
                    ++wrong;
                else
                    ++read[instance];
            }
        }));
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Both instances really read through the pair: a run in which every read was refused shows nothing.
    EXPECT_GT(read[0].load(), 0);
    EXPECT_GT(read[1].load(), 0);
    // A refusal (0) stays possible: on virtual time the lock's attempts pass at once, and a loaded machine can
    // keep the holder off its CPU for all of them. A refused read touches nothing, which the count below checks.
    // Each sequence (two saves, target, index, data, two restores) runs whole before the other thread's.
    const auto accesses =
        m->trace().filter(TraceFilter().kind(AccessKind::Config).range(cfg(0, 0, 0, 0xDC), cfg(0, 0, 0, 0xE7)));
    std::size_t run = 0, broken = 0;
    for (std::size_t i = 0; i < accesses.size(); ++i) {
        ++run;
        if (i + 1 == accesses.size() || accesses[i + 1].thread != accesses[i].thread) {
            if (run % 7 != 0)
                ++broken;
            run = 0;
        }
    }
    EXPECT_EQ(accesses.size(), (2u * 200u - static_cast<unsigned>(refused.load())) * 7u);
    EXPECT_EQ(broken, 0u);
}

TEST_F(RegFunctions, EachBusPairHasTheLockOfItsNode)
{
    struct Case {
        std::uint8_t bus, node;
    };
    MachineBuilder b;
    PciFunction& nb = host(b);
    PciFunction& second = b.pci(0, 0x40, 0, 0).ids(0x1022, 0x1480).classCode(0x060000).writable(0x40, 0xC0);
    PciFunction& third = b.pci(0, 0x80, 0, 0).ids(0x1022, 0x1480).classCode(0x060000).writable(0x40, 0xC0);
    b.pci(0, 0x41, 0, 0).ids(0x1022, 0x1483).classCode(0x060400); // a bridge below: no node of its own
    auto m = install(b);
    HostBridgeSmn smn0(*m, nb), smn1(*m, second, 1), smn2(*m, third, 2);
    m->smn(1).reg(0x10).value(0x11);
    m->smn(2).reg(0x10).value(0x22);
    for (const Case c : {Case{0, 0}, Case{0x3F, 1}, Case{0x40, 1}, Case{0x41, 2}, Case{0x80, 2}, Case{0x81, 3}})
        EXPECT_EQ(hvx::access::SmnPairNode(c.bus), c.node) << unsigned(c.bus);
    // Held elsewhere, the lock of node 2 stops SMN through bus 0x80's pair whatever the instance, and only there.
    EXPECT_EQ(SMN_read(0x80, 0, 0x10), 0x22u);
    auto& locks = *CHWService::GetInstance().m_pResourceManager;
    std::thread holder([&] { locks.Lock(RESOURCE_LOCK_SMN + 2); });
    holder.join();
    m->trace().clear();
    EXPECT_EQ(SMN_read(0x80, 0, 0x10), 0u);
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Config)), 0u);
    EXPECT_EQ(SMN_read(0x40, 0, 0x10), 0x11u);
    EXPECT_EQ(SMN_read(0, 2, 0x10), 0u); // instance 2's own name is the same lock
}

// The first SMN access through a bus's pair finds its node from the topology the service learned at
// start-up: when the node's lock is refused, not one configuration register has been touched.
TEST_F(RegFunctions, ARefusedSmnLockTouchesNoRegisterEvenOnTheBussFirstUse)
{
    MachineBuilder b;
    PciFunction& nb = host(b);
    PciFunction& second = b.pci(0, 0x40, 0, 0).ids(0x1022, 0x1480).classCode(0x060000).writable(0x40, 0xC0);
    PciFunction& third = b.pci(0, 0x80, 0, 0).ids(0x1022, 0x1480).classCode(0x060000).writable(0x40, 0xC0);
    auto m = install(b);
    HostBridgeSmn smn0(*m, nb), smn1(*m, second, 1), smn2(*m, third, 2);
    m->smn(2).reg(0x10).value(0x22);
    auto& locks = *CHWService::GetInstance().m_pResourceManager; // the service starts here
    std::thread holder([&] { locks.Lock(RESOURCE_LOCK_SMN + 2); });
    holder.join();
    m->trace().clear();
    m->trace().enable();
    EXPECT_EQ(SMN_read(0x80, 0, 0x10), 0u);
    SMN_write(0x80, 0, 0x10, 0x99);
    EXPECT_EQ(m->trace().all().size(), 0u) << m->trace().dump();
    EXPECT_EQ(m->smn(2).peek(0x10), 0x22u);
    // The learned topology gives the same nodes a scan would.
    EXPECT_EQ(hvx::access::SmnPairNode(0x40), 1u);
    EXPECT_EQ(hvx::access::SmnPairNode(0x80), 2u);
    EXPECT_EQ(hvx::access::SmnPairNode(0x81), 3u);
    EXPECT_EQ(m->trace().all().size(), 0u);
}

TEST_F(RegFunctions, PortPairOfAHostBridgeTakesTheLockOfItsNode)
{
    enum class Call { Read, Write, ReadUnhidden, WriteUnhidden };
    struct Case {
        Call call;
        const char* name;
        std::uint8_t bus, devfn, node;
        bool locked;
    };
    const Case cases[] = {
        {Call::Read, "PCIE_ReadPortIndReg", 0, 0, 0, true},
        {Call::Write, "PCIE_WritePortIndReg", 0x40, 0, 1, true},
        {Call::ReadUnhidden, "PCIE_ReadPortIndRegUnhidden", 0x40, 0, 1, true},
        {Call::WriteUnhidden, "PCIE_WritePortIndRegUnhidden", 0, 0, 0, true},
        {Call::Read, "PCIE_ReadPortIndReg", 0, 0x08, 0, false},                   // a root port: a pair of its own
        {Call::WriteUnhidden, "PCIE_WritePortIndRegUnhidden", 0x41, 0, 1, false}, // function 0, not a host bridge
    };
    MachineBuilder b;
    PciFunction& nb = host(b).set32(0x60, 0x5).set32(0x64, 0x3);
    PciFunction& second = b.pci(0, 0x40, 0, 0).ids(0x1022, 0x1480).classCode(0x060000).writable(0x40, 0xC0);
    b.pci(0, 0, 1, 0).ids(0x1022, 0x1483).classCode(0x060400).writable(0x40, 0xC0);
    b.pci(0, 0x41, 0, 0).ids(0x1022, 0x1483).classCode(0x060400).writable(0x40, 0xC0);
    auto m = install(b);
    HostBridgeSmn smn0(*m, nb), smn1(*m, second, 1);
    auto& locks = *CHWService::GetInstance().m_pResourceManager;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " bus " + std::to_string(c.bus) + " devfn " + std::to_string(c.devfn));
        m->smn(c.node).reg(0x300).value(0xAB);
        // Another thread holds the node's lock while the call runs.
        std::promise<void> held, release;
        std::thread holder([&] {
            locks.Lock(RESOURCE_LOCK_SMN + c.node);
            held.set_value();
            release.get_future().wait();
            locks.Unlock(RESOURCE_LOCK_SMN + c.node);
        });
        held.get_future().wait();
        m->trace().clear();
        m->trace().enable();
        std::uint32_t result = 0;
        switch (c.call) {
        case Call::Read:
            result = PCIE_ReadPortIndReg(0, c.bus, c.devfn, 0x300);
            break;
        case Call::Write:
            PCIE_WritePortIndReg(0, c.bus, c.devfn, 0x300, 0xCD);
            break;
        case Call::ReadUnhidden:
            result = PCIE_ReadPortIndRegUnhidden(0, c.bus, c.devfn, 0x300);
            break;
        case Call::WriteUnhidden:
            result = static_cast<std::uint32_t>(PCIE_WritePortIndRegUnhidden(0, c.bus, c.devfn, 0x300, 0xCD));
            break;
        }
        release.set_value();
        holder.join();
        const auto config = TraceFilter().kind(AccessKind::Config);
        const std::size_t onPair = m->trace().count(TraceFilter(config).range(
            cfg(c.bus, c.devfn >> 3, c.devfn & 7, 0xE0), cfg(c.bus, c.devfn >> 3, c.devfn & 7, 0xE7)));
        if (c.locked) {
            EXPECT_EQ(onPair, 0u);
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(m->smn(c.node).peek(0x300), 0xABu);
            EXPECT_TRUE(logged(std::string(c.name) + "() - Failed to get lock"));
            // Nothing was unhidden either: the north bridge's misc pair was not touched.
            EXPECT_EQ(m->trace().count(TraceFilter(config).range(cfg(0, 0, 0, 0x60), cfg(0, 0, 0, 0x67))), 0u);
        } else {
            EXPECT_EQ(onPair, 4u) << m->trace().dump(); // save, index, data, restore
        }
    }
}

TEST_F(RegFunctions, PortPairAndSmnOnTheHostBridgeNeverInterleave)
{
    MachineBuilder b;
    PciFunction& nb = host(b);
    auto m = install(b);
    HostBridgeSmn smn(*m, nb);
    m->smn(0).reg(0x100).value(0x1000);
    m->smn(1).reg(0x100).value(0x1001);
    m->trace().enable();
    std::atomic<int> wrong{0};
    std::thread smnThread([&] {
        for (int i = 0; i < 200; ++i) {
            const auto v = SMN_read(0, 1, 0x100);
            if (v != 0 && v != 0x1001u)
                ++wrong;
        }
    });
    std::thread portThread([&] {
        for (int i = 0; i < 200; ++i) {
            const auto v = PCIE_ReadPortIndReg(0, 0, 0, 0x100);
            if (v != 0 && v != 0x1000u)
                ++wrong;
        }
    });
    const std::thread::id smnId = smnThread.get_id();
    smnThread.join();
    portThread.join();
    EXPECT_EQ(wrong.load(), 0);
    // A thread's run on the pair is made of whole sequences: seven accesses for SMN (0xDC included), four for
    // the port pair.
    const auto accesses =
        m->trace().filter(TraceFilter().kind(AccessKind::Config).range(cfg(0, 0, 0, 0xDC), cfg(0, 0, 0, 0xE7)));
    std::size_t broken = 0, run = 0;
    for (std::size_t i = 0; i < accesses.size(); ++i) {
        ++run;
        if (i + 1 == accesses.size() || accesses[i + 1].thread != accesses[i].thread) {
            if (run % (accesses[i].thread == smnId ? 7 : 4) != 0)
                ++broken;
            run = 0;
        }
    }
    EXPECT_EQ(broken, 0u);
}

} // namespace
} // namespace hvx::test
