// Physical memory and register-window objects on the real machine (no physical-memory device here) and
// the CPU pinning they share.
#include "access/MemoryAccess.h"
#include "access/ToolLog.h"
#include "support/TestSupport.h"

#include "PciTestFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

using hvx::platform::CpuSet;
using hvx::platform::Platform;

namespace {

bool hasPhysicalDevice()
{
    hvx::platform::FileStatus status;
    auto& fs = hvx::platform::linuxPlatform()->fileSystem();
    return (fs.stat("/dev/mem", status) == 0 && status.exists) ||
           (fs.stat("/dev/kyv-platsw", status) == 0 && status.exists);
}

class RealMachineMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::install(hvx::platform::linuxPlatform());
        if (hasPhysicalDevice())
            GTEST_SKIP() << "this machine has a physical-memory device; the failure paths cannot be shown";
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_dir.path() + "/");
        CToolLog::Instance().SetLevel(4);
    }
    void TearDown() override
    {
        CToolLog::ResetForTests();
        Platform::install(nullptr);
    }
    hvx::test::TempDir m_dir;
};

TEST_F(RealMachineMemory, MemoryObjectReportsMissingDeviceAndFailsEveryCopy)
{
    testing::internal::CaptureStderr();
    Memory_lin memory;
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, "Could not open /dev/mem: No such file or directory. Are you a root?\n");
    EXPECT_FALSE(memory.isOpen());

    std::uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(memory.Read(0, 0xE0000, buffer, sizeof buffer));
    EXPECT_EQ(buffer[0], 1);
    CToolLog::Instance().Flush();
    EXPECT_NE(hvx::test::readFile(m_dir.file("TOOL.LOG"))
                  .find("Memory_lin::read() - Failed to map memory. Errorcode = Bad file descriptor"),
              std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(memory.Write(0, 0xE0000, buffer, sizeof buffer));
    std::uint64_t found = 0x1234;
    EXPECT_FALSE(memory.Search(0xE0000, 0x100, "RSD PTR ", 8, 16, buffer, 8, &found));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad file descriptor\nBad file descriptor\n");
    EXPECT_EQ(found, 0x1234u);
}

TEST_F(RealMachineMemory, RegisterObjectThrowsWithoutDevice)
{
    try {
        MMIO_lin mmio;
        FAIL() << "MMIO_lin was built without a physical-memory device";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to open /dev/mem with O_SYNC flag. Are you a root?");
    }
}

TEST(CpuPinning, OutOfRangeCpuThrowsBeforeTouchingAffinity)
{
    Platform::install(hvx::platform::linuxPlatform());
    CpuSet before, after;
    ASSERT_TRUE(GetThreadAffinity(before));
    for (int cpu : {-1, 1024, 5000}) {
        try {
            hvx::access::ScopedCpuPin pin(&cpu, 0, false);
            ADD_FAILURE() << "cpu " << cpu << " was accepted";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "bitset::set");
        }
    }
    ASSERT_TRUE(GetThreadAffinity(after));
    EXPECT_EQ(before, after);
    Platform::install(nullptr);
}

TEST(CpuPinning, PinsForTheScopeAndRestores)
{
    Platform::install(hvx::platform::linuxPlatform());
    CpuSet before;
    ASSERT_TRUE(GetThreadAffinity(before));
    int cpu = 0;
    while (cpu < 1024 && !before.test(static_cast<std::size_t>(cpu)))
        ++cpu;
    ASSERT_LT(cpu, 1024);
    {
        hvx::access::ScopedCpuPin pin(&cpu, 0, false);
        CpuSet inside;
        ASSERT_TRUE(GetThreadAffinity(inside));
        EXPECT_EQ(inside.count(), 1u);
        EXPECT_TRUE(inside.test(static_cast<std::size_t>(cpu)));
    }
    CpuSet after;
    ASSERT_TRUE(GetThreadAffinity(after));
    EXPECT_EQ(before, after);
    {
        // Keep-affinity and "no CPU, no fallback" leave the mask alone.
        hvx::access::ScopedCpuPin kept(&cpu, 0, true);
        hvx::access::ScopedCpuPin none(nullptr, -1, false);
        CpuSet inside;
        ASSERT_TRUE(GetThreadAffinity(inside));
        EXPECT_EQ(inside, before);
        EXPECT_FALSE(kept.pinned());
        EXPECT_FALSE(none.pinned());
    }
    Platform::install(nullptr);
}

