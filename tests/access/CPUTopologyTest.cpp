// Tests of the CPU topology on simulated processors: layouts of every model-code group, physical numbering,
// offline CPUs and the failure paths.
#include "access/CPUTopology.h"

#include "access/PciAccess.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "support/LockNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <tuple>

namespace {

using hvx::platform::Platform;
using namespace hvx::platform::sim;

constexpr std::uint32_t kSavedIndex = 0xDEAD0000;

// One simulated processor model: its CPUID family/model, its layout, the data-fabric core-enable words
// per die, and the layout register the topology reads through SMN for the later generations.
struct Processor {
    unsigned family = 0x19, model = 0x01, packageType = 0;
    CpuLayout layout;
    std::set<unsigned> offline;
    std::map<std::uint16_t, std::uint32_t> fabric; // register -> value, on every die
    std::uint32_t layoutAddress = 0;
    std::uint32_t layoutValue = 0;
    std::string cpuinfo; // replaces the generated /proc/cpuinfo when set
};

class CPUTopologyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", m_home.path().c_str(), 1);
        m_lockNames = std::make_unique<hvx::test::LockNamespace>("hvxtopo");
        CResourceManager::m_bDisableBoostResourceLocker = true;
        CPUTopology::ResetForTests();
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_home.path() + "/");
    }
    void TearDown() override
    {
        m_locks.reset();
        m_pci.reset();
        Platform::install(nullptr);
        CResourceManager::m_bDisableBoostResourceLocker = false;
        ::setenv("HOME", m_oldHome.c_str(), 1);
        m_lockNames.reset();
        CPUTopology::ResetForTests();
        CToolLog::ResetForTests();
    }

    std::shared_ptr<Machine> install(const Processor& p)
    {
        MachineBuilder builder;
        CpuSpec spec;
        spec.family = p.family;
        spec.model = p.model;
        spec.packageType = p.packageType;
        spec.layout = p.layout;
        spec.offline = p.offline;
        builder.cpus(spec);
        PciFunction& hostBridge = builder.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        builder.window(hostBridge, builder.smn(0), WindowSpec{0xE0, 0xE4, 0xFFFFFFFF, 0, 0});
        if (p.layoutAddress != 0)
            builder.smn(0).reg(p.layoutAddress).value(p.layoutValue);
        const unsigned dies = p.layout.sockets * p.layout.diesPerSocket;
        for (unsigned die = 0; die < dies; ++die) {
            PciFunction& fabric =
                builder.pci(0, 0, 0x18 + die, 1).ids(0x1022, 0x14AD).classCode(0x060000).configLength(4096);
            for (const auto& [offset, value] : p.fabric)
                fabric.set32(offset, value);
        }
        if (!p.cpuinfo.empty())
            builder.file("/proc/cpuinfo", p.cpuinfo);
        auto machine = builder.build();
        Platform::install(machine);
        machine->pciFunction(0, 0, 0, 0)->write(0xE0, 4, kSavedIndex);
        m_pci = std::make_unique<PCI_lin>();
        m_locks = std::make_unique<CResourceManager>();
        return machine;
    }

    std::unique_ptr<CPUTopologyKYV> topology() { return std::make_unique<CPUTopologyKYV>(m_pci.get(), m_locks.get()); }

    // Two threads share a node of the topology exactly when they share it in the machine's layout.
    static void expectSameGrouping(CPUTopologyKYV& topology, Machine& machine)
    {
        auto& cpus = machine.cpus();
        for (TopologyThread* a : topology.m_threads)
            for (TopologyThread* b : topology.m_threads) {
                const LogicalCpu& x = *cpus.cpu(static_cast<unsigned>(a->m_nCPU));
                const LogicalCpu& y = *cpus.cpu(static_cast<unsigned>(b->m_nCPU));
                const bool samePackage = x.socket == y.socket;
                const bool sameDie = samePackage && x.die == y.die;
                const bool sameCcd = sameDie && x.ccd == y.ccd;
                const bool sameCcx = sameCcd && x.ccx == y.ccx;
                const bool sameCore = sameCcx && x.core == y.core;
                SCOPED_TRACE(testing::Message() << "CPUs " << a->m_nCPU << " and " << b->m_nCPU);
                EXPECT_EQ(a->m_pDie->m_pPackage == b->m_pDie->m_pPackage, samePackage);
                EXPECT_EQ(a->m_pDie == b->m_pDie, sameDie);
                if (topology.HasCCDs()) {
                    EXPECT_EQ(a->m_pCCD == b->m_pCCD, sameCcd);
                }
                EXPECT_EQ(a->m_pCCX == b->m_pCCX, sameCcx);
                EXPECT_EQ(a->m_pCore == b->m_pCore, sameCore);
            }
        // Every node lists what points at it.
        for (TopologyThread* thread : topology.m_threads) {
            ASSERT_NE(thread->m_pCore, nullptr);
            EXPECT_NE(std::find(thread->m_pCore->m_threads.begin(), thread->m_pCore->m_threads.end(), thread),
                      thread->m_pCore->m_threads.end());
            EXPECT_NE(std::find(thread->m_pCCX->m_cores.begin(), thread->m_pCCX->m_cores.end(), thread->m_pCore),
                      thread->m_pCCX->m_cores.end());
            EXPECT_EQ(thread->m_pCore->m_pDie, thread->m_pDie);
        }
    }

    hvx::test::TempDir m_home;
    std::string m_oldHome;
    std::unique_ptr<hvx::test::LockNamespace> m_lockNames;
    std::unique_ptr<PCI_lin> m_pci;
    std::unique_ptr<CResourceManager> m_locks;
};

