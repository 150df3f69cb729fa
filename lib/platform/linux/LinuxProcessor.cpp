// The processor of the real machine: CPUID, 1,024-CPU affinity sets, page size, mlockall; x86 port I/O.
#include "platform/linux/LinuxProcessor.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#define HVX_X86 1
#include <cpuid.h>
#include <sys/io.h>
#else
#define HVX_X86 0
#endif

namespace hvx::platform {

namespace {

// cpu_set_t holds exactly the 1,024 CPUs of a CpuSet.
static_assert(CPU_SETSIZE == kMaxCpus, "cpu_set_t and CpuSet must cover the same CPUs");

cpu_set_t toNative(const CpuSet& cpus)
{
    cpu_set_t native;
    CPU_ZERO(&native);
    for (std::size_t cpu = 0; cpu < kMaxCpus; ++cpu)
        if (cpus.test(cpu))
            CPU_SET(cpu, &native);
    return native;
}

CpuSet fromNative(const cpu_set_t& native)
{
    CpuSet cpus;
    for (std::size_t cpu = 0; cpu < kMaxCpus; ++cpu)
        if (CPU_ISSET(cpu, &native))
            cpus.set(cpu);
    return cpus;
}

} // namespace

bool LinuxProcessor::cpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegisters& registers)
{
#if HVX_X86
    unsigned eax, ebx, ecx, edx;
    __cpuid_count(leaf, subleaf, eax, ebx, ecx, edx);
    registers.eax = eax;
    registers.ebx = ebx;
    registers.ecx = ecx;
    registers.edx = edx;
    return true;
#else
    (void)leaf;
    (void)subleaf;
    (void)registers;
    return false;
#endif
}

int LinuxProcessor::getThreadAffinity(CpuSet& cpus)
{
    cpu_set_t native;
    CPU_ZERO(&native);
    const int error = ::pthread_getaffinity_np(::pthread_self(), sizeof native, &native);
    if (error == 0)
        cpus = fromNative(native);
    return error;
}

int LinuxProcessor::setThreadAffinity(const CpuSet& cpus)
{
    const cpu_set_t native = toNative(cpus);
    return ::pthread_setaffinity_np(::pthread_self(), sizeof native, &native);
}

int LinuxProcessor::getProcessAffinity(pid_t pid, CpuSet& cpus)
{
    cpu_set_t native;
    CPU_ZERO(&native);
    if (::sched_getaffinity(pid, sizeof native, &native) < 0)
        return errno;
    cpus = fromNative(native);
    return 0;
}

int LinuxProcessor::setProcessAffinity(pid_t pid, const CpuSet& cpus)
{
    const cpu_set_t native = toNative(cpus);
    return ::sched_setaffinity(pid, sizeof native, &native) < 0 ? errno : 0;
}

int LinuxProcessor::currentCpu()
{
    const int cpu = ::sched_getcpu();
    return cpu < 0 ? -errno : cpu;
}

long LinuxProcessor::pageSize()
{
    static const long size = ::sysconf(_SC_PAGESIZE);
    return size;
}

int LinuxProcessor::lockAllMemory()
{
    return ::mlockall(MCL_CURRENT | MCL_FUTURE) < 0 ? errno : 0;
}

int LinuxProcessor::unlockAllMemory()
{
    return ::munlockall() < 0 ? errno : 0;
}

#if HVX_X86

int LinuxPorts::setPrivilegeLevel(int level)
{
    return ::iopl(level) < 0 ? errno : 0;
}

std::uint8_t LinuxPorts::in8(std::uint16_t port)
{
    return ::inb(port);
}
std::uint16_t LinuxPorts::in16(std::uint16_t port)
{
    return ::inw(port);
}
std::uint32_t LinuxPorts::in32(std::uint16_t port)
{
    return ::inl(port);
}
// The C library's OUT functions take the value first.
void LinuxPorts::out8(std::uint16_t port, std::uint8_t value)
{
    ::outb(value, port);
}
void LinuxPorts::out16(std::uint16_t port, std::uint16_t value)
{
    ::outw(value, port);
}
void LinuxPorts::out32(std::uint16_t port, std::uint32_t value)
{
    ::outl(value, port);
}

#else

int LinuxPorts::setPrivilegeLevel(int)
{
    return ENOSYS;
}
std::uint8_t LinuxPorts::in8(std::uint16_t)
{
    return 0xFF;
}
std::uint16_t LinuxPorts::in16(std::uint16_t)
{
    return 0xFFFF;
}
std::uint32_t LinuxPorts::in32(std::uint16_t)
{
    return 0xFFFFFFFF;
}
void LinuxPorts::out8(std::uint16_t, std::uint8_t) {}
void LinuxPorts::out16(std::uint16_t, std::uint16_t) {}
void LinuxPorts::out32(std::uint16_t, std::uint32_t) {}

#endif

} // namespace hvx::platform
