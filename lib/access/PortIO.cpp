// Processor-level access: x86 I/O ports (IO_lin), model-specific registers (MSR_lin) and CPUID (CPUID_lin).
#include "access/PortIO.h"

#include "access/MemoryAccess.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <vector>

namespace {

using hvx::platform::Platform;

// Pins the calling thread to one CPU for the length of one access and restores its affinity afterwards.
class CpuPin {
public:
    // No pinning without a CPU or when the caller asks for none. A CPU number outside 0 to 1023 throws
    // std::out_of_range before anything is changed.
    CpuPin(const std::int32_t* cpu, bool noPinning)
    {
        if (cpu == nullptr || noPinning)
            return;
        if (*cpu < 0 || *cpu >= static_cast<std::int32_t>(hvx::platform::kMaxCpus))
            throw std::out_of_range("bitset::set");
        hvx::platform::CpuSet one;
        one.set(static_cast<std::size_t>(*cpu));
        GetThreadAffinity(m_saved);
        m_active = true;
        m_pinned = SetThreadAffinity(one);
    }
    ~CpuPin()
    {
        if (m_active)
            SetThreadAffinity(m_saved);
    }
    CpuPin(const CpuPin&) = delete;
    CpuPin& operator=(const CpuPin&) = delete;

    // False only when pinning was asked for and failed.
    bool pinned() const { return !m_active || m_pinned; }

private:
    hvx::platform::CpuSet m_saved;
    bool m_active = false;
    bool m_pinned = false;
};

std::string msrPath(std::int32_t cpu)
{
    return "/dev/cpu/" + std::to_string(cpu) + "/msr";
}

} // namespace

// ---- MSR_lin ----

MSR_lin::MSR_lin() : MSR_lin(0) {}

MSR_lin::MSR_lin(std::int32_t cpu)
{
    SetCPU(&cpu);
}

MSR_lin::MSR_lin(const MSR_lin& other)
    : MSR(), m_nCPU(other.m_nCPU), m_bModuleLoadAttempted(other.m_bModuleLoadAttempted)
{
    const std::int32_t cpu = other.m_nCPU;
    SetCPU(&cpu);
}

MSR_lin::~MSR_lin() = default;

MSR* MSR_lin::Clone()
{
    return new MSR_lin(*this);
}

void MSR_lin::SetCPU(const std::int32_t* cpu)
{
    m_nCPU = *cpu;
    m_file.reset();

    auto& fs = Platform::current().fileSystem();
    const std::string path = msrPath(m_nCPU);
    std::unique_ptr<hvx::platform::File> file;
    int error = fs.open(path, O_RDWR | O_CLOEXEC, file);
    if (error == 0) {
        m_file = std::move(file);
        return;
    }
    if (error == ENOENT || error == ENXIO || error == ENODEV)
        CreateDeviceFile(path, m_nCPU);
    error = fs.open(path, O_RDWR | O_CLOEXEC, file);
    if (error != 0)
        throw MSRException("MSR_lin: Could not open MSR device file (" + path + "): \n\t" + std::strerror(error) +
                           "\n");
    m_file = std::move(file);
}

void MSR_lin::CreateDeviceFile(const std::string& path, std::int32_t cpu)
{
    auto& platform = Platform::current();
    if (!m_bModuleLoadAttempted) {
        int status = -1;
        const int error = platform.programs().run("/sbin/modprobe", {"/sbin/modprobe", "msr"}, status);
        m_bModuleLoadAttempted = true;
        if (error != 0 || status != 0)
            throw MSRException("Could not modprobe msr.\nPlease recompile your kernel with msr support");
    }

    auto& fs = platform.fileSystem();
    // Every directory on the way: /dev, /dev/cpu, /dev/cpu/N.
    std::string prefix;
    std::size_t start = path.empty() || path[0] != '/' ? 0 : 1;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            break;
        prefix = path.substr(0, slash);
        start = slash + 1;
        hvx::platform::FileStatus status;
        const int error = fs.stat(prefix, status);
        if (error == ENOENT) {
            const int made = fs.mkdir(prefix, 0);
            if (made != 0)
                throw MSRException("MSR_lin: Could not create: " + prefix + "\n\t" + std::strerror(made));
        } else if (error != 0) {
            throw MSRException("MSR_lin: Could not stat: " + prefix + "\n\t" + std::strerror(error));
        } else if (!status.isDirectory) {
            throw MSRException("MSR_lin: Bad /dev directory structure.\n" + prefix + " is not a directory");
        }
    }

    hvx::platform::FileStatus status;
    const int error = fs.stat(path, status);
    if (error == ENOENT) {
        const int made = fs.mknod(path, S_IFCHR, 202, static_cast<unsigned>(cpu));
        if (made != 0)
            throw MSRException("MSR_lin: Could not create device file: " + path + "\n\t" + std::strerror(made));
    } else if (error != 0) {
        throw MSRException("MSR_lin: Could not stat: " + path + "\n\t" + std::strerror(error));
    } else if (!status.isCharDevice) {
        throw MSRException("MSR_lin: " + path + " is not a character device");
    }
}