struct Shape {
    std::size_t packages, dies, ccds, ccxs, cores, threads;
};

void expectShape(CPUTopologyKYV& t, const Shape& s)
{
    EXPECT_EQ(t.m_packages.size(), s.packages);
    EXPECT_EQ(t.m_dies.size(), s.dies);
    EXPECT_EQ(t.m_ccds.size(), s.ccds);
    EXPECT_EQ(t.m_ccxs.size(), s.ccxs);
    EXPECT_EQ(t.m_cores.size(), s.cores);
    EXPECT_EQ(t.m_threads.size(), s.threads);
}

// Two sockets of one die with two CCDs of one four-core CCX; the APIC id reserves three core bits.
Processor laterGeneration()
{
    Processor p;
    p.family = 0x19;
    p.model = 0x01; // model code 23
    p.packageType = 4;
    p.layout.sockets = 2;
    p.layout.ccdsPerDie = 2;
    p.layout.coresPerCcx = 4;
    p.layout.coreBits = 3;
    p.layout.threadsPerCore = 2;
    p.layout.dieBits = 0;
    p.fabric = {{0x300, 0x0000F0F0}};
    // First enabled core: position 4, CCD 0 core 4. Core field 7 (3 bits), one CCD bit, one socket bit.
    p.layoutAddress = 0x20002FEC + (4u << 17);
    p.layoutValue = 7u << 16 | 1u << 21 | 1u << 25;
    return p;
}

