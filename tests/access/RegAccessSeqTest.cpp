// Register-access sequences on the simulated machine: index values, widths, bounds, locks, and two
// threads on one SMN pair.
#include "ChipsetTestFixture.h"

#include "access/RegAccessSeq.h"
#include "platform/sim/models/ChipsetModels.h"

#include <cstdio>
#include <thread>

using namespace hvx::platform::sim;
using hvx::access::ServicePciFunction;

namespace hvx::test {
namespace {

using RegAccessSeqTest = ChipsetTest;

// A CPU device for the MSR sequence.
struct Cpu : hvx::access::CpuDevicePort {
    Cpu(std::int32_t k, std::uint32_t i) : kind(k), index(i) {}
    std::int32_t GetDeviceKind() const override { return kind; }
    std::uint32_t GetDeviceIndex() const override { return index; }
    std::int32_t kind;
    std::uint32_t index;
};

TEST_F(RegAccessSeqTest, SmnSequenceWritesWholeAddressAndReachesTheLaneOfEachWidth)
{
    MachineBuilder b;
    PciFunction& nb = host(b);
    auto m = install(b);
    HostBridgeSmn smn(*m, nb);
    m->smn(0).reg(0x3000).value(0x44332211);
    ServicePciFunction function(0, 0, 0, 0);
    CPCIESMNRegAccess seq(&function, 0xE0, 0xDC, 0xE4, 0x2, 0);
    m->trace().enable();
    std::uint8_t byte = 0;
    m->smn(6).reg(0x3000).value(0x44332211); // extension value 2 | 4 selects die 6
    EXPECT_EQ(seq.ReadRegister8(0x3003, &byte, false), 0);
    EXPECT_EQ(byte, 0x44);
    EXPECT_EQ(m->trace().count(TraceFilter().at(cfg(0, 0, 0, 0xE0)).writes().value(0x3003)), 1u);
    EXPECT_EQ(m->trace().count(TraceFilter().at(cfg(0, 0, 0, 0xE7)).reads()), 1u);
    EXPECT_EQ(m->trace().count(TraceFilter().at(cfg(0, 0, 0, 0xDC)).writes().value(0x6)), 1u); // extension | 4
    std::uint16_t word = 0;
    EXPECT_EQ(seq.ReadRegister16(0x3002, &word, false), 0);
    EXPECT_EQ(word, 0x4433);
    std::uint64_t wide = 0;
    EXPECT_EQ(seq.ReadRegister64(0x3000, &wide, false), REG_ACCESS_UNSUPPORTED);
    EXPECT_EQ(seq.WriteRegister32(0x3000, 0xAB, false), 0);
    EXPECT_EQ(m->smn(6).peek(0x3000), 0xABu);
    // A caller that set up once takes no lock per access and writes no set-up line.
    ASSERT_TRUE(seq.SetupAccess());
    std::uint32_t v = 0;
    EXPECT_EQ(seq.ReadRegister32(0x3000, &v, true), 0);
    EXPECT_TRUE(seq.CleanupAccess());
    EXPECT_FALSE(logged("Failed to setup access"));
}

TEST_F(RegAccessSeqTest, RefusedLockFailsTheAccessWithBothLines)
{
    MachineBuilder b;
    PciFunction& nb = host(b);
    auto m = install(b);
    HostBridgeSmn smn(*m, nb);
    std::thread holder([] { CHWService::GetInstance().m_pResourceManager->Lock(RESOURCE_LOCK_SMN + 1); });
    holder.join();
    ServicePciFunction function(0, 0, 0, 0);
    CPCIESMNRegAccess seq(&function, 0xE0, 0xFF, 0xE4, 0, 1);
    m->trace().enable();
    std::uint32_t v = 7;
    EXPECT_EQ(seq.ReadRegister32(0x10, &v, false), -1);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(seq.WriteRegister32(0x10, 1, false), -1);
    EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Config)), 0u);
    EXPECT_TRUE(logged("CPCIESMNRegAccess()::SetupAccess() - Failed to get lock"));
    EXPECT_TRUE(logged("CPCIESMNRegAccess()::ReadRegister32() - Failed to setup access"));
    EXPECT_TRUE(logged("CPCIESMNRegAccess()::WriteRegister32() - Failed to setup access"));
}

