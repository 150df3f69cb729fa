// The processor of the real machine: CPUID, affinity, page size and memory locking; x86 port I/O.
#pragma once

#include "platform/Platform.h"

namespace hvx::platform {

class LinuxProcessor final : public Processor {
public:
    bool cpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegisters& registers) override;
    int getThreadAffinity(CpuSet& cpus) override;
    int setThreadAffinity(const CpuSet& cpus) override;
    int getProcessAffinity(pid_t pid, CpuSet& cpus) override;
    int setProcessAffinity(pid_t pid, const CpuSet& cpus) override;
    int currentCpu() override;
    long pageSize() override;
    int lockAllMemory() override;
    int unlockAllMemory() override;
};

// IN and OUT instructions; on machines without I/O ports the privilege call fails with ENOSYS and every
// read answers all ones.
class LinuxPorts final : public Ports {
public:
    int setPrivilegeLevel(int level) override;
    std::uint8_t in8(std::uint16_t port) override;
    std::uint16_t in16(std::uint16_t port) override;
    std::uint32_t in32(std::uint16_t port) override;
    void out8(std::uint16_t port, std::uint8_t value) override;
    void out16(std::uint16_t port, std::uint16_t value) override;
    void out32(std::uint16_t port, std::uint32_t value) override;
};

} // namespace hvx::platform