TEST_F(CPUTopologyTest, LaterGenerationWithCcdsAndTwoSockets)
{
    auto machine = install(laterGeneration());
    machine->trace().enable();
    auto t = topology();
    ASSERT_TRUE(t->IsValid());
    EXPECT_EQ(t->GetModelCode(), 23);
    EXPECT_TRUE(t->HasCCDLevel());
    EXPECT_EQ(t->GetCoreBits(), 3);
    EXPECT_EQ(t->GetCCXBits(), 0);
    EXPECT_EQ(t->GetCCDBits(), 1);
    EXPECT_EQ(t->GetSocketBits(), 1);
    EXPECT_EQ(t->GetCCXShift(), 4);
    EXPECT_EQ(t->GetThreadsPerCore(), 2);
    expectShape(*t, {2, 2, 4, 4, 16, 32});
    expectSameGrouping(*t, *machine);

    // Ids and order: threads by APIC id, CCDs numbered across the dies.
    for (std::size_t i = 1; i < t->m_threads.size(); ++i)
        EXPECT_LT(t->m_threads[i - 1]->m_nApicId, t->m_threads[i]->m_nApicId);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->m_ccds[static_cast<std::size_t>(i)]->m_nId, i);
        EXPECT_EQ(t->m_ccds[static_cast<std::size_t>(i)]->m_nIndexInPackage, i % 2);
    }
    EXPECT_EQ(t->m_dies[1]->m_nId, 1);
    EXPECT_EQ(t->m_packages[1]->m_nId, 1);
    EXPECT_EQ(t->m_dies[1]->m_pPackage, t->m_packages[1]);
    EXPECT_EQ(t->m_dies[0]->m_threads.back()->m_nIndexInDie, 15);
    EXPECT_EQ(t->m_ccds[1]->m_threads.back()->m_nIndexInCCD, 7);

    // Physical numbers from the bitmap 0xF0F0: positions 4-7 and 12-15, eight cores per CCX and CCD.
    const std::int32_t expected[] = {4, 5, 6, 7, 12, 13, 14, 15};
    for (const TopologyDie* die : t->m_dies) {
        ASSERT_EQ(die->m_cores.size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(die->m_cores[i]->m_nPhysicalCore, expected[i]);
            for (const TopologyThread* thread : die->m_cores[i]->m_threads)
                EXPECT_EQ(thread->m_nPhysicalCore, expected[i]);
        }
        EXPECT_EQ(die->m_ccxs[0]->m_nPhysicalCCX, 0);
        EXPECT_EQ(die->m_ccxs[1]->m_nPhysicalCCX, 1);
        EXPECT_EQ(die->m_ccds[1]->m_nPhysicalCCD, 1);
    }
    EXPECT_EQ(CPUTopology::s_nCoresPerCCX, 8);

    // The layout register was read under the SMN lock through the host bridge, and the index put back.
    EXPECT_EQ(machine->pciFunction(0, 0, 0, 0)->read32(0xE0), kSavedIndex);
    EXPECT_EQ(machine->trace().count(TraceFilter().kind(AccessKind::Smn).at(0x20002FEC + (4u << 17))), 1u);
    hvx::platform::FileStatus lockFile;
    EXPECT_EQ(
        hvx::platform::Platform::current().fileSystem().stat(m_home.file(hvx::systemLockName("SMN_0_5")), lockFile), 0);

    TopologyCPUDetails details;
    EXPECT_FALSE(t->GetCPUDetails(nullptr, &details));
    EXPECT_EQ(details.m_nModelCode, -1);
    ASSERT_TRUE(t->GetCPUDetails(t->m_packages[1], &details));
    EXPECT_EQ(details.m_nModelCode, 23);
    EXPECT_EQ(details.m_nModel, 1);
    EXPECT_EQ(details.m_nRevision, 1);
    EXPECT_EQ(details.m_nPackageType, 2);
}

TEST_F(CPUTopologyTest, WideCcxMovesTheCcxField)
{
    // Model code 38 with four-core CCXs: SMT + core bits are 3, but the wide layout puts the CCX field
    // at bit 4, where the APIC ids have it.
    Processor p;
    p.family = 0x1A;
    p.model = 0x02;
    p.layout.ccdsPerDie = 2;
    p.layout.coresPerCcx = 4;
    p.layout.coreBits = 3;
    p.layout.threadsPerCore = 2;
    p.fabric = {{0x140, 0x00000F0F}};
    p.layoutAddress = 0x20002FEC;
    p.layoutValue = 3u << 16 | 1u << 21 | 1u << 11;
    auto machine = install(p);
    auto t = topology();
    EXPECT_TRUE(t->IsWideCCX());
    EXPECT_EQ(t->GetCoreBits(), 2);
    EXPECT_EQ(t->GetCCXShift(), 4);
    expectShape(*t, {1, 1, 2, 2, 8, 16});
    expectSameGrouping(*t, *machine);
    EXPECT_EQ(t->m_cores[4]->m_nPhysicalCore, 8);
    EXPECT_EQ(t->m_ccds[1]->m_nPhysicalCCD, 1);
}

