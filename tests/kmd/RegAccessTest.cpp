// The MMIO, SMN and PCI accessors on a simulated bring-up GPU: bounds, the SMN sequence under its
// lock, the die paths and the status they pass on.
#include "kmd/loaders/RegAccess.h"
#include "KmdTestFixture.h"
#include "kmd/RegAccessor.h"

#include <mutex>
#include <thread>

namespace hvx::test {
namespace {

using hvx::platform::sim::AccessKind;
using hvx::platform::sim::TraceFilter;
namespace br = hvx::platform::sim::bringup;

// Records every lock and unlock the library asks for.
struct LockLog {
    std::mutex mutex;
    std::vector<std::pair<std::int32_t, bool>> events;
    std::int32_t refuse = -1; // an id whose lock is refused
    void install()
    {
        kmd::SetLockHookForTests([this](std::int32_t id, bool lock) {
            std::lock_guard<std::mutex> guard(mutex);
            events.emplace_back(id, lock);
            return !(lock && id == refuse);
        });
    }
    std::size_t count(std::int32_t id, bool lock)
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::size_t n = 0;
        for (auto& e : events)
            n += e.first == id && e.second == lock;
        return n;
    }
};

class RegAccessTest : public KmdTest {
protected:
    CKMDDev* make(unsigned dies = 1, std::uint64_t dieId = 0)
    {
        BringupGpuSpec spec;
        spec.dies = dies;
        m_gpu = addGpu(spec);
        install();
        KmdDeviceContext c = context();
        c.dieId = dieId;
        return createDevice(c);
    }
    BringupGpu m_gpu;
};

TEST_F(RegAccessTest, MappedRegistersAreBoundedByTheApertureIn64BitArithmetic)
{
    CKMDDev* device = make();
    ASSERT_NE(device, nullptr);
    MMRegAccess* mmio = device->GetRegAccessor()->GetMMRegAccess();
    const std::uint64_t size = m_spec.registerSize;
    m_gpu.setReg(static_cast<std::uint32_t>((size - 4) / 4), 0x1234);
    struct Case {
        std::uint64_t index;
        std::uint32_t status32;
    } cases[] = {{(size - 4) / 4, 0}, {size / 4, 1}, {0x40000000, 1}, {0x40000000 + 0x10, 1}, {~0ull / 4, 1}};
    for (const auto& c : cases) {
        std::uint32_t v = 0xCAFE;
        EXPECT_EQ(mmio->ReadMappedRegister32(c.index, v), c.status32) << std::hex << c.index;
        EXPECT_EQ(mmio->WriteMappedRegister32(c.index, 0x55), c.status32) << std::hex << c.index;
    }
    EXPECT_EQ(m_gpu.reg(static_cast<std::uint32_t>((size - 4) / 4)), 0x55u);
    std::uint64_t v64 = 0;
    EXPECT_EQ(mmio->ReadRegister64((size - 8) / 4, v64), 0u);
    EXPECT_EQ(mmio->ReadRegister64((size - 4) / 4, v64), 1u);
    EXPECT_EQ(mmio->WriteRegister64((size - 4) / 4, 1), 1u);
    std::uint32_t v = 0;
    EXPECT_EQ(mmio->ReadInstanceRegister32(0x10, v, 0), 0u);
    EXPECT_EQ(mmio->ReadInstanceRegister32(0x10, v, 1), 1u) << "an instance beyond the aperture";
    EXPECT_EQ(mmio->WriteInstanceRegister32(0x10, 0, 0xFFFFFFFF), 1u);
    std::uint8_t b8 = 0;
    std::uint16_t b16 = 0;
    EXPECT_EQ(mmio->ReadRegister8(0, b8, false), 2u);
    EXPECT_EQ(mmio->WriteRegister16(0, b16, false), 2u);
}

TEST_F(RegAccessTest, ARefusedApertureMappingFailsTheDevice)
{
    BringupGpuSpec spec;
    m_gpu = addGpu(spec);
    install();
    m_machine->faults().refuseMap(spec.registerBase, spec.registerBase + spec.registerSize - 1, EACCES);
    KmdDeviceContext c = context();
    EXPECT_EQ(createDevice(c), nullptr) << "no memory size can be read without the registers";
    m_machine->faults().clear();
}

TEST_F(RegAccessTest, SmnAccessWritesIndexThenDataUnderItsLock)
{
    CKMDDev* device = make();
    ASSERT_NE(device, nullptr);
    LockLog locks;
    locks.install();
    m_gpu.smn[0]->poke(0x3B10024, 0x77);
    CSMNRegAccess* smn = device->GetRegAccessor()->GetSMNRegAccess();
    m_machine->trace().enable();
    std::uint32_t v = 0;
    EXPECT_EQ(smn->ReadRegister32(0x3B10024, v, false), 0u);
    EXPECT_EQ(v, 0x77u);
    EXPECT_EQ(locks.count(1280, true), 1u);
    EXPECT_EQ(locks.count(1280, false), 1u);
    auto regs = m_machine->trace().filter(TraceFilter().space(m_gpu.regs->name()));
    ASSERT_GE(regs.size(), 2u);
    EXPECT_TRUE(regs[0].write);
    EXPECT_EQ(regs[0].address, br::kSmnIndex * 4u);
    EXPECT_EQ(regs.back().address, br::kSmnData * 4u);
    EXPECT_EQ(m_machine->trace().count(TraceFilter().space(m_gpu.regs->name()).at(br::kSmnIndexHi * 4)), 0u)
        << "the Tarsa21 map has no index-high register";

    // With the access set up by the caller: no lock at all.
    EXPECT_EQ(smn->WriteRegister32(0x3B10024, 0x99, true), 0u);
    EXPECT_EQ(locks.count(1280, true), 1u);
    EXPECT_EQ(m_gpu.smn[0]->peek(0x3B10024), 0x99u);

    // A refused lock touches no register.
    locks.refuse = 1280;
    m_machine->trace().clear();
    EXPECT_EQ(smn->ReadRegister32(0x3B10024, v, false), 1u);
    EXPECT_EQ(m_machine->trace().count(TraceFilter().space(m_gpu.regs->name())), 0u);
    EXPECT_TRUE(logged("CSMNRegAccess()::SetupAccess() - Failed to get lock"));
    EXPECT_TRUE(logged("CSMNRegAccess()::ReadRegister32() - Failed to setup access"));
}

TEST_F(RegAccessTest, NarrowSmnAccessesPassTheWindowsStatusOn)
{
    CKMDDev* device = make();
    ASSERT_NE(device, nullptr);
    CSMNRegAccess* smn = device->GetRegAccessor()->GetSMNRegAccess();
    std::uint8_t v8 = 0x5A;
    std::uint16_t v16 = 0x5A5A;
    EXPECT_EQ(smn->ReadRegister8(0x100, v8, false), 2u);
    EXPECT_EQ(smn->ReadRegister16(0x100, v16, false), 2u);
    EXPECT_EQ(smn->WriteRegister8(0x100, 1, false), 2u);
    EXPECT_EQ(v8, 0x5A);
    EXPECT_EQ(v16, 0x5A5A);
    std::uint64_t v64 = 0;
    EXPECT_EQ(smn->ReadRegister64(0x100, v64), 2u);
}

TEST_F(RegAccessTest, AnotherDiesRegistersGoThroughItsSmnSpaceUnderTheLock)
{
    BringupGpuSpec spec;
    spec.dies = 3;
    spec.deviceId = 0x74A0; // KZ300: the family with an index-high register
    m_gpu = addGpu(spec);
    m_gpu.smn[2]->poke(br::kMemSize * 4, 8192);
    install();
    KmdDeviceContext c = context();
    c.dieId = 2;
    CKMDDev* device = createDevice(c);
    ASSERT_NE(device, nullptr);
    LockLog locks;
    locks.install();
    m_gpu.smn[2]->poke(0x400, 0xD1E2);
    m_gpu.setReg(0x100, 0xBAD);
    m_machine->trace().enable();
    std::uint32_t v = 0;
    EXPECT_EQ(device->GetRegAccessor()->GetMMRegAccess()->ReadRegister32(0x100, v, false), 0u);
    EXPECT_EQ(v, 0xD1E2u);
    EXPECT_EQ(locks.count(1280, true), 1u);
    EXPECT_EQ(locks.count(1280, false), 1u);
    EXPECT_EQ(
        m_machine->trace().count(TraceFilter().space(m_gpu.regs->name()).at(br::kSmnIndexHi * 4).writes().value(6)),
        1u);
    EXPECT_EQ(m_machine->trace().count(TraceFilter().space(m_gpu.regs->name()).at(0x400)), 0u);
}

TEST_F(RegAccessTest, DieSequencesHoldTheLockAndNeverInterleave)
{
    BringupGpuSpec spec;
    spec.dies = 2;
    m_gpu = addGpu(spec);
    install();
    CKMDDev* device = createDevice(context());
    ASSERT_NE(device, nullptr);
    CSMNRegAccess* smn = device->GetRegAccessor()->GetSMNRegAccess();
    m_gpu.smn[0]->poke(0x200, 0x1111);
    LockLog locks;
    locks.install();
    m_machine->trace().enable();
    std::atomic<int> wrong{0};
    auto worker = [&](std::uint32_t address, std::uint32_t expected) {
        for (int i = 0; i < 200; ++i) {
            std::uint32_t v = 0;
            smn->ReadRegister32Die(address, v, 0);
            if (v != expected)
                ++wrong;
        }
    };
    m_gpu.smn[0]->poke(0x300, 0x2222);
    // Threads of the simulation: one refused the lock sleeps on virtual time until the other releases it,
    // however busy the real machine is.
    auto& threads = hvx::platform::Platform::current().threads();
    hvx::platform::Thread a = threads.start([&] { worker(0x200, 0x1111); });
    hvx::platform::Thread b = threads.start([&] { worker(0x300, 0x2222); });
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(locks.count(1280, true), 400u);
    EXPECT_EQ(locks.count(1280, false), 400u);
    // Index write and data read of one sequence come from the same thread with nothing between them.
    auto regs = m_machine->trace().filter(TraceFilter().space(m_gpu.regs->name()));
    for (std::size_t i = 0; i + 1 < regs.size(); ++i) {
        if (regs[i].address == br::kSmnIndex * 4u && regs[i].write) {
            EXPECT_EQ(regs[i + 1].address, br::kSmnData * 4u);
            EXPECT_EQ(regs[i + 1].thread, regs[i].thread);
        }
    }
}

TEST_F(RegAccessTest, PciAccessUsesSixteenBitOffsets)
{
    CKMDDev* device = make();
    ASSERT_NE(device, nullptr);
    CPCIRegAccess* pci = device->GetRegAccessor()->GetPCIRegAccess();
    std::uint16_t v = 0;
    EXPECT_EQ(pci->ReadRegister16(static_cast<std::uint16_t>(0x10002), v), 0u);
    EXPECT_EQ(v, m_spec.deviceId);
    std::uint64_t v64 = 0;
    EXPECT_EQ(pci->ReadRegister64(0, v64), 2u);
}

} // namespace
} // namespace hvx::test