TEST(PageArithmetic, CoversTheRequestedRange)
{
    EXPECT_EQ(hvx::access::pageFloor(0x1FFC, 0x1000), 0x1000u);
    EXPECT_EQ(hvx::access::pageCeil(0x2000, 0x1000), 0x2000u);
    EXPECT_EQ(hvx::access::pageCeil(0x2001, 0x1000), 0x3000u);
}

// ---- on the simulated machine ----

class SimulatedMemory : public hvx::test::SimulatedPciTest {};

TEST_F(SimulatedMemory, CopiesAcrossAPageBoundaryInOnePiece)
{
    hvx::platform::sim::MachineBuilder b;
    b.ram(0x100000, 0x4000);
    install(b);
    Memory_lin memory;
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(memory.Write(0, 0x100FFC, data, sizeof data));
    std::uint8_t back[8] = {};
    ASSERT_TRUE(memory.Read(0, 0x100FFC, back, sizeof back));
    EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);
}

TEST_F(SimulatedMemory, SearchNeverComparesOrCopiesBeyondTheWindow)
{
    hvx::platform::sim::MachineBuilder b;
    b.ram(0x100000, 0x4000);
    auto machine = install(b);
    auto* region = machine->regionAt(0x100000);
    ASSERT_NE(region, nullptr);
    std::memcpy(region->bytes.data() + 0x1FFC, "SIGNATURE-TAIL", 14);
    Memory_lin memory;
    std::uint8_t copy[16];
    std::memset(copy, 0xEE, sizeof copy);
    std::uint64_t found = 0;
    // The pattern starts 4 bytes before the window's end: it is not in the window.
    EXPECT_FALSE(memory.Search(0x101000, 0x1000, "SIGNATUR", 8, 4, copy, 16, &found));
    EXPECT_EQ(found, 0u);
    // Four bytes more and it is; the copy stops at the window's end.
    ASSERT_TRUE(memory.Search(0x101000, 0x1004, "SIGNATUR", 8, 4, copy, 16, &found));
    EXPECT_EQ(found, 0x101FFCu);
    EXPECT_EQ(std::memcmp(copy, "SIGNATUR", 8), 0);
    EXPECT_EQ(copy[8], 0xEE);
}

TEST_F(SimulatedMemory, RegisterAccessRunsOnCpuZeroAndRestoresTheMask)
{
    hvx::platform::sim::MachineBuilder b;
    hvx::platform::sim::CpuSpec cpus;
    cpus.layout.coresPerCcx = 4;
    b.cpus(cpus);
    hvx::platform::sim::Machine* running = nullptr;
    unsigned cpuSeen = 99;
    b.mmio(0xFE000000, 0x1000, "regs").reg(0x10).value(0x1234).onRead([&](std::uint64_t, unsigned) {
        cpuSeen = running->currentCpuOfThread();
        return 0xABCD;
    });
    auto machine = install(b);
    running = machine.get();
    CpuSet mine;
    mine.set(2);
    mine.set(3);
    ASSERT_TRUE(SetThreadAffinity(mine));
    MMIO_lin mmio;
    std::uint32_t value = 0;
    ASSERT_TRUE(mmio.Read32(0, 0xFE000010, &value));
    EXPECT_EQ(value, 0xABCDu);
    EXPECT_EQ(cpuSeen, 0u);
    CpuSet after;
    ASSERT_TRUE(GetThreadAffinity(after));
    EXPECT_EQ(after, mine);
    // Keep-affinity: the access runs where the thread already is.
    ASSERT_TRUE(mmio.Read32(0, 0xFE000010, &value, true));
    EXPECT_EQ(cpuSeen, 2u);
    // A refused mapping is a failure that leaves the value alone.
    machine->faults().refuseMap(0xFE000000, 0xFE000FFF, EFAULT);
    value = 0x5A5A;
    EXPECT_FALSE(mmio.Read32(0, 0xFE000010, &value));
    EXPECT_EQ(value, 0x5A5Au);
    EXPECT_FALSE(mmio.Write32(0, 0xFE000010, 1));
    std::unique_ptr<hvx::platform::Mapping> mapping;
    std::uint64_t mappedLength = 77;
    mmio.Map(0xFE000010, 4, mapping, mappedLength, 2);
    EXPECT_EQ(mapping, nullptr);
    EXPECT_EQ(mappedLength, 77u);
}

} // namespace