TEST_F(CPUTopologyTest, FixedLayoutsWithAndWithoutSmt)
{
    struct Case {
        const char* name;
        unsigned family, model;
        unsigned threadsPerCore;
        Shape shape;
        std::uint8_t ccxShift;
    } cases[] = {
        {"code 20, SMT", 0x17, 0x31, 2, {2, 2, 4, 8, 32, 64}, 3},
        {"code 20, one thread per core", 0x17, 0x31, 1, {2, 2, 4, 8, 32, 32}, 2},
        {"code 21", 0x17, 0x71, 2, {2, 2, 4, 8, 32, 64}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Processor p;
        p.family = c.family;
        p.model = c.model;
        p.layout.sockets = 2;
        p.layout.ccdsPerDie = 2;
        p.layout.ccxsPerCcd = 2;
        p.layout.coresPerCcx = 4;
        p.layout.ccdBits = 3;
        p.layout.dieBits = 0;
        p.layout.threadsPerCore = c.threadsPerCore;
        p.fabric = {{0x300, 0x00FF00FF}};
        auto machine = install(p);
        auto t = topology();
        ASSERT_TRUE(t->IsValid());
        EXPECT_EQ(t->GetSMTBits(), c.threadsPerCore == 1 ? 0 : 1);
        EXPECT_EQ(t->GetCCXShift(), c.ccxShift);
        expectShape(*t, c.shape);
        expectSameGrouping(*t, *machine);
        // 2^core bits cores per CCX: positions 16-23 are the CCXs 4 and 5 of the die's bitmap.
        EXPECT_EQ(t->m_dies[1]->m_cores[15]->m_nPhysicalCore, 23);
        EXPECT_EQ(t->m_dies[1]->m_cores[15]->m_pCCX->m_nPhysicalCCX, 5);
        EXPECT_EQ(t->m_dies[1]->m_cores[15]->m_pCCD->m_nPhysicalCCD, 2);
        m_pci.reset();
        m_locks.reset();
        Platform::install(nullptr);
    }
}

Processor firstGeneration()
{
    Processor p;
    p.family = 0x17;
    p.model = 0x11; // model code 17: the SMN register reads 0
    p.layout.diesPerSocket = 2;
    p.layout.dieBits = 2; // the package bit is APIC bit 6
    p.layout.ccxsPerCcd = 2;
    p.layout.coresPerCcx = 2;
    p.layout.coreBits = 2;
    p.layout.threadsPerCore = 2;
    p.fabric = {{0x304, 0x09080100}};
    return p;
}

TEST_F(CPUTopologyTest, FirstGenerationNumberingAndValidity)
{
    auto machine = install(firstGeneration());
    auto t = topology();
    EXPECT_EQ(t->GetModelCode(), 17);
    EXPECT_FALSE(t->HasCCDLevel());
    EXPECT_TRUE(t->IsValid());
    expectShape(*t, {1, 2, 0, 4, 8, 16});
    expectSameGrouping(*t, *machine);
    EXPECT_FALSE(t->HasCCDs());
    // Byte (index in die / threads per core) of register 0x304; CCX number = that / 4 cores per CCX.
    const std::int32_t expected[] = {0, 1, 8, 9};
    for (const TopologyDie* die : t->m_dies)
        for (std::size_t i = 0; i < die->m_threads.size(); ++i)
            EXPECT_EQ(die->m_threads[i]->m_nPhysicalCore, expected[i / 2]);
    EXPECT_EQ(t->m_dies[0]->m_ccxs[1]->m_nPhysicalCCX, 2);
    EXPECT_EQ(t->m_cores[0]->m_nPhysicalCore, -1);
}

TEST_F(CPUTopologyTest, FirstGenerationWithAnUnevenDieIsNotValid)
{
    Processor p = firstGeneration();
    p.offline = {6, 7, 14, 15}; // both threads of die 1's second CCX
    auto machine = install(p);
    auto t = topology();
    EXPECT_FALSE(t->IsValid());
    EXPECT_EQ(t->m_threads.size(), 12u);
    EXPECT_EQ(t->m_dies[1]->m_ccxs.size(), 1u);
}

TEST_F(CPUTopologyTest, OfflineCpusAreSkippedUntilTheCountIsReached)
{
    Processor p = laterGeneration();
    p.layout.sockets = 1;
    p.layout.coresPerCcx = 5; // 20 logical CPUs
    p.fabric = {{0x300, 0x000003FF}};
    p.layoutAddress = 0x20002FEC;
    p.offline = {4, 5, 6, 7};
    auto machine = install(p);
    auto t = topology();
    ASSERT_EQ(t->m_threads.size(), 16u);
    std::set<std::int32_t> cpus;
    for (const TopologyThread* thread : t->m_threads)
        cpus.insert(thread->m_nCPU);
    EXPECT_EQ(cpus.count(4), 0u);
    EXPECT_EQ(cpus.count(19), 1u);
    expectSameGrouping(*t, *machine);
}

TEST_F(CPUTopologyTest, UnknownFamiliesThrowAndNoQueryableCpuGivesAnInvalidTopology)
{
    for (unsigned family : {0x15u, 0x06u}) {
        Processor p = laterGeneration();
        p.family = family;
        install(p);
        try {
            topology();
            FAIL() << "no exception";
        } catch (const CPUTopologyError& e) {
            EXPECT_STREQ(e.what(), "CPUTopology : Unknown Family");
        }
        Platform::install(nullptr);
    }

    Processor p = laterGeneration();
    p.layout.sockets = 1;
    p.offline = {};
    for (unsigned cpu = 0; cpu < 16; ++cpu)
        p.offline.insert(cpu);
    p.cpuinfo = "processor\t: 0\n\nprocessor\t: 1\n";
    install(p);
    auto t = topology();
    EXPECT_FALSE(t->IsValid());
    EXPECT_TRUE(t->m_threads.empty());
    EXPECT_FALSE(t->HasCores());
    TopologyCPUDetails details;
    EXPECT_FALSE(t->GetCPUDetails(nullptr, &details));
}

} // namespace