bool MSR_lin::Read(std::uint32_t reg, std::uint32_t* high, std::uint32_t* low, std::uint32_t, std::uint32_t,
                   std::int32_t)
{
    unsigned char bytes[8];
    ssize_t got = m_file ? m_file->pread(bytes, sizeof bytes, reg) : -EBADF;
    // A short transfer is not a register value.
    if (got >= 0 && got < static_cast<ssize_t>(sizeof bytes))
        got = -EIO;
    if (got < 0) {
        std::cerr << "MSR_lin: Could not read msr device file: " << std::strerror(static_cast<int>(-got)) << std::endl;
        return false;
    }
    std::uint32_t lowValue = 0;
    std::uint32_t highValue = 0;
    for (int i = 3; i >= 0; --i) {
        lowValue = (lowValue << 8) | bytes[i];
        highValue = (highValue << 8) | bytes[4 + i];
    }
    *low = lowValue;
    *high = highValue;
    return true;
}

bool MSR_lin::Write(std::uint32_t reg, std::uint32_t high, std::uint32_t low, std::uint32_t, std::uint32_t,
                    std::int32_t)
{
    unsigned char bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<unsigned char>(low >> (8 * i));
        bytes[4 + i] = static_cast<unsigned char>(high >> (8 * i));
    }
    ssize_t put = m_file ? m_file->pwrite(bytes, sizeof bytes, reg) : -EBADF;
    if (put >= 0 && put < static_cast<ssize_t>(sizeof bytes))
        put = -EIO;
    if (put < 0) {
        std::cerr << "MSR_lin: Could not write msr device file: " << std::strerror(static_cast<int>(-put)) << std::endl;
        return false;
    }
    return true;
}

// ---- CPUID_lin ----

bool CPUID_lin::Query(std::uint32_t leaf, CPUIDRegs* regs, bool noPinning)
{
    CpuPin pin(m_pCPU, noPinning);
    if (!pin.pinned())
        return false;
    auto& processor = Platform::current().processor();
    hvx::platform::CpuidRegisters range;
    if (!processor.cpuid(leaf & 0x80000000u, 0, range))
        return true; // no CPUID: the record keeps its all ones
    if (leaf > range.eax)
        return true;
    hvx::platform::CpuidRegisters answer;
    if (processor.cpuid(leaf, 0, answer)) {
        regs->EAX = answer.eax;
        regs->EBX = answer.ebx;
        regs->ECX = answer.ecx;
        regs->EDX = answer.edx;
    }
    return true;
}

// ---- IO_lin ----

template <typename Access> bool IO_lin::access(bool noPinning, Access access)
{
    CpuPin pin(m_pCPU, noPinning); // a failed pin still makes the access
    auto& ports = Platform::current().ports();
    if (ports.setPrivilegeLevel(3) != 0)
        return false;
    const std::uint8_t low = access(ports);
    ports.out8(0x80, low); // a short bus delay
    ports.setPrivilegeLevel(0);
    return true;
}

bool IO_lin::Read8(std::uint16_t port, std::uint8_t* value, bool noPinning)
{
    return access(noPinning, [&](hvx::platform::Ports& ports) {
        *value = ports.in8(port);
        return static_cast<std::uint8_t>(*value);
    });
}

bool IO_lin::Write8(std::uint16_t port, std::uint8_t value, bool noPinning)
{
    return access(noPinning, [&](hvx::platform::Ports& ports) {
        ports.out8(port, value);
        return value;
    });
}

bool IO_lin::Read16(std::uint16_t port, std::uint16_t* value, bool noPinning)
{
    return access(noPinning, [&](hvx::platform::Ports& ports) {
        *value = ports.in16(port);
        return static_cast<std::uint8_t>(*value);
    });
}

bool IO_lin::Write16(std::uint16_t port, std::uint16_t value, bool noPinning)
{
    return access(noPinning, [&](hvx::platform::Ports& ports) {
        ports.out16(port, value);
        return static_cast<std::uint8_t>(value);
    });
}

bool IO_lin::Read32(std::uint16_t port, std::uint32_t* value, bool noPinning)
{
    return access(noPinning, [&](hvx::platform::Ports& ports) {
        *value = ports.in32(port);
        return static_cast<std::uint8_t>(*value);
    });
}

bool IO_lin::Write32(std::uint16_t port, std::uint32_t value, bool noPinning)
{
    return access(noPinning, [&](hvx::platform::Ports& ports) {
        ports.out32(port, value);
        return static_cast<std::uint8_t>(value);
    });
}