TEST_F(RegAccessSeqTest, TwoThreadsOnOneSmnPairNeverInterleave)
{
    MachineBuilder b;
    PciFunction& nb = host(b);
    auto m = install(b);
    HostBridgeSmn smn(*m, nb);
    m->smn(0).reg(0x100).value(0x1111);
    m->smn(0).reg(0x200).value(0x2222);
    m->trace().enable();
    std::atomic<int> wrong{0};
    // Threads of the simulation: a thread refused the lock sleeps until the holder is done with it, on
    // virtual time, however busy the real machine is.
    hvx::platform::Threads& threads = hvx::platform::Platform::current().threads();
    hvx::platform::Thread sequenceThread = threads.start([&] {
        ServicePciFunction function(0, 0, 0, 0);
        CPCIESMNRegAccess seq(&function, 0xE0, 0xFF, 0xE4, 0, 0);
        for (int i = 0; i < 200; ++i) {
            std::uint32_t v = 0;
            const auto status = seq.ReadRegister32(0x100, &v, false);
            if (status == 0 && v != 0x1111) { // a refused lock (-1) is allowed under contention
                ++wrong;
                std::printf("sequence: status %d value %x\n", status, v);
            }
        }
    });
    hvx::platform::Thread functionThread = threads.start([&] {
        for (int i = 0; i < 200; ++i) {
            const auto v = SMN_read(0, 0, 0x200);
            if (v != 0x2222 && v != 0) { // 0: the lock was refused
                ++wrong;
                std::printf("function: value %x\n", v);
            }
        }
    });
    sequenceThread.join();
    functionThread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Between an index write and the data access that uses it, no other thread touched the pair.
    int interleaved = 0;
    const auto accesses =
        m->trace().filter(TraceFilter().kind(AccessKind::Config).range(cfg(0, 0, 0, 0xDC), cfg(0, 0, 0, 0xE7)));
    std::size_t lastIndexWrite = accesses.size();
    for (std::size_t i = 0; i < accesses.size(); ++i) {
        const auto& a = accesses[i];
        if (a.address == cfg(0, 0, 0, 0xE0) && a.write)
            lastIndexWrite = i;
        if (a.address < cfg(0, 0, 0, 0xE4) || lastIndexWrite == accesses.size())
            continue;
        for (std::size_t j = lastIndexWrite; j < i; ++j)
            if (accesses[j].thread != a.thread) {
                ++interleaved;
                break;
            }
    }
    EXPECT_GT(accesses.size(), 1000u);
    EXPECT_EQ(interleaved, 0);
}

TEST_F(RegAccessSeqTest, DataFabricIndexValuesCarryInstanceAndWidthBits)
{
    MachineBuilder b;
    host(b);
    PciFunction& df = b.pci(0, 0, 0x18, 4).ids(0x1022, 0x1234).writable(0x40, 0xC0);
    auto& fabric = b.space(SpaceOptions{"fabric"});
    b.window(df, fabric, WindowSpec{0x5C, 0x98, 0xFFFFFFFC});
    auto m = install(b);
    fabric.reg(0x32084).value(0xF00D);
    m->trace().enable();
    ServicePciFunction function(0, 0, 0x18, 4);
    CDFIndRegAccess seq(&function, 0x5C, 0x9C, 0x98, 0, 3);
    std::uint32_t v = 0;
    EXPECT_EQ(seq.ReadRegister32(CDFIndRegAccess::MakeIndirectAddress(4, 0x84), &v, false), 0);
    EXPECT_EQ(v, 0xF00Du);
    EXPECT_EQ(m->trace().count(TraceFilter().at(cfg(0, 0x18, 4, 0x5C)).writes().value(0x32085)), 1u);
    EXPECT_EQ(CDFIndRegAccess::MakeIndirectAddressV4(1, 0x404), 0x800u | 0x202u);
    EXPECT_EQ(CDFIndMmioRegAccess::MakeFicaaAddress(2, 0x21), 0x1000u | 0x42u);
    EXPECT_EQ(seq.ReadRegister8(0, nullptr, false), REG_ACCESS_UNSUPPORTED);
}