namespace {

TEST_F(CPUTopologyTest, SmnReadsWaitForTheNodeLockAndLeaveThePairAloneWithoutIt)
{
    auto machine = install(laterGeneration());
    machine->smn(0).reg(0x5D484).value(0x40000000);
    CResourceManager other;
    ASSERT_TRUE(other.Lock(RESOURCE_LOCK_SMN + 0));
    machine->trace().enable();

    CPUID_lin cpuid;
    CPUIdentity identity(&cpuid, m_pci.get(), m_locks.get());
    std::uint32_t value = 0x77;
    EXPECT_FALSE(identity.ReadSMN(0x5D484, &value));
    EXPECT_EQ(value, 0x77u);
    EXPECT_EQ(machine->trace().count(TraceFilter().kind(AccessKind::Config).writes()), 0u);
    CToolLog::Instance().Flush();
    EXPECT_NE(hvx::test::readFile(m_home.file("TOOL.LOG"))
                  .find("TIMEOUT occurred after 50 attempts. Error: 57347 Curr Lock count: 0 for id: 1280"),
              std::string::npos);

    ASSERT_TRUE(other.Unlock(RESOURCE_LOCK_SMN + 0));
    EXPECT_TRUE(identity.ReadSMN(0x5D484, &value));
    EXPECT_EQ(value, 0x40000000u);
    EXPECT_EQ(machine->pciFunction(0, 0, 0, 0)->read32(0xE0), kSavedIndex);
}

} // namespace