// An inner sequence that records what it is asked and can refuse the data transfer.
struct Inner : CRegAccessSeq {
    bool SetupAccess() override { return true; }
    bool CleanupAccess() override { return true; }
    std::int32_t ReadRegister32(std::uint32_t, std::uint32_t* v, bool) override
    {
        *v = 5;
        return 0;
    }
    std::int32_t WriteRegister32(std::uint32_t a, std::uint32_t v, bool) override
    {
        if (a == 0x10)
            index = v;
        return 0;
    }
    std::uint32_t index = 0;
};

TEST_F(RegAccessSeqTest, GpuFabricSequencePassesOnInnerFailures)
{
    MachineBuilder b;
    host(b);
    install(b);
    Inner inner;
    CDFIndMmioRegAccess seq(&inner, 0x10, 0x18, 0x14, 0, 0);
    std::uint64_t wide = 0x99;
    EXPECT_EQ(seq.ReadRegister64(0x40, &wide, false), REG_ACCESS_UNSUPPORTED); // the inner has no 64-bit path
    EXPECT_EQ(wide, 0x99u);
    EXPECT_EQ(inner.index, 0x4040u | 1u); // bit 14 for the 64-bit form, instance 0 enabled
    std::uint32_t v = 0;
    EXPECT_EQ(seq.ReadRegister32(0x40, &v, false), 0);
    EXPECT_EQ(v, 5u);
    CDFIndMmioRegAccess broadcast(&inner, 0x10, 0x18, 0x14, 0, 0xFF);
    broadcast.ReadRegister32(0x40, &v, false);
    EXPECT_EQ(inner.index, 0x40u);
}

TEST_F(RegAccessSeqTest, GpuApertureBoundsAndRounding)
{
    MachineBuilder b;
    host(b);
    auto& regs = b.mmio(0xE0000000, 0x100000, "aperture");
    regs.reg(0x4).value(0x44);
    regs.reg(0xFFFFC).value(0xFC);
    install(b);
    CGPUMmioRegAccess seq(nullptr, 0xE0000000, 0x100000, 0);
    ASSERT_TRUE(seq.IsMapped());
    struct Case {
        std::uint32_t offset;
        std::int32_t status32, status64;
    };
    for (auto c : {Case{0xFFFFC, 0, -1}, Case{0xFFFFD, -1, -1}, Case{0xFFFF8, 0, 0}, Case{6, 0, 0}}) {
        std::uint32_t v = 0xEEEE;
        std::uint64_t w = 0;
        EXPECT_EQ(seq.ReadRegister32(c.offset, &v, false), c.status32) << c.offset;
        EXPECT_EQ(seq.ReadRegister64(c.offset, &w, false), c.status64) << c.offset;
        if (c.offset == 6) {
            EXPECT_EQ(v, 0x44u);
        }
        if (c.status32 != 0) {
            EXPECT_EQ(v, 0xEEEEu);
        }
    }
}

TEST_F(RegAccessSeqTest, MsrSequenceOnlyForCoresAndThreads)
{
    MachineBuilder b;
    host(b);
    b.msr(0xC0010064, 0x1234567887654321ull);
    install(b);
    Cpu package(128, 0);
    CMSRRegAccess none(&package);
    std::uint64_t v = 0;
    EXPECT_EQ(none.ReadRegister64(0xC0010064, &v, false), -1);
    EXPECT_TRUE(logged("CMSRRegAccess()::CMSRRegAccess() - Couldn't create MSR access for non-core type 80"));
    EXPECT_TRUE(logged("CMSRRegAccess()::ReadRegister64() - Failed to setup access"));
    Cpu core(2048, 1);
    CMSRRegAccess seq(&core);
    EXPECT_EQ(seq.ReadRegister64(0xC0010064, &v, false), 0);
    EXPECT_EQ(v, 0x1234567887654321ull);
    EXPECT_EQ(seq.ReadRegister32(0xC0010064, nullptr, false), REG_ACCESS_UNSUPPORTED);
}

} // namespace
} // namespace hvx::test
